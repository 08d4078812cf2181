#pragma once
// Render-heavy tests trace fewer paths where every instruction is checked
// (scripts/sanitize.sh sets ORVANE_TEST_PATH_DIVISOR): the sanitizer is
// there to find memory and undefined-behaviour faults, which do not need a
// converged picture. A test divides its sample count by PathDivisor() and
// widens a noise-bound tolerance by NoiseWidening(): the assertion keeps
// its meaning (agreement within the noise of the estimates) at any budget.

#include <cmath>
#include <cstdlib>

namespace orvane::test {

inline int PathDivisor() {
    const char *value = std::getenv("ORVANE_TEST_PATH_DIVISOR");
    const int divisor = value ? std::atoi(value) : 1;
    return divisor >= 1 ? divisor : 1;
}

// At least one sample per pixel, whatever the divisor.
inline int DividedSamples(int samples) { return samples / PathDivisor() > 0 ? samples / PathDivisor() : 1; }

// The standard error of a mean grows with the square root of the paths it
// lost.
inline double NoiseWidening(int fullSamples) {
    return std::sqrt(static_cast<double>(fullSamples) / DividedSamples(fullSamples));
}

} // namespace orvane::test
