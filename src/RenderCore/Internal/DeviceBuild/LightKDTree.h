#pragma once
// A spatially coherent order of lights from a k-d tree over their positions:
// the tree splits at the median on x, y, z in turn, and a pre-order walk
// lists each light after the lights of its parent's half-space. Part of the
// library's exported interface (global namespace); nothing in the renderer
// calls it.

#include <memory>
#include <vector>

namespace orvane {
class Light;
}

// One node of the light k-d tree. A node owns its children: deleting the
// root releases the whole tree.
class KDNode {
public:
    KDNode(std::shared_ptr<const orvane::Light> light, int axis);
    ~KDNode();
    KDNode(const KDNode &) = delete;
    KDNode &operator=(const KDNode &) = delete;

    std::shared_ptr<const orvane::Light> light;
    KDNode *left = nullptr;
    KDNode *right = nullptr;
    int axis = 0; // 0 x, 1 y, 2 z
};

// Builds the tree of `lights` at `depth` (axis = depth mod 3), sorting the
// vector in place along that axis; the node of the median (index count / 2,
// the upper middle for an even count) gets the lights before it as its left
// subtree and those after it as its right one. Null for no lights. The caller
// owns the root. Lights whose coordinate is NaN (and empty entries) sort
// after all others.
KDNode *buildKDTree(std::vector<std::shared_ptr<const orvane::Light>> &lights, int depth);

// Appends the lights of the tree in pre-order: a node, its left subtree, then
// its right subtree.
void depthFirstTraversal(KDNode *node, std::vector<std::shared_ptr<const orvane::Light>> &out);

// Every light exactly once, in the tree's pre-order. Reorders `lights` as a
// side effect of building the tree.
std::vector<std::shared_ptr<const orvane::Light>> sortLightsByKDTree(
    std::vector<std::shared_ptr<const orvane::Light>> &lights);
