// The guides' record store: whatever order the paths of a pass end in, it
// collects the same records in the same order, keeps those of the first
// paths of its order where they exceed the capacity, and counts them all;
// on a film larger than its staging area the paths that stage spread over
// the film.

#include "Integrator/Internal/SurfaceEvaluator/TrainingRecordStore.h"

#include "Integrator/Internal/IntegratorTestSupport.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace orvane {
namespace {

using Records = std::vector<std::vector<float>>;

// Pixel p's path leaves p % 4 records (the store takes three at most), word
// w of record i being 100 p + 10 i + w; the paths end in `order`.
Records Pass(TrainingRecordStore &store, const std::vector<uint32_t> &order, uint32_t &total) {
    compute::Stream stream = test::IntegratorTestDevice().create_stream();
    stream << store.Reset();
    for (const uint32_t p : order) {
        float records[TrainingRecordStore::kSlotsPerPath][TrainingRecordStore::kMaxWords] = {};
        const uint32_t n = std::min(p % 4u, TrainingRecordStore::kSlotsPerPath);
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t w = 0; w < 2; ++w) records[i][w] = static_cast<float>(100 * p + 10 * i + w);
        store.Submit(p, n, records);
    }
    stream << store.Collect();
    stream.synchronize();
    total = store.Total();
    Records out(store.Stored());
    for (uint32_t s = 0; s < store.Stored(); ++s) out[s] = {store.Word(s, 0), store.Word(s, 1)};
    return out;
}

TEST(TrainingRecordStore, CollectsTheSameRecordsInTheSameOrderWhateverOrderPathsEndIn) {
    struct Case {
        uint32_t pixels, capacity;
    };
    // Within the staging area and the capacity; past the capacity; a film
    // larger than the staging area.
    for (const Case c : {Case{12, 64}, Case{12, 8}, Case{40, 8}}) {
        TrainingRecordStore store{test::IntegratorTestDevice(), 2u, c.capacity};
        store.Setup(c.pixels);
        std::vector<uint32_t> order(c.pixels);
        std::iota(order.begin(), order.end(), 0u);
        uint32_t total = 0, again = 0;
        const Records first = Pass(store, order, total);
        std::reverse(order.begin(), order.end());
        EXPECT_EQ(Pass(store, order, again), first) << c.pixels << " pixels, reversed";
        std::shuffle(order.begin(), order.end(), std::mt19937{5});
        EXPECT_EQ(Pass(store, order, again), first) << c.pixels << " pixels, shuffled";
        uint32_t expected = 0;
        for (uint32_t p = 0; p < c.pixels; ++p) expected += std::min(p % 4u, 3u);
        EXPECT_EQ(total, expected) << "every record counts";
        EXPECT_EQ(again, expected);
        EXPECT_EQ(first.size(), std::min(expected, c.capacity));
        std::set<uint32_t> paths;
        for (size_t s = 0; s < first.size(); ++s) {
            const auto p = static_cast<uint32_t>(first[s][0]) / 100u;
            const uint32_t i = static_cast<uint32_t>(first[s][0]) % 100u / 10u;
            EXPECT_EQ(first[s][1], first[s][0] + 1.0f) << "the words of one record";
            // A path's records are consecutive, in their own order.
            if (s > 0 && static_cast<uint32_t>(first[s - 1][0]) / 100u == p)
                EXPECT_EQ(static_cast<uint32_t>(first[s - 1][0]) % 100u / 10u + 1u, i);
            else
                EXPECT_EQ(i, 0u);
            paths.insert(p);
        }
        if (c.pixels <= c.capacity) {
            // Within the staging area the order is the pixels': the first
            // records by pixel stay.
            for (size_t s = 1; s < first.size(); ++s) EXPECT_LE(first[s - 1][0], first[s][0]);
        } else {
            // The staged paths spread over the film: some in each half.
            EXPECT_EQ(store.StagedPaths(), c.capacity);
            EXPECT_TRUE(*paths.begin() < c.pixels / 2 && *paths.rbegin() >= c.pixels / 2) << c.pixels;
        }
    }
}

} // namespace
} // namespace orvane
