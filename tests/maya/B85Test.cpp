// The base-85 decoders of scene archives: shorthands, runs, partial groups
// and the four integer packings.

#include "Support/Base85.h"
#include "Support/Concat.h"

#include "translator/B85.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using namespace orvane::maya::b85;

// Group and Groups encode words and floats into the text that the decoders read back. The size of
// the output vector is the count: the decoder fills up to it, drops what goes beyond and leaves
// elements it has no data for.
TEST(Base85, GroupsAndShorthands) {
    // 84 and 85 lie on either side of the first carry into a second digit, and 0xFFFFFFFF is the
    // largest word five digits have to hold.
    for (uint32_t w : {0u, 1u, 84u, 85u, 0x3F800000u, 0xFFFFFFFFu, 123456789u}) EXPECT_EQ(b85_to_uint(Group(w)), w);
    // A fixed text that doesn't pass through Group, so a mistake shared by encoder and decoder
    // would still show.
    EXPECT_EQ(b85_to_float("8Fcb9"), 1.0f);
    const struct {
        const char *name;
        std::string text;
        std::vector<float> expected; // the vector starts as 7s
    } cases[] = {
        {"five dollars", "$$$$$", {0, 7}},
        {"z", "z", {0, 7}},
        {"y", "y", {1, 7}},
        {"run of one z", Concat("!z", Group(1)), {0, 7}},
        {"run of y, three times", Concat("!y", Group(3)), {1, 1}},
        {"run of count 0 moves nothing", Concat("!y", Group(0), "z"), {0, 7}},
        {"shorthands and groups", Concat("y", Groups({2.5f})), {1, 2.5f}},
        {"surplus dropped", Groups({1, 2, 3}), {1, 2}},
        {"partial group filled with x", Groups({2.0f}).substr(0, 2), {2.0f, 7}},
    };
    for (const auto &c : cases) {
        std::vector<float> out(2, 7.0f);
        parse_b85_as_floats(c.text, out);
        if (std::string(c.name) == "partial group filled with x") {
            // The two leading digits of 2.0f with 'x' digits after them
            // give a word at or above 2.0f's, below the next top digit's.
            EXPECT_GE(out[0], 2.0f);
            EXPECT_LT(out[0], 2.1f);
            EXPECT_EQ(out[1], 7.0f);
            // The filled digits don't give 2.0f back exactly, so the exact comparison below is
            // skipped.
            continue;
        }
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(Base85, IntegerPackings) {
    // 21-bit values run across two words: a holds 5 in bits 0 to 20 and the low 11 bits of 6 above
    // them; b holds the remaining 10 bits of 6, all zero, and then 7 from bit 10.
    const uint32_t a = (5u) | (6u << 21), b = (7u << 10) | 0u;
    const struct {
        const char *name;
        void (*decode)(const std::string &, std::vector<uint32_t> &, unsigned &);
        std::string text; // after the marker
        size_t count;
        std::vector<uint32_t> expected; // vectors start as 9s
    } cases[] = {
        {"bytes", parse_b85_as_bytes, Group(0x04030201u) + Group(0xAABBCCDDu), 5, {1, 2, 3, 4, 0xAA}},
        {"bytes run", parse_b85_as_bytes, Concat("!", Group(0x01010101u), Group(2)), 6, {1, 1, 1, 1, 1, 1}},
        {"bytes, partial group decoded", parse_b85_as_bytes, "z", 2, {0, 0}},
        {"16-bit", parse_b85_as_b16, Group(0x00020001u), 2, {1, 2}},
        {"16-bit, lone z not decoded", parse_b85_as_b16, "z", 2, {9, 9}},
        {"16-bit, trailing characters not decoded", parse_b85_as_b16, Group(0x00020001u) + "z%%", 4, {1, 2, 9, 9}},
        {"10-bit", parse_b85_as_b10, Group(1u | (2u << 10) | (3u << 20) | (3u << 30)), 3, {1, 2, 3}},
        {"10-bit run", parse_b85_as_b10, Concat("!", Group(1u | (2u << 10)), Group(2)), 6, {1, 2, 0, 1, 2, 0}},
        {"21-bit pair", parse_b85_as_b21, Group(a) + Group(b), 3, {5, 6, 7}},
        {"21-bit, spread over both words", parse_b85_as_b21, Group(0xFFE00000u) + Group(0x3FFu), 3,
         {0, 0x1FFFFFu, 0}},
        {"21-bit run", parse_b85_as_b21, Concat("!", Group(a), Group(b), Group(2)), 6, {5, 6, 7, 5, 6, 7}},
        {"more than the count", parse_b85_as_b16, Group(0x00020001u) + Group(0x00040003u), 3, {1, 2, 3}},
    };
    for (const auto &c : cases) {
        std::vector<uint32_t> out(c.count, 9u);
        const std::string text = "M" + c.text;
        unsigned position = 1;
        c.decode(text, out, position);
        EXPECT_EQ(out, c.expected) << c.name;
        // The position starts after the marker M and must reach the end of the text even when
        // characters were left undecoded or values exceeded the count.
        EXPECT_EQ(position, text.size()) << c.name;
    }
}

TEST(Base85, RunCountsFromTheFileDoNotRunLong) {
    // A run of 2^32 - 1 items fills three elements and stops writing.
    std::vector<uint32_t> out(3);
    unsigned position = 1;
    parse_b85_as_b16(Concat("C!", Group(0x00050005u), Group(0xFFFFFFFFu)), out, position);
    EXPECT_EQ(out, (std::vector<uint32_t>{5, 5, 5}));
    // Each 16-bit word counts for two values, so the result is 8589934590, which no longer fits in
    // 32 bits.
    EXPECT_EQ(decoded_count(Concat("C!", Group(1), Group(0xFFFFFFFFu)), 1, 'C'), uint64_t{0xFFFFFFFFu} * 2);
    // Three groups plus the shorthand y, which stands for a whole value on its own: 3 + 1 = 4.
    EXPECT_EQ(decoded_count(Groups({1, 2, 3}) + "y", 0, '\0'), 4u);
    EXPECT_EQ(decoded_count("Bz", 1, 'B'), 4u);
}

} // namespace
} // namespace orvane::test
