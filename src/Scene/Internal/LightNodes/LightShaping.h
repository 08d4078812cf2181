#pragma once
// USD's light shaping as one function of the direction light leaves in, and
// the shaped radiance of a light whose shaping's inputs are constants: the
// "light_shaping" node's step and the light table's native evaluation of
// such a light (LightNode::ConstantShapedEmission) compute it here, the same
// floats in the same order, so that a light evaluated either way reads the
// same.

#include <orvane/compute/Vector.h>

namespace orvane {

// The factor on the colour of light leaving along the unit `w` from a light
// of unit `axis`:
//  - focus f > 0: g = |dot(axis, w)|^f, factor tint + (1 - tint) g (the
//    tint is the colour left off the axis; black gives g itself);
//  - cone of `coneAngle` degrees off the axis (180 or more: no cone): 0
//    beyond it; within it 1 - smoothstep(a (1 - s), a, off-axis angle) for
//    the softness s clamped to [0, 1], a hard edge at s = 0.
compute::float3 LightShapingFactor(const compute::float3 &axis, const compute::float3 &w, float coneAngle,
                                   float softness, float focus, const compute::float3 &focusTint) noexcept;

// A shaping's inputs.
struct LightShaping {
    compute::float3 color{1.0f, 1.0f, 1.0f};
    float coneAngle = 180.0f;
    float softness = 0.0f;
    float focus = 0.0f;
    compute::float3 focusTint{0.0f, 0.0f, 0.0f};
};

// The shaped colour of light leaving along `w`: the node's output.
inline compute::float3 ShapedColor(const LightShaping &s, const compute::float3 &axis,
                                   const compute::float3 &w) noexcept {
    return s.color * LightShapingFactor(axis, w, s.coneAngle, s.softness, s.focus, s.focusTint);
}

// A light's radiance that is its intensity times a shaping of constant
// inputs (nothing else linked into the light).
struct ShapedEmission {
    LightShaping shaping;
    float intensity = 1.0f;
};

// The radiance toward a point that sees the light along `towardLight`, for
// a light of unit `axis`: the root's emission (the shaped colour of light
// leaving along -towardLight) times its intensity, as its plan computes it.
inline compute::float3 ShapedRadiance(const ShapedEmission &e, const compute::float3 &axis,
                                      const compute::float3 &towardLight) noexcept {
    return ShapedColor(e.shaping, axis, -towardLight) * e.intensity;
}

} // namespace orvane
