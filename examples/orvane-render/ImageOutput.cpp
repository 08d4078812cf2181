/*
 * Averages, flips and tone-maps linear float pixels with stateless functions; ToneMap passes x, y
 * and z through ToneMapChannel, which clamps before calling SrgbEncode, and w is ignored
 * throughout.
 */
#include "ImageOutput.h"

#include <algorithm>
#include <cmath>

namespace orvane::examples {

PixelMean MeanPixelValue(const std::vector<compute::float4> &pixels) {
    PixelMean mean;
    // An empty picture returns zeros here, since the division below would give NaN.
    if (pixels.empty()) return mean;
    for (const compute::float4 &p : pixels) {
        mean.rgb[0] += p.x;
        mean.rgb[1] += p.y;
        mean.rgb[2] += p.z;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) ++mean.nonFinitePixels;
    }
    for (double &c : mean.rgb) c /= static_cast<double>(pixels.size());
    return mean;
}

std::vector<compute::float4> ReversedRows(const std::vector<compute::float4> &pixels, uint32_t width, uint32_t height) {
    std::vector<compute::float4> reversed(pixels.size());
    // Row y lands in row height - 1 - y, so of 3 rows the middle one stays; `pixels` must hold at
    // least width * height entries.
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(pixels.begin() + long(y) * width, width, reversed.begin() + long(height - 1 - y) * width);
    return reversed;
}

float SrgbEncode(float linear) {
    return linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

uint8_t ToneMapChannel(float linear) {
    constexpr float exposure = 1.0f;
    float v = linear * exposure;
    // NaN is tested first because std::clamp would let it through to lround.
    v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    const float encoded = std::clamp(SrgbEncode(v), 0.0f, 1.0f);
    // Linear 0.5 encodes to about 0.7354, times 255 is 187.5, stored as 188.
    return static_cast<uint8_t>(std::lround(encoded * 255.0f));
}

std::vector<uint8_t> ToneMap(const std::vector<compute::float4> &pixels) {
    std::vector<uint8_t> out;
    out.reserve(pixels.size() * 3);
    for (const compute::float4 &p : pixels) {
        out.push_back(ToneMapChannel(p.x));
        out.push_back(ToneMapChannel(p.y));
        out.push_back(ToneMapChannel(p.z));
    }
    return out;
}

} // namespace orvane::examples
