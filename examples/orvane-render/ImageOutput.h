#pragma once
// What orvane-render makes of the downloaded pictures: their mean pixel value,
// their rows turned upright, and the tone-mapped 8-bit image of the PNG
// (exposure 1, the sRGB transfer function, clamped to [0, 1]).

#include <orvane/compute/Vector.h>

#include <array>
#include <cstdint>
#include <vector>

namespace orvane::examples {

struct PixelMean {
    std::array<double, 3> rgb{0.0, 0.0, 0.0}; // over every pixel, linear
    uint64_t nonFinitePixels = 0;             // pixels with a NaN or infinite channel (included in rgb)
};

// The mean of each of the first three channels, summed in double precision.
PixelMean MeanPixelValue(const std::vector<compute::float4> &pixels);

// The rows of a width x height picture in reverse order.
std::vector<compute::float4> ReversedRows(const std::vector<compute::float4> &pixels, uint32_t width, uint32_t height);

// The sRGB opto-electronic transfer function (IEC 61966-2-1) of a linear
// value in [0, 1].
float SrgbEncode(float linear);

// A linear value to an 8-bit code: clamped to [0, 1] (NaN gives 0), encoded,
// rounded to nearest.
uint8_t ToneMapChannel(float linear);

// Three 8-bit channels per pixel, rows in the order given.
std::vector<uint8_t> ToneMap(const std::vector<compute::float4> &pixels);

} // namespace orvane::examples
