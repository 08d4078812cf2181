#pragma once
// The cone of a spot light: how much of its emission leaves along the
// direction -I, for a light facing `dir` (used as given, not normalised)
// with half-angle `angle` degrees (clamped to [0.01, 90]) and edge
// `softness`. With softness 0 the factor is the cosine to the axis inside
// the cone (a falloff, not a flat 1) and 0 outside or behind the light. A
// soft edge sharpens the cosine by a power and then rescales it by
// (softness + 1) / softness; `normalize` divides by 1 - cos(angle), the
// solid angle of the cone over 2 pi, so that area lights keep their power
// as the cone narrows.

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane {

inline float SpotFactor(const compute::float3 &dir, const compute::float3 &I, float angle, float softness,
                        bool normalize) noexcept {
    float c = compute::dot(dir, -I);
    // 0.0174532924: pi / 180 in single precision.
    const float a = std::cos(std::clamp(angle, 0.01f, 90.0f) * 0.0174532924f);
    if (c < 0.0f || c <= a) c = 0.0f;
    if (softness > 0.0f) {
        c = std::pow(c, 1.0f / (softness + 0.001f));
        c = c / (softness / (softness + 1.0f));
    }
    if (normalize) c = c / (1.0f - a);
    return c;
}

} // namespace orvane
