#pragma once
// The stateless thin-lens camera: a latitude-longitude panorama, an
// orthographic view, a pinhole perspective, or a thin lens with a plane of
// focus, a polygonal blade aperture (edges blended toward a circle by
// apertureCurve) and an optional second circular aperture that clips the ray
// bundle. It is the camera model that renders the orthographic projection
// (CAMERA_PROJECTION, Camera.h); the learning thin-lens models hand such
// views to it.
//
// Film positions are first remapped into the camera's `frame` window. The
// film gate (apertureSize) is fitted to the image aspect, or to
// "targetRatio" when that render setting is above 0 (tiled renders), as
// cropAperture (FILM_FIT) says, about the film's centre, which filmOffset
// moves off the axis. An orthographic ray leaves the film's point on the
// plane through the camera's position, along the axis; depth of field does
// not apply to it.

#include "Integrator/Internal/CameraModel/CameraModel.h"

#include <cmath>

namespace orvane {

class ThinLensCamera : public CameraModel {
public:
    // targetRatio: the render setting "targetRatio" as read when the kernels
    // are built (0 when unset).
    explicit ThinLensCamera(float targetRatio = 0.0f) noexcept : targetRatio{targetRatio} {}

    // Keeps nothing in the path's slot.
    float GenerateCameraRay(compute::uint sampleIndex, compute::uint2 resolution, const KernelCamera &camera,
                            SamplerState &sampler, compute::float2 filmPosition, compute::float3 &origin,
                            compute::float3 &direction, float time, CameraPathState &path) const override;
    float GenerateCameraRay(compute::uint sampleIndex, compute::uint2 resolution, const KernelCamera &camera,
                            SamplerState &sampler, compute::float2 filmPosition, compute::float3 &origin,
                            compute::float3 &direction, CameraPathState &path) const override;

    // 1 when a ray leaving lensPoint along direction passes the blade
    // polygon and the second aperture, else 0. Uses the shutter-open frame.
    static float LensSampleWeight(const KernelCamera &camera, const compute::float3 &lensPoint,
                                  const compute::float3 &direction, float lensRadius) noexcept;

    // The fitted film gate (width, height) for an image aspect.
    static compute::float2 FitGate(const KernelCamera &camera, float aspect) noexcept;

    // Where the orthographic ray of film position `film` (about the film's
    // centre, in [-0.5, 0.5]^2) leaves: on the plane through P spanned by R
    // and U, the fitted gate `gate` and the camera's film offset in scene
    // units there.
    static compute::float3 OrthographicOrigin(const compute::float3 &P, const compute::float3 &R,
                                              const compute::float3 &U, compute::float2 film, compute::float2 gate,
                                              const KernelCamera &camera) noexcept;

    float TargetRatio() const noexcept { return targetRatio; }

protected:
    // The thin-lens ray of the film position (with the shutter time when
    // `timed`) and its weight; the learning models take it for the rays
    // they have nothing to learn from.
    float Generate(compute::uint2 resolution, const KernelCamera &camera, SamplerState &sampler,
                   compute::float2 filmPosition, compute::float3 &origin, compute::float3 &direction, bool timed,
                   float time) const;

private:

    float targetRatio;
};

namespace thin_lens {

// 1 when (x, y) lies in the axis-aligned ellipse of centre (cx, cy) and radii
// (rx, ry), boundary included; else 0.
inline float isInsideEllipsoid(const float &x, const float &y, const float &cx, const float &cy, const float &rx,
                               const float &ry) noexcept {
    const float dx = x - cx, dy = y - cy;
    return dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0f ? 1.0f : 0.0f;
}

// A point of the unit disk at radius t = u.x^(1/k) and angle 4 pi u.y, with
// its density over the disk's area, (k / 2 pi) t^(k - 2): radii follow
// P(radius <= t) = t^k.
inline compute::float2 sample(const compute::float2 &u, float &pdf, float k) noexcept {
    const float t = std::pow(u.x, 1.0f / k);
    const float angle = 2.0f * 6.2831855f * u.y;
    pdf = k / 6.2831855f * std::pow(t, k - 2.0f);
    return compute::float2{t * std::cos(angle), t * std::sin(angle)};
}

} // namespace thin_lens

} // namespace orvane
