#pragma once
// Learned visibility between regions of space for the BVH-RIS light
// sampler: hit counts per unordered pair of hashed grid cells (the cell of
// a shading point and the cell of its light segment's far end). The
// integrator reports a few of its shadow-ray outcomes; the resampling reads
// the counts as a visibility estimate (x + 16) / (y + 16), moved a tenth of
// the way towards 1 so that no light is ever ruled out.
//
// Counts are 32-bit, updated by relaxed atomic adds from many threads and
// read without a lock: a reader may see an entry's total already counted and
// its unoccluded count not yet, which the estimate tolerates.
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

    // (unoccluded, recorded) of a pair; (0, 0) before Reset.
    compute::uint2 Counts(uint32_t key) const noexcept {
        if (!counts || key >= kPairs) return compute::uint2{0u, 0u};
        return compute::uint2{Load(2u * size_t{key}), Load(2u * size_t{key} + 1u)};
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
    void Record(uint32_t key, bool unoccluded) const noexcept {
        if (!counts || key >= kPairs) return;
        std::atomic_ref<uint32_t>(counts[2u * size_t{key} + 1u]).fetch_add(1u, std::memory_order_relaxed);
        std::atomic_ref<uint32_t>(counts[2u * size_t{key}]).fetch_add(unoccluded ? 1u : 0u,
                                                                      std::memory_order_relaxed);
    }

private:
    uint32_t Load(size_t i) const noexcept {
        return std::atomic_ref<uint32_t>(counts[i]).load(std::memory_order_relaxed);
    }

    struct FreeCounts {
        void operator()(uint32_t *p) const noexcept;
    };
    // Allocates kPairs zeroed (x, y) entries.
    static std::unique_ptr<uint32_t[], FreeCounts> AllocateCounts();

    // Every cell in its own slot. Filled by a loop out of line: a constant
    // 4096-entry initializer inlined at every construction cost the compiler
    // gigabytes in each translation unit that makes a cache.
    void SetIdentitySlots() noexcept;

    std::unique_ptr<uint32_t[], FreeCounts> counts; // .x, .y per pair
    std::array<uint32_t, kCells> slots;
    float cellSize = 1.0f;
    float invCellSize = 1.0f;
    compute::float3 sceneCenter{0.0f, 0.0f, 0.0f};
    float sceneDiagonal = 1.0f;
};

} // namespace orvane
