#pragma once
// The host build of one light BVH: a top-down split of a list of bounded
// lights, with a 12-bucket split cost over the three axes (orientation- and
// power-aware surface-area heuristic) and a median split along the widest
// centroid axis where no bucket split applies. Nodes are appended in
// pre-order, so a node's first child is always the next record.

#include "Integrator/Internal/LightSampler/LightBVHNode.h"

#include <utility>
#include <vector>

namespace orvane {

// One entry of the build's light list: the number a leaf stores for the
// light, and the light's bound.
using LightBVHBuildEntry = std::pair<int, CPULightBounds>;

// Orders two entries by the coordinate of their bound's centroid on `axis`.
struct CentroidLess {
    int axis = 0;
    bool operator()(const LightBVHBuildEntry &x, const LightBVHBuildEntry &y) const noexcept {
        return x.second.Centroid()[axis] < y.second.Centroid()[axis];
    }
};

// Builds the subtree over lights[start, end) (end > start), appends its
// nodes to `nodes` and reorders the range; returns the index of the
// subtree's root in `nodes` and the subtree's bound. Child indices count
// from the start of `nodes`. depth (0 at the root) only counts the
// recursion.
std::pair<int, CPULightBounds> BuildLightBVH(std::vector<LightBVHCompactNode> &nodes,
                                             std::vector<LightBVHBuildEntry> &lights, int start, int end,
                                             int depth);

} // namespace orvane
