#pragma once
// Statistical helpers of the sampling tests: a chi-square goodness-of-fit
// test over equally likely bins and a seeded uniform source (also a sample
// generator).

#include <orvane/compute/Math.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace orvane::test {

// Pearson's statistic of counts against equal expected counts.
inline double chi_square_equal(const std::vector<uint64_t> &counts) {
    uint64_t total = 0;
    for (uint64_t c : counts) total += c;
    const double expected = static_cast<double>(total) / counts.size();
    double chi2 = 0.0;
    for (uint64_t c : counts) chi2 += (c - expected) * (c - expected) / expected;
    return chi2;
}

// The chi-square value that k - 1 degrees of freedom exceed with probability
// about 1e-5 (Wilson-Hilferty), so a correct warp fails about never while a
// wrong density fails at once with the sample counts used here.
inline double chi_square_limit(size_t bins) {
    const double k = static_cast<double>(bins - 1);
    const double z = 4.265;
    const double t = 1.0 - 2.0 / (9.0 * k) + z * std::sqrt(2.0 / (9.0 * k));
    return k * t * t * t;
}

class Uniform {
public:
    explicit Uniform(uint64_t seed) : _engine{seed} {}
    float next() { return static_cast<float>(_engine() >> 40) * 0x1p-24f; } // [0, 1)
    // As a sample generator (get1D, get2D) of the code under test.
    float get1D() { return next(); }
    compute::float2 get2D() {
        const float a = next();
        return compute::float2{a, next()};
    }
private:
    std::mt19937_64 _engine;
};

} // namespace orvane::test
