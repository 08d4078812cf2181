/*
 * Checks the k-d tree that puts lights in order, both as a flat list and as linked nodes. Small
 * sets on the x axis pin down which light becomes the root, and random sets check the split rule
 * at every node. sortLightsByKDTree and buildKDTree are run on equal inputs, and the flat order
 * has to be the tree's pre-order: a node, then its left side, then its right side.
 */
#include "RenderCore/Internal/DeviceBuild/LightKDTree.h"

#include "Scene/Light.h"
#include "Support/Concat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace orvane {
namespace {

using LightList = std::vector<std::shared_ptr<const Light>>;

std::shared_ptr<const Light> At(const std::string &name, compute::float3 p) {
    auto light = Light::CreateLight(name);
    light->position = p;
    return light;
}

std::vector<std::string> Names(const LightList &lights) {
    std::vector<std::string> names;
    for (const auto &l : lights) names.push_back(l->name);
    return names;
}

// The name comes from the coordinate cut to an int, so whole, distinct values are needed for
// distinct names: 3 gives "x3".
LightList OnX(std::initializer_list<float> xs) {
    LightList lights;
    for (float x : xs) lights.push_back(At(test::Numbered("x", static_cast<int>(x)), {x, 0, 0}));
    return lights;
}

TEST(LightKDTreeTest, OrdersSmallSets) {
    struct Case {
        const char *name;
        LightList lights;
        std::vector<std::string> order;
    };
    // The root is the element at n / 2 of the sorted list. For 1, 2, 3 that is index 1, x2; for 1,
    // 2 it is also index 1, so x2 leads and x1 follows as the lower half.
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"one light", OnX({7}), {"x7"}},
        {"median first, then the lower and upper halves", OnX({3, 1, 2}), {"x2", "x1", "x3"}},
        {"even count: the upper middle is the root", OnX({2, 1}), {"x2", "x1"}},
    };
    // Taken by value, so the call gets a list of its own and the const table stays as it is.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Names(sortLightsByKDTree(c.lights)), c.order);
    }
}

TEST(LightKDTreeTest, TreeShapeOfFourLightsOnALine) {
    LightList lights = OnX({4, 2, 1, 3});
    // Sorted on x the lights are 1, 2, 3, 4, and index 4 / 2 = 2 makes x3 the root, with x1 and x2
    // below it and x4 above.
    KDNode *root = buildKDTree(lights, 0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->light->name, "x3");
    EXPECT_EQ(root->axis, 0);
    ASSERT_NE(root->right, nullptr);
    EXPECT_EQ(root->right->light->name, "x4");
    EXPECT_EQ(root->right->left, nullptr);
    ASSERT_NE(root->left, nullptr);
    EXPECT_EQ(root->left->axis, 1); // the lower half splits on y, where both are equal
    std::set<std::string> lower{root->left->light->name};
    // With equal y either light may be the parent and the other may hang on either side, so the
    // test takes the child that exists and compares the pair as a set.
    KDNode *child = root->left->left ? root->left->left : root->left->right;
    ASSERT_NE(child, nullptr);
    lower.insert(child->light->name);
    EXPECT_EQ(lower, (std::set<std::string>{"x1", "x2"}));
    EXPECT_EQ(Names(lights), (std::vector<std::string>{"x1", "x2", "x3", "x4"})) << "sorted in place on x";
    delete root;
}

// Over random sets: every light exactly once, and each node splits its
// subtree on its axis (left at most, right at least its coordinate).
TEST(LightKDTreeTest, RandomSetsArePermutationsWithValidSplits) {
    // A fixed seed repeats the same sets on each run, so a failure can be reproduced.
    std::mt19937 rng{7};
    std::uniform_real_distribution<float> coordinate{-10.0f, 10.0f};
    for (int n : {5, 16, 33, 100}) {
        LightList lights;
        for (int i = 0; i < n; ++i)
            lights.push_back(At(test::Numbered("l", i), {coordinate(rng), coordinate(rng), std::round(coordinate(rng))}));
        // A light with no usable x has to survive the sort too; it raises the set sizes to 6, 17,
        // 34 and 101.
        lights.push_back(At("nan", {NAN, 0, 0}));
        LightList input = lights;

        const LightList ordered = sortLightsByKDTree(input);
        // Multisets keep repeats, so a light that is lost or listed twice makes the two differ.
        std::multiset<std::string> a, b;
        for (const auto &l : lights) a.insert(l->name);
        for (const auto &l : ordered) b.insert(l->name);
        EXPECT_EQ(a, b) << n;

        LightList copy = lights;
        KDNode *root = buildKDTree(copy, 0);
        // Counts NaN as the largest coordinate. Compared as it is, NaN would fail both the "at
        // most" and the "at least" check on either side of a split.
        const auto coord = [](const Light &l, int axis) {
            const float v = axis == 0 ? l.position.x : axis == 1 ? l.position.y : l.position.z;
            return std::isnan(v) ? INFINITY : v;
        };
        std::function<void(KDNode *, const std::function<void(const Light &)> &)> visit =
            [&](KDNode *node, const std::function<void(const Light &)> &f) {
                if (!node) return;
                f(*node->light);
                visit(node->left, f);
                visit(node->right, f);
            };
        // Compares a node with its whole subtrees and not just its children, since a misplaced
        // light may sit several levels down. Equal coordinates are allowed on both sides, which
        // the rounded z values make common.
        std::function<void(KDNode *, int)> check = [&](KDNode *node, int depth) {
            if (!node) return;
            EXPECT_EQ(node->axis, depth % 3);
            const float split = coord(*node->light, node->axis);
            visit(node->left, [&](const Light &l) { EXPECT_LE(coord(l, node->axis), split); });
            visit(node->right, [&](const Light &l) { EXPECT_GE(coord(l, node->axis), split); });
            check(node->left, depth + 1);
            check(node->right, depth + 1);
        };
        check(root, 0);

        LightList preorder;
        // Names can be compared one by one because both builds start from the same input order, so
        // ties fall the same way.
        depthFirstTraversal(root, preorder);
        EXPECT_EQ(Names(preorder), Names(ordered)) << "the order is the tree's pre-order";
        delete root;
    }
}

} // namespace
} // namespace orvane
