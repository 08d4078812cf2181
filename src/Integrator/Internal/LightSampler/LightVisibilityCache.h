#pragma once
// Learned visibility between regions of space for the BVH-RIS light
// sampler: hit counts per unordered pair of hashed grid cells (the cell of
// a shading point and the cell of its light segment's far end). The
// integrator reports a few of its shadow-ray outcomes; the resampling reads
// the counts as a visibility estimate (x + 16) / (y + 16), moved a tenth of
// the way towards 1 so that no light is ever ruled out.
//
// The resampling reads what the passes before recorded, never what the
// running pass records: an outcome recorded during a pass waits in the
// pass's records and reaches the counts when the pass ends (MergePass, from
// the sampler's PostSampling), so that what a path reads does not depend on
// how fast other threads went and a seed renders the same picture at any
// thread count. Counts are 32-bit sums, and sums do not depend on the order
// of their terms: the merged table is the same whatever order the threads
// recorded in. The pass's records are a list of (key, outcome) of
// kPassRecords entries (4 MiB at most), claimed by one atomic count; a pass
// that records more (one in a hundred light samples with some radiance is
// recorded: a pass of over 100 million of them, about what a 4K image of 16
// bounces under many lights takes) counts the rest into a table of the
// counts' layout whose memory is taken from the system only where it is
// written, and given back after the merge.
//
// Where a pair's counts lie in the table is a matter of memory alone: each
// cell index has a slot (a one-to-one map of [0, 4096), the identity unless
// a sampler sets leading cells), and a pair's entry is the pair of its
// cells' slots. A shading point's light segments mostly end in the few
// cells its lights cover; with those cells in the first slots, their pairs
// with the point's cell are neighbours in one row of the table, a few cache
// lines instead of one line per segment, and every count and estimate is
// the one the identity gives.

#include "Integrator/Internal/LightSampler/LightBVHGridHash.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

namespace compute {
class Stream;
}

class LightVisibilityCache {
public:
    LightVisibilityCache() noexcept { SetIdentitySlots(); }
    static constexpr uint32_t kCells = 4096;
    static constexpr uint32_t kPairs = kCells * (kCells + 1u) / 2u; // 8,390,656

    // Index of the unordered pair {a, b}: symmetric, below kPairs.
    static constexpr uint32_t CellPairIndex(uint32_t a, uint32_t b) noexcept {
        const uint32_t M = std::max(a, b), m = std::min(a, b);
        return M * (M + 1u) / 2u + m;
    }

    // The cell edge for a scene of diagonal D: D / 64 rounded to the nearest
    // half decade (a power of sqrt(10)); 1 for a scene without extent.
    static float CellSizeFor(float diagonal) noexcept;

    // Allocates the counts, all zero, and takes the scene's centre, diagonal
    // and cell size from its bounds.
    void Reset(const compute::float3 &sceneLower, const compute::float3 &sceneUpper);
    // The same with the centre, diagonal and cell edge given (samplers with
    // their own rule for degenerate scene boxes).
    void Reset(const compute::float3 &centre, float diagonal, float cell);
    bool Empty() const noexcept { return !counts; }
    // Gives the cells of `leading` (cell indices below kCells, repeats
    // ignored) the first slots in their order, and every other cell the
    // following slots in ascending order. Host side, before kernels run;
    // changes no count.
    void SetLeadingCells(const std::vector<uint32_t> &leading);
    uint32_t Slot(uint32_t cell) const noexcept { return slots[cell & (kCells - 1u)]; }
    const uint32_t *Slots() const noexcept { return slots.data(); }

    float CellSize() const noexcept { return cellSize; }
    float InvCellSize() const noexcept { return invCellSize; }
    float SceneDiagonal() const noexcept { return sceneDiagonal; }
    const compute::float3 &SceneCenter() const noexcept { return sceneCenter; }

    uint32_t GridIdx(const compute::float3 &p) const noexcept { return hash_grid_cell(p, invCellSize); }
    // 1.5 times the distance from p along the unit direction d to the sphere
    // of radius D (the whole diagonal) around the scene centre.
    float FindEndingDistance(const compute::float3 &p, const compute::float3 &d) const noexcept {
        const compute::float3 v = sceneCenter - p;
        const float e2 = compute::dot(v, v);
        const float b = compute::dot(d, v);
        const float D2 = sceneDiagonal * sceneDiagonal;
        return 1.5f * (b + std::sqrt(std::max(0.0f, D2 - std::max(0.0f, e2 - b * b))));
    }
    // The pair key of a light segment from p along d over `distance`, cut at
    // the ending distance: the entry of its end cells' slots.
    uint32_t SegmentKey(const compute::float3 &p, const compute::float3 &d, float distance) const noexcept {
        const float t = std::fmin(FindEndingDistance(p, d), distance);
        return PointsKey(p, p + d * t);
    }
    // The pair key of the cells of two points.
    uint32_t PointsKey(const compute::float3 &a, const compute::float3 &b) const noexcept {
        return CellPairIndex(Slot(GridIdx(a)), Slot(GridIdx(b)));
    }

    // (unoccluded, recorded) of a pair as the passes merged so far left it;
    // (0, 0) before Reset.
    compute::uint2 Counts(uint32_t key) const noexcept {
        if (!counts || key >= kPairs) return compute::uint2{0u, 0u};
        return compute::uint2{counts[2u * size_t{key}], counts[2u * size_t{key} + 1u]};
    }
    float Estimate(uint32_t key) const noexcept {
        const compute::uint2 e = Counts(key);
        return EstimateFrom(e.x, e.y);
    }
    // Estimate of keys [0, count) into V, count at most kBatch: the counts
    // read one by one, then the estimates over arrays (vector lanes), with
    // EstimateFrom's operations.
    static constexpr uint32_t kBatch = 32;
    void Estimates(const uint32_t *keys, uint32_t count, float *V) const noexcept {
        uint32_t unoccluded[kBatch], recorded[kBatch];
        const uint32_t n = count < kBatch ? count : kBatch;
        for (uint32_t k = 0; k < n; ++k) {
            const compute::uint2 e = Counts(keys[k]);
            unoccluded[k] = e.x;
            recorded[k] = e.y;
        }
        for (uint32_t k = 0; k < n; ++k) V[k] = EstimateFrom(unoccluded[k], recorded[k]);
    }
    static float EstimateFrom(uint32_t unoccluded, uint32_t recorded) noexcept {
        const float v = (static_cast<float>(unoccluded) + 16.0f) / (static_cast<float>(recorded) + 16.0f);
        return v + 0.1f * (1.0f - v);
    }
    // Starts fetching a pair's counts from memory, for an Estimate soon
    // after: the table is far larger than the caches.
    void Prefetch(uint32_t key) const noexcept {
        if (counts && key < kPairs) __builtin_prefetch(counts.get() + 2u * size_t{key});
    }
    // Records one outcome of the running pass, from any thread; the counts
    // take it at the pass's MergePass.
    void Record(uint32_t key, bool unoccluded) const noexcept {
        if (!counts || key >= kPairs) return;
        const uint64_t slot = pass->size.fetch_add(1u, std::memory_order_relaxed);
        if (slot < kPassRecords) pass->entries[slot] = key << 1u | (unoccluded ? 1u : 0u);
        else RecordBeyondList(key, unoccluded);
    }
    // Adds the outcomes recorded since the last merge to the counts; host
    // side, after every kernel that recorded them and before any that reads
    // the next pass's estimates. On a stream: as a command after those
    // submitted before it; without one, at once.
    void MergePass(compute::Stream *stream);
    // Outcomes recorded and not yet merged.
    uint64_t PendingRecords() const noexcept { return pass ? pass->size.load(std::memory_order_relaxed) : 0u; }

    // The list's length: the records of a pass up to this many take 4
    // bytes each.
    static constexpr uint32_t kPassRecords = 1u << 20;

private:
    // A pass's records beyond the list.
    void RecordBeyondList(uint32_t key, bool unoccluded) const noexcept;
    void Merge();

    struct FreeCounts {
        void operator()(uint32_t *p) const noexcept;
    };
    // Allocates kPairs zeroed (x, y) entries.
    static std::unique_ptr<uint32_t[], FreeCounts> AllocateCounts();
    // The counts, zero, and an empty pass.
    void AllocateTables();

    // A pass's list: its length so far (it counts on past kPassRecords),
    // and per record its key shifted left by one, with 1 for unoccluded.
    struct PassRecords {
        std::atomic<uint64_t> size{0u};
        uint32_t entries[kPassRecords];
    };
    // kPairs (x, y) entries of address space, zero, which the system backs
    // with memory where they are written; Release gives the memory back and
    // leaves them zero again.
    class LazyCounts {
    public:
        LazyCounts();
        ~LazyCounts();
        LazyCounts(const LazyCounts &) = delete;
        LazyCounts &operator=(const LazyCounts &) = delete;
        uint32_t *data() const noexcept { return memory; }
        void Release() noexcept;

    private:
        uint32_t *memory = nullptr;
    };

    // Every cell in its own slot. Filled by a loop out of line: a constant
    // 4096-entry initializer inlined at every construction cost the compiler
    // gigabytes in each translation unit that makes a cache.
    void SetIdentitySlots() noexcept;

    std::unique_ptr<uint32_t[], FreeCounts> counts; // .x, .y per pair: the merged passes
    std::unique_ptr<PassRecords> pass;              // the running pass's records
    std::unique_ptr<LazyCounts> beyondList;         // and those beyond its list
    std::array<uint32_t, kCells> slots;
    float cellSize = 1.0f;
    float invCellSize = 1.0f;
    compute::float3 sceneCenter{0.0f, 0.0f, 0.0f};
    float sceneDiagonal = 1.0f;
};

} // namespace orvane
