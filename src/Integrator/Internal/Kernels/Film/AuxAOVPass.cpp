/*
 * Traces a camera sample's first hit and adds what it finds to the AOVs that need no light path.
 * The constructor resolves names to slots, offsets, hashes and custom writers once; Run is const
 * and only reads them. Run traces, leaves early for a converged pixel or a miss, then fills one
 * shading record that the motion, cryptomatte, occlusion and custom outputs all draw on. The
 * sampler is advanced only for the occlusion direction.
 */
#include "Integrator/Internal/Kernels/Film/AuxAOVPass.h"

#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/Kernels/Film/AOVHitRecord.h"
#include "Integrator/Internal/Kernels/Hit/RasterProjection.h"
#include "Scene/ShaderGraph/MaterialInstance.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Utility/MurmurHash3.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/ShadingMath.h"
#include "Internal/Utility/Warp.h"
#include "Internal/AOVNames.h"
#include "Internal/Records/DeviceResource.h"

#include <algorithm>
#include <limits>

namespace orvane {

using namespace compute;

namespace {

constexpr float kCameraRayTMin = 1e-5f;
constexpr float kCameraRayTMax = 1e8f;
constexpr uint32_t kCameraRayMask = 1u;
constexpr uint32_t kOcclusionRayMask = 4u;
constexpr float kMotionVectorScale = 0.5f;
constexpr uint32_t kNoCryptoPrimId = 1u; // objects that ask to stay out of the object matte
constexpr int32_t kConverged = 1;
// Camera rays pass this in both places where the occlusion ray passes the instance and primitive
// it starts from.
constexpr uint32_t kNoSkip = 0xFFFFFFFFu;

// All or nothing: yields offsets only if the preview and its three layers are registered. The
// offsets are copied, so AOVs registered or moved later are not seen by a pass that already
// exists.
std::optional<CryptomatteOffsets> FindCryptomatte(const DeviceResource &resource, FEATURE_AOV_TYPE type) {
    const auto preview = resource.film.aovs.find(AOVName(type));
    if (preview == resource.film.aovs.end()) return std::nullopt;
    CryptomatteOffsets offsets;
    offsets.preview = preview->second.offset;
    for (int rank = 0; rank < 3; ++rank) {
        const std::string name = CryptomatteAuxName(type, rank);
        const auto layer = resource.film.aovs.find(name);
        // The render core registers the layers with the preview; a preview
        // without them is not a cryptomatte this pass can fill.
        if (layer == resource.film.aovs.end()) return std::nullopt;
        offsets.layers[rank] = layer->second.offset;
    }
    return offsets;
}

} // namespace

// Builds a table from material index to the hash of the material's name, so Run needs no strings.
// Indices without a name keep 0.
std::vector<uint32_t> AuxAOVPass::MaterialIds(const DeviceResource &resource) {
    size_t count = resource.shading.materials ? resource.shading.materials->size() : 0u;
    // A name may carry an index past the material list, and the table must cover it or the write
    // below would leave the vector. Example: 3 materials and a highest index of 5 give 6 entries.
    for (const auto &[name, index] : resource.shading.materialIndices)
        count = std::max<size_t>(count, size_t{index} + 1u);
    std::vector<uint32_t> ids(count, 0u);
    for (const auto &[name, index] : resource.shading.materialIndices) {
        // The hash takes an int length, so a size beyond its range is capped rather than turned
        // negative.
        const int length = static_cast<int>(std::min<size_t>(name.size(), std::numeric_limits<int>::max()));
        ids[index] = MurmurHash3_x86_32(name.data(), length, 0u);
    }
    return ids;
}

AuxAOVPass::AuxAOVPass(const IntegratorImpl &integrator, const DeviceResource *resource,
                       const IntegratorOptions &options)
    : AuxAOVPass{integrator.GetRayTracer(), integrator.Resolution(), &integrator.ConvergenceMask(), resource,
                 options} {}

// Stores the pointers it is given, so resource, tracer and mask must outlive the pass.
AuxAOVPass::AuxAOVPass(const RayTracer *tracer, uint2 resolution, const Buffer<int32_t> *convergenceMask,
                       const DeviceResource *resource, const IntegratorOptions &options)
    : resource{resource}, tracer{tracer}, convergenceMask{convergenceMask}, aovs{resource},
      resolution{resolution} {
    // The order matters: the null test guards each later dereference, and the empty test guards
    // front().
    if (resource == nullptr || resource->geometry.accels.empty() || !resource->geometry.accels.front() ||
        resource->geometry.accels.front()->size() == 0u || tracer == nullptr || !resource->film.aovBuffer)
        return;
    motionBlur = options.motionBlur;
    adaptiveSampling = options.adaptiveSampling;
    aoDistance = options.aoDistance;
    motion = aovs.Find(AOVName(AOV_MOTION_VECTOR));
    motionCustomRaster = aovs.HasCustomResolution(AOVName(AOV_MOTION_VECTOR));
    backwardMotion = aovs.Find(AOVName(AOV_BACKWARD_MOTION_VECTOR));
    ao = aovs.Find(AOVName(AOV_AO));
    cryptoPrim = FindCryptomatte(*resource, AOV_CRYPTO_PRIM);
    cryptoMat = FindCryptomatte(*resource, AOV_CRYPTO_MAT);
    if (cryptoMat) materialIds = MaterialIds(*resource);
    // Walking the materials by index leaves customWriters sorted, which the binary search in Run
    // relies on.
    if (resource->shading.materials)
        for (size_t i = 0; i < resource->shading.materials->size(); ++i) {
            const MaterialInstance *instance = (*resource->shading.materials)[i];
            if (instance && instance->WriteCustomAOV()) customWriters.emplace_back(static_cast<uint32_t>(i), instance);
        }
    // With no output to fill, Run returns before tracing a ray.
    active = motion || backwardMotion || ao || cryptoPrim || cryptoMat || !customWriters.empty();
}

// Projects both end points of the hit's motion and stores half their raster distance. The forward
// vector goes to the sample's own position, the backward one to the pixel where posB lands.
void AuxAOVPass::WriteMotion(const KernelCamera &camera, float2 filmPosition, uint32_t pixelIndex,
                             const float3 &posA, const float3 &posB, float weight) const {
    auto raster = [this](const AOVAccessor::Slot &slot) {
        // A slot with a zero extent uses the film resolution.
        return slot.width != 0u && slot.height != 0u ? uint2{slot.width, slot.height} : resolution;
    };
    if (motion) {
        const uint2 res = raster(motion);
        const float2 rA = GetRasterPosition(camera, posA, 0u, res);
        const float2 rB = GetRasterPosition(camera, posB, 1u, res);
        // Example: a point moving from x = 100 to x = 108 gives 8 * 0.5 = 4 at weight 1.
        const float3 value = float3{rB.x - rA.x, rB.y - rA.y, 0.0f} * kMotionVectorScale * weight;
        // Threads of neighbouring pixels share the element of a coarser
        // raster: those additions must be atomic.
        if (motionCustomRaster) aovs.AtomicAddValue(motion, filmPosition, value, weight);
        else aovs.AddValue(motion, pixelIndex, value, weight);
    }
    if (backwardMotion) {
        const uint2 res = raster(backwardMotion);
        const float2 rA = GetRasterPosition(camera, posA, 0u, res);
        const float2 rB = GetRasterPosition(camera, posB, 1u, res);
        // The target pixel under the other end point, clamped to the raster
        // (a float outside the int range converts to the nearest border).
        auto cell = [](float v, uint32_t size) {
            // For size 1920 the limit is 1919, so 12.7 gives 12, -3.2 gives 0 and 2500 gives 1919.
            // The inner test keeps the upper bound from falling below 0 for size 0, since
            // std::clamp needs ordered bounds.
            const float limit = static_cast<float>(size) - 1.0f;
            const float c = std::clamp(v, 0.0f, limit > 0.0f ? limit : 0.0f);
            // NaN passes through std::clamp and is unequal to itself; it goes to cell 0 because
            // converting it to an integer is undefined.
            return static_cast<uint32_t>(c == c ? c : 0.0f);
        };
        const uint32_t px = cell(rB.x, res.x), py = cell(rB.y, res.y);
        const float3 value = float3{rA.x - rB.x, rA.y - rB.y, 0.0f} * kMotionVectorScale * weight;
        // Atomic at every resolution: samples of different pixels can land on the same target.
        aovs.AtomicAddElement(backwardMotion, uint64_t{py} * res.x + px, value, weight);
    }
}

void AuxAOVPass::Run(const KernelCamera &camera, SamplerState &sampler, float2 filmPosition, uint2 pixel,
                     float3 origin, float3 direction, float weight, const std::optional<float> &time) const {
    if (!active) return;
    Ray ray = make_ray(origin, direction, kCameraRayTMin, kCameraRayTMax);
    const float t = motionBlur && time ? *time : 0.0f;
    const CommittedHit hit = motionBlur ? tracer->TraceTemporal(resource, ray, kNoSkip, kNoSkip, kCameraRayMask, t)
                                        : tracer->Trace(resource, ray, kNoSkip, kNoSkip, kCameraRayMask);
    const uint32_t pixelIndex = pixel.y * resolution.x + pixel.x;
    // A converged pixel's sample adds neither value nor weight. An index outside the mask counts
    // as not converged.
    if (adaptiveSampling && convergenceMask && *convergenceMask && pixelIndex < convergenceMask->size() &&
        convergenceMask->read(pixelIndex) == kConverged)
        return;
    const BufferView<float4> buffer = resource->film.aovBuffer->view();

    if (hit.miss()) {
        // A ray that leaves the scene counts as unoccluded; the other AOVs receive nothing from
        // it.
        if (ao) aovs.AddValue(ao, pixelIndex, float3{weight}, weight);
        return;
    }

    ShaderGlobals sg{SHADER_GLOBAL_SURFACE};
    uint material = 0u;
    float3 posA{0.0f}, posB{0.0f};
    const bool needMotion = motion || backwardMotion;
    FillAOVShaderGlobal(resource, sg, hit, material, ray, uint4{0u}, kCameraRayMask, 0u, needMotion, posA, posB);

    if (needMotion) WriteMotion(camera, filmPosition, pixelIndex, posA, posB, weight);
    if (cryptoPrim && sg.idHash != kNoCryptoPrimId) WriteCryptomatte(sg.idHash, pixelIndex, buffer, *cryptoPrim, weight);
    if (cryptoMat) {
        // An index beyond the table takes id 0, the same as a material without a name.
        const uint32_t id = material < materialIds.size() ? materialIds[material] : 0u;
        WriteCryptomatte(id, pixelIndex, buffer, *cryptoMat, weight);
    }
    if (ao) {
        const float2 u = sampler.get2D();
        Onb frame;
        frame.Construct(sg.normal);
        // The sample is drawn around the local z axis and turned into the frame of the shading
        // normal, so directions near the normal are more frequent.
        const float3 d = frame.GetInverseTransform(CosineSampleHemisphere(u));
        // The origin is moved off the surface, which is what allows a minimum distance of 0.
        // Geometry farther than aoDistance does not occlude.
        Ray aoRay = make_ray(offset_ray(sg.position, sg.normal), d, 0.0f, aoDistance);
        // Uses the camera ray's time t, so moving blockers stand where they stood for the first
        // hit.
        const CommittedHit blocker =
            motionBlur ? tracer->TraceTemporal(resource, aoRay, hit.inst, hit.prim, kOcclusionRayMask, t)
                       : tracer->Trace(resource, aoRay, hit.inst, hit.prim, kOcclusionRayMask);
        if (blocker.miss()) aovs.AddValue(ao, pixelIndex, float3{weight}, weight);
    }
    if (!customWriters.empty()) {
        // Eight output places for the material's writer; an id still at -1 marks a place it did
        // not use.
        int ids[8];
        float3 values[8];
        std::fill(std::begin(ids), std::end(ids), -1);
        std::fill(std::begin(values), std::end(values), float3{0.0f});
        const auto writer = std::lower_bound(customWriters.begin(), customWriters.end(), material,
                                             [](const auto &entry, uint32_t m) { return entry.first < m; });
        // lower_bound returns the first entry not below the material, so equality must be checked.
        // Example: with writers for materials 2 and 5, a hit on 3 finds entry 5 and writes
        // nothing.
        if (writer != customWriters.end() && writer->first == material) writer->second->WriteCustomAOV(sg, ids, values);
        for (int i = 0; i < 8; ++i) {
            if (ids[i] < 0) continue;
            // An id is the first element of its AOV in the film buffer, and the pixel index is
            // added to it. Widening to size_t first keeps the sum from wrapping at 32 bits, so the
            // bounds test sees the true element.
            const size_t element = static_cast<size_t>(static_cast<uint32_t>(ids[i])) + pixelIndex;
            if (element >= buffer.size()) continue; // an offset past the buffer is dropped, not written
            // Weighted like every accumulated AOV, so that samples of weight
            // other than 1 do not bias the normalized value.
            const float3 v = values[i] * weight;
            buffer.write(element, buffer.read(element) + float4{v.x, v.y, v.z, weight});
        }
    }
}

// For callers that record their own auxiliary kernel: the pass is set up at
// every call, so per-pixel kernels should build one AuxAOVPass instead.
void IntegratorImpl::RenderAuxAOVs(const KernelCamera &camera, const IntegratorOptions &options,
                                   const DeviceResource *resource, SamplerState &sampler, float2 filmPosition,
                                   uint2 pixel, float3 origin, float3 direction, float weight,
                                   std::optional<float> time) const {
    const AuxAOVPass pass{*this, resource, options};
    pass.Run(camera, sampler, filmPosition, pixel, origin, direction, weight, time);
}

} // namespace orvane
