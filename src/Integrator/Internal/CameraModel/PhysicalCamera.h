#pragma once
// The lens-system camera: every primary ray leaves a point of the sensor,
// aims at a point drawn uniformly on a disk inside the lens, and is traced
// through the lens table of LensSystem.h; a ray the lens blocks is drawn
// again, up to kLensAttempts times. The sample weight is 1 for a ray that
// left the lens and 0 when every attempt was blocked; the accumulation
// coefficient of the path is the same 1 or 0, so a blocked sample adds
// neither radiance nor weight to its pixel.
//
// The sensor is the film back (apertureSize) fitted to the image aspect as
// the thin-lens camera fits it, centred on the axis; no axis is flipped.
// Lens space maps to the world with x along -right, y along -up and z along
// forward of the shutter-open frame: a converging lens inverts the image,
// and these signs turn it back, so a sensor point right of the centre sees
// what lies right of the view as the thin-lens camera shows it. Taking the
// axes from the camera record (not from a cross product) keeps the picture
// upright also for hosts that hand the camera with `up` negated. The frame
// window `frame`, the "targetRatio" setting and the shutter time are not
// used.
//
// The validity of the path's ray lives in the path's camera slot, which
// GenerateCameraRay starts and the integrators carry to the end-of-path
// hooks, in whichever kernel those run.

#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/CameraModel/LensSystem.h"
#include "Integrator/Internal/CameraModel/ThinLensCamera.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/Warp.h"
#include "Scene/Camera.h"

#include <orvane/compute/Math.h>
#include <orvane/compute/Ray.h>

namespace orvane {

namespace lens_camera {

inline constexpr int kLensAttempts = 16;

// The sensor point (lens space, z = 0 implied) of a film position in
// [0, 1]^2: the film back fitted to the image aspect, centred on the axis.
inline compute::float2 SensorPoint(const KernelCamera &camera, compute::uint2 resolution,
                                   const compute::float2 &film) noexcept {
    const float aspect = static_cast<float>(resolution.x) / static_cast<float>(resolution.y);
    return (film - compute::float2{0.5f, 0.5f}) * ThinLensCamera::FitGate(camera, aspect);
}

// Lens space to world space, from the shutter-open frame (see above).
inline Onb LensToWorld(const KernelCamera &camera) noexcept {
    Onb frame;
    frame.tangent = -camera.right[0];
    frame.binormal = -camera.up[0];
    frame.normal = camera.forward[0];
    return frame;
}

// The outcome of the attempts of one camera sample, in lens space.
struct LensSample {
    bool valid = false;
    int attempts = 0;
    compute::float3 origin{};       // where the ray left the lens; on a block, where tracing stopped
    compute::float3 direction{};    // its direction there
    compute::float3 aimDirection{}; // the last attempt's direction from the sensor, untraced
};

// Draws aim points uniformly on the disk of radius aimRadius about the axis
// in the plane z = zAim (one get2D each) and traces the ray from the sensor
// point towards them until one passes the lens, at most kLensAttempts times.
template <typename SamplerT>
LensSample SampleThroughLens(const LensTable &lens, const compute::float2 &sensor, float zAim, float aimRadius,
                             float zStart, SamplerT &sampler) noexcept {
    using namespace compute;
    LensSample result;
    const float3 film{sensor.x, sensor.y, 0.0f};
    for (int i = 0; i < kLensAttempts; ++i) {
        const float2 q = kernel_math::ConcentricSampleDisk(sampler.get2D()) * aimRadius;
        LensTracingState state{};
        state.origin = film;
        state.dir = normalize(float3{q.x, q.y, zAim} - film);
        result.aimDirection = state.dir;
        result.attempts = i + 1;
        result.valid = TraceLens(lens.data(), kLensInterfaceCount, state, zStart);
        result.origin = state.origin;
        result.direction = state.dir;
        if (result.valid) break;
    }
    return result;
}

} // namespace lens_camera

class PhysicalCamera : public CameraModel {
public:
    PhysicalCamera() = default;

    // The time is ignored: the time-less form of the most derived camera.
    float GenerateCameraRay(compute::uint sampleIndex, compute::uint2 resolution, const KernelCamera &camera,
                            SamplerState &sampler, compute::float2 filmPosition, compute::float3 &origin,
                            compute::float3 &direction, float time, CameraPathState &path) const override;
    // Aims at the disk of the front surface's clear diameter in the plane
    // lens[0].thickness + focusDistance. After kLensAttempts blocks the ray
    // is where tracing stopped in the last attempt, mapped to the world.
    float GenerateCameraRay(compute::uint sampleIndex, compute::uint2 resolution, const KernelCamera &camera,
                            SamplerState &sampler, compute::float2 filmPosition, compute::float3 &origin,
                            compute::float3 &direction, CameraPathState &path) const override;
    // 1 when the path's ray left the lens, 0 when it was blocked.
    float AccumulationCoefficient(const CameraPathState &path) const override;

protected:
    // The values of one camera path.
    struct LensPath {
        bool rayValid = false;
        bool surfaceEventDone = false;
        bool hasFirstHit = false;
        compute::float3 firstHitPosition{0.0f};
        float inverseWeight = 1.0f;
        compute::uint2 resolution{0u, 0u};
    };
    const RecordView<LensPath> lensPaths{pathStateBytes};

    const LensTable lens = ScaledLens();
};

} // namespace orvane
