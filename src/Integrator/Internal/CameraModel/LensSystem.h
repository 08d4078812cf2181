#pragma once
// The lens system of the physical lens cameras: a short table of spherical
// refracting surfaces in front of the sensor, and the tracing of a ray from
// the sensor through all of them.
//
// Lens space: the optical axis is +z and the sensor is the plane z = 0. The
// table is ordered from the object side (entry 0, the front surface) to the
// sensor side (entry count - 1). Surface positions are not stored: tracing
// starts an axial accumulator at zStart (the cameras pass focusDistance)
// and adds each entry's thickness, from the rear entry forward, to place
// that entry's vertex; the working copy of the entry gets that `z`.

#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Math.h>
#include <orvane/compute/Ray.h>

#include <array>
#include <cmath>
#include <vector>

namespace orvane {

// One spherical surface between two media (a kernel record, six floats).
struct LensElementInterface {
    float curvatureRadius = 0.0f; // signed; the centre lies on the axis at z - curvatureRadius; 0 is flat
    float thickness = 0.0f;       // to the next surface on the sensor side (rear entry: from zStart)
    float iorSensor = 0.0f;       // index of the medium on the sensor side
    float iorObject = 0.0f;       // index of the medium on the object side
    float apertureDiameter = 0.0f; // clear diameter: hits farther than half of it from the axis are blocked
    float z = 0.0f;               // vertex position, set on the tracing loop's working copy
};
static_assert(sizeof(LensElementInterface) == 24 && alignof(LensElementInterface) == 4);

// One ray on its way through the lens (a kernel record; a default one is all
// zero).
struct LensTracingState {
    compute::float3 origin{};
    compute::float3 dir{};
    compute::float3 nextDir{}; // the direction after refraction at the surface just hit
    float t = 0.0f;            // ray parameter of that hit, in units of |dir|
};
static_assert(sizeof(LensTracingState) == 64 && alignof(LensTracingState) == 16);

// The built-in lens, a biconvex glass singlet, in table units (unscaled).
std::vector<LensElementInterface> CreateLens();

// The built-in lens in scene units: radii, thicknesses and diameters of
// CreateLens times 0.1, indices unchanged. The cameras' kernels capture it.
inline constexpr int kLensInterfaceCount = 2;
using LensTable = std::array<LensElementInterface, kLensInterfaceCount>;
LensTable ScaledLens();

// Intersects the ray (state.origin, state.dir) with one surface. Writes
// state.t and, for a curved surface that is hit, `normal` (unit, facing
// back against the ray); returns whether the ray passes this surface. A
// flat surface (radius 0) passes every ray with t = 0 and leaves `normal`
// alone. The nearer intersection in front of the origin is taken; a miss,
// both intersections behind the origin, or a hit outside the clear aperture
// blocks the ray.
inline bool trace(LensTracingState &state, compute::float3 &normal, const LensElementInterface &element) noexcept {
    using namespace compute;
    if (element.curvatureRadius == 0.0f) {
        state.t = 0.0f;
        return true;
    }
    const float3 c{0.0f, 0.0f, element.z - element.curvatureRadius};
    const float r = std::abs(element.curvatureRadius);
    state.t = 0.0f;
    const float3 oc = state.origin - c;
    const float a = dot(state.dir, state.dir);
    const float b = 2.0f * dot(oc, state.dir);
    const float k = dot(oc, oc) - r * r;
    const float disc = b * b - (4.0f * a) * k;
    if (disc < 0.0f) return false;
    const float s = std::sqrt(disc);
    const float t0 = (-b - s) / (2.0f * a);
    const float t1 = (-b + s) / (2.0f * a);
    if (t0 > 0.0f) state.t = t0;
    else if (t1 > 0.0f) state.t = t1;
    else return false;
    const float3 p = state.origin + state.t * state.dir;
    if (length(float2{p.x, p.y}) > element.apertureDiameter / 2.0f) return false;
    normal = normalize(p - c);
    if (dot(normal, -state.dir) < 0.0f) normal = normal * -1.0f;
    return true;
}

// Refracts state.dir at a surface that `trace` passed, from its sensor side
// into its object side, into state.nextDir; false on total internal
// reflection (nextDir is then the mirror direction).
inline bool RefractAtInterface(LensTracingState &state, const compute::float3 &normal,
                               const LensElementInterface &element) noexcept {
    return kernel_math::refract(state.nextDir, state.dir, normal, element.iorSensor / element.iorObject);
}

// Carries the state from the sensor side through every surface of the
// table, rear to front, starting the axial accumulation at zStart. True
// when the ray left the front surface. On a block the state stays where the
// ray was when it reached the blocking surface.
inline bool TraceLens(const LensElementInterface *lens, int count, LensTracingState &state, float zStart) noexcept {
    float zAcc = zStart;
    for (int i = count - 1; i >= 0; --i) {
        LensElementInterface e = lens[i];
        zAcc = zAcc + e.thickness;
        e.z = zAcc;
        compute::float3 normal{0.0f};
        if (!trace(state, normal, e)) return false;
        if (!RefractAtInterface(state, normal, e)) return false;
        state.origin = state.origin + state.dir * state.t;
        state.dir = state.nextDir;
    }
    return true;
}

// TraceLens on a ray: the ray is replaced by the one from the last origin
// along the last direction (default interval), whatever the outcome.
inline bool TraceLensSystem(const LensElementInterface *lens, int count, compute::Ray &ray, float zStart) noexcept {
    LensTracingState state{};
    state.origin = compute::ray_origin(ray);
    state.dir = compute::ray_direction(ray);
    const bool valid = TraceLens(lens, count, state, zStart);
    ray = compute::make_ray(state.origin, state.dir);
    return valid;
}

} // namespace orvane
