#pragma once
// Kernel side of the LCG sampler: one 32-bit state per thread, seeded from
// the pixel, sample index and stream by 16 rounds of the TEA round function
// and advanced as a linear congruential generator (Numerical Recipes
// constants).

#include "Integrator/Internal/Sampler/XxHash32.h"
#include "Internal/Utility/UnitInterval.h"

#include <orvane/compute/Buffer.h>

#include <cstdint>

namespace orvane {

namespace detail {

// The LCG's jumps of 1 to kLcgMaxJump steps: entry k takes a state to the
// one k + 1 steps on, as a[k] * state + c[k].
constexpr uint32_t kLcgMaxJump = 96;
struct LcgJumps {
    uint32_t a[kLcgMaxJump];
    uint32_t c[kLcgMaxJump];
};
constexpr LcgJumps MakeLcgJumps() noexcept {
    LcgJumps j{};
    uint32_t a = 1u, c = 0u;
    for (uint32_t k = 0; k < kLcgMaxJump; ++k) {
        a = 1664525u * a;
        c = 1664525u * c + 1013904223u;
        j.a[k] = a;
        j.c[k] = c;
    }
    return j;
}
inline constexpr LcgJumps kLcgJumps = MakeLcgJumps();

} // namespace detail

struct LCGGenerator {
    uint32_t state;
    compute::BufferView<uint32_t> slots; // the sampler's state slots; empty without any

    // TEA over (pixel.x + 12287 pixel.y, index) with the usual delta, keyed
    // by the stream: its avalanche mix (0 for stream 0, which so keeps the
    // plain seeding) is added to the first word of each half of the key, so
    // that every stream hashes (pixel, index) by another permutation and
    // draws a sequence of its own. (One LCG holds every 32-bit state in a
    // single cycle: streams are far-apart places in it, not shifted copies
    // of one another's first draws.) Pixels whose first word agrees modulo
    // 2^32 start alike.
    static uint32_t Seed(compute::uint2 pixel, uint32_t index, uint32_t stream = 0u) noexcept {
        const uint32_t key = detail::xxhash32_finish(stream);
        const uint32_t k0 = 0xA341316Cu + key, k2 = 0xAD90777Du + key;
        uint32_t w0 = pixel.x + pixel.y * 12287u, w1 = index, sum = 0u;
        for (int round = 0; round < 16; ++round) {
            sum += 0x9E3779B9u;
            w0 += ((w1 << 4) + k0) ^ (w1 + sum) ^ ((w1 >> 5) + 0xC8013EA4u);
            w1 += ((w0 << 4) + k2) ^ (w0 + sum) ^ ((w0 >> 5) + 0x7E95761Eu);
        }
        return w0;
    }

    // In [0, 1): the state as a fraction of 2^32 (WordToUnitFloat).
    float get1D() noexcept {
        state = 1664525u * state + 1013904223u;
        return WordToUnitFloat(state);
    }
    // The first number drawn is x.
    compute::float2 get2D() noexcept {
        const float u1 = get1D();
        const float u2 = get1D();
        return compute::float2{u1, u2};
    }
    void store(uint32_t slot) const noexcept { slots.write(slot, state); }

    // The next `count` numbers (at most kMaxMany) into out, as that many
    // get1D calls give them, bit for bit, and the state those calls leave.
    // Each is computed from the state at the start by a jump of k steps
    // (state_k = A_k state + C_k, mod 2^32), so that the numbers do not wait
    // on each other's multiplies and the loop can run in vector lanes.
    static constexpr uint32_t kMaxMany = detail::kLcgMaxJump;
    void getMany(float *out, uint32_t count) noexcept {
        const uint32_t n = count < kMaxMany ? count : kMaxMany;
        const uint32_t s = state;
        for (uint32_t k = 0; k < n; ++k) out[k] = WordToUnitFloat(detail::kLcgJumps.a[k] * s + detail::kLcgJumps.c[k]);
        if (n > 0u) state = detail::kLcgJumps.a[n - 1u] * s + detail::kLcgJumps.c[n - 1u];
    }

};

} // namespace orvane
