#pragma once
// Bias and gain curves (Schlick's rational forms of Perlin's bias and gain)
// and spherical interpolation of directions, for kernel code.

#include "Internal/Utility/Onb.h"

#include <orvane/compute/Math.h>

namespace orvane::kernel_math {

using namespace orvane::compute;

// x on [0, 1]; b = 0.5 is the identity; b must not be 0.
inline float PerlinBias(float x, float b) noexcept { return x / ((1.0f / b - 2.0f) * (1.0f - x) + 1.0f); }

// x on [0, 1]; g = 0.5 is the identity.
inline float PerlinGain(float x, float g) noexcept {
    const float lower = 0.5f * PerlinBias(2.0f * x, g);
    const float upper = 0.5f * PerlinBias(2.0f * x - 1.0f, 1.0f - g) + 0.5f;
    return x < 0.5f ? lower : upper;
}

// Great-circle interpolation from unit a to unit b by the fraction t. For
// b = -a every great circle qualifies; the one through the tangent of a's
// frame is taken.
inline float3 slerp(const float3 &a, const float3 &b, float t) noexcept {
    const float d = clamp(dot(a, b), -1.0f, 1.0f);
    if (d >= 1.0f) return a;
    const float theta = std::acos(d) * t;
    float3 r;
    if (d <= -1.0f) {
        Onb frame;
        frame.Construct(a);
        r = frame.tangent;
    } else {
        r = normalize(b - d * a);
    }
    return a * std::cos(theta) + r * std::sin(theta);
}

} // namespace orvane::kernel_math

using orvane::kernel_math::PerlinBias;
using orvane::kernel_math::PerlinGain;
using orvane::kernel_math::slerp;
