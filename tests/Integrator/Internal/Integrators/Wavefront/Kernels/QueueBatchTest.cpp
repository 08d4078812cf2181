// A stage block's gathered appends land on their queues exactly once, in
// the block's order, after whatever the queue already held: past a list's
// capacity, with more queues than lists, and when the batch goes out of
// scope without an explicit flush. A held queue keeps its appends for the
// block and never writes them.

#include "Integrator/Internal/Integrators/Wavefront/Kernels/QueueBatch.h"
#include "Integrator/Internal/Integrators/Wavefront/WavefrontBuffers.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace orvane::wavefront {
namespace {

struct Target {
    uint32_t queue, counter;
};
// Every queue a stage appends to, and one that only classification uses:
// one more than the batch has lists.
constexpr std::array<Target, 5> kTargets{{{kContinuationQueue, kContinuationCounter},
                                          {kShadowQueue, kShadowCounter},
                                          {kSubsurfaceQueue, kSubsurfaceCounter},
                                          {kPathQueue, kPathCounter},
                                          {kEndedQueue, kEndedCounter}}};

struct BatchCase {
    std::string name;
    uint32_t appends;     // values 0 .. appends - 1
    uint32_t targets;     // value v goes to target v % targets
    uint32_t alreadyHeld; // entries every queue holds before the block
    bool explicitFlush;
};

class QueueBatchTable : public ::testing::TestWithParam<BatchCase> {};

TEST_P(QueueBatchTable, EveryAppendLandsOnceInOrder) {
    const BatchCase &c = GetParam();
    WavefrontBuffers buffers;
    buffers.Allocate(c.appends + c.alreadyHeld + 1u, RecordSet{true, false, false});
    for (const Target &target : kTargets) buffers.Counters()[target.counter] = c.alreadyHeld;
    std::array<std::vector<uint32_t>, kTargets.size()> expected;
    {
        QueueBatch batch{buffers};
        for (uint32_t v = 0; v < c.appends; ++v) {
            const Target &target = kTargets[v % c.targets];
            batch.Push(target.queue, target.counter, v);
            expected[v % c.targets].push_back(v);
        }
        if (c.explicitFlush) batch.Flush();
    }
    for (uint32_t k = 0; k < kTargets.size(); ++k) {
        const Target &target = kTargets[k];
        ASSERT_EQ(buffers.Counters()[target.counter], c.alreadyHeld + expected[k].size()) << c.name << " target " << k;
        const uint32_t *queue = buffers.Queue(target.queue) + c.alreadyHeld;
        EXPECT_EQ(std::vector<uint32_t>(queue, queue + expected[k].size()), expected[k]) << c.name << " target " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueueBatchTable,
    ::testing::Values(BatchCase{"one queue, a block of 32", 32, 1, 0, true},
                      BatchCase{"three queues after earlier blocks", 96, 3, 17, true},
                      BatchCase{"past a list's capacity", 3 * QueueBatch::kCapacity + 5, 1, 0, true},
                      BatchCase{"more queues than lists", 2 * QueueBatch::kCapacity + 9, 5, 3, true},
                      BatchCase{"flushed when it goes out of scope", 40, 2, 1, false}),
    [](const ::testing::TestParamInfo<BatchCase> &info) { return "case" + std::to_string(info.index); });

// A block holds its shadow and subsurface appends and works through them
// itself, in its order, between releases; the other queues are written as
// before, and the held queues and their counters are never touched.
TEST(QueueBatch, HeldQueuesStayWithTheBlock) {
    WavefrontBuffers buffers;
    buffers.Allocate(64u, RecordSet{true, false, false});
    buffers.Counters()[kContinuationCounter] = 5u;
    {
        QueueBatch batch{buffers};
        batch.Hold(kShadowQueue);
        batch.Hold(kSubsurfaceQueue);
        for (uint32_t round = 0; round < 3; ++round) {
            std::vector<uint32_t> shadows, walks;
            for (uint32_t v = 0; v < 20; ++v) {
                const uint32_t value = 100u * round + v;
                if (v % 3 == 0) {
                    batch.Push(kShadowQueue, kShadowCounter, value);
                    shadows.push_back(value);
                }
                if (v % 5 == 0) {
                    batch.Push(kSubsurfaceQueue, kSubsurfaceCounter, value);
                    walks.push_back(value);
                }
                if (round == 0) batch.Push(kContinuationQueue, kContinuationCounter, v);
            }
            ASSERT_EQ(batch.HeldCount(kShadowQueue), shadows.size());
            ASSERT_EQ(batch.HeldCount(kSubsurfaceQueue), walks.size());
            const uint32_t *held = batch.Held(kShadowQueue);
            EXPECT_EQ(std::vector<uint32_t>(held, held + shadows.size()), shadows) << "round " << round;
            held = batch.Held(kSubsurfaceQueue);
            EXPECT_EQ(std::vector<uint32_t>(held, held + walks.size()), walks) << "round " << round;
            batch.Release(kShadowQueue);
            batch.Release(kSubsurfaceQueue);
            EXPECT_EQ(batch.HeldCount(kShadowQueue), 0u);
        }
        // Not held: nothing is kept for the block.
        EXPECT_EQ(batch.HeldCount(kContinuationQueue), 0u);
    }
    EXPECT_EQ(buffers.Counters()[kShadowCounter], 0u);
    EXPECT_EQ(buffers.Counters()[kSubsurfaceCounter], 0u);
    ASSERT_EQ(buffers.Counters()[kContinuationCounter], 25u);
    for (uint32_t v = 0; v < 20; ++v) EXPECT_EQ(buffers.Queue(kContinuationQueue)[5u + v], v);
}

} // namespace
} // namespace orvane::wavefront
