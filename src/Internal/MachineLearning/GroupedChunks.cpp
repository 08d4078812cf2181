/*
 * Counts the items of each group, sums the counts into start places, scatters the items there and
 * cuts each group's run into chunks.
 */
#include "Internal/MachineLearning/GroupedChunks.h"

#include <algorithm>
#include <vector>

namespace orvane {

uint32_t GroupIntoChunks(uint32_t n, uint32_t groupCount, uint32_t chunkItems,
                         const std::function<uint32_t(uint32_t)> &groupOf, uint32_t *order, uint32_t *chunks,
                         uint32_t *groupChunks) {
    // Counting sort: each group's items keep their order.
    std::vector<uint32_t> groups(n), start(size_t{groupCount} + 1u, 0u);
    for (uint32_t i = 0; i < n; ++i) {
        groups[i] = groupOf(i);
        ++start[groups[i] + 1u];
    }
    // Counts 2, 0, 3 become start 0, 2, 2, 5.
    for (uint32_t g = 0; g < groupCount; ++g) start[g + 1u] += start[g];
    // The scatter advances this copy, since the chunk bounds below still need start unchanged.
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (uint32_t i = 0; i < n; ++i) order[next[groups[i]]++] = i;
    uint32_t chunk = 0;
    for (uint32_t g = 0; g < groupCount; ++g) {
        groupChunks[g] = chunk;
        // An empty group adds no chunk; with chunkItems 2, places 2 to 5 give [2, 4) and [4, 5).
        for (uint32_t k = start[g]; k < start[g + 1u]; k += chunkItems, ++chunk) {
            chunks[3u * chunk] = k;
            chunks[3u * chunk + 1u] = std::min(k + chunkItems, start[g + 1u]);
            chunks[3u * chunk + 2u] = g;
        }
    }
    groupChunks[groupCount] = chunk;
    return chunk;
}

} // namespace orvane
