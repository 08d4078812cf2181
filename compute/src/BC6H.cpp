// BC6H (unsigned half floats, BC6H_UF16): a decoder of all fourteen modes and
// a mode-11 encoder.
//
// Decoding: the mode's header fields give the endpoints (in transformed modes
// the later endpoints are sign-extended deltas from the first), each is
// unquantized to 16 bits, interpolated with the index weight, and scaled by
// 31/64 into the bits of a half float (which therefore never reaches
// infinity).
//
// Mode 11 holds one region with 10-bit endpoints stored as they are and
// 4-bit indices. The encoder works on the bits of the half floats, which grow
// about logarithmically with the value, so that its squared error is close to
// a relative error: endpoints along the principal axis, then least squares
// from the chosen indices.

#include "BlockTables.h"

#include <orvane/compute/BlockCodec.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace orvane::compute {

namespace {

using internal::Block128;

// One mode: its mode bits, regions, whether the endpoints after the first are
// deltas, the endpoint precision and delta precisions (R, G, B), and the
// header layout after the mode bits in the usual notation: a field is channel
// (r, g, b), endpoint (w, x, y, z) and bits hi:lo; the stream holds the bits
// from lo to hi, so a field written 10:15 comes highest bit first. The field
// d is the partition.
struct ModeDesc {
    uint mode_value, mode_bits, regions;
    bool transformed;
    uint endpoint_bits, delta_bits[3];
    const char *layout;
};
constexpr ModeDesc mode_descs[14] = {
    {0x00, 2, 2, true, 10, {5, 5, 5},
     "gy4 by4 bz4 rw9:0 gw9:0 bw9:0 rx4:0 gz4 gy3:0 gx4:0 bz0 gz3:0 bx4:0 bz1 by3:0 ry4:0 bz2 rz4:0 bz3 d4:0"},
    {0x01, 2, 2, true, 7, {6, 6, 6},
     "gy5 gz4 gz5 rw6:0 bz0 bz1 by4 gw6:0 by5 bz2 gy4 bw6:0 bz3 bz5 bz4 rx5:0 gy3:0 gx5:0 gz3:0 bx5:0 by3:0 "
     "ry5:0 rz5:0 d4:0"},
    {0x02, 5, 2, true, 11, {5, 4, 4},
     "rw9:0 gw9:0 bw9:0 rx4:0 rw10 gy3:0 gx3:0 gw10 bz0 gz3:0 bx3:0 bw10 bz1 by3:0 ry4:0 bz2 rz4:0 bz3 d4:0"},
    {0x06, 5, 2, true, 11, {4, 5, 4},
     "rw9:0 gw9:0 bw9:0 rx3:0 rw10 gz4 gy3:0 gx4:0 gw10 gz3:0 bx3:0 bw10 bz1 by3:0 ry3:0 bz0 bz2 rz3:0 gy4 bz3 "
     "d4:0"},
    {0x0A, 5, 2, true, 11, {4, 4, 5},
     "rw9:0 gw9:0 bw9:0 rx3:0 rw10 by4 gy3:0 gx3:0 gw10 bz0 gz3:0 bx4:0 bw10 by3:0 ry3:0 bz1 bz2 rz3:0 bz4 bz3 "
     "d4:0"},
    {0x0E, 5, 2, true, 9, {5, 5, 5},
     "rw8:0 by4 gw8:0 gy4 bw8:0 bz4 rx4:0 gz4 gy3:0 gx4:0 bz0 gz3:0 bx4:0 bz1 by3:0 ry4:0 bz2 rz4:0 bz3 d4:0"},
    {0x12, 5, 2, true, 8, {6, 5, 5},
     "rw7:0 gz4 by4 gw7:0 bz2 gy4 bw7:0 bz3 bz4 rx5:0 gy3:0 gx4:0 bz0 gz3:0 bx4:0 bz1 by3:0 ry5:0 rz5:0 d4:0"},
    {0x16, 5, 2, true, 8, {5, 6, 5},
     "rw7:0 bz0 by4 gw7:0 gy5 gy4 bw7:0 gz5 bz4 rx4:0 gz4 gy3:0 gx5:0 gz3:0 bx4:0 bz1 by3:0 ry4:0 bz2 rz4:0 bz3 "
     "d4:0"},
    {0x1A, 5, 2, true, 8, {5, 5, 6},
     "rw7:0 bz1 by4 gw7:0 by5 gy4 bw7:0 bz5 bz4 rx4:0 gz4 gy3:0 gx4:0 bz0 gz3:0 bx5:0 by3:0 ry4:0 bz2 rz4:0 bz3 "
     "d4:0"},
    {0x1E, 5, 2, false, 6, {6, 6, 6},
     "rw5:0 gz4 bz0 bz1 by4 gw5:0 gy5 by5 bz2 gy4 bw5:0 gz5 bz3 bz5 bz4 rx5:0 gy3:0 gx5:0 gz3:0 bx5:0 by3:0 "
     "ry5:0 rz5:0 d4:0"},
    {0x03, 5, 1, false, 10, {10, 10, 10}, "rw9:0 gw9:0 bw9:0 rx9:0 gx9:0 bx9:0"},
    {0x07, 5, 1, true, 11, {9, 9, 9}, "rw9:0 gw9:0 bw9:0 rx8:0 rw10 gx8:0 gw10 bx8:0 bw10"},
    {0x0B, 5, 1, true, 12, {8, 8, 8}, "rw9:0 gw9:0 bw9:0 rx7:0 rw10:11 gx7:0 gw10:11 bx7:0 bw10:11"},
    {0x0F, 5, 1, true, 16, {4, 4, 4}, "rw9:0 gw9:0 bw9:0 rx3:0 rw10:15 gx3:0 gw10:15 bx3:0 bw10:15"},
};

// A header field run: `count` stream bits going to bits first, first+step, ...
// of field `field` (channel * 4 + endpoint, or 12 for the partition).
struct Segment {
    uint8_t field, count;
    int8_t first, step;
};
struct ParsedMode {
    Segment segments[32]{};
    uint segment_count = 0;
};

constexpr ParsedMode parse(const char *s) {
    ParsedMode m;
    while (*s) {
        while (*s == ' ') ++s;
        if (!*s) break;
        uint field;
        if (*s == 'd') {
            field = 12, ++s;
        } else {
            const uint ch = s[0] == 'r' ? 0u : (s[0] == 'g' ? 1u : 2u);
            const uint ep = s[1] == 'w' ? 0u : (s[1] == 'x' ? 1u : (s[1] == 'y' ? 2u : 3u));
            field = ch * 4u + ep, s += 2;
        }
        int a = 0;
        while (*s >= '0' && *s <= '9') a = a * 10 + (*s++ - '0');
        int b = a;
        if (*s == ':') {
            ++s, b = 0;
            while (*s >= '0' && *s <= '9') b = b * 10 + (*s++ - '0');
        }
        Segment seg{static_cast<uint8_t>(field), static_cast<uint8_t>((a > b ? a - b : b - a) + 1),
                    static_cast<int8_t>(b), static_cast<int8_t>(a >= b ? 1 : -1)};
        m.segments[m.segment_count++] = seg;
    }
    return m;
}

constexpr std::array<ParsedMode, 14> parsed_modes = [] {
    std::array<ParsedMode, 14> r{};
    for (uint i = 0; i < 14; ++i) r[i] = parse(mode_descs[i].layout);
    return r;
}();

// Every header fills exactly the bits before the indices: 82 for two
// regions, 65 for one.
constexpr bool layouts_fill_headers() {
    for (uint i = 0; i < 14; ++i) {
        uint bits = mode_descs[i].mode_bits;
        for (uint k = 0; k < parsed_modes[i].segment_count; ++k) bits += parsed_modes[i].segments[k].count;
        if (bits != (mode_descs[i].regions == 2 ? 82u : 65u)) return false;
    }
    return true;
}
static_assert(layouts_fill_headers());

int mode_index(const Block128 &b) noexcept {
    const uint two = b.get(0, 2);
    if (two < 2u) return static_cast<int>(two);
    const uint five = b.get(0, 5);
    for (int i = 2; i < 14; ++i)
        if (mode_descs[i].mode_value == five) return i;
    return -1; // reserved
}

int sign_extend(uint v, uint bits) noexcept {
    const uint m = 1u << (bits - 1u);
    return static_cast<int>((v ^ m)) - static_cast<int>(m);
}

int unquantize(int v, uint bits) noexcept {
    if (bits >= 15u) return v;
    if (v == 0) return 0;
    if (v == (1 << bits) - 1) return 0xFFFF;
    return ((v << 16) + 0x8000) >> bits;
}

// Interpolated 16-bit value to the bits of the unsigned half float.
uint finish(int v) noexcept { return static_cast<uint>((v * 31) >> 6); }

} // namespace

namespace internal {

float4 decode_bc6h_texel(const std::byte *data, uint t) noexcept {
    const Block128 block = Block128::load(data);
    const int mi = mode_index(block);
    if (mi < 0) return float4{0.0f, 0.0f, 0.0f, 1.0f};
    const ModeDesc &desc = mode_descs[mi];
    const ParsedMode &layout = parsed_modes[mi];
    uint fields[13] = {};
    uint pos = desc.mode_bits;
    for (uint k = 0; k < layout.segment_count; ++k) {
        const Segment &s = layout.segments[k];
        for (uint i = 0; i < s.count; ++i)
            fields[s.field] |= block.get(pos++, 1) << (s.first + s.step * static_cast<int>(i));
    }
    const uint partition = fields[12];
    const uint region = desc.regions == 2 ? internal::subset_of(2, partition, t) : 0u;
    const uint mask = (1u << desc.endpoint_bits) - 1u;
    int e[2][3];
    for (uint c = 0; c < 3; ++c) {
        const uint base = fields[c * 4u];
        for (uint k = 0; k < 2; ++k) {
            const uint ep = region * 2u + k;
            uint v = fields[c * 4u + ep];
            if (desc.transformed && ep != 0u)
                v = static_cast<uint>(static_cast<int>(base) + sign_extend(v, desc.delta_bits[c])) & mask;
            e[k][c] = unquantize(static_cast<int>(v), desc.endpoint_bits);
        }
    }
    uint index_bits, start, anchor_count = 1;
    uint anchors[2] = {0u, 0u};
    if (desc.regions == 2) {
        index_bits = 3, start = 82, anchors[1] = internal::anchor2[partition], anchor_count = 2;
    } else {
        index_bits = 4, start = 65;
    }
    uint ipos = start + t * index_bits, width = index_bits;
    for (uint a = 0; a < anchor_count; ++a) {
        if (anchors[a] < t) --ipos;
        if (anchors[a] == t) width = index_bits - 1u;
    }
    const uint w = internal::weights_for(index_bits)[block.get(ipos, width)];
    float4 r{0.0f, 0.0f, 0.0f, 1.0f};
    for (uint c = 0; c < 3; ++c)
        r[c] = half_bits_to_float(static_cast<uint16_t>(finish(internal::interpolate(e[0][c], e[1][c], w))));
    return r;
}

} // namespace internal

// ---- mode-11 encoder -----------------------------------------------------------------

namespace {

constexpr uint max_half_bits = 0x7BFFu; // 65504, the largest finite half

int unquantize10(uint e) noexcept { return unquantize(static_cast<int>(e), 10u); }

struct Mode11 {
    uint e[2][3];
    uint index[16];
    double error = INFINITY;
};

using Targets = std::array<std::array<int, 3>, 16>; // half bits per texel and channel

double assign_indices(Mode11 &m, const Targets &h) noexcept {
    int palette[16][3];
    for (uint i = 0; i < 16; ++i)
        for (uint c = 0; c < 3; ++c)
            palette[i][c] = static_cast<int>(
                finish(internal::interpolate(unquantize10(m.e[0][c]), unquantize10(m.e[1][c]), internal::weights4[i])));
    double total = 0.0;
    for (uint t = 0; t < 16; ++t) {
        double best = INFINITY;
        uint best_i = 0;
        for (uint i = 0; i < 16; ++i) {
            double err = 0.0;
            for (uint c = 0; c < 3; ++c) {
                const double d = palette[i][c] - h[t][c];
                err += d * d;
            }
            if (err < best) best = err, best_i = i;
        }
        m.index[t] = best_i;
        total += best;
    }
    m.error = total;
    return total;
}

// Nearest 10-bit endpoint to a value of the unquantized (16-bit) domain.
uint quantize10(double x) noexcept {
    const double q = std::floor((x - 32.0) / 64.0);
    uint best = 0;
    double best_d = INFINITY;
    for (double k = q - 1.0; k <= q + 2.0; k += 1.0) {
        const uint e = static_cast<uint>(std::clamp(k, 0.0, 1023.0));
        const double d = std::abs(unquantize10(e) - x);
        if (d < best_d) best_d = d, best = e;
    }
    return best;
}

Mode11 fit(const double x[2][3], const Targets &h) noexcept {
    Mode11 m;
    for (uint k = 0; k < 2; ++k)
        for (uint c = 0; c < 3; ++c) m.e[k][c] = quantize10(x[k][c]);
    assign_indices(m, h);
    return m;
}

bool refine(const Mode11 &m, const double target[16][3], double x[2][3]) noexcept {
    double aa = 0, ab = 0, bb = 0, ax[3] = {}, bx[3] = {};
    for (uint t = 0; t < 16; ++t) {
        const double b = internal::weights4[m.index[t]] / 64.0, a = 1.0 - b;
        aa += a * a, ab += a * b, bb += b * b;
        for (uint c = 0; c < 3; ++c) ax[c] += a * target[t][c], bx[c] += b * target[t][c];
    }
    const double det = aa * bb - ab * ab;
    if (std::abs(det) < 1e-9) return false;
    for (uint c = 0; c < 3; ++c) {
        x[0][c] = std::clamp((bb * ax[c] - ab * bx[c]) / det, 0.0, 65535.0);
        x[1][c] = std::clamp((aa * bx[c] - ab * ax[c]) / det, 0.0, 65535.0);
    }
    return true;
}

// One color: with a shared weight w the interpolation gives
// (64 - w) a + w b + 32 for endpoints a and b (away from the ends of the
// range), and an odd w reaches every residue, so searching the endpoint
// distance per channel finds the color's half bits exactly.
Mode11 constant_block(const std::array<int, 3> &h) noexcept {
    Mode11 best;
    for (uint i = 0; i < 16; ++i) {
        const int w = internal::weights4[i];
        Mode11 m;
        double total = 0.0;
        for (uint c = 0; c < 3; ++c) {
            const double x = h[c] * 64.0 / 31.0; // the unquantized value that finishes to h
            double best_err = INFINITY;
            for (int k = -64; k <= 64 && best_err > 0.0; ++k) {
                const int a0 = static_cast<int>(std::floor((x - 32.0 - w * k) / 64.0));
                for (int a = a0 - 1; a <= a0 + 1; ++a) {
                    const int b = a + k;
                    if (a < 0 || a > 1023 || b < 0 || b > 1023) continue;
                    const double d = static_cast<int>(finish(internal::interpolate(
                                         unquantize10(static_cast<uint>(a)), unquantize10(static_cast<uint>(b)), w))) -
                                     h[c];
                    if (d * d < best_err) best_err = d * d, m.e[0][c] = static_cast<uint>(a), m.e[1][c] = static_cast<uint>(b);
                }
            }
            total += best_err;
        }
        if (total < best.error) {
            m.error = total;
            for (uint t = 0; t < 16; ++t) m.index[t] = i;
            best = m;
            if (total == 0.0) break;
        }
    }
    return best;
}

} // namespace

void encode_bc6h_block(const float4 rgb[16], std::byte out[16]) noexcept {
    Targets h;
    double target[16][3]; // in the unquantized domain: finish() maps x to x * 31 / 64
    bool constant = true;
    for (uint t = 0; t < 16; ++t)
        for (uint c = 0; c < 3; ++c) {
            const float v = rgb[t][c];
            const float clamped = v > 0.0f ? std::min(v, 65504.0f) : 0.0f; // NaN and negatives to 0
            h[t][c] = static_cast<int>(std::min<uint>(float_to_half_bits(clamped), max_half_bits));
            target[t][c] = h[t][c] * 64.0 / 31.0;
            constant = constant && h[t][c] == h[0][c];
        }

    Mode11 best;
    if (constant) {
        best = constant_block(h[0]);
    } else {
        double mean[3] = {}, cov[3][3] = {}, lo[3], hi[3];
        for (uint c = 0; c < 3; ++c) lo[c] = INFINITY, hi[c] = -INFINITY;
        for (uint t = 0; t < 16; ++t)
            for (uint c = 0; c < 3; ++c) mean[c] += target[t][c] / 16.0;
        for (uint t = 0; t < 16; ++t) {
            double d[3];
            for (uint c = 0; c < 3; ++c) {
                d[c] = target[t][c] - mean[c];
                lo[c] = std::min(lo[c], d[c]), hi[c] = std::max(hi[c], d[c]);
            }
            for (uint i = 0; i < 3; ++i)
                for (uint j = 0; j < 3; ++j) cov[i][j] += d[i] * d[j];
        }
        double axis[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
        for (int it = 0; it < 8; ++it) {
            double next[3] = {};
            for (uint i = 0; i < 3; ++i)
                for (uint j = 0; j < 3; ++j) next[i] += cov[i][j] * axis[j];
            const double n = std::max({std::abs(next[0]), std::abs(next[1]), std::abs(next[2])});
            if (n <= 0.0) break;
            for (uint c = 0; c < 3; ++c) axis[c] = next[c] / n;
        }
        const double len2 = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
        double tmin = 0.0, tmax = 0.0;
        if (len2 > 0.0) {
            tmin = INFINITY, tmax = -INFINITY;
            for (uint t = 0; t < 16; ++t) {
                double p = 0.0;
                for (uint c = 0; c < 3; ++c) p += (target[t][c] - mean[c]) * axis[c];
                tmin = std::min(tmin, p), tmax = std::max(tmax, p);
            }
            tmin /= len2, tmax /= len2;
        }
        double x[2][3];
        for (uint c = 0; c < 3; ++c) {
            x[0][c] = std::clamp(mean[c] + tmin * axis[c], 0.0, 65535.0);
            x[1][c] = std::clamp(mean[c] + tmax * axis[c], 0.0, 65535.0);
        }
        best = fit(x, h);
        for (int it = 0; it < 3; ++it) {
            if (!refine(best, target, x)) break;
            const Mode11 m = fit(x, h);
            if (!(m.error < best.error)) break;
            best = m;
        }
    }
    // The anchor's top index bit is implied zero: swap the endpoints when it is set.
    if (best.index[0] >= 8u) {
        for (uint c = 0; c < 3; ++c) std::swap(best.e[0][c], best.e[1][c]);
        for (uint t = 0; t < 16; ++t) best.index[t] = 15u - best.index[t];
    }
    internal::BitWriter bits;
    bits.write(0x03u, 5);
    for (uint k = 0; k < 2; ++k)
        for (uint c = 0; c < 3; ++c) bits.write(best.e[k][c], 10);
    for (uint t = 0; t < 16; ++t) bits.write(best.index[t], t == 0 ? 3u : 4u);
    bits.block().store(out);
}

} // namespace orvane::compute
