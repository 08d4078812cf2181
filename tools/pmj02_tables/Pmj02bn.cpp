#include "Pmj02bn.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

namespace orvane::tools {
namespace {

// The Sobol (0,2)-sequence under nested uniform (Owen) scrambling, with the
// scrambling bits chosen lazily. Bit j of a coordinate (j = 1 the most
// significant) is the unscrambled bit XOR a flip stored at the node of the
// binary tree reached by the j - 1 bits above it. Any choice of flips keeps
// every aligned block of 2^m points a (0,m,2)-net. A node at depth j is first
// reached by a point below 2^(j-1), so point i in [2^k, 2^(k+1)) finds its
// top k + 1 bits fixed by earlier points (a square of side 2^-(k+1)) and is
// the first to reach every deeper node: its remaining bits are free, and the
// chosen position sets those flips for the points that follow it.
class ScrambledSobol {
public:
    explicit ScrambledSobol(uint32_t levels) : _levels{levels}, _flipX(levels + 1), _flipY(levels + 1) {
        for (uint32_t j = 1; j <= levels; ++j) {
            _flipX[j].assign(size_t{1} << (j - 1), kUnset);
            _flipY[j].assign(size_t{1} << (j - 1), kUnset);
        }
    }

    // Number of leading bits of both coordinates of point i fixed by earlier points.
    static uint32_t fixed_bits(uint32_t i) { return i == 0 ? 0 : 32 - static_cast<uint32_t>(__builtin_clz(i)); }

    // The fixed leading bits of point i, left-aligned in 32 bits.
    void fixed_prefix(uint32_t i, uint32_t &x, uint32_t &y) const {
        const uint32_t n = fixed_bits(i);
        x = walk(_flipX, vdc(i), n);
        y = walk(_flipY, sobol2(i), n);
    }

    // Records the flips that the chosen point (x, y) implies for the nodes it
    // reaches first.
    void settle(uint32_t i, uint32_t x, uint32_t y) {
        const uint32_t n = fixed_bits(i);
        record(_flipX, vdc(i), x, n);
        record(_flipY, sobol2(i), y, n);
    }

private:
    static constexpr uint8_t kUnset = 0xFF;

    // Van der Corput (bit reversal) and the second Sobol dimension, whose
    // direction numbers follow from the primitive polynomial x + 1.
    static uint32_t vdc(uint32_t i) { return reverse_bits(i); }
    static uint32_t reverse_bits(uint32_t v) {
        v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
        v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
        v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
        v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
        return (v >> 16) | (v << 16);
    }
    static uint32_t sobol2(uint32_t i) {
        uint32_t r = 0, v = 1u << 31;
        for (; i; i >>= 1, v ^= v >> 1)
            if (i & 1u) r ^= v;
        return r;
    }
    static uint32_t top_bit(uint32_t value, uint32_t j) { return (value >> (32 - j)) & 1u; }

    uint32_t walk(const std::vector<std::vector<uint8_t>> &flips, uint32_t raw, uint32_t n) const {
        uint32_t prefix = 0;
        for (uint32_t j = 1; j <= n; ++j) {
            const uint8_t f = flips[j][prefix];
            if (f == kUnset) std::abort(); // the node must have been reached before
            prefix = (prefix << 1) | (top_bit(raw, j) ^ f);
        }
        return n ? prefix << (32 - n) : 0u;
    }
    void record(std::vector<std::vector<uint8_t>> &flips, uint32_t raw, uint32_t chosen, uint32_t n) {
        for (uint32_t j = n + 1; j <= _levels; ++j) {
            const uint32_t prefix = (chosen >> (32 - j)) >> 1;
            uint8_t &f = flips[j][prefix];
            if (f != kUnset) std::abort(); // a node is reached first only once
            f = static_cast<uint8_t>(top_bit(raw, j) ^ top_bit(chosen, j));
        }
    }

    uint32_t _levels;
    std::vector<std::vector<uint8_t>> _flipX, _flipY;
};

// Nearest-neighbour distances on the unit torus over a uniform grid of
// buckets, searched in growing rings until no closer point can remain.
class TorusGrid {
public:
    TorusGrid(uint32_t resolution, size_t capacity)
        : _res{resolution}, _head(size_t{resolution} * resolution, -1), _next(capacity, -1), _points(capacity) {}

    void insert(int index, double x, double y) {
        _points[index] = {x, y};
        const size_t c = cell(x, y);
        _next[index] = _head[c];
        _head[c] = index;
    }

    // Squared distance to the nearest inserted point (infinity when empty).
    // Rings may wrap onto cells already scanned; the minimum does not mind.
    double nearest2(double x, double y) const {
        const int cx = static_cast<int>(x * _res), cy = static_cast<int>(y * _res);
        const double h = 1.0 / _res;
        double best = std::numeric_limits<double>::infinity();
        for (int r = 0;; ++r) {
            // Every point of ring r is at least r - 1 cells away.
            if (r >= 2 && (r - 1) * h * (r - 1) * h >= best) break;
            if (r == 0) scan(cx, cy, x, y, best);
            for (int dy = -r; r > 0 && dy <= r; ++dy) {
                if (dy == -r || dy == r) {
                    for (int dx = -r; dx <= r; ++dx) scan(wrap(cx + dx), wrap(cy + dy), x, y, best);
                } else {
                    scan(wrap(cx - r), wrap(cy + dy), x, y, best);
                    scan(wrap(cx + r), wrap(cy + dy), x, y, best);
                }
            }
            if (2 * r + 1 >= static_cast<int>(_res)) break;
        }
        return best;
    }

private:
    struct P {
        double x, y;
    };
    size_t cell(double x, double y) const {
        return static_cast<size_t>(static_cast<uint32_t>(y * _res) % _res) * _res +
               static_cast<uint32_t>(x * _res) % _res;
    }
    int wrap(int c) const { return ((c % static_cast<int>(_res)) + static_cast<int>(_res)) % static_cast<int>(_res); }
    void scan(int cx, int cy, double x, double y, double &best) const {
        for (int i = _head[static_cast<size_t>(cy) * _res + cx]; i >= 0; i = _next[i]) {
            double dx = std::abs(_points[i].x - x), dy = std::abs(_points[i].y - y);
            dx = std::min(dx, 1.0 - dx);
            dy = std::min(dy, 1.0 - dy);
            best = std::min(best, dx * dx + dy * dy);
        }
    }

    uint32_t _res;
    std::vector<int> _head, _next;
    std::vector<P> _points;
};

} // namespace

std::vector<Pmj02Point> GeneratePmj02bn(const Pmj02Options &options) {
    const uint32_t levels = options.log2_count;
    if (levels == 0 || levels > 16) return {};
    const uint32_t count = 1u << levels;
    std::mt19937_64 rng{options.seed};
    ScrambledSobol sobol{levels};
    TorusGrid grid{1u << ((levels + 1) / 2), count};
    std::vector<Pmj02Point> points(count);

    for (uint32_t i = 0; i < count; ++i) {
        uint32_t fx, fy;
        sobol.fixed_prefix(i, fx, fy);
        const uint32_t n = ScrambledSobol::fixed_bits(i);
        const uint32_t freeMask = n == 0 ? 0xFFFFFFFFu : 0xFFFFFFFFu >> n;
        double bestDistance = -1.0;
        uint32_t bestX = 0, bestY = 0;
        const uint32_t tries = i == 0 ? 1 : std::max(1u, options.candidates);
        for (uint32_t t = 0; t < tries; ++t) {
            const uint32_t x = fx | (static_cast<uint32_t>(rng()) & freeMask);
            const uint32_t y = fy | (static_cast<uint32_t>(rng()) & freeMask);
            const double d = grid.nearest2(x * 0x1p-32, y * 0x1p-32);
            if (d > bestDistance) {
                bestDistance = d;
                bestX = x;
                bestY = y;
            }
        }
        points[i] = {bestX, bestY};
        sobol.settle(i, bestX, bestY);
        grid.insert(static_cast<int>(i), bestX * 0x1p-32, bestY * 0x1p-32);
    }
    return points;
}

} // namespace orvane::tools
