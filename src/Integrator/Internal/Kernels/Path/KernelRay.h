#pragma once
// The current ray of a path, as the mega-kernel's bounce loop carries it from
// step to step: every step reads the next segment from it and writes the one
// after. KernelRayDiff adds a ray cone (Amanatides' cone tracing in its
// linear form): the cone's width at the origin and how fast it grows per unit
// of travelled distance, so that texture lookups can filter by the footprint.
//
// VertexRecord is one recorded bounce of the lobe-limited ("ArnoldStyle")
// path weights: the bounce's diffuse and specular weight, each already
// divided by the sampling pdf.
//
// Per-thread values: a path keeps its ray on the stack of its thread.

#include <orvane/compute/Math.h>

namespace orvane {

struct KernelRay {
    compute::float3 origin{};
    // Not required to be normalized.
    compute::float3 direction{};
    // Lower bound of the next traced segment; the loop resets it to 0 after
    // building the segment, steps that offset a continuation set it.
    float tMin = 0.0f;

    KernelRay() = default;
    virtual ~KernelRay() = default;
    KernelRay(const KernelRay &) = default;
    KernelRay &operator=(const KernelRay &) = default;

    // Moves the ray to the next segment; t, the distance travelled along the
    // segment just traced, matters only to rays that track a footprint.
    virtual void UpdateRay(const compute::float3 &newOrigin, const compute::float3 &newDirection, float t) {
        (void)t;
        origin = newOrigin;
        direction = newDirection;
    }
};

struct KernelRayDiff final : KernelRay {
    // Growth of the cone width per unit of distance (radians, small-angle).
    float spread = 0.0f;
    // Cone width at the origin.
    float width = 0.0f;

    // The cone grows linearly: after a segment of length t the width at the
    // new origin is width + spread * t.
    void UpdateRay(const compute::float3 &newOrigin, const compute::float3 &newDirection, float t) override {
        width = width + spread * t;
        KernelRay::UpdateRay(newOrigin, newDirection, t);
    }
};

// The spread of a camera ray: the angle one pixel subtends through a pinhole
// of the camera's focal length, filmWidth / (focalLength * image width).
inline float CameraRaySpread(float filmWidth, float focalLength, compute::uint imageWidth) noexcept {
    return filmWidth / (focalLength * static_cast<float>(imageWidth));
}

struct alignas(16) VertexRecord {
    // [0] the vertex's diffuse weight, [1] its specular weight.
    compute::float3 throughputs[2]{};
};

// Upper bound of every camera and continuation segment.
inline constexpr float kSegmentEnd = 1e12f;

} // namespace orvane
