/*
 * Samples a mipmapped 2D or 3D texture on the CPU at coordinates where 0 to 1 spans the texture.
 * The filter decides whether one mip level or a blend of two is read; within a level, coordinates
 * are reduced to one period, scaled to texel positions, and mapped by the address mode to a stored
 * texel or the zero border. The level can come from footprint_level, whose result may be negative
 * or past the last level, since sample_texture clamps it.
 */
#include <orvane/compute/Sampler.h>

#include <cmath>
#include <cstring>

namespace orvane::compute::internal {

namespace {

using Address = TextureSampler::Address;
using Filter = TextureSampler::Filter;

// Texel positions beyond this are outside every texture; clamping to it keeps
// the integer texel indices far from overflow.
constexpr float position_limit = 16777216.0f;
// Callers pass reduced coordinates, which are never NaN: a NaN would go through the clamp, and its
// cast to int is undefined.
float clamp_position(float x) noexcept { return std::clamp(x, -position_limit, position_limit); }

// The coordinate reduced to one period for the wrapping modes (in double
// precision the reduction itself is exact for every float). NaN is taken as
// 0, and so is an infinity where the mode wraps.
float reduce(float u, Address a) noexcept {
    const bool wraps = a == Address::REPEAT || a == Address::MIRROR;
    if (!(u == u) || (wraps && std::isinf(u))) return 0.0f;
    // A tiny negative u can round up to 1.0 here and so land on texel n, which address() wraps to
    // 0.
    if (a == Address::REPEAT) return static_cast<float>(u - std::floor(static_cast<double>(u)));
    // The period is 2, one forward and one mirrored pass: 2.25 becomes 0.25, and -0.25 becomes
    // 1.75.
    if (a == Address::MIRROR) return static_cast<float>(u - 2.0 * std::floor(static_cast<double>(u) * 0.5));
    return u;
}

// Texel index i of an axis of n texels after addressing; -1 for a texel of
// the zero border.
int address(int i, int n, Address a) noexcept {
    switch (a) {
        case Address::EDGE: return std::clamp(i, 0, n - 1);
        case Address::REPEAT: {
            // The remainder takes the sign of i: with n = 4, i = -1 gives -1, which is moved up to
            // 3.
            const int m = i % n;
            return m < 0 ? m + n : m;
        }
        case Address::MIRROR: {
            // With n = 4 the period is 8: index 5 reads texel 2, and -1 becomes 7 and reads texel
            // 0, so the edge texel repeats.
            const int p = 2 * n;
            int m = i % p;
            if (m < 0) m += p;
            return m < n ? m : p - 1 - m;
        }
        case Address::ZERO: return i < 0 || i >= n ? -1 : i;
    }
    return -1;
}

struct Level {
    const std::byte *data;
    uint3 size;
    PixelStorage storage;
    Address address;
};

float4 fetch(const Level &l, int x, int y, int z) noexcept {
    const int ax = address(x, static_cast<int>(l.size.x), l.address);
    const int ay = address(y, static_cast<int>(l.size.y), l.address);
    const int az = address(z, static_cast<int>(l.size.z), l.address);
    // One axis in the border is enough to make the whole texel zero.
    if (ax < 0 || ay < 0 || az < 0) return float4{0.0f};
    return read_texel<float>(l.storage, l.data, l.size,
                             uint3{static_cast<uint>(ax), static_cast<uint>(ay), static_cast<uint>(az)});
}

float4 point(const Level &l, float3 uvw, uint dimension) noexcept {
    int i[3] = {0, 0, 0};
    for (uint a = 0; a < dimension; ++a)
        i[a] = static_cast<int>(std::floor(clamp_position(reduce(uvw[a], l.address) * static_cast<float>(l.size[a]))));
    return fetch(l, i[0], i[1], i[2]);
}

float4 linear(const Level &l, float3 uvw, uint dimension) noexcept {
    int i[3] = {0, 0, 0};
    float f[3] = {0.0f, 0.0f, 0.0f};
    for (uint a = 0; a < dimension; ++a) {
        // Texel centres lie at half positions, hence the 0.5: u = 0.5 over 4 texels gives x = 1.5,
        // an equal mix of texels 1 and 2.
        const float x = clamp_position(reduce(uvw[a], l.address) * static_cast<float>(l.size[a]) - 0.5f);
        const float x0 = std::floor(x);
        i[a] = static_cast<int>(x0);
        f[a] = x - x0;
    }
    if (dimension == 2 && l.storage == PixelStorage::FLOAT4 && l.address != Address::ZERO) {
        // The common case of float images (blurs, pyramids) without the
        // per-texel format and address dispatch: the same texels, the same
        // arithmetic, so the same result.
        const int w = static_cast<int>(l.size.x), h = static_cast<int>(l.size.y);
        // With ZERO excluded above, address() gives no -1 here, so the indices need no border
        // check.
        const int x0 = address(i[0], w, l.address), x1 = address(i[0] + 1, w, l.address);
        const int y0 = address(i[1], h, l.address), y1 = address(i[1] + 1, h, l.address);
        const auto texel = [&](int x, int y) {
            float4 t;
            std::memcpy(&t, l.data + (static_cast<size_t>(y) * l.size.x + static_cast<size_t>(x)) * sizeof(float4),
                        sizeof(float4));
            return t;
        };
        const float4 r0 = texel(x0, y0) * (1.0f - f[0]) + texel(x1, y0) * f[0];
        const float4 r1 = texel(x0, y1) * (1.0f - f[0]) + texel(x1, y1) * f[0];
        return r0 * (1.0f - f[1]) + r1 * f[1];
    }
    const auto row = [&](int y, int z) {
        return fetch(l, i[0], y, z) * (1.0f - f[0]) + fetch(l, i[0] + 1, y, z) * f[0];
    };
    const auto slice = [&](int z) { return row(i[1], z) * (1.0f - f[1]) + row(i[1] + 1, z) * f[1]; };
    if (dimension == 2) return slice(0);
    return slice(i[2]) * (1.0f - f[2]) + slice(i[2] + 1) * f[2];
}

Level level_of(const TextureStorage &t, uint l, Address a) noexcept {
    return Level{t.level_data(l), t.level_size(l), t.storage, a};
}

} // namespace

float4 sample_texture(const TextureStorage &t, TextureSampler s, float3 uvw, float level) noexcept {
    const float last = static_cast<float>(t.levels - 1u);
    const float lod = level > 0.0f ? std::min(level, last) : 0.0f; // NaN to 0
    const uint d = t.dimension;
    switch (s.filter()) {
        // Rounds to the nearest level, halves upwards: 1.5 reads level 2. As lod is at most the
        // last level, so is the result.
        case Filter::POINT: return point(level_of(t, static_cast<uint>(std::floor(lod + 0.5f)), s.address()), uvw, d);
        case Filter::LINEAR_POINT:
            return linear(level_of(t, static_cast<uint>(std::floor(lod + 0.5f)), s.address()), uvw, d);
        case Filter::LINEAR_LINEAR:
        case Filter::ANISOTROPIC: {
            const float l0 = std::floor(lod);
            const float f = lod - l0;
            const float4 a = linear(level_of(t, static_cast<uint>(l0), s.address()), uvw, d);
            // Also keeps the next read in range: at the last level f is 0, and there is no level
            // above it.
            if (f <= 0.0f) return a;
            const float4 b = linear(level_of(t, static_cast<uint>(l0) + 1u, s.address()), uvw, d);
            return a * (1.0f - f) + b * f;
        }
    }
    return float4{0.0f};
}

float footprint_level(const TextureStorage &t, float3 dpdx, float3 dpdy) noexcept {
    const float3 size = t.dimension == 2 ? float3{static_cast<float>(t.size.x), static_cast<float>(t.size.y), 0.0f}
                                         : float3{static_cast<float>(t.size.x), static_cast<float>(t.size.y),
                                                  static_cast<float>(t.size.z)};
    // The longer of the two footprint axes, in texels of level 0 and squared.
    const float rho2 = std::max(length_squared(dpdx * size), length_squared(dpdy * size));
    if (!(rho2 > 0.0f)) return 0.0f; // magnification, or NaN derivatives
    // Halving the log of the square gives the log of the length: 4 texels make rho2 = 16 and level
    // 2.
    return 0.5f * std::log2(rho2);
}

} // namespace orvane::compute::internal
