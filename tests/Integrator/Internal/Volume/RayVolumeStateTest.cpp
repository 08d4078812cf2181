// The nested-volume list of a path: worked cases of entering and leaving,
// shared mask bits, a fifth volume, and the per-path record's byte layout.

#include "Integrator/Internal/Volume/RayVolumeState.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace orvane {
namespace {

// One step of a case: true enters the instance, false exits it.
struct Op {
    bool enter;
    uint32_t instance;
};

struct Case {
    const char *name;
    std::vector<Op> ops;
    std::vector<uint32_t> instances; // the listed slots, in order
    // Bit instance mod 32 of each listed volume: 9 and 7 give 0x200 + 0x80 = 0x280, while 35 falls
    // on bit 3.
    uint32_t mask;
};

TEST(RayVolumeState, WorkedCases) {
    const Case cases[] = {
        {"enter 3 and 7", {{true, 3}, {true, 7}}, {3, 7}, 0x88u},
        {"enter 3 again", {{true, 3}, {true, 7}, {true, 3}}, {3, 7}, 0x88u},
        {"last fills the hole", {{true, 3}, {true, 7}, {true, 9}, {false, 3}}, {9, 7}, 0x280u},
        {"3 and 35 share bit 3", {{true, 3}, {true, 35}}, {3, 35}, 0x8u},
        {"35 keeps bit 3", {{true, 3}, {true, 35}, {false, 3}}, {35}, 0x8u},
        {"exit from empty", {{false, 3}}, {}, 0u},
        {"exit unlisted", {{true, 4}, {false, 5}}, {4}, 0x10u},
        {"a fifth is ignored", {{true, 1}, {true, 2}, {true, 3}, {true, 4}, {true, 5}}, {1, 2, 3, 4}, 0x1eu},
        {"room again after an exit", {{true, 1}, {true, 2}, {true, 3}, {true, 4}, {false, 2}, {true, 5}},
         {1, 4, 3, 5}, 0x3au},
    };
    for (const Case &c : cases) {
        // Zeroed for each case, so the count and mask start empty and no slot carries over.
        RayVolumeState s{};
        for (const Op &op : c.ops) {
            // The kind is the instance's parity, so the check below derives it without a table
            // column: 5, taking the slot that 4 (kind 0) left, must read 1.
            if (op.enter) s.EnterVolume(op.instance, op.instance % 2u);
            else s.ExitVolume(op.instance);
        }
        // Fatal, because the loop below indexes slots by the expected count.
        ASSERT_EQ(s.instanceCount, c.instances.size()) << c.name;
        for (size_t k = 0; k < c.instances.size(); ++k) {
            EXPECT_EQ(s.instances[k], c.instances[k]) << c.name << " slot " << k;
            EXPECT_EQ(s.types[k], c.instances[k] % 2u) << c.name << " kind follows its volume";
        }
        EXPECT_EQ(s.mask, c.mask) << c.name;
        // 3 and 35 must both read as entered although they set a single mask bit.
        for (const uint32_t i : c.instances) EXPECT_TRUE(s.Entered(i)) << c.name;
    }
}

TEST(RayVolumeState, EnteringAgainKeepsTheFirstKind) {
    RayVolumeState s{};
    s.EnterVolume(6, kMeshBoundedVolume);
    // The repeat names another kind, which must neither take a second slot nor overwrite the
    // first.
    s.EnterVolume(6, kBoxVolume);
    EXPECT_EQ(s.instanceCount, 1u);
    EXPECT_EQ(s.types[0], kMeshBoundedVolume);
}

TEST(RayVolumeState, PerPathRecordLayout) {
    // Checked at compile time, so a changed layout stops the build. Four slots of 4 bytes put the
    // types at 16 and the count at 32; the mask at 36 ends the record at 40.
    static_assert(sizeof(RayVolumeState) == 40 && alignof(RayVolumeState) == 4);
    static_assert(offsetof(RayVolumeState, instances) == 0);
    static_assert(offsetof(RayVolumeState, types) == 16);
    static_assert(offsetof(RayVolumeState, instanceCount) == 32);
    static_assert(offsetof(RayVolumeState, mask) == 36);
    SUCCEED();
}

} // namespace
} // namespace orvane
