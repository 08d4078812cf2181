#pragma once
// Where a camera ray meets the camera's clipping range (clippingPlanes):
// every camera path starts on the near plane, and its camera segment (the
// ray from there up to its first scattering, including what it passes
// through of cut-outs) ends on the far plane, beyond which the camera sees
// nothing of the scene but what lies at infinity (the dome, as a miss).
// Distances are measured along the ray, the planes square to the view
// (`forward` of the shutter-open frame); for an orthographic camera, whose
// rays run along the view, and for a panorama they are the planes'
// distances themselves.

#include "Integrator/Internal/Kernels/Path/KernelRay.h"
#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Scene/Camera.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane {

// The distance along the camera ray `direction` from the lens to the plane
// `distance` in front of it.
inline float ClippingPlaneDistance(const KernelCamera &camera, const compute::float3 &direction,
                                   float distance) noexcept {
    return camera.panorama != CAMERA_PROJECTION_PERSPECTIVE
               ? distance
               : distance / std::abs(compute::dot(direction, camera.forward[0]));
}

// Where a camera path starts on its ray: at the near plane.
inline float NearPlaneDistance(const KernelCamera &camera, const compute::float3 &direction) noexcept {
    return ClippingPlaneDistance(camera, direction, camera.clippingPlanes.x);
}

// The end of the camera segment's next piece, for a piece that starts
// `travelled` along the ray from the lens: the far plane's distance less
// that, at most kSegmentEnd; 0 (nothing seen) where the far plane does not
// lie beyond.
inline float CameraSegmentEnd(const KernelCamera &camera, const compute::float3 &direction,
                              float travelled) noexcept {
    const float end = ClippingPlaneDistance(camera, direction, camera.clippingPlanes.y) - travelled;
    return end > 0.0f ? std::min(end, kSegmentEnd) : 0.0f;
}

// The end of a path's next segment, traced from its ray record: on the far
// plane while the path is on its camera segment (no bounce yet; its ray
// started on the near plane and has passed passedDistance since), else
// kSegmentEnd.
inline float NextSegmentEnd(const PathState &state, const KernelCamera &camera) noexcept {
    if (state.Depth().ever_hit()) return kSegmentEnd;
    return CameraSegmentEnd(camera, state.ray.direction,
                            NearPlaneDistance(camera, state.ray.direction) + state.passedDistance);
}

} // namespace orvane
