#pragma once
// Statistical helpers of the BSDF tests: numerical integration over the
// sphere, white-furnace estimates and a chi-square test of sampled directions
// against a density on a (theta, phi) grid. Directions are local-frame (z up);
// theta covers the whole sphere [0, pi] so transmitted directions count too.

#include "Internal/Utility/Warp.h"
#include "Support/TestSeeds.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace orvane::bsdf::testing {

using compute::float2;
using compute::float3;

inline float3 SphericalDirection(double theta, double phi) {
    return float3{static_cast<float>(std::sin(theta) * std::cos(phi)),
                  static_cast<float>(std::sin(theta) * std::sin(phi)), static_cast<float>(std::cos(theta))};
}

inline float3 LocalDirection(float thetaDegrees, float phiDegrees) {
    const double d = 3.14159265358979323846 / 180.0;
    return SphericalDirection(thetaDegrees * d, phiDegrees * d);
}

// Midpoint rule of f(w) dw over the sphere (or the upper hemisphere).
inline double IntegrateSphere(const std::function<double(const float3 &)> &f, int nTheta = 512, int nPhi = 1024,
                              bool upperOnly = false) {
    const double pi = 3.14159265358979323846;
    const double thetaMax = upperOnly ? pi / 2 : pi;
    const double dt = thetaMax / nTheta, dp = 2 * pi / nPhi;
    double sum = 0.0;
    for (int i = 0; i < nTheta; ++i) {
        const double theta = (i + 0.5) * dt;
        const double st = std::sin(theta);
        for (int j = 0; j < nPhi; ++j) sum += f(SphericalDirection(theta, (j + 0.5) * dp)) * st;
    }
    return sum * dt * dp;
}

// A reproducible source of uniform numbers in [0, 1).
class UniformSource {
public:
    explicit UniformSource(uint32_t seed) : _engine{test::ShiftedSeed(seed)} {} // moved by the seed sweep
    float next() {
        // 24 random bits: exactly representable, never 1.
        return static_cast<float>(_engine() >> 8) * (1.0f / 16777216.0f);
    }
    float2 next2() {
        const float x = next();
        return float2{x, next()};
    }

private:
    std::mt19937 _engine;
};

struct MeanEstimate {
    double mean = 0.0;
    double standardError = 0.0;
};

// The mean and its standard error of n draws from their sum and the sum
// of their squares.
inline MeanEstimate MeanFromSums(double sum, double sum2, double n) {
    MeanEstimate e;
    e.mean = sum / n;
    e.standardError = std::sqrt(std::max(0.0, sum2 / n - e.mean * e.mean) / n);
    return e;
}

// Mean of `weight` over n draws of a 2-D uniform sample (for a furnace: the
// sampled value x |cos| / pdf, 0 for a failed sample).
inline MeanEstimate EstimateMean(const std::function<double(const float2 &)> &weight, int n, uint32_t seed) {
    UniformSource source{seed};
    double sum = 0.0, sum2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const double w = weight(source.next2());
        sum += w;
        sum2 += w * w;
    }
    return MeanFromSums(sum, sum2, n);
}

struct ChiSquareResult {
    double statistic = 0.0;
    int degreesOfFreedom = 0;
    double criticalValue = 0.0;
    double sampledMass = 0.0;  // fraction of valid samples
    double expectedMass = 0.0; // integral of the density over the sphere
    bool passed = false;
    std::string describe() const {
        return "chi2 " + std::to_string(statistic) + " dof " + std::to_string(degreesOfFreedom) + " critical " +
               std::to_string(criticalValue) + " sampled mass " + std::to_string(sampledMass) + " density mass " +
               std::to_string(expectedMass);
    }
};

// Upper quantile of the chi-square distribution for a standard-normal z
// (Wilson-Hilferty).
inline double ChiSquareQuantile(int dof, double z) {
    const double k = dof;
    const double a = 2.0 / (9.0 * k);
    return k * std::pow(1.0 - a + z * std::sqrt(a), 3.0);
}

// Pearson chi-square of n samples against `pdf` (per solid angle) on a
// thetaBins x phiBins grid of the sphere. `sample` maps a uniform 2-D number
// to a direction and returns false for a failed (zero-weight) sample; those
// are counted as lost mass, so the density must integrate to the valid
// fraction. Bins expected to hold fewer than 5 samples are pooled. z = 4.75
// is a significance of about 1e-6 per test, so a correct sampler passes
// reliably with the fixed seed and a wrong one still fails by far.
inline ChiSquareResult ChiSquareTest(const std::function<bool(const float2 &, float3 &)> &sample,
                                     const std::function<double(const float3 &)> &pdf, int n, uint32_t seed,
                                     int thetaBins = 20, int phiBins = 40, double z = 4.75, int sub = 8) {
    const double pi = 3.14159265358979323846;
    const int bins = thetaBins * phiBins;
    std::vector<double> observed(bins + 1, 0.0), expected(bins + 1, 0.0); // last: failed samples
    UniformSource source{seed};
    int valid = 0;
    for (int i = 0; i < n; ++i) {
        float3 w;
        if (!sample(source.next2(), w) || !std::isfinite(w.x) || !std::isfinite(w.y) || !std::isfinite(w.z)) {
            observed[bins] += 1.0;
            continue;
        }
        ++valid;
        const double theta = std::acos(std::clamp(static_cast<double>(w.z), -1.0, 1.0));
        double phi = std::atan2(static_cast<double>(w.y), static_cast<double>(w.x));
        if (phi < 0.0) phi += 2 * pi;
        const int ti = std::min(thetaBins - 1, static_cast<int>(theta / pi * thetaBins));
        const int pj = std::min(phiBins - 1, static_cast<int>(phi / (2 * pi) * phiBins));
        observed[ti * phiBins + pj] += 1.0;
    }
    // Expected counts: integrate the density over each bin on a sub x sub
    // grid (densities with sharp edges, such as refraction near the
    // horizon, need a finer one).
    const double dt = pi / thetaBins, dp = 2 * pi / phiBins;
    double mass = 0.0;
    for (int ti = 0; ti < thetaBins; ++ti)
        for (int pj = 0; pj < phiBins; ++pj) {
            double sum = 0.0;
            for (int a = 0; a < sub; ++a) {
                const double theta = (ti + (a + 0.5) / sub) * dt;
                const double st = std::sin(theta);
                for (int b = 0; b < sub; ++b)
                    sum += pdf(SphericalDirection(theta, (pj + (b + 0.5) / sub) * dp)) * st;
            }
            const double p = sum * (dt / sub) * (dp / sub);
            mass += p;
            expected[ti * phiBins + pj] = p * n;
        }
    expected[bins] = std::max(0.0, 1.0 - mass) * n;

    // Pool the small bins (sorted by expectation) into one.
    std::vector<int> order(bins + 1);
    for (int i = 0; i <= bins; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return expected[a] < expected[b]; });
    ChiSquareResult r;
    double pooledO = 0.0, pooledE = 0.0;
    int cells = 0;
    for (int idx : order) {
        if (expected[idx] < 5.0) {
            pooledO += observed[idx];
            pooledE += expected[idx];
            continue;
        }
        const double d = observed[idx] - expected[idx];
        r.statistic += d * d / expected[idx];
        ++cells;
    }
    if (pooledE > 0.0) {
        const double d = pooledO - pooledE;
        r.statistic += d * d / std::max(pooledE, 5.0);
        ++cells;
    } else if (pooledO > 0.0) {
        r.statistic = 1e30; // samples where the density is zero
    }
    r.degreesOfFreedom = std::max(1, cells - 1);
    r.criticalValue = ChiSquareQuantile(r.degreesOfFreedom, z);
    r.sampledMass = static_cast<double>(valid) / n;
    r.expectedMass = mass;
    r.passed = r.statistic <= r.criticalValue;
    return r;
}

} // namespace orvane::bsdf::testing
