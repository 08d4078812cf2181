#pragma once
// Kernel side of the LCG sampler: one 32-bit state per thread, seeded from
// the pixel and sample index by 16 rounds of the TEA round function and
// advanced as a linear congruential generator (Numerical Recipes constants).

#include <orvane/compute/Buffer.h>

#include <cstdint>

namespace orvane {

struct LCGGenerator {
    uint32_t state;
    compute::BufferView<uint32_t> slots; // the sampler's state slots; empty without any

    // TEA over (pixel.x + 12287 pixel.y, index) with the usual delta; pixels
    // whose first word agrees modulo 2^32 start alike.
    static uint32_t Seed(compute::uint2 pixel, uint32_t index) noexcept {
        uint32_t w0 = pixel.x + pixel.y * 12287u, w1 = index, sum = 0u;
        for (int round = 0; round < 16; ++round) {
            sum += 0x9E3779B9u;
            w0 += ((w1 << 4) + 0xA341316Cu) ^ (w1 + sum) ^ ((w1 >> 5) + 0xC8013EA4u);
            w1 += ((w0 << 4) + 0xAD90777Du) ^ (w0 + sum) ^ ((w0 >> 5) + 0x7E95761Eu);
        }
        return w0;
    }

    // In [0, 1]: states of 4294967168 and more round to exactly 1.
    float get1D() noexcept {
        state = 1664525u * state + 1013904223u;
        return static_cast<float>(state) * 0x1p-32f;
    }
    // The first number drawn is x.
    compute::float2 get2D() noexcept {
        const float u1 = get1D();
        const float u2 = get1D();
        return compute::float2{u1, u2};
    }
    void store(uint32_t slot) const noexcept { slots.write(slot, state); }
};

} // namespace orvane
