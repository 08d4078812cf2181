#pragma once
// Pixel storages of images and volumes: how texels are held in memory, the
// byte sizes of levels, and the conversion between a storage and the
// kernel-visible element types (float, int, uint; reads give four channels).
//
// Conversions, per storage and element type:
//   float images:  BYTEn unorm8, SHORTn unorm16, HALFn, FLOATn, INTn/UINTn
//                  as numbers, R10G10B10A2 unorm, R11G11B10 unsigned small
//                  floats, BCn decoded (see BlockCodec.h).
//   int images:    BYTEn int8, SHORTn int16, INTn int32, UINTn the bits.
//   uint images:   BYTEn uint8, SHORTn uint16, UINTn uint32, INTn the bits.
// Missing channels read as 0, a missing alpha as 1. Writes round to nearest
// (unorm: round(saturate(v) * max); half: nearest even; NaN to 0 for
// integers) and saturate integers to the storage's range.

#include <orvane/compute/Math.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvane::compute {

// The numbering is the one texture tables use (BYTE4 2, HALF1 9, FLOAT4 14,
// BC6 22, BC7 23): keep it stable.
enum class PixelStorage : uint32_t {
    BYTE1, BYTE2, BYTE4,
    SHORT1, SHORT2, SHORT4,
    INT1, INT2, INT4,
    HALF1, HALF2, HALF4,
    FLOAT1, FLOAT2, FLOAT4,
    R10G10B10A2, R11G11B10,
    BC1, BC2, BC3, BC4, BC5, BC6, BC7,
    UINT1, UINT2, UINT4,
};

constexpr bool is_block_compressed(PixelStorage s) noexcept {
    return s >= PixelStorage::BC1 && s <= PixelStorage::BC7;
}
// Storages whose texels are integers (the only ones int and uint images take).
constexpr bool is_integer_storage(PixelStorage s) noexcept {
    return s <= PixelStorage::INT4 || s >= PixelStorage::UINT1;
}

constexpr uint channel_count(PixelStorage s) noexcept {
    switch (s) {
        case PixelStorage::BYTE1: case PixelStorage::SHORT1: case PixelStorage::INT1: case PixelStorage::HALF1:
        case PixelStorage::FLOAT1: case PixelStorage::UINT1: case PixelStorage::BC4: return 1u;
        case PixelStorage::BYTE2: case PixelStorage::SHORT2: case PixelStorage::INT2: case PixelStorage::HALF2:
        case PixelStorage::FLOAT2: case PixelStorage::UINT2: case PixelStorage::BC5: return 2u;
        case PixelStorage::R11G11B10: case PixelStorage::BC6: return 3u;
        default: return 4u;
    }
}

// Bytes of one texel of an uncompressed storage; 0 for block-compressed ones.
constexpr size_t bytes_per_pixel(PixelStorage s) noexcept {
    switch (s) {
        case PixelStorage::BYTE1: return 1;
        case PixelStorage::BYTE2: case PixelStorage::SHORT1: case PixelStorage::HALF1: return 2;
        case PixelStorage::BYTE4: case PixelStorage::SHORT2: case PixelStorage::INT1: case PixelStorage::UINT1:
        case PixelStorage::HALF2: case PixelStorage::FLOAT1: case PixelStorage::R10G10B10A2:
        case PixelStorage::R11G11B10: return 4;
        case PixelStorage::SHORT4: case PixelStorage::INT2: case PixelStorage::UINT2: case PixelStorage::HALF4:
        case PixelStorage::FLOAT2: return 8;
        case PixelStorage::INT4: case PixelStorage::UINT4: case PixelStorage::FLOAT4: return 16;
        default: return 0;
    }
}

// Side of the square block a storage is addressed by: 4 for block-compressed
// storages, 1 (one texel) otherwise.
constexpr uint block_extent(PixelStorage s) noexcept { return is_block_compressed(s) ? 4u : 1u; }

// Bytes of one block: 8 for BC1 and BC4, 16 for the other block-compressed
// storages, the texel size otherwise.
constexpr size_t bytes_per_block(PixelStorage s) noexcept {
    if (s == PixelStorage::BC1 || s == PixelStorage::BC4) return 8;
    if (is_block_compressed(s)) return 16;
    return bytes_per_pixel(s);
}

// Tightly packed bytes of one level of the given size: for block-compressed
// storages ceil(w/4) * ceil(h/4) * block bytes (per slice).
constexpr size_t level_size_bytes(PixelStorage s, uint3 size) noexcept {
    const size_t e = block_extent(s);
    return ((size.x + e - 1) / e) * ((size.y + e - 1) / e) * size_t{size.z} * bytes_per_block(s);
}
constexpr size_t level_size_bytes(PixelStorage s, uint2 size) noexcept { return level_size_bytes(s, uint3{size, 1u}); }

// Level l of a chain halves every side l times, down to 1.
constexpr uint2 mip_level_size(uint2 size, uint level) noexcept {
    return level >= 32u ? uint2{1u} : max(uint2{size.x >> level, size.y >> level}, uint2{1u});
}
constexpr uint3 mip_level_size(uint3 size, uint level) noexcept {
    return level >= 32u ? uint3{1u} : max(uint3{size.x >> level, size.y >> level, size.z >> level}, uint3{1u});
}
// Levels of the full chain: floor(log2(largest side)) + 1.
constexpr uint max_mip_levels(uint3 size) noexcept {
    uint m = std::max(size.x, std::max(size.y, size.z)), n = 1u;
    while (m > 1u) { m >>= 1u; ++n; }
    return n;
}
constexpr uint max_mip_levels(uint2 size) noexcept { return max_mip_levels(uint3{size, 1u}); }

const char *to_string(PixelStorage s) noexcept;

// ---- texel conversion (kernel side) ------------------------------------------------

namespace internal {

// Unsigned floats of the packed 11.11.10 storage: 5 exponent bits and
// mantissa_bits mantissa bits, no sign (negative values and NaN store 0).
uint32_t float_to_small_float(float f, uint mantissa_bits) noexcept;
float small_float_to_float(uint32_t bits, uint mantissa_bits) noexcept;

inline float unorm_to_float(uint v, uint max) noexcept { return static_cast<float>(v) / static_cast<float>(max); }
inline uint float_to_unorm(float v, uint max) noexcept {
    if (!(v > 0.0f)) return 0u; // NaN and negatives
    if (v >= 1.0f) return max;
    return static_cast<uint>(v * static_cast<float>(max) + 0.5f);
}
template <typename I>
inline I saturate_to(float v) noexcept {
    if (!(v == v)) return I{0};
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
    const double r = std::nearbyint(static_cast<double>(v));
    return r <= lo ? std::numeric_limits<I>::min() : (r >= hi ? std::numeric_limits<I>::max() : static_cast<I>(r));
}
template <typename I, typename S>
inline I saturate_int(S v) noexcept {
    using W = int64_t;
    const W w = static_cast<W>(v);
    constexpr W lo = static_cast<W>(std::numeric_limits<I>::min());
    constexpr W hi = static_cast<W>(std::numeric_limits<I>::max());
    return static_cast<I>(w < lo ? lo : (w > hi ? hi : w));
}
template <typename C>
inline C load_scalar(const std::byte *p, uint i) noexcept {
    C c;
    std::memcpy(&c, p + i * sizeof(C), sizeof(C));
    return c;
}
template <typename C>
inline void store_scalar(std::byte *p, uint i, C c) noexcept { std::memcpy(p + i * sizeof(C), &c, sizeof(C)); }

// One texel of an uncompressed storage as four floats.
inline float4 load_texel_float(PixelStorage s, const std::byte *p) noexcept {
    float4 r{0.0f, 0.0f, 0.0f, 1.0f};
    const uint n = channel_count(s);
    switch (s) {
        case PixelStorage::BYTE1: case PixelStorage::BYTE2: case PixelStorage::BYTE4:
            for (uint i = 0; i < n; ++i) r[i] = unorm_to_float(load_scalar<uint8_t>(p, i), 255u);
            break;
        case PixelStorage::SHORT1: case PixelStorage::SHORT2: case PixelStorage::SHORT4:
            for (uint i = 0; i < n; ++i) r[i] = unorm_to_float(load_scalar<uint16_t>(p, i), 65535u);
            break;
        case PixelStorage::INT1: case PixelStorage::INT2: case PixelStorage::INT4:
            for (uint i = 0; i < n; ++i) r[i] = static_cast<float>(load_scalar<int32_t>(p, i));
            break;
        case PixelStorage::UINT1: case PixelStorage::UINT2: case PixelStorage::UINT4:
            for (uint i = 0; i < n; ++i) r[i] = static_cast<float>(load_scalar<uint32_t>(p, i));
            break;
        case PixelStorage::HALF1: case PixelStorage::HALF2: case PixelStorage::HALF4:
            for (uint i = 0; i < n; ++i) r[i] = half_bits_to_float(load_scalar<uint16_t>(p, i));
            break;
        case PixelStorage::FLOAT1: case PixelStorage::FLOAT2: case PixelStorage::FLOAT4:
            for (uint i = 0; i < n; ++i) r[i] = load_scalar<float>(p, i);
            break;
        case PixelStorage::R10G10B10A2: {
            const uint32_t v = load_scalar<uint32_t>(p, 0);
            r = float4{unorm_to_float(v & 1023u, 1023u), unorm_to_float((v >> 10) & 1023u, 1023u),
                       unorm_to_float((v >> 20) & 1023u, 1023u), unorm_to_float(v >> 30, 3u)};
            break;
        }
        case PixelStorage::R11G11B10: {
            const uint32_t v = load_scalar<uint32_t>(p, 0);
            r = float4{small_float_to_float(v & 2047u, 6u), small_float_to_float((v >> 11) & 2047u, 6u),
                       small_float_to_float(v >> 22, 5u), 1.0f};
            break;
        }
        default: break; // block-compressed storages are decoded per block
    }
    return r;
}

inline void store_texel_float(PixelStorage s, std::byte *p, float4 v) noexcept {
    const uint n = channel_count(s);
    switch (s) {
        case PixelStorage::BYTE1: case PixelStorage::BYTE2: case PixelStorage::BYTE4:
            for (uint i = 0; i < n; ++i) store_scalar<uint8_t>(p, i, static_cast<uint8_t>(float_to_unorm(v[i], 255u)));
            break;
        case PixelStorage::SHORT1: case PixelStorage::SHORT2: case PixelStorage::SHORT4:
            for (uint i = 0; i < n; ++i) store_scalar<uint16_t>(p, i, static_cast<uint16_t>(float_to_unorm(v[i], 65535u)));
            break;
        case PixelStorage::INT1: case PixelStorage::INT2: case PixelStorage::INT4:
            for (uint i = 0; i < n; ++i) store_scalar<int32_t>(p, i, saturate_to<int32_t>(v[i]));
            break;
        case PixelStorage::UINT1: case PixelStorage::UINT2: case PixelStorage::UINT4:
            for (uint i = 0; i < n; ++i) store_scalar<uint32_t>(p, i, saturate_to<uint32_t>(v[i]));
            break;
        case PixelStorage::HALF1: case PixelStorage::HALF2: case PixelStorage::HALF4:
            for (uint i = 0; i < n; ++i) store_scalar<uint16_t>(p, i, float_to_half_bits(v[i]));
            break;
        case PixelStorage::FLOAT1: case PixelStorage::FLOAT2: case PixelStorage::FLOAT4:
            for (uint i = 0; i < n; ++i) store_scalar<float>(p, i, v[i]);
            break;
        case PixelStorage::R10G10B10A2:
            store_scalar<uint32_t>(p, 0, float_to_unorm(v.x, 1023u) | float_to_unorm(v.y, 1023u) << 10 |
                                             float_to_unorm(v.z, 1023u) << 20 | float_to_unorm(v.w, 3u) << 30);
            break;
        case PixelStorage::R11G11B10:
            store_scalar<uint32_t>(p, 0, float_to_small_float(v.x, 6u) | float_to_small_float(v.y, 6u) << 11 |
                                             float_to_small_float(v.z, 5u) << 22);
            break;
        default: break; // block-compressed storages are not written texel by texel
    }
}

// Integer texels; Int is int (sign-extending narrow storages) or uint.
template <typename Int>
inline Vector<Int, 4> load_texel_int(PixelStorage s, const std::byte *p) noexcept {
    static_assert(std::is_same_v<Int, int> || std::is_same_v<Int, uint>);
    constexpr bool is_signed = std::is_same_v<Int, int>;
    using I8 = std::conditional_t<is_signed, int8_t, uint8_t>;
    using I16 = std::conditional_t<is_signed, int16_t, uint16_t>;
    Vector<Int, 4> r{Int{0}, Int{0}, Int{0}, Int{1}};
    const uint n = channel_count(s);
    switch (s) {
        case PixelStorage::BYTE1: case PixelStorage::BYTE2: case PixelStorage::BYTE4:
            for (uint i = 0; i < n; ++i) r[i] = static_cast<Int>(load_scalar<I8>(p, i));
            break;
        case PixelStorage::SHORT1: case PixelStorage::SHORT2: case PixelStorage::SHORT4:
            for (uint i = 0; i < n; ++i) r[i] = static_cast<Int>(load_scalar<I16>(p, i));
            break;
        case PixelStorage::INT1: case PixelStorage::INT2: case PixelStorage::INT4:
        case PixelStorage::UINT1: case PixelStorage::UINT2: case PixelStorage::UINT4:
            for (uint i = 0; i < n; ++i) r[i] = load_scalar<Int>(p, i);
            break;
        default: { // not an integer storage: numeric conversion of the float texel
            const float4 f = load_texel_float(s, p);
            for (uint i = 0; i < 4; ++i) r[i] = saturate_to<Int>(f[i]);
            break;
        }
    }
    return r;
}

template <typename Int>
inline void store_texel_int(PixelStorage s, std::byte *p, Vector<Int, 4> v) noexcept {
    constexpr bool is_signed = std::is_same_v<Int, int>;
    using I8 = std::conditional_t<is_signed, int8_t, uint8_t>;
    using I16 = std::conditional_t<is_signed, int16_t, uint16_t>;
    const uint n = channel_count(s);
    switch (s) {
        case PixelStorage::BYTE1: case PixelStorage::BYTE2: case PixelStorage::BYTE4:
            for (uint i = 0; i < n; ++i) store_scalar<I8>(p, i, saturate_int<I8>(v[i]));
            break;
        case PixelStorage::SHORT1: case PixelStorage::SHORT2: case PixelStorage::SHORT4:
            for (uint i = 0; i < n; ++i) store_scalar<I16>(p, i, saturate_int<I16>(v[i]));
            break;
        case PixelStorage::INT1: case PixelStorage::INT2: case PixelStorage::INT4:
        case PixelStorage::UINT1: case PixelStorage::UINT2: case PixelStorage::UINT4:
            for (uint i = 0; i < n; ++i) store_scalar<Int>(p, i, v[i]);
            break;
        default:
            store_texel_float(s, p, float4{static_cast<float>(v.x), static_cast<float>(v.y),
                                           static_cast<float>(v.z), static_cast<float>(v.w)});
            break;
    }
}

template <typename T>
inline Vector<T, 4> load_texel(PixelStorage s, const std::byte *p) noexcept {
    if constexpr (std::is_same_v<T, float>) return load_texel_float(s, p);
    else return load_texel_int<T>(s, p);
}
template <typename T>
inline void store_texel(PixelStorage s, std::byte *p, const Vector<T, 4> &v) noexcept {
    if constexpr (std::is_same_v<T, float>) store_texel_float(s, p, v);
    else store_texel_int<T>(s, p, v);
}

} // namespace internal

} // namespace orvane::compute
