// The frames --frame and --frames name, and the frame number in the names
// of their files.

#include "FrameSpec.h"
#include "RenderOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::examples {
namespace {

// Feeds ParseFrameSpec, FramePrefix and FrameNumberText literal inputs and compares the exact
// results. The range flag of a case picks both the option name and the accepted form: with it a
// lone 7 is a range of one frame, without it 1:2 is refused.
TEST(FrameSpec, RangesGiveEveryTimeCodeFromStartToEnd) {
    const struct {
        const char *text;
        bool range;
        std::vector<double> timeCodes;
        int decimals;
    } cases[] = {
        {"101", false, {101}, 0},
        {"-2.5", false, {-2.5}, 1},
        {"7", true, {7}, 0},
        {"101:104", true, {101, 102, 103, 104}, 0},
        {"1:2x0.25", true, {1, 1.25, 1.5, 1.75, 2}, 2},
        // The end is met within a millionth of a step, not missed by the
        // sums' rounding, and each frame is what its decimals say.
        {"0:0.3x0.1", true, {0, 0.1, 0.2, 0.3}, 1},
        {"1:10x4", true, {1, 5, 9}, 0},
        {"-1:1", true, {-1, 0, 1}, 0},
    };
    for (const auto &c : cases) {
        const FrameSpec spec = ParseFrameSpec(c.range ? "--frames" : "--frame", c.text, c.range);
        // The doubles are compared exactly, so times summed step by step would fail: 0.1 + 0.1 +
        // 0.1 is not the double nearest 0.3.
        EXPECT_EQ(spec.timeCodes, c.timeCodes) << c.text;
        // A step counts towards the decimals as well: 1:2x0.25 has whole ends but needs 2.
        EXPECT_EQ(spec.decimals, c.decimals) << c.text;
    }
}

TEST(FrameSpec, MalformedRangesAreRefusedWithTheOption) {
    const struct {
        const char *text;
        bool range;
        const char *message;
    } cases[] = {
        {"", false, "a frame number"},       {"1:2", false, "a frame number"}, {"abc", true, "A:BxS"},
        {"1e3", true, "A:BxS"},              {"1:", true, "A:BxS"},            {"1:5x", true, "A:BxS"},
        {"nan", false, "a frame number"},    {"5:1", true, "before the first"}, {"1:5x0", true, "positive"},
        {"1:5x-1", true, "positive"},        {"0:100001", true, "more than 100000 frames"},
    };
    for (const auto &c : cases) {
        const char *option = c.range ? "--frames" : "--frame";
        try {
            ParseFrameSpec(option, c.text, c.range);
            // Reached only when nothing was thrown; the failure is recorded and the remaining
            // cases still run.
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const UsageError &e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(option), std::string::npos) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
}

TEST(FrameSpec, FileNamesCarryTheFrameNumberPadded) {
    EXPECT_EQ(FramePrefix("out/shot", 101, 0), "out/shot.0101");
    EXPECT_EQ(FramePrefix("shot", 1, 0), "shot.0001");
    EXPECT_EQ(FramePrefix("shot", 12345, 0), "shot.12345");
    // Padding to four digits applies to the whole part alone, and 1.5 is filled up to two
    // decimals.
    EXPECT_EQ(FramePrefix("shot", 1.5, 2), "shot.0001.50");
    EXPECT_EQ(FramePrefix("shot", -5, 0), "shot.-0005");
    // Negative zero must lose its sign, or frame 0 could get two names.
    EXPECT_EQ(FramePrefix("shot", -0.0, 0), "shot.0000");
    EXPECT_EQ(FrameNumberText(1.25, 2), "1.25");
}

} // namespace
} // namespace orvane::examples
