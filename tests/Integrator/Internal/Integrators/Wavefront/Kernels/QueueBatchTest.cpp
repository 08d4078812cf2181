// A stage block's gathered appends land on their queues exactly once, in
// the block's order, after whatever the queue already held: past a list's
// capacity, with more queues than lists, and when the batch goes out of
// scope without an explicit flush.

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

} // namespace
} // namespace orvane::wavefront
