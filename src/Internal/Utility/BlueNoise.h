#pragma once
// The blue-noise array: 48 independent void-and-cluster dither masks of
// 128 x 128 texels, compiled into the library. Each layer holds every value
// 4r for r = 0 .. 16,383 exactly once, so read as unsigned-normalized 16-bit
// values the offsets range from 0 to 65,532 / 65,535 and never reach 1.
// Layout: layer-major, then row y, then column x: texel (x, y) of layer z is
// entry (z * 128 + y) * 128 + x.
//
// On the device the array is a 128 x 128 x 48 volume of one 16-bit
// unsigned-normalized channel, held here as its texel buffer.

#include <orvane/compute/Buffer.h>

#include <cstdint>
#include <span>

namespace orvane {

constexpr uint32_t kBlueNoiseLayers = 48;
constexpr uint32_t kBlueNoiseSize = 128;

// The host array; empty when the library was built without its generated
// tables.
std::span<const uint16_t> BlueNoiseMasks() noexcept;

} // namespace orvane

// The pixel's texel within a layer; the masks tile the image every 128
// pixels in both directions.
inline uint32_t _blue_noise_texel(const orvane::compute::uint2 &pixel) noexcept {
    return (pixel.y % orvane::kBlueNoiseSize) * orvane::kBlueNoiseSize + pixel.x % orvane::kBlueNoiseSize;
}
// The offset of layer `layer` mod 48 at a texel of _blue_noise_texel.
inline float _blue_noise_at(uint32_t layer, uint32_t texel,
                            const orvane::compute::BufferView<uint16_t> &volume) noexcept {
    const uint32_t z = layer % orvane::kBlueNoiseLayers;
    return static_cast<float>(volume.read(z * orvane::kBlueNoiseSize * orvane::kBlueNoiseSize + texel)) / 65535.0f;
}
// The offset of layer `layer` mod 48 at the pixel.
inline float _blue_noise(uint32_t layer, const orvane::compute::uint2 &pixel,
                         const orvane::compute::BufferView<uint16_t> &volume) noexcept {
    return _blue_noise_at(layer, _blue_noise_texel(pixel), volume);
}
