#pragma once
// Device services of texture loading: the device pixel storage of each
// texture type, block compression of one image into BC6H or BC7, and the
// process-wide device and stream on which texture work runs (the mip chains
// of Texture::GenerateMipmaps too).
//
// All device work of these services runs on `compression::device` and
// `compression::stream`, which the render core points at its own device and
// stream. Texture loading runs on several threads; `compression::textureMutex`
// serializes every use of that device and stream by Compress and
// GenerateMipmaps, and SetDevice takes it too, so a render core can never
// swap the device under a running compression.

#include "Scene/Textures/Texture.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/PixelFormat.h>
#include <orvane/compute/Stream.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace orvane::compression {

// Non-owning; null until a render core (or a test) sets them. Read them only
// under textureMutex.
extern compute::Device *device;
extern compute::Stream *stream;
extern std::mutex textureMutex;

// Points texture work at `d` and `s` (both may be null: no device work, see
// Compress and GenerateMipmaps). Takes textureMutex.
void SetDevice(compute::Device *d, compute::Stream *s);
// Clears device and stream when they are still `d`: a render core calls this
// as it is destroyed, so no texture load uses its freed stream.
void ResetDevice(const compute::Device *d);

// The largest power of two that divides x; 1 for odd x, 0 and 1.
constexpr uint32_t highestPowerOfTwo(uint32_t x) noexcept {
    uint32_t p = 1u;
    while (x > 1u && (x & 1u) == 0u) {
        x >>= 1u;
        p <<= 1u;
    }
    return p;
}

// floor(log2 x): how often x can be halved before it reaches 1; 0 for 0 and 1.
constexpr uint32_t log2(uint32_t x) noexcept {
    uint32_t n = 0u;
    while (x > 1u) {
        x >>= 1u;
        ++n;
    }
    return n;
}

// Levels after level 0 that the mip chain of an image whose smaller side is
// m gets: no more halvings than keep that side an exact integer, and no more
// than floor(log2 m) - 2 of them, so a power of two ends at 4 pixels. The
// subtraction is unsigned on purpose: for m below 4 it wraps, leaving the
// halving count alone (m = 2 gives one level of 1 pixel).
constexpr uint32_t MipChainLength(uint32_t m) noexcept {
    const uint32_t halvings = log2(highestPowerOfTwo(m));
    const uint32_t bySize = log2(m) - 2u;
    return halvings < bySize ? halvings : bySize;
}

} // namespace orvane::compression

namespace orvane {

// The device pixel storage of a texture type: 4 BC6, 5 BC7, 6 to 14 their
// uncompressed storage, every other value (0 to 3, 1023, ...) BYTE4.
compute::PixelStorage TextureTypeToStorageType(TEXTURE_TYPE type) noexcept;

// Block-compresses one image of `size` pixels, tightly packed at `pixels`
// (float RGBA when `hdr`, 8-bit RGBA otherwise), into BC6H (`hdr`) or BC7
// blocks (alpha weighed like color): ceil(w/4) * ceil(h/4) blocks of 16
// bytes, row of blocks after row of blocks. `out` receives exactly the
// blocks; it is left empty when no device is set, the device has no
// compression extension, or the compression fails (the error is printed on
// standard output), so callers keep such a texture uncompressed.
void Compress(bool hdr, std::vector<uint8_t> &out, const char *pixels, compute::uint2 size);

} // namespace orvane
