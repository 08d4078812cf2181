// BC7: a decoder of all eight modes and an encoder of modes 6 and 5.
//
// Mode 6 holds one subset with RGBA endpoints of 7 bits plus one p-bit per
// endpoint (the p-bit is the low bit of all four channels of that endpoint)
// and 4-bit indices, the anchor (texel 0) with its top index bit omitted.
// The encoder fits the endpoints along the principal axis of the texels,
// tries the four p-bit pairs (only the pair of the alpha's low bit when the
// texels share one alpha), and refines the endpoints by least squares from
// the chosen indices. A block of one color is written in mode 5 instead,
// which holds every 8-bit color exactly.

#include "BlockTables.h"

#include <orvane/compute/BlockCodec.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace orvane::compute {

namespace {

using internal::Block128;
using internal::BitReader;

struct ModeInfo {
    uint subsets, partition_bits, rotation_bits, index_selection_bits;
    uint color_bits, alpha_bits, endpoint_pbits, shared_pbits, index_bits, index2_bits;
};
constexpr ModeInfo modes[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
};

// Expands an endpoint of n bits (p-bit included) to 8 by replicating its top bits.
uint expand(uint v, uint n) noexcept {
    v <<= (8u - n);
    return v | (v >> n);
}

// Bit offset of texel t's index in an index set starting at `start`, where
// anchor texels have one bit less.
uint index_offset(uint start, uint bits, uint t, const uint *anchors, uint anchor_count) noexcept {
    uint pos = start + t * bits;
    for (uint a = 0; a < anchor_count; ++a)
        if (anchors[a] < t) --pos;
    return pos;
}
uint index_width(uint bits, uint t, const uint *anchors, uint anchor_count) noexcept {
    for (uint a = 0; a < anchor_count; ++a)
        if (anchors[a] == t) return bits - 1u;
    return bits;
}

} // namespace

namespace internal {

float4 decode_bc7_texel(const std::byte *data, uint t) noexcept {
    const Block128 block = Block128::load(data);
    const uint first = static_cast<uint>(block.lo & 0xFFu);
    if (first == 0u) return float4{0.0f}; // reserved: no mode bit
    const uint mode = static_cast<uint>(std::countr_zero(first));
    const ModeInfo &m = modes[mode];
    BitReader in{block};
    in.seek(mode + 1u);
    const uint partition = in.read(m.partition_bits);
    const uint rotation = in.read(m.rotation_bits);
    const uint index_selection = in.read(m.index_selection_bits);

    uint ep[3][2][4] = {}; // [subset][endpoint][channel]
    for (uint c = 0; c < 3; ++c)
        for (uint s = 0; s < m.subsets; ++s)
            for (uint e = 0; e < 2; ++e) ep[s][e][c] = in.read(m.color_bits);
    if (m.alpha_bits)
        for (uint s = 0; s < m.subsets; ++s)
            for (uint e = 0; e < 2; ++e) ep[s][e][3] = in.read(m.alpha_bits);
    uint pbit[3][2] = {};
    if (m.endpoint_pbits)
        for (uint s = 0; s < m.subsets; ++s)
            for (uint e = 0; e < 2; ++e) pbit[s][e] = in.read(1);
    if (m.shared_pbits)
        for (uint s = 0; s < m.subsets; ++s) pbit[s][0] = pbit[s][1] = in.read(1);
    const uint has_p = m.endpoint_pbits | m.shared_pbits;
    const uint index_start = in.position();

    uint anchors[3];
    for (uint s = 0; s < m.subsets; ++s) anchors[s] = internal::anchor_of(m.subsets, partition, s);
    const uint subset = internal::subset_of(m.subsets, partition, t);

    uint e8[2][4];
    for (uint e = 0; e < 2; ++e) {
        for (uint c = 0; c < 3; ++c)
            e8[e][c] = expand((ep[subset][e][c] << has_p) | pbit[subset][e], m.color_bits + has_p);
        e8[e][3] = m.alpha_bits ? expand((ep[subset][e][3] << has_p) | pbit[subset][e], m.alpha_bits + has_p) : 255u;
    }

    const uint i1 = block.get(index_offset(index_start, m.index_bits, t, anchors, m.subsets),
                              index_width(m.index_bits, t, anchors, m.subsets));
    uint color_index = i1, alpha_index = i1, color_bits = m.index_bits, alpha_bits = m.index_bits;
    if (m.index2_bits) {
        const uint start2 = index_start + 16u * m.index_bits - 1u;
        const uint i2 = block.get(index_offset(start2, m.index2_bits, t, anchors, 1u),
                                  index_width(m.index2_bits, t, anchors, 1u));
        if (index_selection) {
            color_index = i2, color_bits = m.index2_bits;
        } else {
            alpha_index = i2, alpha_bits = m.index2_bits;
        }
    }
    const uint8_t *cw = internal::weights_for(color_bits), *aw = internal::weights_for(alpha_bits);
    int v[4];
    for (uint c = 0; c < 3; ++c)
        v[c] = internal::interpolate(static_cast<int>(e8[0][c]), static_cast<int>(e8[1][c]), cw[color_index]);
    v[3] = internal::interpolate(static_cast<int>(e8[0][3]), static_cast<int>(e8[1][3]), aw[alpha_index]);
    if (rotation) std::swap(v[3], v[rotation - 1u]);
    return float4{v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
}

} // namespace internal

// ---- mode-6 encoder ----------------------------------------------------------------

namespace {

struct Mode6 {
    uint q[2][4]; // 7-bit endpoint values
    uint p[2];    // p-bits
    uint index[16];
    float error = INFINITY;
};

using Texels = std::array<std::array<float, 4>, 16>;

int endpoint_value(const Mode6 &m, uint e, uint c) noexcept { return static_cast<int>(2u * m.q[e][c] + m.p[e]); }

// Chooses each texel's best index for the endpoints of m; returns the weighted error.
float assign_indices(Mode6 &m, const Texels &px, const float w[4]) noexcept {
    float palette[16][4];
    for (uint i = 0; i < 16; ++i)
        for (uint c = 0; c < 4; ++c)
            palette[i][c] = static_cast<float>(
                internal::interpolate(endpoint_value(m, 0, c), endpoint_value(m, 1, c), internal::weights4[i]));
    float total = 0.0f;
    for (uint t = 0; t < 16; ++t) {
        float best = INFINITY;
        uint best_i = 0;
        for (uint i = 0; i < 16; ++i) {
            float e = 0.0f;
            for (uint c = 0; c < 4; ++c) {
                const float d = palette[i][c] - px[t][c];
                e += w[c] * d * d;
            }
            if (e < best) best = e, best_i = i;
        }
        m.index[t] = best_i;
        total += best;
    }
    m.error = total;
    return total;
}

uint quantize7(float v, uint p) noexcept {
    const float q = std::nearbyint((v - static_cast<float>(p)) * 0.5f);
    return static_cast<uint>(std::clamp(q, 0.0f, 127.0f));
}

// Best of the four p-bit pairs for float endpoints e (0..255 per channel).
// A block whose texels share one alpha (`alpha` 0..255; negative when they
// do not) keeps it exactly: both endpoints take its low bit as their p-bit
// and its high bits as their alpha, so every index reads it.
Mode6 fit_pbits(const float e[2][4], const Texels &px, const float w[4], int alpha) noexcept {
    Mode6 best;
    for (uint p = 0; p < 4; ++p) {
        Mode6 m;
        m.p[0] = p & 1u, m.p[1] = p >> 1;
        if (alpha >= 0 && (m.p[0] != static_cast<uint>(alpha & 1) || m.p[1] != m.p[0])) continue;
        for (uint k = 0; k < 2; ++k)
            for (uint c = 0; c < 4; ++c)
                m.q[k][c] = alpha >= 0 && c == 3u ? static_cast<uint>(alpha >> 1) : quantize7(e[k][c], m.p[k]);
        if (assign_indices(m, px, w) < best.error) best = m;
    }
    return best;
}

// Least-squares endpoints for the indices of m; false when the indices are
// all equal (the system is singular).
bool refine(const Mode6 &m, const Texels &px, float e[2][4]) noexcept {
    float aa = 0, ab = 0, bb = 0, ax[4] = {}, bx[4] = {};
    for (uint t = 0; t < 16; ++t) {
        const float b = internal::weights4[m.index[t]] / 64.0f, a = 1.0f - b;
        aa += a * a, ab += a * b, bb += b * b;
        for (uint c = 0; c < 4; ++c) ax[c] += a * px[t][c], bx[c] += b * px[t][c];
    }
    const float det = aa * bb - ab * ab;
    if (std::abs(det) < 1e-6f) return false;
    for (uint c = 0; c < 4; ++c) {
        e[0][c] = std::clamp((bb * ax[c] - ab * bx[c]) / det, 0.0f, 255.0f);
        e[1][c] = std::clamp((aa * bx[c] - ab * ax[c]) / det, 0.0f, 255.0f);
    }
    return true;
}

// Endpoints at the extremes of the texels' projections on their principal
// axis (weighted space; power iteration on the covariance).
void principal_endpoints(const Texels &px, const float w[4], float e[2][4]) noexcept {
    float s[4], mean[4] = {};
    for (uint c = 0; c < 4; ++c) s[c] = std::sqrt(std::max(w[c], 1e-4f));
    for (const auto &p : px)
        for (uint c = 0; c < 4; ++c) mean[c] += p[c] * s[c] / 16.0f;
    float cov[4][4] = {};
    float lo[4], hi[4];
    for (uint c = 0; c < 4; ++c) lo[c] = INFINITY, hi[c] = -INFINITY;
    for (const auto &p : px) {
        float d[4];
        for (uint c = 0; c < 4; ++c) {
            d[c] = p[c] * s[c] - mean[c];
            lo[c] = std::min(lo[c], d[c]), hi[c] = std::max(hi[c], d[c]);
        }
        for (uint i = 0; i < 4; ++i)
            for (uint j = 0; j < 4; ++j) cov[i][j] += d[i] * d[j];
    }
    float axis[4];
    for (uint c = 0; c < 4; ++c) axis[c] = hi[c] - lo[c];
    for (int it = 0; it < 8; ++it) {
        float next[4] = {};
        for (uint i = 0; i < 4; ++i)
            for (uint j = 0; j < 4; ++j) next[i] += cov[i][j] * axis[j];
        float n = 0.0f;
        for (uint c = 0; c < 4; ++c) n = std::max(n, std::abs(next[c]));
        if (n <= 0.0f) break;
        for (uint c = 0; c < 4; ++c) axis[c] = next[c] / n;
    }
    float len2 = 0.0f;
    for (uint c = 0; c < 4; ++c) len2 += axis[c] * axis[c];
    if (len2 <= 0.0f) {
        for (uint c = 0; c < 4; ++c) e[0][c] = e[1][c] = mean[c] / s[c];
        return;
    }
    float tmin = INFINITY, tmax = -INFINITY;
    for (const auto &p : px) {
        float t = 0.0f;
        for (uint c = 0; c < 4; ++c) t += (p[c] * s[c] - mean[c]) * axis[c];
        tmin = std::min(tmin, t), tmax = std::max(tmax, t);
    }
    for (uint c = 0; c < 4; ++c) {
        e[0][c] = std::clamp((mean[c] + tmin * axis[c] / len2) / s[c], 0.0f, 255.0f);
        e[1][c] = std::clamp((mean[c] + tmax * axis[c] / len2) / s[c], 0.0f, 255.0f);
    }
}

// A block of one color, in mode 5 (one subset, color endpoints of 7 bits,
// alpha endpoints of 8, 2-bit color and alpha indices, no rotation): every
// texel at color index 1 and alpha index 0, the alpha endpoints both the
// alpha. Index 1 (weight 21) between two 7-bit endpoints reaches every 8-bit
// value, so the block reads its color exactly, 0 and 255 included (mode 6's
// p-bits, shared by the channels, cannot give 255 beside 0, so white of
// alpha 0 or pure red would end a step away).
void encode_constant_block(const uint8_t rgba[4], std::byte out[16]) noexcept {
    uint q[3][2] = {};
    for (uint c = 0; c < 3; ++c) {
        const int v = rgba[c], centre = v / 2;
        bool found = false;
        for (int q0 = std::max(centre - 2, 0); q0 <= std::min(centre + 2, 127) && !found; ++q0)
            for (int q1 = std::max(centre - 4, 0); q1 <= std::min(centre + 4, 127) && !found; ++q1)
                if (internal::interpolate(static_cast<int>(expand(static_cast<uint>(q0), 7u)),
                                          static_cast<int>(expand(static_cast<uint>(q1), 7u)),
                                          internal::weights2[1]) == v) {
                    q[c][0] = static_cast<uint>(q0), q[c][1] = static_cast<uint>(q1);
                    found = true;
                }
    }
    internal::BitWriter bits;
    bits.write(1u << 5, 6); // mode 5
    bits.write(0u, 2);      // no rotation
    for (uint c = 0; c < 3; ++c) {
        bits.write(q[c][0], 7);
        bits.write(q[c][1], 7);
    }
    bits.write(rgba[3], 8);
    bits.write(rgba[3], 8);
    // Color indices (the anchor's top bit omitted), then alpha indices.
    for (uint t = 0; t < 16; ++t) bits.write(1u, t == 0 ? 1u : 2u);
    for (uint t = 0; t < 16; ++t) bits.write(0u, t == 0 ? 1u : 2u);
    bits.block().store(out);
}

} // namespace

void encode_bc7_block(const uint8_t rgba[64], float alpha_importance, std::byte out[16]) noexcept {
    Texels px;
    bool constant = true;
    for (uint t = 0; t < 16; ++t)
        for (uint c = 0; c < 4; ++c) {
            px[t][c] = static_cast<float>(rgba[t * 4 + c]);
            constant = constant && rgba[t * 4 + c] == rgba[c];
        }
    const float aw = std::isfinite(alpha_importance) ? std::max(alpha_importance, 0.0f) : 1.0f;
    const float w[4] = {1.0f, 1.0f, 1.0f, aw};

    if (constant) {
        encode_constant_block(rgba, out);
        return;
    }
    bool uniform_alpha = true;
    for (uint t = 0; t < 16; ++t) uniform_alpha = uniform_alpha && rgba[t * 4 + 3] == rgba[3];
    const int alpha = uniform_alpha ? static_cast<int>(rgba[3]) : -1;
    Mode6 best;
    float e[2][4];
    principal_endpoints(px, w, e);
    best = fit_pbits(e, px, w, alpha);
    for (int it = 0; it < 3; ++it) {
        if (!refine(best, px, e)) break;
        const Mode6 m = fit_pbits(e, px, w, alpha);
        if (!(m.error < best.error)) break;
        best = m;
    }
    // The anchor's top index bit is implied zero: swap the endpoints when it is set.
    if (best.index[0] >= 8u) {
        for (uint c = 0; c < 4; ++c) std::swap(best.q[0][c], best.q[1][c]);
        std::swap(best.p[0], best.p[1]);
        for (uint t = 0; t < 16; ++t) best.index[t] = 15u - best.index[t];
    }
    internal::BitWriter bits;
    bits.write(1u << 6, 7);
    for (uint c = 0; c < 4; ++c) {
        bits.write(best.q[0][c], 7);
        bits.write(best.q[1][c], 7);
    }
    bits.write(best.p[0], 1);
    bits.write(best.p[1], 1);
    for (uint t = 0; t < 16; ++t) bits.write(best.index[t], t == 0 ? 3u : 4u);
    bits.block().store(out);
}

} // namespace orvane::compute
