// Hit classification sorts the traced paths by what their hit and their
// bounce counts say: misses and paths at a limit onto one queue, the rest
// onto the other, each path exactly once, threads past the queue idle.

#include "Integrator/Internal/Integrators/Wavefront/Kernels/ClassifyHit.h"
#include "Integrator/Internal/Integrators/Wavefront/WavefrontBuffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvane::wavefront {
namespace {

using compute::uint4;

struct Path {
    bool miss;
    uint4 depth;
    bool ended; // expected on the queue of misses and ended paths
};

struct ClassifyCase {
    std::string name;
    uint32_t maxDepth;
    std::vector<Path> paths;
};

compute::CommittedHit SurfaceHit() { return {0u, 0u, {0.2f, 0.3f}, compute::HitType::surface, 1.0f}; }

std::vector<uint32_t> Sorted(const uint32_t *queue, uint32_t count) {
    std::vector<uint32_t> v(queue, queue + count);
    std::sort(v.begin(), v.end());
    return v;
}

class ClassifyHitTable : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyHitTable, SortsEveryQueuedPathOnce) {
    const ClassifyCase &c = GetParam();
    const uint32_t n = static_cast<uint32_t>(c.paths.size());
    WavefrontBuffers buffers;
    // Room beyond the queued paths: the extra threads must do nothing.
    buffers.Allocate(n + 3u);
    std::vector<uint32_t> ended, surface;
    for (uint32_t i = 0; i < n; ++i) {
        // Queue slot i holds path n - 1 - i: slots and paths differ.
        const uint32_t p = n - 1u - i;
        buffers.Queue(kPathQueue)[i] = p;
        PathState &state = buffers.Paths()[p];
        state.depthData = c.paths[i].depth;
        if (!c.paths[i].miss) state.hit = SurfaceHit();
        (c.paths[i].ended ? ended : surface).push_back(p);
    }
    buffers.Counters()[kPathCounter] = n;
    const ClassifyLimits limits{c.maxDepth};
    for (uint32_t t = 0; t < n + 3u; ++t) ClassifyHit(buffers, limits, t);

    std::sort(ended.begin(), ended.end());
    std::sort(surface.begin(), surface.end());
    ASSERT_EQ(buffers.Counters()[kEndedCounter], ended.size()) << c.name;
    ASSERT_EQ(buffers.Counters()[kSurfaceHitCounter], surface.size()) << c.name;
    EXPECT_EQ(Sorted(buffers.Queue(kEndedQueue), buffers.Counters()[kEndedCounter]), ended) << c.name;
    EXPECT_EQ(Sorted(buffers.Queue(kSurfaceHitQueue), buffers.Counters()[kSurfaceHitCounter]), surface) << c.name;
    // No other queue or counter moves.
    for (uint32_t k = 0; k < kCounterCount; ++k) {
        if (k == kPathCounter || k == kEndedCounter || k == kSurfaceHitCounter) continue;
        EXPECT_EQ(buffers.Counters()[k], 0u) << c.name << " counter " << k;
    }
}

constexpr uint32_t kAlpha = 0x10000u; // the alpha flags of x and y

INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyHitTable,
    ::testing::Values(
        ClassifyCase{"limits at depth 3",
                     3,
                     {{false, uint4{3, 0, 0, 0}, true},
                      {false, uint4{2, 13, 0, 0}, false},
                      {false, uint4{2, 14, 1, 1}, true},
                      {false, uint4{0, 0, 0, 0}, false},
                      {true, uint4{0, 0, 0, 0}, true}}},
        ClassifyCase{"depth 20 raises the second bound to 20",
                     20,
                     {{false, uint4{2, 14, 1, 1}, false},
                      {false, uint4{2, 18, 1, 1}, true},
                      {false, uint4{19, 0, 0, 0}, false},
                      {false, uint4{20, 0, 0, 0}, true}}},
        ClassifyCase{"alpha flags are not counts",
                     3,
                     {{false, uint4{2 | kAlpha, 15 | kAlpha, 0, 0}, false},
                      {false, uint4{3 | kAlpha, kAlpha, 0, 0}, true},
                      {true, uint4{kAlpha, kAlpha, 0, 0}, true}}},
        ClassifyCase{"an empty queue", 3, {}}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

} // namespace
} // namespace orvane::wavefront
