#pragma once
// The boxes of the finite lights that scattered rays find by their box (the
// light table's `boxLower` / `boxUpper`), in a bounding-volume hierarchy, so
// that a segment meets the few boxes along it instead of testing all of
// them.
//
// A query reports exactly the boxes that SegmentMeetsBox accepts: every
// node's box holds its children's boxes and goes through the same slab test
// (with the same reciprocals), which can only widen the interval a box
// narrower than it leaves, so no box that passes is pruned above it. The
// lights come in the order of the hierarchy's leaves, not the table's. A box
// with a NaN corner, which no union can bound, stays out of the hierarchy
// and is tested by every query.

#include <orvane/compute/Math.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace orvane {

// Slab test of the segment [0, tMax] of the ray (o, w) against a box, with
// inv = 1 / w per axis.
inline bool SegmentMeetsBox(const compute::float3 &o, const compute::float3 &inv, float tMax, const float *lower,
                            const float *upper) noexcept {
    float t0 = 0.0f, t1 = tMax;
    for (int a = 0; a < 3; ++a) {
        float tn = (lower[a] - o[a]) * inv[a], tf = (upper[a] - o[a]) * inv[a];
        if (tn > tf) std::swap(tn, tf);
        // NaN (a zero direction component exactly on a slab face) keeps the
        // interval: the box stays a candidate.
        if (tn > t0) t0 = tn;
        if (tf < t1) t1 = tf;
        if (t0 > t1) return false;
    }
    return true;
}

inline bool SegmentMeetsBox(const compute::float3 &o, const compute::float3 &inv, float tMax,
                            const compute::float3 &lower, const compute::float3 &upper) noexcept {
    const float l[3] = {lower.x, lower.y, lower.z}, u[3] = {upper.x, upper.y, upper.z};
    return SegmentMeetsBox(o, inv, tMax, l, u);
}

class LightBoxBVH {
public:
    struct Box {
        compute::float3 lower, upper;
        uint32_t light = 0;
    };

    // Replaces the hierarchy by one over `boxes` (any order; none is fine).
    void Build(std::vector<Box> boxes);

    bool Empty() const noexcept { return nodes.empty() && unbounded.empty(); }
    size_t BoxCount() const noexcept { return leafBoxes.size() + unbounded.size(); }
    size_t NodeCount() const noexcept { return nodes.size(); }

    // True when Query would visit no box for the segment [0, tMax] of the
    // ray (o, w) because it misses the root's box (the union of the boxes,
    // tested as Query tests it) and no box is kept outside the hierarchy.
    // False does not promise a visit.
    bool MissesRoot(const compute::float3 &o, const compute::float3 &w, float tMax) const noexcept {
        if (!unbounded.empty()) return false;
        if (nodes.empty()) return true;
        const compute::float3 inv{1.0f / w.x, 1.0f / w.y, 1.0f / w.z};
        return !SegmentMeetsBox(o, inv, tMax, nodes.front().lower, nodes.front().upper);
    }

    // Calls visit(light) for every box that the segment [0, tMax] of the
    // ray (o, w) meets.
    template <typename Visit>
    void Query(const compute::float3 &o, const compute::float3 &w, float tMax, Visit &&visit) const {
        const compute::float3 inv{1.0f / w.x, 1.0f / w.y, 1.0f / w.z};
        for (const LeafBox &b : unbounded)
            if (SegmentMeetsBox(o, inv, tMax, b.lower, b.upper)) visit(b.light);
        if (nodes.empty()) return;
        uint32_t stack[kMaxDepth];
        uint32_t top = 0, cur = 0;
        for (;;) {
            const Node &node = nodes[cur];
            if (SegmentMeetsBox(o, inv, tMax, node.lower, node.upper)) {
                if (node.count == 0u) {
                    // Interior: the first child follows, the second is `index`.
                    stack[top++] = node.index;
                    cur = cur + 1u;
                    continue;
                }
                for (uint32_t k = node.index, end = node.index + node.count; k < end; ++k)
                    if (SegmentMeetsBox(o, inv, tMax, leafBoxes[k].lower, leafBoxes[k].upper)) visit(leafBoxes[k].light);
            }
            if (top == 0u) return;
            cur = stack[--top];
        }
    }

private:
    // Depth bound of the build (median splits halve the boxes, so 64 levels
    // hold any count a 32-bit index can).
    static constexpr uint32_t kMaxDepth = 64;
    static constexpr uint32_t kLeafSize = 2;

    // Pre-order: an interior node's first child is the next node, its
    // second `index`; a leaf holds leafBoxes[index, index + count). Half a
    // cache line each.
    struct Node {
        float lower[3];
        uint32_t index = 0;
        float upper[3];
        uint32_t count = 0;
    };
    struct LeafBox {
        float lower[3];
        uint32_t light = 0;
        float upper[3];
        uint32_t unused = 0;
    };
    static_assert(sizeof(Node) == 32 && sizeof(LeafBox) == 32);

    uint32_t BuildRange(std::vector<Box> &boxes, uint32_t begin, uint32_t end, uint32_t depth);

    std::vector<Node> nodes;
    std::vector<LeafBox> leafBoxes;
    std::vector<LeafBox> unbounded;
};

} // namespace orvane
