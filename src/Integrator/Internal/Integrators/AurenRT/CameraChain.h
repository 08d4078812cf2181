#pragma once
// The per-pixel record of a camera ray's way to the surface GI shading
// shades, written by the primary-hit stage: the camera sample's weight, the
// camera ray itself (the splats and the dome are judged along it), and
// what the dielectrics (glass), subsurface walks and media it passed
// through did to it on the way: the throughput of the shaded hit's
// radiance and the light seen or sampled on the segments before it.

#include <orvane/compute/Math.h>
#include <orvane/compute/Ray.h>

#include <cstdint>

namespace orvane {

// Kernel record; the field order is fixed.
struct alignas(16) CameraChain {
    compute::Ray cameraRay{};
    compute::float3 throughput{1.0f}; // of the shaded hit's radiance
    compute::float3 seen{0.0f};       // the lights met before the shaded segment, weighted
    float weight = 0.0f;              // the camera sample's weight
    float firstDistance = 0.0f;       // to the camera ray's first hit; 0 when it has none
    uint32_t passed = 0;              // dielectric and subsurface hits passed through or off
    // The weight of the lights the shaded segment meets: 1 when a surface's
    // BSDF sample or the camera chose its direction, 0 when a medium's phase
    // function did or a subsurface walk left through it (light sampling at
    // the scatter point or inside the walk took those lights).
    float lightsWeight = 1.0f;
    // The sample's shutter time in [0, 1) (0 without motion blur): the
    // stages that shade its hits see the scene at that time.
    float time = 0.0f;
};

} // namespace orvane
