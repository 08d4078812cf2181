#pragma once
// A learned light-selection distribution per region of space: space is cut
// into cubic cells, each cell hashed into one slot of a fixed table, and
// every slot keeps a binary tree over the range of light indices whose
// nodes count the contributions reported through them. Kernels report the
// light they used at a position (Record) and draw a light for a position
// (Sample); between sampling periods ("epochs") the command list of Build
// refines the trees from the counts and swaps roles: every tree exists
// twice, kernels of epoch e record into half e mod 2 and sample from the
// other half.
//
// A leaf stands for all lights of its range, taken uniformly. Build keeps a
// node's children only while its count reaches the root's own count, and
// splits a leaf only when its count exceeds it; as every report also counts
// at the root, a tree that is a single leaf stays one. So every tree stays
// a single leaf: the adaptive light sampler and the photon mappers choose
// their lights uniformly through it, and the adaptive sampler's grid
// (40,009 slots, about 164 MB of nodes) costs memory and time without
// changing a choice.
//
// Record and Sample may run on many threads at once (counts are relaxed
// atomic adds); the commands of Build must run after every kernel of their
// epoch and before any of the next. Record, Sample and the commands of
// Build read the grid's buffers directly: the grid must outlive them.

#include "Internal/Utility/KernelConversion.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/CommandList.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Math.h>
#include <orvane/compute/Stream.h>

#include <algorithm>

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

namespace compute {
class Device;
}

// Kernel record; the field order is fixed. contribution defaults to 100,
// the count of every node of a new grid.
struct LightDistributionTreeNode {
    compute::uint contribution = 100;
    compute::uint left = 0; // relative to the half's base; 0 marks a leaf
    compute::uint right = 0;
    compute::uint padding = 0;
};
static_assert(sizeof(LightDistributionTreeNode) == 16);

class LightDistributionGrid {
public:
    // Node budget of one slot in one half; trees are at most 8 levels deep.
    static constexpr uint32_t kNodesPerCell = 128;
    static constexpr uint32_t kMaxDepth = 8;

    // lightCount lights; cellsPerAxis cells per axis before the position
    // hash wraps; tableSize slots (at least 1); cellSize: the cell's edge per
    // axis (every component positive). Fills the buffers and compiles the
    // two kernels of Build on `device`.
    LightDistributionGrid(compute::Device *device, uint32_t lightCount, uint32_t cellsPerAxis, uint32_t tableSize,
                          const compute::float3 &cellSize);
    LightDistributionGrid(const LightDistributionGrid &) = delete;
    LightDistributionGrid &operator=(const LightDistributionGrid &) = delete;

    uint32_t LightCount() const noexcept { return lightCount; }
    uint32_t TableSize() const noexcept { return tableSize; }

    // The commands that close epoch `epoch`, for the caller's stream (nothing
    // runs before it commits them): refine the recording half's trees from
    // its counts, then copy them, counts cleared, into the other half.
    compute::CommandList Build(uint32_t epoch) const;
    // Reports `contribution` (at least 1, truncated) for the light at p.
    void Record(uint32_t epoch, const compute::float3 &p, uint32_t light, float contribution) const noexcept;
    // Draws a light index for p (one number before the descent, one per
    // level, from `sampler.get1D()`) and writes its probability. A grid
    // without lights gives 0 with probability 0. A template so that any
    // per-thread sample generator can drive it without a call per draw.
    template <typename Random>
    uint32_t Sample(uint32_t epoch, const compute::float3 &p, Random &sampler, float &pdf) const noexcept;
    // The probability with which Sample returns `light` at p.
    float Pdf(uint32_t epoch, const compute::float3 &p, uint32_t light) const noexcept;

    uint32_t HashPos(const compute::float3 &p) const noexcept;
    // Both halves of every tree, downloaded on `stream` (which is
    // synchronised), for inspection.
    void DumpGrid(compute::Stream &stream, std::vector<LightDistributionTreeNode> &out) const;

private:
    // What the kernels of Build capture: the trees' buffers and sizes.
    struct Trees {
        compute::BufferView<LightDistributionTreeNode> nodes;
        compute::BufferView<uint32_t> counters; // next free relative node of each half
        uint32_t lightCount;
        uint32_t tableSize;

        size_t Base(uint32_t half) const noexcept { return size_t{half} * kNodesPerCell * tableSize; }
        // Two pool nodes of a half, or false when the pool is full.
        bool Allocate(uint32_t half, uint32_t &l, uint32_t &r) const noexcept;
        void Refine(uint32_t epoch, uint32_t slot) const noexcept;
        void Copy(uint32_t epoch, uint32_t slot) const noexcept;
    };

    size_t Base(uint32_t half) const noexcept { return size_t{half} * kNodesPerCell * tableSize; }
    Trees View() const noexcept { return Trees{nodes.view(), nodeCounters.view(), lightCount, tableSize}; }

    compute::Shader<1, uint32_t> refineShader;
    compute::Shader<1, uint32_t> copyShader;
    uint32_t lightCount;
    uint32_t tableSize;
    uint32_t cellsPerAxis;
    compute::Buffer<LightDistributionTreeNode> nodes; // 2 x kNodesPerCell x tableSize
    compute::Buffer<uint32_t> nodeCounters;           // 2
    compute::float3 cellSize;
};

template <typename Random>
uint32_t LightDistributionGrid::Sample(uint32_t epoch, const compute::float3 &p, Random &sampler,
                                       float &pdf) const noexcept {
    if (lightCount == 0u) {
        pdf = 0.0f;
        return 0u;
    }
    const size_t base = Base(1u - epoch % 2u);
    const compute::BufferView<LightDistributionTreeNode> tree = nodes.view();
    const LightDistributionTreeNode *node = &tree[HashPos(p) + base];
    uint32_t lo = 0, hi = lightCount, mid = (lo + hi) >> 1;
    pdf = 1.0f;
    // The weight of the even split: 1 in epoch 0, falling as epochs pass.
    const float w = 1.0f / (0.01f * static_cast<float>(epoch) + 1.0f);
    const float u0 = sampler.get1D();
    while (node->left != 0u && hi > lo) {
        const LightDistributionTreeNode &L = tree[node->left + base];
        const LightDistributionTreeNode &Rn = tree[node->right + base];
        float a = 0.01f * static_cast<float>(L.contribution), b = 0.01f * static_cast<float>(Rn.contribution);
        const float f = 0.5f * std::max(a, b) + 1.0f;
        a = a + w * (f - a);
        b = b + w * (f - b);
        const float pL = a / (a + b);
        if (sampler.get1D() < pL) {
            pdf *= pL;
            hi = mid;
            node = &L;
        } else {
            pdf *= 1.0f - pL;
            lo = mid;
            node = &Rn;
        }
        mid = (lo + hi) >> 1;
    }
    pdf *= 1.0f / static_cast<float>(hi - lo);
    return std::min(hi - 1u, lo + float_to_uint(static_cast<float>(hi - lo) * u0));
}

} // namespace orvane
