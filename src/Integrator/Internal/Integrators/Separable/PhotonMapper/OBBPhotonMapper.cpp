/*
 * Fits boxes around the caustic casters with a compute pass over their vertices, then picks a
 * light and starts each photon toward those boxes. Compile fills the box buffer and creates the
 * light grid before it hands over to the base, and SamplePhotonEmission reads both for each
 * photon. PostRender closes the loop: after a pass without emission it collects the gather counter
 * and lets the grid be rebuilt, which shifts later light choices. Debug tests camera rays against
 * the same boxes.
 */
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/OBBPhotonMapper.h"

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/CausticPhotonPath.h"
#include "Integrator/Internal/Kernels/Hit/InstanceTransform.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/GeometryRecords.h"
#include "Internal/Utility/AOVAccessor.h"
#include "Internal/Utility/Distributions/LightDistributionGrid.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>

namespace orvane {

using namespace compute;

namespace {
// Block-level extremes start here, so a box never extends past them.
constexpr float kBlockExtent = 999999.0f;
// Must stay a power of two, since the dispatch size is rounded up with a bit mask, and at least 3,
// since threads 0 to 2 of a block each merge one axis.
constexpr uint32_t kFitBlock = 128u;
} // namespace

// The member order matters: debug is looked up through aovs, so aovs has to be constructed first.
struct OBBPhotonMapper::DebugSlot {
    AOVAccessor aovs;
    AOVAccessor::Slot debug;
    explicit DebugSlot(const DeviceResource *resource) : aovs{resource}, debug{aovs.Find("debug")} {}
};

OBBPhotonMapper::OBBPhotonMapper(Device &device)
    : PhotonMapper{device}, obbBuffer{device.create_buffer<float3>(kBufferElements)} {
    gatherCounter = device.create_buffer<uint32_t>(1);
    gatherCounter.write(0, 0u);
}

OBBPhotonMapper::~OBBPhotonMapper() = default;

void OBBPhotonMapper::Compile(Device &device, const DeviceResource *resource, const IntegratorOptions &options,
                              const PhotonMapperComponents &parts, uint2 resolution) {
    photonShader.reset();
    emittedThisFrame = false;
    // A null sampler counts as zero lights. No grid then exists, and SamplePhotonEmission falls
    // back to the base.
    lightCount = parts.lightSampler != nullptr ? parts.lightSampler->LightCount() : 0u;
    CreateLightGrid(device);
    debugSlot = std::make_shared<DebugSlot>(resource);
    SharedKernels::Manager()->Init(&device);

    // Every slot is reset, not just those about to be used, because the fit only lowers minima and
    // raises maxima: corners left by an earlier Compile would otherwise stay merged into the new
    // boxes.
    auto reset = device.compile<1>([](BufferView<float3> boxes) {
        const uint32_t i = dispatch_x();
        boxes.write(2u * i, float3{kResetExtent});
        boxes.write(2u * i + 1u, float3{-kResetExtent});
    });
    // One thread per vertex; each block merges its extremes in shared
    // memory first, so the box sees three minima and three maxima a block.
    auto fit = device.compile_block<1>(
        [resource](BlockContext &block, BufferView<float3> positions, BufferView<float3> boxes, uint32_t instance,
                   uint32_t box, uint32_t n) {
            float *extremes = block.shared<float>(6);
            block.for_each_thread([&](uint3) {
                for (int k = 0; k < 3; ++k) {
                    extremes[k] = kBlockExtent;
                    extremes[3 + k] = -kBlockExtent;
                }
            });
            block.for_each_thread([&](uint3) {
                const uint32_t d = dispatch_x();
                // The dispatch is rounded up to whole blocks, so the last block can have threads
                // past the final vertex.
                if (d >= n) return;
                const float4x4 m = AccelInstanceTransform(resource, instance);
                const float3 p = positions.read(d);
                // Transforming each vertex, rather than the corners of an object-space box, keeps
                // the world box tight when the instance is rotated.
                const float4 w = m * float4{p.x, p.y, p.z, 1.0f};
                for (int k = 0; k < 3; ++k) {
                    // -0 becomes +0: the two compare equal, so which one a
                    // box kept would follow the order the threads ran in.
                    const float v = w[k] + 0.0f;
                    AtomicRef<float>{extremes[k]}.fetch_min(v);
                    AtomicRef<float>{extremes[3 + k]}.fetch_max(v);
                }
            });
            // A separate phase, so that all threads of the block have merged their vertices before
            // the extremes are read. The merge is atomic because several blocks of one mesh update
            // the same box. A first block spanning 2 to 5 in x turns the reset pair 1e8, -1e8 into
            // 2, 5.
            block.for_each_thread([&](uint3 t) {
                if (t.x >= 3u) return;
                AtomicRef<float>{boxes[2u * box][t.x]}.fetch_min(extremes[t.x]);
                AtomicRef<float>{boxes[2u * box + 1u][t.x]}.fetch_max(extremes[3 + t.x]);
            });
        },
        uint3{kFitBlock, 1u, 1u});

    obbCount = 0;
    Stream stream = device.create_stream();
    stream << reset(obbBuffer.view()).dispatch(kMaxBoxes);
    if (resource != nullptr) {
        bool warned = false;
        for (const auto &[name, entity] : resource->geometry.meshData.meshEntityRecords) {
            if ((entity.meshFlags & kCausticCasterFlag) == 0u) continue;
            const auto positions = resource->geometry.meshPositions.find(name);
            const auto instances = resource->geometry.meshInstanceIds.find(name);
            // A caster without vertices or without an instance has nothing
            // to aim at.
            if (positions == resource->geometry.meshPositions.end() || !positions->second ||
                positions->second->size() == 0u || instances == resource->geometry.meshInstanceIds.end() ||
                instances->second.y == 0u)
                continue;
            if (obbCount == kMaxBoxes) {
                if (!warned) logger::warning("Caustic casters past the first {} get no emission box.", kMaxBoxes);
                warned = true;
                continue;
            }
            const uint32_t n = static_cast<uint32_t>(positions->second->size());
            // With 300 vertices the size becomes (300 + 127) & ~127 = 384, three full blocks, and
            // threads 300 to 383 return early.
            stream << fit(positions->second->view(), obbBuffer.view(), instances->second.x, obbCount, n)
                          .dispatch((n + kFitBlock - 1u) & ~(kFitBlock - 1u));
            ++obbCount;
        }
    }
    // The fits must have finished before anything reads the corners through Boxes().
    stream.synchronize();
    // The base records the emission kernel, which reads the boxes and the
    // grid: both exist before it.
    PhotonMapper::Compile(device, resource, options, parts, resolution);
}

void OBBPhotonMapper::PostRender(Stream &stream) {
    PhotonMapper::PostRender(stream);
    // The counter is left alone after an emission pass; only a pass without emission goes on to
    // read it.
    if (TakeEmissionFrame()) return;
    CollectGatherCounter(stream, gatherCounterValue);
    RebuildLightGrid(stream);
    stream.synchronize();
}

void OBBPhotonMapper::Debug(const DeviceResource *, uint32_t pixel, const float3 &direction,
                            const float3 &origin) const {
    if (!debugSlot || !debugSlot->debug) return;
    bool hit = false;
    const OBBSet boxes = Boxes();
    for (uint32_t i = 0; i < boxes.count && !hit; ++i) {
        float t = 0.0f;
        // Only the result counts here, not t: a ray that starts inside a box has a negative entry
        // distance and still shows as a hit.
        hit = rbIntersection(boxes.Lo(i), boxes.Hi(i), origin, direction, t);
    }
    debugSlot->aovs.OverwriteValue(debugSlot->debug, pixel, float3{hit ? 1.0f : 0.0f}, 1.0f);
}

PhotonSample OBBPhotonMapper::SamplePhotonEmission(uint32_t pass, const DeviceResource *resource,
                                                   const LightSampler *sampler, SamplerState &emission,
                                                   SamplerState &selection) const {
    if (obbCount == 0u || !lightGrid)
        return PhotonMapper::SamplePhotonEmission(pass, resource, sampler, emission, selection);
    // Both pairs are drawn up front, although uDir serves only the unguided fallback, so a photon
    // takes the same number of values from the emission sampler whether or not a box is usable.
    // The box choices draw from selection instead.
    const float2 uPos = emission.get2D();
    const float2 uDir = emission.get2D();
    float lightPdf = 0.0f;
    const uint32_t light = SampleGridLight(pass, selection, lightPdf);
    LightShapeClosure c{};
    sampler->FillLightShape(light, resource, c);
    const LightEmitter emitter = sampler->EmitLight(light, uPos);
    PhotonSample s;
    // On false s is still untouched, and the fallback reuses the same emitter, so the light and
    // the start chosen above stay valid. Neither density includes the light's selection, which is
    // why lightPdf is passed on to FinishLightPhoton.
    if (!SampleOBBShapeEmission(emitter, Boxes(), sceneDisk, selection, s))
        s = SampleLightShapeEmission(emitter, uDir, sceneDisk);
    FinishLightPhoton(s, light, lightPdf, c, emitter, resource, sampler);
    return s;
}

} // namespace orvane
