#pragma once
// Kernel side of the PCG32 sampler: the PCG32 generator with XSH-RR output
// (O'Neill, PCG family), state and increment held per thread.

#include "Internal/Utility/UnitInterval.h"

#include <orvane/compute/Buffer.h>

#include <cstdint>

namespace orvane {

struct PCG32Generator {
    compute::ulong2 state; // x: the 64-bit state; y: the increment (odd after seeding)
    compute::BufferView<compute::ulong2> slots;

    // The stream is chosen by the sample index, the starting state by the
    // pixel. The index is added twice to the odd constant: adding it once
    // and forcing the low bit would give indices 2k - 1 and 2k the same
    // increment, and so the same sequence.
    static compute::ulong2 Seed(compute::uint2 pixel, uint32_t index) noexcept {
        PCG32Generator g{compute::ulong2{0u, (0xDA3E39CB94B95BDBull + 2u * uint64_t{index}) | 1u}, {}};
        g.generate();
        g.state.x += 0x853C49E6748FEA9Bull + pixel.x + static_cast<uint64_t>(pixel.y) * 4096u;
        g.generate();
        return g.state;
    }

    // One raw step. The increment is used as stored.
    uint32_t generate() noexcept {
        const uint64_t old = state.x;
        state.x = old * 0x5851F42D4C957F2Dull + state.y;
        const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
        const uint32_t rot = static_cast<uint32_t>(old >> 59);
        return (xorshifted >> rot) | (xorshifted << ((0u - rot) & 31u));
    }
    // In [0, 1): the output as a fraction of 2^32 (WordToUnitFloat).
    float get1D() noexcept { return WordToUnitFloat(generate()); }
    // The first number drawn is y, the second x: the reverse of the LCG.
    compute::float2 get2D() noexcept {
        const float u1 = get1D();
        const float u2 = get1D();
        return compute::float2{u2, u1};
    }
    void store(uint32_t slot) const noexcept { slots.write(slot, state); }
};

} // namespace orvane
