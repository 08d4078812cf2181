/*
 * Orders lights so that neighbours in space tend to be neighbours in the list. sortLightsByKDTree
 * builds a temporary tree with buildKDTree, flattens it with depthFirstTraversal and deletes it;
 * the lights survive because nodes and lists share their ownership.
 */
#include "RenderCore/Internal/DeviceBuild/LightKDTree.h"

#include "Scene/Light.h"

#include <algorithm>
#include <cmath>
#include <limits>

using LightList = std::vector<std::shared_ptr<const orvane::Light>>;

KDNode::KDNode(std::shared_ptr<const orvane::Light> light_, int axis_) : light{std::move(light_)}, axis{axis_} {}

KDNode::~KDNode() {
    delete left;
    delete right;
}

namespace {

// NaN compares false both ways, which would break the sort's ordering
// requirement; such coordinates (and empty entries) count as +infinity.
float AxisKey(const orvane::Light *light, int axis) {
    if (!light) return std::numeric_limits<float>::infinity();
    const float v = axis == 0 ? light->position.x : axis == 1 ? light->position.y : light->position.z;
    return std::isnan(v) ? std::numeric_limits<float>::infinity() : v;
}

} // namespace

// Each call removes the median and halves the rest, so recursion depth grows with the logarithm of
// the light count, even when all positions coincide.
KDNode *buildKDTree(LightList &lights, int depth) {
    if (lights.empty()) return nullptr;
    const int axis = depth % 3;
    std::sort(lights.begin(), lights.end(),
              [axis](const auto &a, const auto &b) { return AxisKey(a.get(), axis) < AxisKey(b.get(), axis); });
    // Five lights give median 2, with two on each side; two lights give median 1, so the single
    // child is on the left.
    const size_t median = lights.size() / 2;
    auto *node = new KDNode{lights[median], axis};
    // The halves are copies, so sorting them on other axes leaves the caller's vector ordered by
    // this call's axis.
    LightList before(lights.begin(), lights.begin() + static_cast<std::ptrdiff_t>(median));
    LightList after(lights.begin() + static_cast<std::ptrdiff_t>(median) + 1, lights.end());
    node->left = buildKDTree(before, depth + 1);
    node->right = buildKDTree(after, depth + 1);
    return node;
}

void depthFirstTraversal(KDNode *node, LightList &out) {
    // The right spine is walked in a loop, the left subtrees by recursion.
    for (; node; node = node->right) {
        out.push_back(node->light);
        depthFirstTraversal(node->left, out);
    }
}

LightList sortLightsByKDTree(LightList &lights) {
    KDNode *root = buildKDTree(lights, 0);
    LightList result;
    result.reserve(lights.size());
    depthFirstTraversal(root, result);
    delete root;
    return result;
}
