// The render thread's schedule of refreshes and the name of the image a
// batch run writes.

#include "HdKsRenderThread.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// For a target of 128 the refreshes fall on 1 and 2, then on every fifth sample from 6 to 121,
// with 100, 125, 127 and 128 in addition: 31 in all. Targets of 1 and 64 show that reaching the
// target is itself a refresh.
TEST(HydraRenderThread, RefreshScheduleOfADefaultRun) {
    std::vector<uint32_t> refreshed;
    for (uint32_t d = 1; d <= 128; ++d)
        if (HdKsRenderThread::RefreshDue(d, 128)) refreshed.push_back(d);
    std::vector<uint32_t> expected{1, 2};
    for (uint32_t d = 6; d <= 96; d += 5) expected.push_back(d);
    for (uint32_t d : {100u, 101u, 106u, 111u, 116u, 121u, 125u, 126u, 127u, 128u}) expected.push_back(d);
    EXPECT_EQ(refreshed, expected);
    EXPECT_TRUE(HdKsRenderThread::RefreshDue(1, 1)) << "a target of 1 refreshes after its sample";
    EXPECT_TRUE(HdKsRenderThread::RefreshDue(64, 64)) << "a batch step that reaches the target refreshes";
}

// The last dot starts the extension, so "frame.0001.exr" keeps its number and becomes
// "frame.0001_orvane.exr". A name without an extension gets the suffix at its end.
TEST(HydraRenderThread, ExportNameInsertsOrvaneBeforeTheExtension) {
    const std::pair<const char *, const char *> cases[] = {
        {"renders/shot.exr", "renders/shot_orvane.exr"},
        {"shot.exr", "shot_orvane.exr"},
        {"renders/shot", "renders/shot_orvane"},
        {"/abs/dir/frame.0001.exr", "/abs/dir/frame.0001_orvane.exr"},
    };
    for (const auto &[path, expected] : cases) EXPECT_EQ(HdKsRenderThread::ExportPath(path), expected) << path;
}

} // namespace
