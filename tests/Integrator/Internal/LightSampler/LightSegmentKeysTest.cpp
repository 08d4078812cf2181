// The batched segment keys against the visibility table's own SegmentKey,
// lane by lane, over scenes of very different sizes and cell edges, random
// points, directions and distances: short and long segments, ends in cells
// of either sign, on cell borders, beyond the int range, and NaN distances;
// with the table's cells in their own slots and with leading cells set.

#include "Integrator/Internal/LightSampler/LightSegmentKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace orvane {
namespace {

using compute::float3;

TEST(LightSegmentKeys, LanesAreSegmentKey) {
    struct Scene {
        const char *name;
        float3 lower, upper;
    };
    const Scene scenes[] = {
        {"the sample box", {0, 0, 0}, {556, 548, 559}},
        {"a unit cube around the origin", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"a city block", {-4000, -10, -3000}, {5000, 400, 6000}},
        {"a tiny scene", {-1e-3f, -1e-3f, -1e-3f}, {1e-3f, 1e-3f, 1e-3f}},
        // Cells so small that every end lies beyond the int range of cells:
        // the batch is keyed one segment at a time.
        {"a speck far from the origin", {1e3f, 1e3f, -1e3f}, {1e3f + 1e-5f, 1e3f + 1e-5f, -1e3f + 1e-5f}},
    };
    std::mt19937 rng(5u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), dir(-1.0f, 1.0f);
    for (const Scene &scene : scenes)
    for (const bool leading : {false, true}) {
        SCOPED_TRACE(testing::Message() << scene.name << (leading ? ", leading cells" : ""));
        LightVisibilityCache cache;
        cache.Reset(scene.lower, scene.upper);
        if (leading) {
            std::vector<uint32_t> cells;
            for (int k = 0; k < 300; ++k) cells.push_back(static_cast<uint32_t>(unit(rng) * 4095.99f));
            cache.SetLeadingCells(cells);
        }
        const float3 extent = scene.upper - scene.lower;
        int segments = 0;
        for (int round = 0; round < 300; ++round) {
            float3 p = scene.lower + extent * float3{unit(rng), unit(rng), unit(rng)};
            // Points on cell borders now and then.
            if (round % 5 == 0) p = compute::float3{std::round(p.x / cache.CellSize()) * cache.CellSize(), p.y, p.z};
            const uint32_t count = 1u + static_cast<uint32_t>(unit(rng) * 31.99f);
            LightSegmentKeys batch;
            float3 d[LightSegmentKeys::kLanes];
            for (uint32_t i = 0; i < count; ++i) {
                d[i] = compute::normalize(float3{dir(rng), dir(rng), dir(rng)} + float3{0, 1e-4f, 0});
                const float reach = compute::length(extent) * (round % 7 == 3 ? 1e3f : 1.0f);
                float distance = reach * unit(rng) * unit(rng);
                if (round % 11 == 4 && i % 3 == 0) distance = std::numeric_limits<float>::quiet_NaN();
                if (round % 13 == 6 && i == 0) distance = std::numeric_limits<float>::infinity();
                // A NaN direction sends its whole batch to the one-segment
                // path too.
                if (round % 17 == 8 && i == 1) d[i].y = std::numeric_limits<float>::quiet_NaN();
                batch.dx[i] = d[i].x;
                batch.dy[i] = d[i].y;
                batch.dz[i] = d[i].z;
                batch.distance[i] = distance;
            }
            // The same lanes keyed chunk by chunk (the lanes past count
            // repeat lane 0).
            LightSegmentKeys chunked = batch;
            for (uint32_t i = count; i < LightSegmentKeys::kLanes; ++i) {
                chunked.dx[i] = batch.dx[0];
                chunked.dy[i] = batch.dy[0];
                chunked.dz[i] = batch.dz[0];
                chunked.distance[i] = batch.distance[0];
            }
            batch.Run(cache, p, count);
            chunked.Prepare(cache, p);
            for (uint32_t first = 0; first < LightSegmentKeys::kLanes; first += LightSegmentKeys::kChunk)
                chunked.KeyChunk(cache, first, first + LightSegmentKeys::kChunk);
            for (uint32_t i = 0; i < count; ++i) {
                SCOPED_TRACE(testing::Message() << "round " << round << " lane " << i);
                EXPECT_EQ(batch.keys[i], cache.SegmentKey(p, d[i], batch.distance[i]));
                EXPECT_EQ(chunked.keys[i], batch.keys[i]);
                EXPECT_LT(batch.keys[i], LightVisibilityCache::kPairs);
            }
            segments += static_cast<int>(count);
        }
        EXPECT_GT(segments, 3000);
    }
}

} // namespace
} // namespace orvane
