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

// The density of a direction that no light sample competes with (the
// camera's, or one a dielectric or a subsurface entry sends on, where
// nothing samples lights): the lights it meets count in full.
inline constexpr float kCameraRayPdf = 100000.0f;

// Kernel record; the field order is fixed.
struct alignas(16) CameraChain {
    compute::Ray cameraRay{};
    compute::float3 throughput{1.0f}; // of the shaded hit's radiance
    compute::float3 seen{0.0f};       // the lights met before the shaded segment, weighted
    float weight = 0.0f;              // the camera sample's weight
    float firstDistance = 0.0f;       // to the camera ray's first hit; 0 when it has none
    uint32_t passed = 0;              // dielectric and subsurface hits passed through or off
    // The density of the shaded segment's direction, against which the
    // lights it meets are weighted: kCameraRayPdf when a surface's BSDF
    // sample or the camera chose it, the phase function's density when a
    // medium scattered it (the light sampled at the scatter point shares
    // those lights), 0 when a subsurface walk left through it (light
    // sampling inside the walk took them).
    float lightsPdf = kCameraRayPdf;
    // The sample's shutter time in [0, 1) (0 without motion blur): the
    // stages that shade its hits see the scene at that time.
    float time = 0.0f;
    // 1 when the first surface passed sent the ray on by its glossy lobes
    // alone (a glass's reflection or refraction): the path tracers then count
    // the rest of the path as specular, and the lights the shaded hit samples
    // weigh by their specular multiplier; 0 at a walk's entry or with nothing
    // passed.
    uint32_t specularPath = 0;
    // What the cut-outs and media the mirror ray passed let through of the
    // radiance at its hit.
    compute::float3 secondaryWeight{1.0f};
};

} // namespace orvane
