#pragma once
// A minimal random stream for kernel code that has no per-thread sampler: the
// state is one uint, seeded from a float by Thomas Wang's 32-bit integer hash
// and advanced as a linear congruential generator.

#include "Internal/Utility/KernelConversion.h"
#include "Internal/Utility/UnitInterval.h"

#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

// seed in [0, 1) (other seeds follow the kernels' float-to-uint rule).
inline uint32_t rng_init(float seed) noexcept {
    // The uint constant 4294967295 as a float is 2^32.
    uint32_t u = float_to_uint(seed * static_cast<float>(4294967295u));
    u = (u ^ 61u) ^ (u >> 16);
    u = u + (u << 3);
    u = u ^ (u >> 4);
    u = u * 0x27D4EB2Du;
    u = u ^ (u >> 15);
    return u;
}

// Advances the state (Numerical Recipes constants) and returns it as a
// fraction with the lowest bit cleared, in [0, 1) (WordToUnitFloat).
inline float rng_next(uint32_t &state) noexcept {
    state = 1664525u * state + 1013904223u;
    return WordToUnitFloat(state & 0xFFFFFFFEu);
}

// A sample generator over a private rng_next state (which must outlive it),
// for code that needs more numbers than its caller hands it.
class RNGSampler {
public:
    explicit RNGSampler(uint32_t &state) noexcept : state{state} {}
    float get1D() noexcept { return rng_next(state); }
    // The first draw becomes the second component.
    compute::float2 get2D() noexcept {
        const float a = rng_next(state);
        const float b = rng_next(state);
        return compute::float2{b, a};
    }

private:
    uint32_t &state;
};

} // namespace orvane
