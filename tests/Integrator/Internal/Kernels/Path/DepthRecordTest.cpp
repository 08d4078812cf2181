/*
 * Pins down how path depth counters and flags are packed into four words, and that a record is a
 * view which writes through to the caller's words. The first test reads hand-packed words, the
 * second mutates a record and inspects the raw words, and the static assertions keep the mutators
 * off a view of const words.
 */
#include "Integrator/Internal/Kernels/Path/DepthRecord.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using compute::uint4;

TEST(DepthRecord, ReadersOverPackedWords) {
    struct Case {
        uint4 words;
        uint32_t rough, delta, transmission, total, aux;
        bool everHit, indirect, scattered, alphaDetermined, recordAlpha;
    };
    // In these rows total adds all four counts and aux leaves out the rough one: words 1, 0, 1, 0
    // give 2 and 1. In the last row x = 0x10100 has a low byte of 0, so rough is 0, while bit 16
    // is the alpha flag.
    const Case cases[] = {
        {uint4{0u}, 0, 0, 0, 0, 0, false, false, false, false, false},
        {uint4{1u, 0u, 0u, 0u}, 1, 0, 0, 1, 0, true, true, false, false, false},
        {uint4{2u, 0u, 0u, 0u}, 2, 0, 0, 2, 0, true, true, true, false, false},
        {uint4{1u, 0u, 1u, 0u}, 1, 0, 1, 2, 1, true, true, true, false, false},
        {uint4{0u, 5u, 0u, 0u}, 0, 5, 0, 5, 5, true, false, false, false, false},
        {uint4{0u, 0u, 0u, 3u}, 0, 0, 0, 3, 3, true, false, false, false, false},
        // Flags and carry bits do not count; z is read whole.
        {uint4{0x10100u, 0x10002u, 300u, 0u}, 0, 2, 300, 302, 302, true, true, true, true, true},
    };
    for (const Case &c : cases) {
        const DepthRecord d{c.words};
        EXPECT_EQ(d.rough_depth(), c.rough);
        EXPECT_EQ(d.delta_depth(), c.delta);
        EXPECT_EQ(d.transmission_depth(), c.transmission);
        EXPECT_EQ(d.total_depth(), c.total);
        EXPECT_EQ(d.aux_depth(), c.aux);
        EXPECT_EQ(d.ever_hit(), c.everHit);
        EXPECT_EQ(d.indirect(), c.indirect);
        EXPECT_EQ(d.scattered_light_indirect(), c.scattered);
        EXPECT_EQ(d.alpha_determined(), c.alphaDetermined);
        EXPECT_EQ(d.record_alpha(), c.recordAlpha);
    }
}

TEST(DepthRecord, MutatorsWriteTheCallersRecord) {
    uint4 words{0u};
    const DepthRecord d{words};
    // Incrementing through both records shows that copying one does not copy the words.
    const DepthRecord copy = d; // refers to the same words
    d.rough_increase();
    copy.delta_increase();
    d.transmission_increase();
    d.ss_increase();
    EXPECT_EQ(words.x, 1u);
    EXPECT_EQ(words.y, 1u);
    EXPECT_EQ(words.z, 1u);
    EXPECT_EQ(words.w, 1u);
    d.set_record_alpha(false);
    EXPECT_FALSE(d.record_alpha());
    d.set_record_alpha(true);
    d.set_record_alpha(false); // never clears
    EXPECT_TRUE(d.record_alpha());
    d.set_alpha_determined();
    // The second call must leave the word alone: the flag is set, not added, so x stays 0x10001.
    d.set_alpha_determined();
    EXPECT_TRUE(d.alpha_determined());
    EXPECT_EQ(words.x, 0x10001u);
    // 255 more rough bounces wrap the 8-bit count into the carry space.
    for (int i = 0; i < 255; ++i) d.rough_increase();
    // 1 + 255 = 256 clears the low byte and carries into bit 8, well below the flag at bit 16.
    EXPECT_EQ(d.rough_depth(), 0u);
    EXPECT_EQ(words.x & 0x100u, 0x100u);
    EXPECT_TRUE(d.alpha_determined());
}

// The read-only view offers the readers only.
template <typename R>
concept CanIncrease = requires(R r) { r.rough_increase(); };
// This needs the mutator to be constrained away in its declaration; an error inside its body would
// not make the concept false.
static_assert(!CanIncrease<DepthRecord<const compute::uint4>>);
static_assert(CanIncrease<DepthRecord<compute::uint4>>);

} // namespace
} // namespace orvane
