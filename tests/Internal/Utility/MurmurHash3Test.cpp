/*
 * Compares the 32-bit x86 variant of MurmurHash3 with known hashes, then checks that the result
 * depends on the bytes and not on their address.
 */
#include "Internal/Utility/MurmurHash3.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(MurmurHash3, PublishedTestVectors) {
    struct Case {
        std::vector<unsigned char> bytes;
        uint32_t seed, expected;
    };
    // Inputs of one to three bytes have no full four-byte block and go through the tail step
    // alone. Empty input still mixes in the seed.
    const Case cases[] = {
        {{}, 0, 0},
        {{}, 1, 0x514E28B7},
        {{}, 0xffffffff, 0x81F16F39},
        {{0xff, 0xff, 0xff, 0xff}, 0, 0x76293B50},
        {{0x21, 0x43, 0x65, 0x87}, 0, 0xF55B516B},
        {{0x21, 0x43, 0x65, 0x87}, 0x5082EDEE, 0x2362F9DE},
        {{0x21, 0x43, 0x65}, 0, 0x7E4A8634},
        {{0x21, 0x43}, 0, 0xA0F7B07A},
        {{0x21}, 0, 0x72661CF4},
        {{0, 0, 0, 0}, 0, 0x2362F9DE},
        {{0, 0, 0}, 0, 0x85F0B427},
        {{0, 0}, 0, 0x30F4C306},
        {{0}, 0, 0x514E28B7},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MurmurHash3_x86_32(c.bytes.data(), int(c.bytes.size()), c.seed), c.expected)
            << c.bytes.size() << " bytes, seed " << c.seed;

    // 43 bytes make ten blocks and a tail of three; the 13 bytes below make three blocks and a
    // tail of one.
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(MurmurHash3_x86_32(fox.data(), int(fox.size()), 0), 0x2E4FF723u);
    const std::string hello = "Hello, world!";
    EXPECT_EQ(MurmurHash3_x86_32(hello.data(), int(hello.size()), 1234), 0xFAF6CDB3u);
}

TEST(MurmurHash3, UnalignedInputAndSingleByteChangesOfARecord) {
    // The extra leading byte puts buffer + 1 off any four-byte boundary.
    alignas(16) unsigned char buffer[1 + 208] = {};
    for (int i = 0; i < 208; ++i) buffer[1 + i] = static_cast<unsigned char>(i * 7 + 3);
    std::array<unsigned char, 208> aligned;
    std::memcpy(aligned.data(), buffer + 1, 208);
    const uint32_t base = MurmurHash3_x86_32(aligned.data(), 208, 0);
    EXPECT_EQ(MurmurHash3_x86_32(buffer + 1, 208, 0), base) << "alignment must not matter";
    for (int i = 0; i < 208; ++i) {
        aligned[i] ^= 1;
        // This cannot fail by a chance collision: every mixing step is invertible, so changing a
        // single block always changes the hash.
        EXPECT_NE(MurmurHash3_x86_32(aligned.data(), 208, 0), base) << "byte " << i;
        // Flips the bit back, so each round differs from the base in one byte only.
        aligned[i] ^= 1;
    }
}

} // namespace
