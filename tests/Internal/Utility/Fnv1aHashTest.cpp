// The 32-bit FNV-1a hash of a value's four bytes, against the published
// hashes of the same bytes.

#include "Internal/Utility/Fnv1aHash.h"

#include <gtest/gtest.h>

namespace {

TEST(Fnv1aHash, HashesTheFourBytesLeastSignificantFirst) {
    const struct Case {
        uint32_t value;
        uint32_t hash;
    } cases[] = {
        {0x64636261u, 0xCE3479BDu}, // the bytes "abcd"
        {0u, 0x4B95F515u},
        {1u, 0xFB69B604u},
    };
    for (const Case &c : cases) EXPECT_EQ(fnv1a_hash(c.value), c.hash) << c.value;
}

} // namespace
