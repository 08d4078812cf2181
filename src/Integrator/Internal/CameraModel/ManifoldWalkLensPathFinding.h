#pragma once
// Lens path finding by a manifold walk: the direction, leaving a sensor
// point, whose path through the two-surface lens reaches a given point in
// front of it. The walk is a short quasi-Newton (BFGS) descent, damped to
// 0.75 of each step and without line search, on the refraction constraint
// at the front surface: the refraction at the front hit p0 sends the ray
// along wo = normalize(target - p0) exactly when the generalized half vector
// h = normalize(iorSensor wt - iorObject wo) (wt the direction inside the
// glass) is the front surface's normal, so the loss is
// (1 - dot(nFront, -h))^2.
//
// A direction is held as x = (theta, u):
//   d(x) = (cos theta sqrt(1 - u^2), u, sin theta sqrt(1 - u^2)),
// u the y component and theta the azimuth in the x-z plane from +x towards
// +z (the optical axis is theta = pi/2, u = 0). Each iteration traces the
// current direction through the lens, then differentiates the loss over x
// with the traced normals and front hit held fixed, in forward mode with
// dual numbers of two partial derivatives.
//
// The walk stops at an iteration whose direction misses a surface, leaves
// through its rim or has no refracted direction at the rear surface (total
// internal reflection), and returns the last parameters that traced; it
// also stops when two successive steps and gradients give s . y = 0. A
// caller traces the result itself: there is no success flag.

#include "Integrator/Internal/CameraModel/LensSystem.h"

#include <orvane/compute/Math.h>

#include <cmath>
#include <cstdint>

namespace orvane {

namespace lens_walk {

// A value with its two partial derivatives, d/dtheta and d/du.
struct Dual {
    float v = 0.0f;
    compute::float2 d{0.0f, 0.0f};
};

inline Dual operator+(const Dual &a, const Dual &b) noexcept { return {a.v + b.v, a.d + b.d}; }
inline Dual operator-(const Dual &a, const Dual &b) noexcept { return {a.v - b.v, a.d - b.d}; }
inline Dual operator-(const Dual &a) noexcept { return {-a.v, -a.d}; }
inline Dual operator*(const Dual &a, const Dual &b) noexcept { return {a.v * b.v, a.d * b.v + b.d * a.v}; }
inline Dual operator/(const Dual &a, const Dual &b) noexcept {
    return {a.v / b.v, (a.d * b.v - b.d * a.v) / (b.v * b.v)};
}
inline Dual operator+(const Dual &a, float b) noexcept { return {a.v + b, a.d}; }
inline Dual operator-(float a, const Dual &b) noexcept { return {a - b.v, -b.d}; }
inline Dual operator*(float a, const Dual &b) noexcept { return {a * b.v, b.d * a}; }
inline Dual operator*(const Dual &a, float b) noexcept { return b * a; }
// The derivative of sqrt at 0 is taken as 0: only reached through the
// guard of the refraction below.
inline Dual sqrt(const Dual &a) noexcept {
    const float r = std::sqrt(a.v);
    return {r, r > 0.0f ? a.d / (2.0f * r) : compute::float2{0.0f, 0.0f}};
}
inline Dual sin(const Dual &a) noexcept { return {std::sin(a.v), a.d * std::cos(a.v)}; }
inline Dual cos(const Dual &a) noexcept { return {std::cos(a.v), a.d * -std::sin(a.v)}; }
inline Dual max(const Dual &a, float b) noexcept { return a.v >= b ? a : Dual{b, {0.0f, 0.0f}}; }
inline float max(float a, float b) noexcept { return a >= b ? a : b; }
inline float sqrt(float a) noexcept { return std::sqrt(a); }
inline float sin(float a) noexcept { return std::sin(a); }
inline float cos(float a) noexcept { return std::cos(a); }

// A 3-vector of T (float or Dual), just enough for the loss.
template <typename T>
struct Vec3 {
    T x, y, z;
};
template <typename T>
Vec3<T> operator+(const Vec3<T> &a, const Vec3<T> &b) noexcept { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
template <typename T>
Vec3<T> operator-(const Vec3<T> &a, const Vec3<T> &b) noexcept { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
template <typename T, typename S>
Vec3<T> operator*(const S &s, const Vec3<T> &a) noexcept { return {s * a.x, s * a.y, s * a.z}; }
template <typename T>
T Dot(const Vec3<T> &a, const compute::float3 &b) noexcept { return a.x * b.x + a.y * b.y + a.z * b.z; }
template <typename T>
T Dot(const Vec3<T> &a, const Vec3<T> &b) noexcept { return a.x * b.x + a.y * b.y + a.z * b.z; }
template <typename T>
Vec3<T> Normalize(const Vec3<T> &a) noexcept { return (T{1.0f} / sqrt(Dot(a, a))) * a; }
template <typename T>
Vec3<T> Constant(const compute::float3 &a) noexcept { return {T{a.x}, T{a.y}, T{a.z}}; }

// d(x) for parameters of type T.
template <typename T>
Vec3<T> DirectionOf(const T &theta, const T &u) noexcept {
    const T r = sqrt(1.0f - u * u);
    return {cos(theta) * r, u, sin(theta) * r};
}

// The loss at x with the traced geometry fixed: the rear and front normals
// and the front hit p0. The refraction at the rear surface has its root
// guarded at 0 (the walk stops before a direction that reflects totally).
template <typename T>
T FrontRefractionLoss(const T &theta, const T &u, const LensTable &lens, const compute::float3 &nRear,
                      const compute::float3 &nFront, const compute::float3 &p0, const compute::float3 &target) noexcept {
    const Vec3<T> d = DirectionOf(theta, u);
    const float eta1 = lens[1].iorSensor / lens[1].iorObject;
    const T c = Dot(d, nRear);
    const T root = sqrt(max(1.0f - eta1 * eta1 * (1.0f - c * c), 0.0f));
    const Vec3<T> wt = Normalize(eta1 * d - (eta1 * c + root) * Constant<T>(nRear));
    const Vec3<T> wo = Constant<T>(compute::normalize(target - p0));
    const Vec3<T> h = Normalize(lens[0].iorSensor * wt - lens[0].iorObject * wo);
    const T alignment = 1.0f - Dot(h, -nFront);
    return alignment * alignment;
}

// The forward trace of x: the rear normal, the front normal and the front
// hit; false when the direction does not get through both surfaces.
bool TraceParameters(const compute::float2 &x, const compute::float3 &origin, const LensTable &lens, float zStart,
                     compute::float3 &nRear, compute::float3 &nFront, compute::float3 &p0) noexcept;

// The loss at x and its gradient, the geometry traced from x; false when
// the trace fails (nothing written then).
bool LossAndGradient(const compute::float2 &x, const compute::float3 &origin, const compute::float3 &target,
                     const LensTable &lens, float zStart, float &loss, compute::float2 &gradient) noexcept;

// The inverse mapping: parameters of a unit direction.
inline compute::float2 ParametersOf(const compute::float3 &d) noexcept {
    return compute::float2{std::atan2(d.z, d.x), d.y};
}

} // namespace lens_walk

// The walk of `iterations` steps (fixed by the caller, at most that many)
// from the parameters `start`, for the ray from `origin` on the sensor to
// `target`, both in lens space, the lens placed from zStart as tracing
// places it. Returns the parameters reached.
compute::float2 ManifoldWalkLensPathFinding(uint32_t iterations, compute::float2 start, compute::float3 origin,
                                            compute::float3 target, const LensTable &lens, float zStart) noexcept;

} // namespace orvane
