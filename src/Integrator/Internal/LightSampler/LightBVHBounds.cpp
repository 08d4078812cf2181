/*
 * Describes lights and clusters by box, emission cone and power, and derives from these the
 * numbers that shape and weigh a light tree. CreateLightBound makes the bound of one light,
 * UnionBounds merges two, with UnionCone for the orientation, and EvaluateSplitCost prices a
 * merged cluster for the build. Importance rates a bound for a receiver, and ToKernel copies it
 * into the record. No state outlives a call. Cones are compared by cosine, so a smaller cosine
 * means a wider cone.
 */
#include "Integrator/Internal/LightSampler/LightBVHBounds.h"

#include "Integrator/Internal/LightSampler/Lights/LightShapes.h"
#include "Scene/Light.h"

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

namespace {

constexpr float kPi = compute::pi;
constexpr float kPiOver2 = 0.5f * compute::pi;
constexpr float kTwoPi = compute::two_pi;

// The dot product of two unit vectors can round to just above 1, for which acos would give NaN.
float SafeAcos(float c) noexcept { return std::acos(std::clamp(c, -1.0f, 1.0f)); }

// A NaN length fails the first comparison, so it takes the fallback like a zero or infinite one.
float3 UnitOr(const float3 &v, const float3 &fallback) noexcept {
    const float l = length(v);
    return l > 0.0f && std::isfinite(l) ? v / l : fallback;
}

} // namespace

LightBounds CPULightBounds::ToKernel() const noexcept {
    LightBounds k;
    k.b = b;
    k.w = w;
    k.phi = phi;
    k.theta_o = theta_o;
    k.theta_e = theta_e;
    k.cosTheta_o = cosTheta_o;
    k.cosTheta_e = cosTheta_e;
    k.twoSided = twoSided ? 1u : 0u;
    return k;
}

float CPULightBounds::Importance(const float3 &p, const float3 &n) const noexcept {
    if (phi == 0.0f) return 0.001f;
    const float3 pc = Centroid();
    const float half = length(b.upper - b.lower) * 0.5f;
    const float r2 = half * half;
    const float dist2 = dot(p - pc, p - pc);
    const float d2 = std::max(dist2, r2);
    float cosB = -1.0f, sinB = 0.0f;
    // Sine and cosine of the half-angle under which p sees the box's bounding sphere:
    // half-diagonal 1 at distance 2 gives s = 0.25, sinB = 0.5, cosB = 0.866. Inside the sphere
    // cosB stays -1, the whole sphere of directions.
    if (!(r2 > dist2)) {
        const float s = r2 / dist2;
        cosB = std::sqrt(std::max(1.0f - s, 0.0f));
        sinB = std::sqrt(std::max(s, 0.0f));
    }
    const float3 wi = (p - pc) / length(p - pc);
    float cosW = dot(w, wi);
    if (twoSided) cosW = std::abs(cosW);
    // Cosine of the angle between wi and the axis less theta_o, or 1 within the cone, by the
    // cosine of a difference. The next step takes the sphere's half-angle off in the same way, so
    // cosP belongs to the smallest angle at which an emitter could see the receiver.
    const float cosX = cosW > cosTheta_o ? 1.0f
                                         : std::sqrt(std::max(1.0f - cosW * cosW, 0.0f)) *
                                                   std::sqrt(std::max(1.0f - cosTheta_o * cosTheta_o, 0.0f)) +
                                               cosTheta_o * cosW;
    const float cosP = cosX > cosB ? 1.0f : std::sqrt(std::max(1.0f - cosX * cosX, 0.0f)) * sinB + cosX * cosB;
    if (cosP <= cosTheta_e) return 0.0f;
    float imp = phi * cosP / d2;
    const float nl = length(n);
    if (nl > 1e-6f) {
        const float cosI = std::abs(dot(n / nl, wi));
        imp *= cosI > cosB ? 1.0f : std::sqrt(std::max(1.0f - cosI * cosI, 0.0f)) * sinB + cosI * cosB;
    }
    // The argument order matters: at the centroid wi is 0 / 0, the comparisons above are false,
    // and std::max returns its first argument, 0.001, when the second is NaN.
    return std::max(0.001f, imp);
}

BoundCone UnionCone(const float3 &wa, float cosA, const float3 &wb, float cosB) noexcept {
    const BoundCone sphere{float3{0.0f, 0.0f, 1.0f}, -1.0f};
    if (cosA <= -1.0f || cosB <= -1.0f) return sphere;
    const float thetaA = SafeAcos(cosA), thetaB = SafeAcos(cosB);
    const float thetaD = SafeAcos(dot(wa, wb));
    // One cone already holds the other: its half-angle reaches across the angle between the axes
    // and the other's half-angle.
    if (thetaA >= std::min(kPi, thetaD + thetaB)) return BoundCone{wa, cosA};
    if (thetaB >= std::min(kPi, thetaD + thetaA)) return BoundCone{wb, cosB};
    // The tightest cone spans both far edges. Half-angles of 10 and 30 degrees with axes 60 apart
    // give 50; turning wa by 50 - 10 = 40 toward wb covers -10 to 90 degrees, measured from wa.
    const float thetaO = (thetaD + thetaA + thetaB) * 0.5f;
    if (thetaO >= kPi) return sphere;
    float3 k = cross(wa, wb);
    if (length(k) < 1e-10f) {
        // Opposite axes: any axis perpendicular to wa will do.
        const float3 u = std::abs(wa.x) < 0.9f ? float3{1.0f, 0.0f, 0.0f} : float3{0.0f, 1.0f, 0.0f};
        k = normalize(cross(wa, u));
    } else {
        k = normalize(k);
    }
    // Rodrigues' rotation of wa about k by thetaO - thetaA.
    const float thetaR = thetaO - thetaA;
    const float c = std::cos(thetaR), s = std::sin(thetaR);
    const float3 v = wa * c + cross(k, wa) * s + k * dot(k, wa) * (1.0f - c);
    return BoundCone{v / length(v), std::cos(thetaO)};
}

// The empty default must stay out because its zero axis would read as a direction 90 degrees from
// the other one and widen the cone.
CPULightBounds UnionBounds(const CPULightBounds &a, const CPULightBounds &b) noexcept {
    CPULightBounds r;
    r.b = box3f{min(a.b.lower, b.b.lower), max(a.b.upper, b.b.upper)};
    r.phi = a.phi + b.phi;
    const BoundCone cone = UnionCone(a.w, a.cosTheta_o, b.w, b.cosTheta_o);
    r.w = cone.w;
    r.cosTheta_o = cone.cosTheta;
    r.theta_o = SafeAcos(cone.cosTheta);
    // The smaller cosine is the wider spread, so the merged bound does not cut off emission that
    // either part allows.
    r.cosTheta_e = b.cosTheta_e < a.cosTheta_e ? b.cosTheta_e : a.cosTheta_e;
    r.theta_e = SafeAcos(r.cosTheta_e);
    r.twoSided = a.twoSided || b.twoSided;
    return r;
}

float EvaluateSplitCost(const CPULightBounds &b, const box3f &bounds, int dim) noexcept {
    const float thetaO = SafeAcos(b.cosTheta_o), thetaE = SafeAcos(b.cosTheta_e);
    const float thetaW = std::min(thetaO + thetaE, kPi);
    const float sinO = std::sqrt(std::max(1.0f - b.cosTheta_o * b.cosTheta_o, 0.0f));
    // Solid-angle measure of the cone plus its cosine-weighted falloff out to thetaW: theta_o = 0
    // with theta_e = pi / 2 gives pi, and a full sphere gives 4 pi.
    const float mOmega = kTwoPi * (1.0f - b.cosTheta_o) +
                         kPiOver2 * (2.0f * thetaW * sinO - std::cos(thetaO - 2.0f * thetaW) -
                                     2.0f * thetaO * sinO + b.cosTheta_o);
    const float3 d = bounds.upper - bounds.lower;
    // Penalises cutting a node across its short axes: in a 4 x 1 x 1 box a split along x has
    // factor 1, along y factor 4. A flat axis takes 1 instead of dividing by zero.
    const float kr = d[dim] > 1e-10f ? reduce_max(d) / d[dim] : 1.0f;
    return ((mOmega * b.phi) * kr) * b.SurfaceArea();
}

CPULightBounds CreateLightBound(const Light &light, float sceneScale) noexcept {
    LightBoundInputs in;
    in.intensity = light.intensity;
    in.position = light.position;
    // The cone axis must be a unit vector, and the rectangle is the one the
    // light table samples: its height axis made perpendicular to the normal.
    const float3 D = UnitOr(light.dir, float3{0.0f, 0.0f, 1.0f});
    const float3 U = light.up - dot(light.up, D) * D;
    in.direction = D;
    // An up vector that is zero or parallel to D leaves nothing after the projection; a
    // perpendicular built from the coordinate axis not close to D then replaces it.
    in.up = UnitOr(U, normalize(cross(D, std::abs(D.x) < 0.9f ? float3{1.0f, 0.0f, 0.0f} : float3{0.0f, 1.0f, 0.0f})));
    in.sx = light.size.x;
    in.sy = light.size.y;
    in.sceneScale = sceneScale;
    return VisitLightShape(static_cast<uint32_t>(light.type),
                           [&in](auto shape) { return decltype(shape)::Bound(in); });
}

} // namespace orvane
