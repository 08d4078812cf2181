#pragma once
// Color transforms. Kernel side: linear ACEScg (AP1 primaries) to and from
// linear Rec.709, and the sRGB transfer function (IEC 61966-2-1) both ways.
// Host side: color temperatures in kelvin to RGB. "Linear" means linear
// Rec.709 primaries with the D65 white point.

#include <orvane/compute/Math.h>

namespace orvane {

// The published AP1/Rec.709 matrices with chromatic adaptation between the
// ACES white and D65, rounded as below; rows sum to 1 within 2e-6, so white
// stays white. Out-of-gamut (negative) results pass through.
inline compute::float3 TransformColorACEScgToLinear(const compute::float3 &c) noexcept {
    return compute::float3{1.7050525f * c.x - 0.6217923f * c.y - 0.083258316f * c.z,
                           -0.13025703f * c.x + 1.1408048f * c.y - 0.010547828f * c.z,
                           -0.02400407f * c.x - 0.12896892f * c.y + 1.1529717f * c.z};
}

inline compute::float3 TransformColorLinearToACEScg(const compute::float3 &c) noexcept {
    return compute::float3{0.613097f * c.x + 0.339523f * c.y + 0.047379f * c.z,
                           0.070194f * c.x + 0.916354f * c.y + 0.013452f * c.z,
                           0.020616f * c.x + 0.10957f * c.y + 0.869815f * c.z};
}

// sRGB encoding; components up to 0.0031308 (and negative ones) take the
// linear segment.
inline compute::float3 TransformColorLinearToSRGB(const compute::float3 &c) noexcept {
    compute::float3 r;
    for (size_t i = 0; i < 3; ++i) {
        const float hi = 1.055f * std::pow(c[i], 0.41666666f) - 0.055f;
        const float lo = 12.92f * c[i];
        r[i] = c[i] <= 0.0031308f ? lo : hi;
    }
    return r;
}

// sRGB decoding; components up to 0.04045 (and negative ones) take the linear
// segment.
inline compute::float3 TransformColorSRGBToLinear(const compute::float3 &c) noexcept {
    compute::float3 r;
    for (size_t i = 0; i < 3; ++i) {
        const float hi = std::pow((c[i] + 0.055f) * 0.94786733f, 2.4f);
        const float lo = c[i] * 0.07739938f;
        r[i] = c[i] <= 0.04045f ? lo : hi;
    }
    return r;
}

// The color of a light of temperature T (limited to 1667 .. 25000 K) as
// linear Rec.709 with its largest channel 1: the Planckian locus by the cubic
// fits of Kim et al., pulled toward white the farther T is from 6500 K.
compute::float3 ColorTemperatureToRGB(float temperature);

// A Catmull-Rom spline through tabulated blackbody colors from 1000 to
// 10000 K (clamped outside); not normalized, and between rows it may leave
// [0, 1] slightly.
compute::float3 BlackbodyTemperatureToRGB(float temperature);

} // namespace orvane
