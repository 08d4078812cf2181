#pragma once
// RGB and hue-saturation-value conversions of kernel code. Hue is a fraction
// of a full turn in [0, 1), not degrees.

#include "Internal/Utility/KernelConversion.h"

#include <orvane/compute/Math.h>

namespace orvane::kernel_math {

using namespace orvane::compute;

// A hue of 1 or more is taken as 0; saturation is clamped to [0, 1], value is
// not. Hues below 0 fall into the last sector.
inline float3 hsvtorgb(const float3 &hsv) noexcept {
    float h = hsv.x >= 1.0f ? 0.0f : hsv.x;
    const float s = clamp(hsv.y, 0.0f, 1.0f);
    const float v = hsv.z;
    h = 6.0f * h;
    const int32_t i = float_to_int(std::floor(h));
    const float f = h - static_cast<float>(i);
    float3 rgb{f, f, f};
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0: rgb = float3{v, t, p}; break;
    case 1: rgb = float3{q, v, p}; break;
    case 2: rgb = float3{p, v, t}; break;
    case 3: rgb = float3{p, q, v}; break;
    case 4: rgb = float3{t, p, v}; break;
    default: rgb = float3{v, p, q}; break;
    }
    return s == 0.0f ? float3{v, v, v} : rgb;
}

// Ties between channels prefer x, then y, as the dominant channel.
inline float3 rgbtohsv(const float3 &c) noexcept {
    const float cmax = std::max(c.x, std::max(c.y, c.z));
    const float cmin = std::min(c.x, std::min(c.y, c.z));
    const float d = cmax - cmin;
    const float v = cmax;
    float s = 0.0f, h = 0.0f;
    if (cmax != 0.0f) s = d / cmax;
    if (s != 0.0f) {
        const float3 k = (float3{cmax} - c) / d;
        if (c.x == cmax) h = k.z - k.y;
        else if (c.y == cmax) h = 2.0f + k.x - k.z;
        else h = 4.0f + k.y - k.x;
        h = h / 6.0f;
        if (h < 0.0f) h = h + 1.0f;
    }
    return float3{h, s, v};
}

} // namespace orvane::kernel_math

using orvane::kernel_math::hsvtorgb;
using orvane::kernel_math::rgbtohsv;
