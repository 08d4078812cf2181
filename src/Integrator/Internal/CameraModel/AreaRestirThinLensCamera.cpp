#include "Integrator/Internal/CameraModel/AreaRestirThinLensCamera.h"

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/BSDF/SubsurfaceProfile.h"
#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Integrator/Internal/Kernels/Hit/ShadingRecord.h"
#include "Integrator/Internal/Kernels/Hit/ShadowOpacity.h"
#include "Integrator/Internal/Kernels/Hit/TracingUtility.h"
#include "Integrator/Internal/Kernels/Hit/Visibility.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Utility/Curves.h"
#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace orvane {

using namespace compute;

namespace area_restir {

KernelCamera CameraAtTime(const KernelCamera &camera, float t) noexcept {
    KernelCamera moved = camera;
    const float3 F = normalize(kernel_math::slerp(camera.forward[0], camera.forward[1], t));
    float3 R = normalize(kernel_math::slerp(camera.right[0], camera.right[1], t));
    R = normalize(R - dot(R, F) * F);
    moved.position[0] = lerp(camera.position[0], camera.position[1], t);
    moved.forward[0] = F;
    moved.right[0] = R;
    moved.up[0] = normalize(cross(R, F));
    return moved;
}

} // namespace area_restir

namespace {

// The element count of a resolution, in 32-bit unsigned arithmetic as the
// stores and the kernels index them; refuses what the stores cannot hold.
uint32_t StoreSize(uint2 resolution) {
    const uint64_t n = uint64_t{resolution.x} * resolution.y;
    if (n == 0u) throw std::invalid_argument("the area-ReSTIR camera needs a resolution of at least one pixel");
    if (n > std::numeric_limits<uint32_t>::max())
        throw std::invalid_argument("the area-ReSTIR camera's resolution exceeds 32-bit pixel indices");
    return static_cast<uint32_t>(n);
}

} // namespace

AreaRestirThinLensCamera::AreaRestirThinLensCamera(Device *device, uint2 res, const DeviceResource *deviceResource,
                                                   float targetRatio, FILM_FILTER_TYPE filterType, float filterSize,
                                                   const LightSamplerSettings &lightSettings)
    : ThinLensCamera{targetRatio}, resolution{res}, filter{filterType, filterSize}, resource{deviceResource} {
    if (device == nullptr || deviceResource == nullptr)
        throw std::invalid_argument("the area-ReSTIR camera needs a device and a device resource");
    const uint32_t n = StoreSize(res);
    initialReservoirs = ReservoirStore{n};
    resampledReservoirs = ReservoirStore{n};
    rayTracer = RayTracer::CreateTracer(device, RAY_TRACER_LINEAR);
    lightSampler = LightSampler::GetSampler(device, resource, LIGHT_SAMPLER_AUTO, lightSettings);
    lcg = Sampler::GetSampler(SAMPLER_TYPE_LCG, 0u, device, nullptr);
    {
        Stream stream = device->create_stream();
        materialHandler = MaterialHandler::Create(*device, stream, resource);
        stream.synchronize();
    }
    shadowOpacity = std::make_unique<ShadowOpacity>(resource);

    candidateShader = device->compile<2>([this](uint32_t frameIndex, KernelCamera camera) {
        CandidatePass(dispatch_id().xy(), frameIndex, camera);
    });
    resamplingShader = device->compile<2>([this](uint32_t frameIndex, KernelCamera camera) {
        ResamplingPass(dispatch_id().xy(), frameIndex, camera);
    });
}

AreaRestirThinLensCamera::~AreaRestirThinLensCamera() {
    // The passes point at this object: they go first.
    candidateShader = {};
    resamplingShader = {};
}

void AreaRestirThinLensCamera::PreSampling(uint32_t frameIndex, Stream *stream, const KernelCamera *camera) {
    if (stream == nullptr || camera == nullptr || !area_restir::HasLens(*camera)) return;
    *stream << candidateShader(frameIndex, *camera).dispatch(resolution)
            << resamplingShader(frameIndex, *camera).dispatch(resolution);
}

// ---- ray generation ----

float AreaRestirThinLensCamera::Resampled(uint sampleIndex, uint2 size, const KernelCamera &camera,
                                          SamplerState &sampler, float2 filmPosition, float3 &origin,
                                          float3 &direction) const {
    // Inside a kernel the pixel is the dispatch index; a caller outside one
    // gets the pixel its film position lies in.
    uint2 pixel;
    if (compute::internal::current_thread() != nullptr) {
        pixel = dispatch_id().xy();
    } else {
        pixel = uint2{static_cast<uint>(std::max(0.0f, std::floor(filmPosition.x * static_cast<float>(size.x)))),
                      static_cast<uint>(std::max(0.0f, std::floor(filmPosition.y * static_cast<float>(size.y))))};
    }
    // The stores describe the construction resolution only, and exist only
    // for a camera with a lens.
    if (size.x != resolution.x || size.y != resolution.y || pixel.x >= resolution.x || pixel.y >= resolution.y ||
        !area_restir::HasLens(camera))
        return Generate(size, camera, sampler, filmPosition, origin, direction, false, 0.0f);

    const uint32_t i = pixel.y * resolution.x + pixel.x;
    Reservoir r = resampledReservoirs.read(i);
    area_restir::AreaRestirGenerateCameraRay(camera, size, TargetRatio(), filter, pixel, r.pixelSampleUV,
                                             r.lensSampleUV, origin, direction);
    if (camera.apertureBlades > 2u && std::abs(camera.apertureDistance) > 0.001f)
        r.weight *= LensSampleWeight(camera, origin, direction, camera.focalLength / (camera.fstop * 2.0f));
    return r.weight;
}

float AreaRestirThinLensCamera::GenerateCameraRay(uint sampleIndex, uint2 size, const KernelCamera &camera,
                                                  SamplerState &sampler, float2 filmPosition, float3 &origin,
                                                  float3 &direction, CameraPathState &) const {
    return Resampled(sampleIndex, size, camera, sampler, filmPosition, origin, direction);
}

float AreaRestirThinLensCamera::GenerateCameraRay(uint sampleIndex, uint2 size, const KernelCamera &camera,
                                                  SamplerState &sampler, float2 filmPosition, float3 &origin,
                                                  float3 &direction, float time, CameraPathState &) const {
    // The resampled camera sample through the lens where the camera is at
    // the shutter time: the sample's density on the unit square does not
    // depend on the camera frame, so its weight still holds.
    const KernelCamera moved = area_restir::CameraAtTime(camera, time);
    return Resampled(sampleIndex, size, moved, sampler, filmPosition, origin, direction);
}

// ---- shading of primary hits ----

AreaRestirThinLensCamera::PrimaryShading AreaRestirThinLensCamera::ShadePrimaryHit(const CommittedHit &hit,
                                                                                   const Ray &ray,
                                                                                   uint32_t frameIndex) const {
    PrimaryShading out{ShaderGlobals{SHADER_GLOBAL_SURFACE}, SurfaceClosure{}, 0.0f};
    uint materialIndex = 0;
    FillShaderGlobal(resource, out.sg, hit, materialIndex, ray, uint4{0u}, 255u, frameIndex, 0xFFFFFFFFu);
    out.closure.weight = 1.0f;
    if (materialHandler) (void)materialHandler->FillSurfaceClosure(float2{0.5f, 0.5f}, out.sg, materialIndex,
                                                                   &out.closure);
    out.emitted = area_restir::luminance(out.closure.emission);
    return out;
}

float3 AreaRestirThinLensCamera::EvaluateBsdf0(const SurfaceClosure &closure, const float3 &wi,
                                               const ShaderGlobals &sg) const {
    // The target function scores every hit with the table's first BSDF.
    const bsdf::BSDF *bsdf0 = resource->shading.bsdfs ? (*resource->shading.bsdfs)[0] : nullptr;
    if (bsdf0 == nullptr) return float3{0.0f};
    SurfaceClosure transformed = closure;
    bsdf0->TransformClosure(&sg, &transformed);
    const SubsurfaceProfile profile{};
    const SurfaceEvaluation ev = bsdf0->EvaluateClosure(&transformed, wi, -sg.rayDirection, profile, &sg);
    return ev.diffuse_value + ev.glossy_value;
}

LightSample AreaRestirThinLensCamera::EvaluateNee(const CommittedHit &hit, const ShaderGlobals &sg,
                                                  const SurfaceClosure &closure, SamplerState &sampler, float &pdf,
                                                  float &best) const {
    float q = 0.0f;
    LightSample result{};
    float chosen = 0.0f;
    best = 0.0f;
    pdf = 1.0f;
    if (!lightSampler || !lightSampler->LightingAvailable()) return result;
    for (int k = 0; k < 4; ++k) {
        LightSample ls{};
        const uint light = lightSampler->SampleLightIndex(sg, sampler, sampler, q);
        ls.lightIndex = light;
        ls.selectionPdf = q;
        lightSampler->SampleLightEmission(resource, light, ls, sg, sampler, sampler);
        pdf = ls.pdf * q;
        // A sample without density contributes nothing: no shadow ray for it
        // (its direction need not be valid).
        if (!(pdf > 0.0f)) continue;
        const float3 o = offset_ray_origin(sg.position, sg.geometricNormal) + 0.001f * sg.geometricNormal;
        const float3 T = Visibility(rayTracer.get(), hit.inst, hit.prim, resource, *shadowOpacity, sampler, o,
                                    ls.direction, ls.distance, uint4{0u});
        if (!(T.x > 0.0f || T.y > 0.0f || T.z > 0.0f)) continue;
        ls.radiance = ls.radiance * T / pdf;
        // The choice must not depend on the view: the kept sample travels to
        // the pixels that reach this hit through their own lens samples, and
        // their targets weigh it as the same choice from every one of them.
        const float arriving = area_restir::luminance(ls.radiance) * std::abs(dot(sg.normal, ls.direction));
        if (arriving > chosen) {
            result = ls;
            chosen = arriving;
        }
    }
    if (chosen > 0.0f) best = area_restir::luminance(result.radiance * EvaluateBsdf0(closure, result.direction, sg));
    return result;
}

// ---- lens-sample shift ----

AreaRestirThinLensCamera::ShiftResult AreaRestirThinLensCamera::EvaluateShiftedLensSample(
    const KernelCamera &camera, float rho, uint32_t frameIndex, const Reservoir &src, uint2 ps, uint2 pd,
    const float2 &ud, float2 &lensUV) const {
    using area_restir::AreaRestirGenerateCameraRay;
    ShiftResult out;
    const float3 P = camera.position[0], F = camera.forward[0], R = camera.right[0], U = camera.up[0];
    const float ratio = TargetRatio();
    float3 o0{}, d0{};
    // The focus point does not depend on the lens sample.
    const float3 Q =
        AreaRestirGenerateCameraRay(camera, resolution, ratio, filter, pd, ud, float2{0.0f, 0.0f}, o0, d0);
    float3 dir = normalize(Q - src.hitPos);
    float c = dot(dir, F);
    if (c < 0.0f) {
        c = -c;
        dir = -dir;
    }
    // Where the line through the stored hit and Q crosses the lens plane.
    const float3 x = Q - dir * (camera.focusDistance / c);
    if (!(length(P - x) <= rho)) return out;

    uint32_t unused = 0;
    const Ray ray = make_ray(x, dir, 0.0f, std::numeric_limits<float>::max());
    const CommittedHit hit = Trace(0u, 0u, resource, ray, unused, area_restir::kCandidateRayMask);
    if (hit.miss() || hit.inst != src.surfaceInfo.x || hit.prim != src.surfaceInfo.y) return out;

    out.valid = true;
    const float3 v = (P - x) / rho;
    lensUV = area_restir::inverse_sample_disk(float2{-dot(v, R), -dot(v, U)});
    const PrimaryShading shaded = ShadePrimaryHit(hit, ray, frameIndex);
    const float3 f = EvaluateBsdf0(shaded.closure, src.lsDir, shaded.sg);
    out.target = shaded.emitted + area_restir::luminance(src.lsRadiance * f);

    // Jacobian: source lens area to area at y by central projection through
    // Q_s, then area at y to destination lens area through Q_d.
    const float3 y = shaded.sg.position;
    const float3 nF = normalize(F);
    const float3 nG = normalize(shaded.sg.geometricNormal);
    float3 xs{}, ds{}, xd{}, dd{};
    const float3 Qs = AreaRestirGenerateCameraRay(camera, resolution, ratio, filter, ps, src.pixelSampleUV,
                                                  src.lensSampleUV, xs, ds);
    const float3 Qd = AreaRestirGenerateCameraRay(camera, resolution, ratio, filter, pd, ud, lensUV, xd, dd);
    const auto sq = [](const float3 &a) { return dot(a, a); };
    const float a = std::abs(dot(ds, nF)) / sq(Qs - xs) * sq(Qs - y) / std::abs(dot(ds, nG));
    const float b = std::abs(dot(dd, nG)) / sq(Qd - y) * sq(Qd - xd) / std::abs(dot(dd, nF));
    out.jacobian = a * b;
    return out;
}

// ---- the passes ----

void AreaRestirThinLensCamera::CandidatePass(uint2 pixel, uint32_t frameIndex, const KernelCamera &camera) const {
    const uint32_t i = pixel.y * resolution.x + pixel.x;
    SamplerState sampler = lcg->init(pixel, frameIndex + area_restir::kCandidateSeedOffset, 0u);
    const float2 lensUV = sampler.get2D();
    const float2 pixelUV = sampler.get2D();
    float3 origin{}, direction{};
    area_restir::AreaRestirGenerateCameraRay(camera, resolution, TargetRatio(), filter, pixel, pixelUV, lensUV,
                                             origin, direction);
    const Ray ray = make_ray(origin, direction, 0.0f, std::numeric_limits<float>::max());
    uint32_t unused = 0;
    const CommittedHit hit = Trace(0u, 0u, resource, ray, unused, area_restir::kCandidateRayMask);

    Reservoir r{};
    r.lensSampleUV = lensUV;
    r.pixelSampleUV = pixelUV;
    r.weight = 1.0f;
    if (hit.miss()) {
        r.targetPdf = 0.0f;
        r.surfaceInfo = uint2{area_restir::kNoSurface, area_restir::kNoSurface};
    } else {
        r.surfaceInfo = uint2{hit.inst, hit.prim};
        RisState s{};
        s.empty(lensUV, pixelUV);
        const PrimaryShading shaded = ShadePrimaryHit(hit, ray, frameIndex);
        float pdf = 1.0f, best = 0.0f;
        const LightSample ls = EvaluateNee(hit, shaded.sg, shaded.closure, sampler, pdf, best);
        s.targetPdf = shaded.emitted + best;
        r.lsDir = ls.direction;
        r.lsRadiance = ls.radiance;
        r.distance = ls.distance;
        r.weight = 1.0f;
        r.pixelSampleUV = s.pixelSampleUV;
        r.lensSampleUV = s.lensSampleUV;
        r.targetPdf = s.targetPdf;
        r.hitPos = shaded.sg.position;
    }
    initialReservoirs.write(i, r);
}

void AreaRestirThinLensCamera::ResamplingPass(uint2 pixel, uint32_t frameIndex, const KernelCamera &camera) const {
    using namespace area_restir;
    const int2 p{static_cast<int>(pixel.x), static_cast<int>(pixel.y)};
    const int2 size{static_cast<int>(resolution.x), static_cast<int>(resolution.y)};
    const int i = p.y * size.x + p.x;
    const float lensRadius = LensRadius(camera);
    SamplerState S = lcg->init(pixel, frameIndex + kSelectionSeedOffset, 0u);
    SamplerState N = lcg->init(pixel, frameIndex + kNeighbourSeedOffset, 0u);
    const auto neighbour = [&](SamplerState &s, int2 &q) {
        const float2 u = s.get2D();
        const float2 o = (2.0f * u - float2{1.0f, 1.0f}) * kNeighbourRadius;
        q = p + int2{static_cast<int>(o.x), static_cast<int>(o.y)};
        return q.x >= 0 && q.y >= 0 && q.x < size.x && q.y < size.y;
    };

    const Reservoir c = initialReservoirs.read(static_cast<uint32_t>(i));
    RisState s{};
    s.empty(c.lensSampleUV, c.pixelSampleUV);

    // M is known before any shift is evaluated.
    float count = 1.0f;
    for (uint32_t k = 0; k < kNeighbourCount; ++k) {
        int2 q;
        if (neighbour(N, q)) count += 1.0f;
    }
    s.canonicalWeight = 1.0f / count;
    const float M = count;
    N = lcg->init(pixel, frameIndex + kNeighbourSeedOffset, 0u);

    const float A = c.targetPdf;
    for (uint32_t k = 0; k < kNeighbourCount; ++k) {
        int2 q;
        if (!neighbour(N, q)) continue;
        const uint2 qu{static_cast<uint>(q.x), static_cast<uint>(q.y)};
        const Reservoir n = initialReservoirs.read(static_cast<uint32_t>(q.y * size.x + q.x));
        float2 shiftedUV = n.lensSampleUV;
        const ShiftResult toPixel =
            EvaluateShiftedLensSample(camera, lensRadius, frameIndex, n, qu, pixel, c.pixelSampleUV, shiftedUV);
        float2 canonicalUV = c.lensSampleUV;
        const ShiftResult toNeighbour =
            EvaluateShiftedLensSample(camera, lensRadius, frameIndex, c, pixel, qu, n.pixelSampleUV, canonicalUV);
        // The two shifts concern different samples (the neighbour's, shifted
        // here, and this pixel's, shifted there), so each is zeroed on its own
        // failure only: pairwise MIS needs the neighbour's share wherever its
        // own shift succeeds and the canonical share to see exactly the
        // neighbours that can reach its sample. Zeroing both when either
        // fails would tie one sample's weight to the other's fate and bias
        // the estimate.
        float C = toPixel.target, D = toPixel.jacobian;
        float G = toNeighbour.target, H = toNeighbour.jacobian;
        if (!(toPixel.valid && C > 0.0f)) {
            C = 0.0f;
            D = 1.0f;
        }
        if (!(toNeighbour.valid && G > 0.0f)) {
            G = 0.0f;
            H = 1.0f;
        }
        const float mn = NeighbourMisWeight(C, n.targetPdf, D, M);
        const float mc = CanonicalMisWeight(A, G, H, M);
        const float w = mn * C * n.weight * D;
        s.M += 1.0f;
        s.weightSum += w;
        s.canonicalWeight += mc;
        if (S.get1D() * s.weightSum < w) {
            s.targetPdf = C;
            s.pixelSampleUV = c.pixelSampleUV;
            s.lensSampleUV = shiftedUV;
        }
    }

    // The pixel's own candidate goes last.
    const float wc = s.canonicalWeight * A * c.weight;
    s.M += 1.0f;
    s.weightSum += wc;
    if (S.get1D() * s.weightSum < wc) {
        s.targetPdf = A;
        s.pixelSampleUV = c.pixelSampleUV;
        s.lensSampleUV = c.lensSampleUV;
    }
    // The MIS weights sum to one: no division by the candidate count.
    s.weight = s.targetPdf > 0.0f ? s.weightSum / s.targetPdf : 0.0f;

    // Resampling estimates the lens integral where this pixel's target is
    // positive; where it is 0 only the pixel's own candidate, uniform on the
    // lens with weight 1, can stand for it. When that candidate scores 0 both
    // parts are due: one of the two, each with probability one half, at
    // twice its weight.
    Reservoir out{};
    const bool selected = s.targetPdf > 0.0f;
    const bool ownUncovered = !(A > 0.0f);
    const bool both = selected && ownUncovered;
    const bool takeOwn = !selected || (both && S.get1D() < 0.5f);
    if (takeOwn) {
        out = c;
        out.weight = both ? 2.0f * c.weight : c.weight;
    } else {
        out.weight = both ? 2.0f * s.weight : s.weight;
        out.pixelSampleUV = s.pixelSampleUV;
        out.lensSampleUV = s.lensSampleUV;
        out.targetPdf = s.targetPdf;
    }
    resampledReservoirs.write(static_cast<uint32_t>(i), out);
}

} // namespace orvane
