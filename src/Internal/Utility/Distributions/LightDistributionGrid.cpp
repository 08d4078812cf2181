#include "Internal/Utility/Distributions/LightDistributionGrid.h"

#include "Internal/Logger.h"
#include "Internal/Utility/KernelConversion.h"

#include <orvane/compute/Device.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane {

using namespace compute;

LightDistributionGrid::LightDistributionGrid(Device *device, uint32_t lights, uint32_t cells, uint32_t slots,
                                             const float3 &size)
    : lightCount{lights}, tableSize{slots}, cellsPerAxis{cells}, cellSize{size} {
    // A refused grid is an error of the caller's, logged before it is thrown.
    const auto refuse = [](const std::string &why) {
        logger::error("light distribution grid: {}", why);
        return std::invalid_argument("light distribution grid: " + why);
    };
    if (device == nullptr) throw refuse("no device");
    if (tableSize == 0u || cellsPerAxis == 0u)
        throw refuse("the table (" + std::to_string(tableSize) + " slots) and the cell count (" +
                     std::to_string(cellsPerAxis) + " per axis) must not be empty");
    // Node indices of both halves are 32-bit.
    if (tableSize > (1u << 24)) throw refuse("more than 2^24 table slots (" + std::to_string(tableSize) + ")");
    const size_t n = 2u * size_t{kNodesPerCell} * tableSize;
    nodes = device->create_buffer<LightDistributionTreeNode>(n);
    nodeCounters = device->create_buffer<uint32_t>(2);
    // Pool nodes of a half follow its tableSize roots. The second counter is
    // set by the first Build, before anything allocates from it; it starts
    // equal so that a stray allocation stays inside its half.
    const uint32_t counters[2] = {tableSize, tableSize};
    // Every node starts as {100, 0, 0, 0}. The adaptive sampler's grid is
    // 164 MB, so the nodes are filled in place rather than staged on the
    // host.
    const Shader<1> fill = device->compile<1>([v = nodes.view()] { v[dispatch_x()] = LightDistributionTreeNode{}; });
    Stream stream = device->create_stream();
    stream << fill().dispatch(static_cast<uint32_t>(n)) << nodeCounters.copy_from(counters) << synchronize();

    // Refine and copy give each slot's tree to one thread; trees of
    // different slots share no nodes.
    refineShader = device->compile<1>([trees = View()](uint32_t epoch) { trees.Refine(epoch, dispatch_x()); });
    copyShader = device->compile<1>([trees = View()](uint32_t epoch) { trees.Copy(epoch, dispatch_x()); });
}

uint32_t LightDistributionGrid::HashPos(const float3 &p) const noexcept {
    const int64_t R = cellsPerAxis;
    uint32_t c[3];
    for (int a = 0; a < 3; ++a) {
        // Truncation toward zero, so the cell around 0 is twice as wide;
        // negative coordinates wrap into [0, R).
        const int64_t i = float_to_int(p[a] / cellSize[a]);
        c[a] = static_cast<uint32_t>(((i % R) + R) % R);
    }
    const uint32_t r = cellsPerAxis;
    return (c[0] * r * r + c[1] * r + c[2]) % tableSize;
}

void LightDistributionGrid::Record(uint32_t epoch, const float3 &p, uint32_t light, float contribution) const noexcept {
    const size_t base = Base(epoch % 2u);
    uint32_t cur = HashPos(p);
    const uint32_t w = float_to_uint(std::max(1.0f, contribution));
    uint32_t lo = 0, hi = lightCount, mid = (lo + hi) >> 1;
    // Child links of the recording half do not change during an epoch; only
    // the counts are written concurrently.
    const BufferView<LightDistributionTreeNode> tree = nodes.view();
    for (;;) {
        LightDistributionTreeNode &node = tree[cur + base];
        std::atomic_ref<uint32_t>(node.contribution).fetch_add(w, std::memory_order_relaxed);
        if (node.left == 0u || !(hi > lo)) break;
        if (light < mid) {
            cur = node.left;
            hi = mid;
        } else {
            cur = node.right;
            lo = mid;
        }
        mid = (lo + hi) >> 1;
    }
}

float LightDistributionGrid::Pdf(uint32_t epoch, const float3 &p, uint32_t light) const noexcept {
    if (light >= lightCount) return 0.0f;
    const size_t base = Base(1u - epoch % 2u);
    const BufferView<LightDistributionTreeNode> tree = nodes.view();
    const LightDistributionTreeNode *node = &tree[HashPos(p) + base];
    uint32_t lo = 0, hi = lightCount, mid = (lo + hi) >> 1;
    float pdf = 1.0f;
    const float w = 1.0f / (0.01f * static_cast<float>(epoch) + 1.0f);
    while (node->left != 0u && hi > lo) {
        const LightDistributionTreeNode &L = tree[node->left + base];
        const LightDistributionTreeNode &Rn = tree[node->right + base];
        float a = 0.01f * static_cast<float>(L.contribution), b = 0.01f * static_cast<float>(Rn.contribution);
        const float f = 0.5f * std::max(a, b) + 1.0f;
        a = a + w * (f - a);
        b = b + w * (f - b);
        const float pL = a / (a + b);
        if (light < mid) {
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
    return pdf / static_cast<float>(hi - lo);
}

bool LightDistributionGrid::Trees::Allocate(uint32_t half, uint32_t &l, uint32_t &r) const noexcept {
    // The pool of a half ends at kNodesPerCell x tableSize; a full pool
    // refuses instead of writing into the other half. Both nodes are taken
    // in one step, so a refused pair leaves the counter as it was.
    std::atomic_ref<uint32_t> counter(counters[half]);
    const uint32_t end = kNodesPerCell * tableSize;
    uint32_t next = counter.load(std::memory_order_relaxed);
    do {
        if (next > end || end - next < 2u) return false;
    } while (!counter.compare_exchange_weak(next, next + 2u, std::memory_order_relaxed));
    l = next;
    r = next + 1u;
    return true;
}

void LightDistributionGrid::Trees::Refine(uint32_t epoch, uint32_t t) const noexcept {
    const uint32_t half = epoch % 2u;
    const size_t base = Base(half);
    const float threshold = static_cast<float>(nodes[t + base].contribution) * 1.0f;
    struct Entry {
        uint32_t node, depth, lo, hi;
    };
    Entry stack[10];
    stack[0] = Entry{t, 0u, 0u, lightCount};
    int top = 1;
    while (top > 0) {
        const Entry e = stack[--top];
        const uint32_t mid = (e.lo + e.hi) >> 1;
        LightDistributionTreeNode &n = nodes[e.node + base];
        if (n.left != 0u) {
            if (static_cast<float>(n.contribution) < threshold) {
                n.left = n.right = 0u; // the subtree is left behind
            } else {
                stack[top] = Entry{n.left, e.depth + 1u, e.lo, mid};
                stack[top + 1] = Entry{n.right, e.depth + 1u, mid, e.hi};
                top += 2;
            }
        } else if (static_cast<float>(n.contribution) > threshold && e.depth < kMaxDepth && e.lo + 1u < e.hi) {
            uint32_t l = 0, r = 0;
            if (!Allocate(half, l, r)) continue;
            const LightDistributionTreeNode child{
                float_to_uint(static_cast<float>(n.contribution) * 0.5f), 0u, 0u, 0u};
            n.left = l;
            n.right = r;
            nodes[l + base] = child;
            nodes[r + base] = child;
        }
    }
}

void LightDistributionGrid::Trees::Copy(uint32_t epoch, uint32_t t) const noexcept {
    const uint32_t dstHalf = 1u - epoch % 2u;
    const size_t srcBase = Base(epoch % 2u), dstBase = Base(dstHalf);
    struct Entry {
        uint32_t src, dst;
    };
    Entry stack[2 * kMaxDepth + 2];
    stack[0] = Entry{t, t};
    int top = 1;
    while (top > 0) {
        const Entry e = stack[--top];
        LightDistributionTreeNode n = nodes[e.src + srcBase];
        const uint32_t L = n.left, R = n.right;
        n.contribution = 0u;
        if (L > 0u) {
            uint32_t l = 0, r = 0;
            if (Allocate(dstHalf, l, r)) {
                n.left = l;
                n.right = r;
                stack[top] = Entry{L, l};
                stack[top + 1] = Entry{R, r};
                top += 2;
            } else {
                n.left = n.right = 0u;
            }
        }
        nodes[e.dst + dstBase] = n;
    }
}

CommandList LightDistributionGrid::Build(uint32_t epoch) const {
    CommandList list;
    // The counter of the half the copy fills: its pool starts after the roots.
    list << Command{[counters = nodeCounters.view(), half = 1u - epoch % 2u, slots = tableSize] {
                        counters[half] = slots;
                    },
                    "light grid counter reset"};
    list << refineShader(epoch).dispatch(tableSize);
    list << copyShader(epoch).dispatch(tableSize);
    return list;
}

void LightDistributionGrid::DumpGrid(Stream &stream, std::vector<LightDistributionTreeNode> &out) const {
    out.clear();
    out.resize(nodes.size());
    stream << nodes.copy_to(out.data()) << synchronize();
}

} // namespace orvane
