#pragma once
// The area-ReSTIR thin-lens camera. Before every pass of the integrator's
// main kernel it runs two kernels of its own:
//  1. the candidate pass: every pixel draws one camera sample (a lens sample
//     and a sub-pixel sample, both uniform on the unit square), traces it and
//     scores it with a target function: the luminance emitted at the primary
//     hit plus the luminance of the light sample, the brightest of four by
//     their incident light at the hit, reflected toward the camera;
//  2. the resampling pass: every pixel resamples among its own candidate and
//     those of up to 32 random pixels within 50 pixels, shifting each
//     neighbour's lens sample so that it reaches the neighbour's primary hit
//     through this pixel's focus point, with pairwise multiple importance
//     sampling and the Jacobian of the shift.
// GenerateCameraRay then traces each pixel's resampled camera sample and
// returns its contribution weight. Nothing carries over between passes, and
// nothing is kept per path.
//
// The estimate is the thin-lens camera's (same pixel filter, same lens):
// per pixel, given its sub-pixel sample, resampling estimates the lens
// integral over the camera samples of positive target, and the pixel's own
// candidate, taken as it is, covers those of target 0 (a ray to the sky, a
// hit that none of its light samples reaches), which no resampling weight
// can select: a pixel whose own candidate scores 0 traces, with probability
// one half each, the resampled sample or its own one, at twice the weight
// (its own alone, at weight 1, when nothing was selected). The light sample
// travels with its candidate into the target at other pixels, so it is
// chosen by what arrives at the hit, not by the view of one pixel: the same
// choice wherever the hit is seen from.
//
// The sub-pixel sample is placed around the pixel centre by the pixel filter
// the integrators draw their film positions from; film positions go through
// the camera's `frame` window and the gate is fitted to "targetRatio" when
// that is above 0, as the thin-lens camera does, so tiles of a tiled render
// frame correctly. Without depth of field, and for a panorama, there is no
// lens to resample: the camera is the thin-lens one and runs no passes. The
// stores describe the construction resolution; a kernel of another size
// gets plain thin-lens rays.

#include "Integrator/Internal/CameraModel/AreaRestirReservoir.h"
#include "Integrator/Internal/CameraModel/ThinLensCamera.h"
#include "Integrator/Internal/Kernels/Film/PixelFilter.h"
#include "Internal/Records/LightSample.h"
#include "Internal/Records/SurfaceClosure.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Scene/Camera.h"

#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Kernel.h>
#include <orvane/compute/Math.h>
#include <orvane/compute/Ray.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace orvane {

class LightSampler;
class MaterialHandler;
class RayTracer;
class Sampler;
class ShadowOpacity;

namespace area_restir {

inline constexpr float kTwoPi = 6.2831855f;
inline constexpr uint32_t kNeighbourCount = 32u;
inline constexpr float kNeighbourRadius = 50.0f;
inline constexpr uint32_t kCandidateSeedOffset = 9u;
inline constexpr uint32_t kSelectionSeedOffset = 64u;
inline constexpr uint32_t kNeighbourSeedOffset = 24u;
inline constexpr uint32_t kCandidateRayMask = 255u;
inline constexpr uint32_t kNoSurface = 0xFFFFFFFFu;

using kernel_math::luminance;

// Unit square to unit disk, polar: radius sqrt(u.x), angle 2 pi u.y.
inline compute::float2 sample_disk(const compute::float2 &u) noexcept {
    const float r = std::sqrt(u.x);
    return compute::float2{r * std::cos(kTwoPi * u.y), r * std::sin(kTwoPi * u.y)};
}

// The inverse of sample_disk; the disk centre gives (0, 0).
inline compute::float2 inverse_sample_disk(const compute::float2 &d) noexcept {
    const float r = std::sqrt(d.x * d.x + d.y * d.y);
    float phi = r > 0.0f ? std::atan2(d.y / r, d.x / r) : 0.0f;
    if (phi < 0.0f) phi += kTwoPi;
    return compute::float2{r * r, phi / kTwoPi};
}

inline float LensRadius(const KernelCamera &camera) noexcept { return camera.focalLength / (2.0f * camera.fstop); }

// The world-space film point of a sub-pixel sample, the film lying at
// focalLength in front of the lens, its centre at the camera's film offset:
// the pixel centre of an image of `size` pixels moved by the filter's offset
// for uv. The gate is fitted to
// targetRatio when above 0, else to the image aspect.
inline compute::float3 GetSensorPoint(const KernelCamera &camera, compute::uint2 size, float targetRatio,
                                      const PixelFilterSampler &filter, compute::uint2 pixel,
                                      const compute::float2 &uv) noexcept {
    using namespace compute;
    const float2 dims{static_cast<float>(size.x), static_cast<float>(size.y)};
    const float3 offset = filter.Sample(uv);
    float2 p = float2{static_cast<float>(pixel.x) + 0.5f, static_cast<float>(pixel.y) + 0.5f} +
               float2{offset.x, offset.y};
    p = p / dims;
    p.x = camera.frame.x + p.x * (camera.frame.z - camera.frame.x);
    p.y = camera.frame.y + p.y * (camera.frame.w - camera.frame.y);
    p = p - float2{0.5f, 0.5f};
    const float aspect = targetRatio > 0.0f ? targetRatio : dims.x / dims.y;
    const float2 gate = ThinLensCamera::FitGate(camera, aspect);
    return camera.position[0] + camera.forward[0] * camera.focalLength +
           camera.right[0] * (p.x * gate.x + camera.filmOffset.x) + camera.up[0] * (p.y * gate.y + camera.filmOffset.y);
}

// The thin-lens ray of a camera sample; returns the focus point, where
// every lens sample of this film point meets the chief ray.
inline compute::float3 AreaRestirGenerateCameraRay(const KernelCamera &camera, compute::uint2 size,
                                                   float targetRatio, const PixelFilterSampler &filter,
                                                   compute::uint2 pixel, const compute::float2 &pixelSampleUV,
                                                   const compute::float2 &lensSampleUV, compute::float3 &origin,
                                                   compute::float3 &direction) noexcept {
    using namespace compute;
    const float3 P = camera.position[0];
    const float3 s = GetSensorPoint(camera, size, targetRatio, filter, pixel, pixelSampleUV);
    const float3 d = normalize(s - P);
    const float3 Q = P + d * (camera.focusDistance / dot(d, camera.forward[0]));
    const float rho = LensRadius(camera);
    const float2 disk = sample_disk(lensSampleUV);
    origin = P + rho * camera.right[0] * disk.x + rho * camera.up[0] * disk.y;
    direction = normalize(Q - origin);
    return Q;
}

// Whether the camera has a lens to resample: depth of field on, no panorama.
inline bool HasLens(const KernelCamera &camera) noexcept {
    return camera.depthOfField != 0u && camera.panorama == 0u;
}

// Pairwise MIS weight of a neighbour's candidate shifted into the pixel:
// target C there, B at its own pixel, D the Jacobian of the shift, M the
// number of candidates (the pixel's own included).
inline float NeighbourMisWeight(float C, float B, float D, float M) noexcept {
    if (C == 0.0f) return 0.0f;
    const float b = (M - 1.0f) * B / D;
    return (1.0f / M) * b / (b + C);
}

// The share of the pixel's own candidate (target A) against one neighbour
// to which it shifts with target G and Jacobian H.
inline float CanonicalMisWeight(float A, float G, float H, float M) noexcept {
    if (A == 0.0f) return 0.0f;
    return (1.0f / M) * A / ((M - 1.0f) * G * H + A);
}

// The camera record with its shutter-open frame moved to time t, as the
// thin-lens camera's time variant moves it.
KernelCamera CameraAtTime(const KernelCamera &camera, float t) noexcept;

} // namespace area_restir

class AreaRestirThinLensCamera : public ThinLensCamera {
public:
    // Builds the two stores of resolution.x * resolution.y reservoirs, the
    // tracer, light sampler, material handler and both passes; the pixel
    // filter is the one the integrators sample (the render settings'
    // "filterType" and "filterSizeFloat"), the light sampler the automatic
    // choice with the render settings' light-sampler settings. Throws
    // std::invalid_argument without a device or resource, for a zero-area
    // resolution and for stores beyond the 32-bit word range.
    AreaRestirThinLensCamera(compute::Device *device, compute::uint2 resolution, const DeviceResource *resource,
                             float targetRatio = 0.0f, FILM_FILTER_TYPE filterType = FILM_FILTER_GAUSSIAN,
                             float filterSize = 1.0f, const LightSamplerSettings &lightSettings = {});
    ~AreaRestirThinLensCamera() override;

    // Enqueues the candidate pass, then the resampling pass, on `stream`;
    // nothing for a camera without a lens to resample.
    void PreSampling(uint32_t frameIndex, compute::Stream *stream, const KernelCamera *camera) override;

    // The light sampler the passes choose lights with.
    const LightSampler *GetLightSampler() const noexcept { return lightSampler.get(); }

    // The ray of the pixel's resampled camera sample (the pixel is the
    // running kernel's dispatch index); sampler and film position are not
    // used. With a time the camera frame moves to that time.
    float GenerateCameraRay(compute::uint sampleIndex, compute::uint2 resolution, const KernelCamera &camera,
                            SamplerState &sampler, compute::float2 filmPosition, compute::float3 &origin,
                            compute::float3 &direction, float time, CameraPathState &path) const override;
    float GenerateCameraRay(compute::uint sampleIndex, compute::uint2 resolution, const KernelCamera &camera,
                            SamplerState &sampler, compute::float2 filmPosition, compute::float3 &origin,
                            compute::float3 &direction, CameraPathState &path) const override;

    // ---- kernel-side pieces of the passes (one thread per pixel) ----
    void CandidatePass(compute::uint2 pixel, uint32_t frameIndex, const KernelCamera &camera) const;
    void ResamplingPass(compute::uint2 pixel, uint32_t frameIndex, const KernelCamera &camera) const;

    // The primary hit's shading record, closure and emitted luminance.
    struct PrimaryShading {
        ShaderGlobals sg;
        SurfaceClosure closure;
        float emitted = 0.0f;
    };
    PrimaryShading ShadePrimaryHit(const compute::CommittedHit &hit, const compute::Ray &ray,
                                   uint32_t frameIndex) const;
    // Keeps, of four light samples at the hit, the one whose light arrives
    // brightest (luminance of radiance times the cosine at the shading
    // normal, whatever the view); `best` receives the luminance of what it
    // reflects toward the camera, `pdf` the combined density of the last
    // sample drawn.
    LightSample EvaluateNee(const compute::CommittedHit &hit, const ShaderGlobals &sg, const SurfaceClosure &closure,
                            SamplerState &sampler, float &pdf, float &best) const;

    struct ShiftResult {
        bool valid = false;
        float target = 0.0f;   // C: the shifted candidate's target at the destination
        float jacobian = 1.0f; // D: destination over source lens-area element
    };
    // Shifts candidate `src` of pixel `ps` into pixel `pd` with sub-pixel
    // sample `ud`: on success lensUV becomes the lens sample through which pd
    // reaches src's primary hit.
    ShiftResult EvaluateShiftedLensSample(const KernelCamera &camera, float lensRadius, uint32_t frameIndex,
                                          const Reservoir &src, compute::uint2 ps, compute::uint2 pd,
                                          const compute::float2 &ud, compute::float2 &lensUV) const;

    const PixelFilterSampler &Filter() const noexcept { return filter; }
    const ReservoirStore &InitialReservoirs() const noexcept { return initialReservoirs; }
    const ReservoirStore &ResampledReservoirs() const noexcept { return resampledReservoirs; }
    compute::uint2 Resolution() const noexcept { return resolution; }

private:
    float Resampled(compute::uint sampleIndex, compute::uint2 size, const KernelCamera &camera,
                    SamplerState &sampler, compute::float2 filmPosition, compute::float3 &origin,
                    compute::float3 &direction) const;
    compute::float3 EvaluateBsdf0(const SurfaceClosure &closure, const compute::float3 &wi,
                                  const ShaderGlobals &sg) const;

    compute::Shader<2, uint32_t, KernelCamera> candidateShader;
    compute::Shader<2, uint32_t, KernelCamera> resamplingShader;
    ReservoirStore initialReservoirs;
    ReservoirStore resampledReservoirs;
    std::unique_ptr<RayTracer> rayTracer;
    std::unique_ptr<LightSampler> lightSampler;
    compute::uint2 resolution;
    PixelFilterSampler filter;
    const DeviceResource *resource;
    // The thread-local LCG sampler of both passes.
    std::unique_ptr<Sampler> lcg;
    // Materials of the primary hits and the transparent-shadow set of the
    // shadow rays, both of `resource`.
    std::unique_ptr<MaterialHandler> materialHandler;
    std::unique_ptr<ShadowOpacity> shadowOpacity;
};

} // namespace orvane
