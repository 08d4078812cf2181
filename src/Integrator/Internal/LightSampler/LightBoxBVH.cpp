/*
 * Builds the hierarchy by recursive median splits: Build sets aside the boxes with NaN corners,
 * BuildRange reorders the rest in place while emitting nodes in pre-order, and Build then copies
 * the boxes out in that final order. Leaves refer to boxes by position, so nothing may reorder
 * them between the two steps.
 */
#include "Integrator/Internal/LightSampler/LightBoxBVH.h"

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

void LightBoxBVH::Build(std::vector<Box> boxes) {
    nodes.clear();
    leafBoxes.clear();
    unbounded.clear();
    const auto hasNaN = [](const Box &b) {
        for (int a = 0; a < 3; ++a)
            if (std::isnan(b.lower[a]) || std::isnan(b.upper[a])) return true;
        return false;
    };
    const auto leaf = [](const Box &b) {
        return LeafBox{{b.lower.x, b.lower.y, b.lower.z}, b.light, {b.upper.x, b.upper.y, b.upper.z}, 0u};
    };
    for (const Box &b : boxes)
        if (hasNaN(b)) unbounded.push_back(leaf(b));
    std::erase_if(boxes, hasNaN);
    // With no box left the node list stays empty, which Query takes as no hierarchy to walk.
    if (boxes.empty()) return;
    nodes.reserve(2 * boxes.size());
    BuildRange(boxes, 0u, static_cast<uint32_t>(boxes.size()), 0u);
    leafBoxes.reserve(boxes.size());
    for (const Box &b : boxes) leafBoxes.push_back(leaf(b));
}

uint32_t LightBoxBVH::BuildRange(std::vector<Box> &boxes, uint32_t begin, uint32_t end, uint32_t depth) {
    // The node's box is the union of its boxes (exact: min and max only);
    // the split is at the median centre along the widest spread of centres.
    float3 lower = boxes[begin].lower, upper = boxes[begin].upper;
    float3 centreLow = (lower + upper) * 0.5f, centreHigh = centreLow;
    for (uint32_t i = begin; i < end; ++i) {
        lower = min(lower, boxes[i].lower);
        upper = max(upper, boxes[i].upper);
        const float3 c = (boxes[i].lower + boxes[i].upper) * 0.5f;
        centreLow = min(centreLow, c);
        centreHigh = max(centreHigh, c);
    }
    const uint32_t at = static_cast<uint32_t>(nodes.size());
    // The node is pushed as a leaf before any recursion, so that its first child lands at at + 1,
    // where Query looks for it.
    nodes.push_back(Node{{lower.x, lower.y, lower.z}, begin, {upper.x, upper.y, upper.z}, end - begin});
    if (end - begin <= kLeafSize || depth + 1u >= kMaxDepth) return at;

    const float3 spread = centreHigh - centreLow;
    const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
    const uint32_t middle = begin + (end - begin) / 2u;
    // Only the division into halves matters, not the order within them. The split is by count, so
    // boxes with equal centres are still divided: 5 boxes give 2 and 3.
    std::nth_element(boxes.begin() + begin, boxes.begin() + middle, boxes.begin() + end,
                     [axis](const Box &a, const Box &b) {
                         return a.lower[axis] + a.upper[axis] < b.lower[axis] + b.upper[axis];
                     });
    nodes[at].count = 0u;
    BuildRange(boxes, begin, middle, depth + 1u);
    // The second child's position is known only once the whole first subtree has been pushed.
    const uint32_t second = BuildRange(boxes, middle, end, depth + 1u);
    nodes[at].index = second;
    return at;
}

} // namespace orvane
