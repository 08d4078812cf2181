#pragma once
// Statistical helpers of the sampling tests: a chi-square goodness-of-fit
// test over equally likely bins, Student's t and Welch's critical values,
// and a seeded uniform source (also a sample generator; its seed moved by
// the seed sweep's offset, ShiftedSeed).

#include "Support/TestSeeds.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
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

// The chi-square value that k degrees of freedom exceed with the upper tail
// probability of the normal deviate z (Wilson-Hilferty).
inline double ChiSquareQuantile(double k, double z) {
    const double a = 2.0 / (9.0 * k);
    const double t = 1.0 - a + z * std::sqrt(a);
    return k * t * t * t;
}

// The chi-square value that k - 1 degrees of freedom exceed with probability
// about 1e-5, so a correct warp fails about never while a wrong density fails
// at once with the sample counts used here.
inline double chi_square_limit(size_t bins) { return ChiSquareQuantile(static_cast<double>(bins - 1), 4.265); }

// The two-sided tail P(|T| > c) of Student's t with `df` degrees of freedom
// (numerical integration of the density over u = c / x in (0, 1]).
inline double StudentTail(double c, double df) {
    const double norm = std::exp(std::lgamma((df + 1.0) / 2.0) - std::lgamma(df / 2.0)) / std::sqrt(df * std::numbers::pi);
    const auto integrand = [&](double u) {
        if (u <= 0.0) return 0.0;
        const double x = c / u;
        return norm * std::pow(1.0 + x * x / df, -(df + 1.0) / 2.0) * c / (u * u);
    };
    constexpr int kIntervals = 4000; // Simpson's rule
    double sum = integrand(0.0) + integrand(1.0);
    for (int i = 1; i < kIntervals; ++i) sum += integrand(i / double(kIntervals)) * (i % 2 ? 4.0 : 2.0);
    return 2.0 * sum / (3.0 * kIntervals);
}

// The c with StudentTail(c, df) = rate.
inline double StudentCritical(double rate, double df) {
    double lo = 0.0, hi = 64.0;
    for (int i = 0; i < 40; ++i) {
        const double mid = 0.5 * (lo + hi);
        (StudentTail(mid, df) > rate ? lo : hi) = mid;
    }
    return hi;
}

// The critical multiple of the difference's standard error for two means
// with squared standard errors va, vb from na, nb units: Student's t at
// Welch's degrees of freedom, for a false-failure rate of `rate`.
inline double WelchCritical(double rate, double va, size_t na, double vb, size_t nb) {
    double df = double(std::min(na, nb)) - 1.0;
    const double tail = (na > 1 ? va * va / double(na - 1) : 0.0) + (nb > 1 ? vb * vb / double(nb - 1) : 0.0);
    if (va + vb > 0.0 && tail > 0.0) df = std::max(df, (va + vb) * (va + vb) / tail);
    return StudentCritical(rate, std::max(df, 1.0));
}

// The bound of a mean of `count` draws against its expected value: the
// standard error times Student's t at count - 1 degrees of freedom for a
// false-failure rate of 1e-6 (about 4.9), and 1e-6 of the value for the
// rounding of the float terms (an estimate of no variance, as a point
// light's light samples, deviates by about 1e-8 of it).
inline double EstimateBound(double error, double count, double value) {
    return StudentCritical(1e-6, std::max(1.0, count - 1.0)) * error + 1e-6 * std::abs(value);
}

class Uniform {
public:
    explicit Uniform(uint64_t seed) : _engine{ShiftedSeed64(seed)} {}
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
