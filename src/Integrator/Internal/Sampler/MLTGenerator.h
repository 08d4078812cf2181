#pragma once
// Kernel side of the Markov-chain sampler: no generator at all. Draws are
// read, in order, from the thread's own chain of a primary-sample buffer
// (kChainFloats floats per chain: the current state, then the backup the
// chain step restores from), so a kernel that rewrites a chain's floats
// rewrites every decision of the path traced with them.

#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

struct MLTGenerator {
    // Dimensions of a state, and floats of a chain (state and backup).
    static constexpr uint32_t kDimensions = 64;
    static constexpr uint32_t kChainFloats = 2 * kDimensions;

    // The chain's first float.
    const float *chain = nullptr;
    // The next dimension to read.
    uint32_t dimension = 0;

    // A path that draws more than a chain holds reads its own chain again
    // from the start instead of the next chain's floats (or past the
    // buffer's end for the last chain).
    float get1D() noexcept { return chain[dimension++ & (kChainFloats - 1u)]; }
    // The first component is the lower dimension.
    compute::float2 get2D() noexcept {
        const float a = get1D();
        const float b = get1D();
        return compute::float2{a, b};
    }
    // A chain's state lives in the buffer: nothing to store.
    void store(uint32_t) const noexcept {}
};

} // namespace orvane
