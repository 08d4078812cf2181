#pragma once
// The host half of a gradient sum whose order is fixed, whatever the thread
// count: items (training records, photons) that add to the parameters of
// one group each (a grid cell, a light) are sorted by group, keeping their
// own order within a group, and cut into chunks of at most chunkItems items
// of one group. A kernel then sums each chunk's items in order, one thread
// a chunk, and another each group's chunks in order, one thread a group.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace orvane {

// Writes the sorted items to order[0, n), each chunk's first and end place
// in order and its group to chunks[3c], chunks[3c + 1], chunks[3c + 2], and
// each group's first chunk to groupChunks[g] (groupChunks[groupCount]: the
// chunk count, which is returned). chunks holds 3 (n / chunkItems +
// groupCount) words. groupOf(i) must be below groupCount.
uint32_t GroupIntoChunks(uint32_t n, uint32_t groupCount, uint32_t chunkItems,
                         const std::function<uint32_t(uint32_t)> &groupOf, uint32_t *order, uint32_t *chunks,
                         uint32_t *groupChunks);

// The kernel half's second step: adds group's chunk sums (width floats a
// chunk, chunk c's at chunkSums + c * width) to out, in chunk order.
inline void AddGroupChunkSums(const uint32_t *groupChunks, const float *chunkSums, uint32_t width, uint32_t group,
                              float *out) noexcept {
    for (uint32_t c = groupChunks[group]; c < groupChunks[group + 1u]; ++c)
        for (uint32_t j = 0; j < width; ++j) out[j] += chunkSums[size_t{c} * width + j];
}

} // namespace orvane
