#include "VoidAndCluster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace orvane::tools {
namespace {

// The energy of every texel: the sum, over the set texels, of a Gaussian of
// the toroidal distance. The whole torus is filtered (no cut-off radius) so
// that voids stay distinguishable when set texels are sparse.
class EnergyField {
public:
    EnergyField(uint32_t size, double sigma) : _n{size}, _kernel(size_t{size} * size), _energy(size_t{size} * size, 0.0) {
        for (uint32_t dy = 0; dy < size; ++dy)
            for (uint32_t dx = 0; dx < size; ++dx) {
                const double tx = std::min(dx, size - dx), ty = std::min(dy, size - dy);
                _kernel[size_t{dy} * size + dx] = std::exp(-(tx * tx + ty * ty) / (2.0 * sigma * sigma));
            }
    }
    // Adds (sign +1) or removes (-1) the filter centred on texel t.
    void splat(uint32_t t, double sign) {
        const uint32_t px = t % _n, py = t / _n;
        for (uint32_t dy = 0; dy < _n; ++dy) {
            double *row = &_energy[size_t{(py + dy) % _n} * _n];
            const double *k = &_kernel[size_t{dy} * _n];
            const uint32_t split = _n - px;
            for (uint32_t dx = 0; dx < split; ++dx) row[px + dx] += sign * k[dx];
            for (uint32_t dx = split; dx < _n; ++dx) row[px + dx - _n] += sign * k[dx];
        }
    }
    // The set texel of highest energy (tightest cluster) or the unset texel of
    // lowest energy (largest void); the first in scan order on ties.
    uint32_t tightest_cluster(const std::vector<uint8_t> &set) const {
        double best = -std::numeric_limits<double>::infinity();
        uint32_t at = 0;
        for (uint32_t t = 0; t < _energy.size(); ++t)
            if (set[t] && _energy[t] > best) best = _energy[t], at = t;
        return at;
    }
    uint32_t largest_void(const std::vector<uint8_t> &set) const {
        double best = std::numeric_limits<double>::infinity();
        uint32_t at = 0;
        for (uint32_t t = 0; t < _energy.size(); ++t)
            if (!set[t] && _energy[t] < best) best = _energy[t], at = t;
        return at;
    }

private:
    uint32_t _n;
    std::vector<double> _kernel, _energy;
};

} // namespace

std::vector<uint32_t> GenerateVoidAndCluster(const VoidAndClusterOptions &options) {
    const uint32_t n = options.size;
    const uint32_t texels = n * n;
    std::mt19937_64 rng{options.seed};

    // Initial binary pattern: random texels, then clusters moved into voids
    // until the texel taken from the tightest cluster is the largest void.
    std::vector<uint8_t> set(texels, 0);
    EnergyField field{n, options.sigma};
    const uint32_t ones = std::max<uint32_t>(1, static_cast<uint32_t>(texels * options.initialFill));
    for (uint32_t placed = 0; placed < ones;) {
        const uint32_t t = static_cast<uint32_t>(rng() % texels);
        if (set[t]) continue;
        set[t] = 1;
        field.splat(t, 1.0);
        ++placed;
    }
    for (;;) {
        const uint32_t cluster = field.tightest_cluster(set);
        set[cluster] = 0;
        field.splat(cluster, -1.0);
        const uint32_t hole = field.largest_void(set);
        set[hole] = 1;
        field.splat(hole, 1.0);
        if (hole == cluster) break;
    }

    std::vector<uint32_t> rank(texels, 0);
    // Phase 1: ranks below the initial count, removing the tightest clusters.
    {
        std::vector<uint8_t> s = set;
        EnergyField f = field;
        for (uint32_t r = ones; r-- > 0;) {
            const uint32_t c = f.tightest_cluster(s);
            rank[c] = r;
            s[c] = 0;
            f.splat(c, -1.0);
        }
    }
    // Phases 2 and 3: ranks from the initial count up, filling the largest
    // voids. Past half fill the unset texels are the minority and the tightest
    // cluster of them is wanted; since the filter sums to the same total at
    // every texel, that is again the unset texel of lowest energy.
    for (uint32_t r = ones; r < texels; ++r) {
        const uint32_t v = field.largest_void(set);
        rank[v] = r;
        set[v] = 1;
        field.splat(v, 1.0);
    }
    return rank;
}

} // namespace orvane::tools
