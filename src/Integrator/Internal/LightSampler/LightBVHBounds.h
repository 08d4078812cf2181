#pragma once
// Bounds of a light or of a cluster of lights for the light BVH: a box around
// every emitter, a cone holding every emitter's principal emission direction
// (axis w, half-angle theta_o), the spread theta_e beyond that direction
// within which emitters still emit, and a power estimate phi. The bound
// model and the importance estimate follow pbrt-v4's light BVH (Conty
// Estevez and Kulla, "Importance sampling of many lights with adaptive
// tree splitting").
//
// LightBounds is the kernel record (read from the node buffer); the build
// works on CPULightBounds, the same fields with a bool twoSided. All
// arithmetic is single precision.

#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

class Light;

// Axis-aligned box. The empty box of the bounds below is lower = 1e6,
// upper = -1e6.
struct box3f {
    compute::float3 lower{};
    compute::float3 upper{};

    box3f() = default;
    box3f(const compute::float3 &lo, const compute::float3 &up) noexcept : lower{lo}, upper{up} {}
    explicit box3f(const compute::float3 &p) noexcept : lower{p}, upper{p} {}

    void extend(const compute::float3 &p) noexcept {
        lower = compute::min(lower, p);
        upper = compute::max(upper, p);
    }
};
static_assert(sizeof(box3f) == 32 && alignof(box3f) == 16);

// Kernel record; the field order is fixed.
struct LightBounds {
    box3f b{compute::float3{1e6f, 1e6f, 1e6f}, compute::float3{-1e6f, -1e6f, -1e6f}};
    compute::float3 w{0.0f, 0.0f, 0.0f};
    float phi = 0.0f;
    float theta_o = 0.0f;
    float theta_e = 0.0f;
    float cosTheta_o = 1.0f;
    float cosTheta_e = 1.0f;
    compute::uint twoSided = 0;
};
static_assert(sizeof(LightBounds) == 80 && alignof(LightBounds) == 16);

// Host form of the bounds, worked on by the build.
struct CPULightBounds {
    box3f b{compute::float3{1e6f, 1e6f, 1e6f}, compute::float3{-1e6f, -1e6f, -1e6f}};
    compute::float3 w{0.0f, 0.0f, 0.0f};
    float phi = 0.0f;
    float theta_o = 0.0f;
    float theta_e = 0.0f;
    float cosTheta_o = 1.0f;
    float cosTheta_e = 1.0f;
    bool twoSided = false;

    compute::float3 Centroid() const noexcept { return (b.lower + b.upper) * 0.5f; }
    float SurfaceArea() const noexcept {
        const compute::float3 d = b.upper - b.lower;
        return 2.0f * (d.z * d.x + d.y * d.x + d.z * d.y);
    }
    // Importance for a receiver at p with normal n (|n| <= 1e-6: no normal);
    // at least 0.001 unless the cluster faces away from p beyond its spread
    // (then 0).
    float Importance(const compute::float3 &p, const compute::float3 &n) const noexcept;
    // The kernel record: a field-by-field copy.
    LightBounds ToKernel() const noexcept;
};

// The cone holding the cones (wa, cosA) and (wb, cosB), each given by its
// axis and the cosine of its half-angle.
struct BoundCone {
    compute::float3 w;
    float cosTheta;
};
BoundCone UnionCone(const compute::float3 &wa, float cosA, const compute::float3 &wb, float cosB) noexcept;

// The bound of the two clusters together. Neither may be the empty default:
// callers copy the first bound of a group and merge the others into it.
CPULightBounds UnionBounds(const CPULightBounds &a, const CPULightBounds &b) noexcept;

// Split cost of the cluster b in a node whose box is `bounds`, for a split
// along axis dim (0 x, 1 y, 2 z): orientation measure x power x box
// aspect x surface area.
float EvaluateSplitCost(const CPULightBounds &b, const box3f &bounds, int dim) noexcept;

// The bound of one scene light, from its shape's traits (Lights/
// LightShapeTraits.h); sceneScale is the scene's diagonal (or 500 in a
// scene without extent) and sizes point and shapeless lights.
CPULightBounds CreateLightBound(const Light &light, float sceneScale) noexcept;

} // namespace orvane
