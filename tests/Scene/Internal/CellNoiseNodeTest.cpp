// The "cell_noise" node and the MaterialX noise functions behind its "mtlx_"
// patterns: the cellular patterns against the feature-point search written
// out here, the MaterialX patterns against the library called directly, the
// properties of cell, Perlin and Worley noise, and bounded octave counts.

#include "Scene/Internal/PatternNodeTestSupport.h"

#include "Internal/Utility/NoiseHash.h"
#include "Scene/Internal/CellNoiseNode.h"
#include "Scene/Internal/MaterialXNoise.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

// The cellular noise as its definition reads: per octave the two nearest
// feature points of the 27 cells around q = P x frequency (one hashed point
// per cell), the octave's value clamped and weighted by 0.75^octave, summed
// and normalized, or maximized.
float CellularReference(const std::string &pattern, float3 P, int octaves, bool additive, float lacunarity) {
    // norm starts at 0 and gathers the weights used, so with no octaves the final division would
    // be 0 / 0; the return statement guards against that.
    float sum = 0.0f, weight = 1.0f, norm = 0.0f, frequency = 1.0f;
    for (int o = 0; o < octaves; ++o) {
        const float3 q = P * frequency;
        // The point is kept with its distance because the cell patterns hash the nearest point,
        // not the distance to it.
        struct Feature {
            float distance;
            float3 point;
        };
        std::vector<Feature> features;
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                for (int k = -1; k <= 1; ++k) {
                    // floor, not a cast, so that negative coordinates land in the cell below them:
                    // -0.3 belongs to cell -1. The feature point depends on the cell alone, so
                    // every query that visits the cell finds the same point.
                    const float3 cell = float3{std::floor(q.x) + i, std::floor(q.y) + j, std::floor(q.z) + k};
                    const float3 f = cell + rand3(cell);
                    features.push_back(Feature{compute::length(q - f), f});
                }
        // Stable, so that equally distant points keep their scan order and the choice of
        // features[0] stays fixed; the cell patterns would otherwise depend on how the sort breaks
        // ties.
        std::stable_sort(features.begin(), features.end(),
                         [](const Feature &a, const Feature &b) { return a.distance < b.distance; });
        const float3 n = features[0].point;
        // A value derived from the nearest feature point only, hence constant over the whole
        // region that is closest to that point.
        const float r = compute::fract(std::sin(compute::dot(n, float3{12.9898f, 78.233f, 37.719f})) * 43758.546875f);
        // The result for the noise patterns and for any name not matched below. The comparison is
        // case-sensitive, but "Noise1" and "no such pattern" end up here as well, just like
        // "noise1".
        float v = 1.0f - features[0].distance;
        // Spreads r to -1..1, and the clamp below cuts the negative half: r = 0.75 gives 0.5,
        // while r = 0.3 gives -0.4 and so 0.
        if (pattern == "cell1" || pattern == "cell2") v = 2.0f * r - 1.0f;
        else if (pattern == "worley1") v = features[0].distance;
        else if (pattern == "worley2") v = features[1].distance;
        // Clamped before weighting, so that an octave cannot take away from the sum: a nearest
        // distance of 1.2 gives -0.2, which counts as 0.
        v = std::clamp(v, 0.0f, 1.0f) * weight;
        if (additive) {
            sum += v;
            // Dividing by the gathered weights keeps the sum within 0..1; three octaves give 1 +
            // 0.75 + 0.5625 = 2.3125.
            norm += weight;
        } else {
            sum = std::max(sum, v);
            // The maximum is not divided by anything, so later octaves stay dimmed by their
            // weight: the second can reach 0.75 at most.
            norm = 1.0f;
        }
        weight *= 0.75f;
        frequency *= lacunarity;
    }
    return octaves > 0 ? std::clamp(sum / norm, 0.0f, 1.0f) : 0.0f;
}

class CellNoiseNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(CellNoiseNodeTest);

TEST_P(CellNoiseNodeTest, CellularPatternsMatchTheirDefinition) {
    struct Case {
        const char *pattern;
        int octaves;
        int additive;
        float lacunarity;
        float3 tiling;
        bool linkIn;
    } cases[] = {
        {"noise1", 1, 1, 1.0f, float3{1.0f}, false},     {"noise2", 3, 1, 2.0f, float3{1.5f, 2.0f, 0.5f}, false},
        {"Noise1", 2, 0, 1.7f, float3{1.0f}, true},      {"no such pattern", 2, 1, 2.0f, float3{1.0f}, false},
        {"cell1", 1, 1, 1.0f, float3{2.0f}, false},      {"cell2", 3, 0, 2.1f, float3{1.0f}, true},
        {"worley1", 2, 1, 2.0f, float3{1.0f, 3.0f, 1.0f}, false},
        {"worley2", 3, 0, 1.5f, float3{1.0f}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << ", " << c.octaves << " octaves, additive " << c.additive);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("cell_noise", "n");
        node.SetValue("pattern", std::string{c.pattern}, false);
        node.SetValue("octaves", c.octaves, false);
        node.SetValue("additive", c.additive, false);
        node.SetValue("lacunarity", c.lacunarity, false);
        node.SetValue("tiling", c.tiling, false);
        // No effect on the cellular patterns.
        node.SetValue("amplitude", 5.0f, false);
        node.SetValue("pivot", 3.0f, false);
        node.SetValue("jitter", 0.2f, false);
        node.SetValue("output_channel", 0, false);
        node.SetValue("in", float3{7.0f, 7.0f, 7.0f}, false); // unlinked: never read
        // The linked value is the source position times 1.3, which the expected position below
        // repeats.
        if (c.linkIn) g.LinkGlobal("n", "in", test::kSourcePosition, float3{1.3f});
        const ShaderPlan plan = g.Plan("n");
        ASSERT_TRUE(plan.Valid());
        for (int i = 0; i < test::kGridPoints; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            // Without a link the node falls back to the object-space position, not to the (7, 7,
            // 7) stored in "in".
            const float3 position = c.linkIn ? sg.position * 1.3f : sg.objectPosition;
            // Tiling scales the position once, component by component, before the octaves apply
            // their frequency.
            const float expected = CellularReference(c.pattern, position * c.tiling, c.octaves, c.additive != 0,
                                                     c.lacunarity);
            const float4 r = test::RunPlan(plan, sg);
            ASSERT_TRUE(SameColor(r, float3{expected})) << "point " << i;
            ASSERT_EQ(r.w, 0.0f);
        }
    }
}

// The MaterialX patterns through plans against the functions called
// directly; the unified ones remap only with "output_channel" 1, and none
// of them tiles its position.
TEST_P(CellNoiseNodeTest, MaterialXPatternsAgreeWithTheLibrary) {
    const float amplitude = 1.5f, distortion = 0.6f, lacunarity = 2.2f, jitter = 0.8f, pivot = 0.25f;
    const int octaves = 3;
    // The range differs per component, so a remap that used one component's range for all would
    // show: 0.5 maps to (0.5, 0.3, 0.75).
    const float3 lo{0.1f, 0.2f, -0.5f}, hi{0.9f, 0.4f, 2.0f};
    using Noise = std::function<float3(const float3 &, int style)>;
    struct Case {
        const char *pattern;
        int style; // "octaves" of the plain Worley pattern, "additive" of the unified one
        // Only the value 1 turns the remap on, and only for the unified patterns. The plain ones
        // are given 1 here and must ignore it, and the 7 in one case must act like 0.
        int outputChannel;
        bool linkIn;
        // States which inputs a pattern uses: Perlin takes amplitude and pivot, the fractal takes
        // amplitude but no pivot, and cell and Worley noise take neither.
        Noise expected;
    } cases[] = {
        {"mtlx_cell_noise_3d", 1, 1, false, [](const float3 &p, int) { return float3{CellNoiseFloat(p)}; }},
        {"mtlx_noise3d", 1, 1, true,
         [&](const float3 &p, int) { return float3{PerlinNoise3d(p) * amplitude + pivot}; }},
        {"mtlx_fractal3d_noise", 1, 1, false,
         [&](const float3 &p, int) { return float3{PerlinFractal3d(p, octaves, lacunarity, distortion) * amplitude}; }},
        {"mtlx_worley_noise_3d", 1, 1, false, [&](const float3 &p, int s) { return WorleyNoise3d(p, jitter, s, 0); }},
        {"mtlx_worley_noise_3d", 0, 1, true, [&](const float3 &p, int s) { return WorleyNoise3d(p, jitter, s, 0); }},
        {"mtlx_unified_noise_3d_perlin", 1, 0, false,
         [&](const float3 &p, int) { return float3{PerlinNoise3d(p) * amplitude + pivot}; }},
        {"mtlx_unified_noise_3d_perlin", 1, 1, false,
         [&](const float3 &p, int) { return lo + (PerlinNoise3d(p) * amplitude + pivot) * (hi - lo); }},
        {"mtlx_unified_noise_3d_cell", 1, 1, true, [&](const float3 &p, int) { return lo + CellNoiseFloat(p) * (hi - lo); }},
        {"mtlx_unified_noise_3d_worley", 1, 1, false,
         [&](const float3 &p, int s) { return lo + WorleyNoise3d(p, jitter, s, 0) * (hi - lo); }},
        {"mtlx_unified_noise_3d_worley", 0, 7, false, [&](const float3 &p, int s) { return WorleyNoise3d(p, jitter, s, 0); }},
        {"mtlx_unified_noise_3d_fractal", 1, 1, false,
         [&](const float3 &p, int) {
             // The remap does not clamp: a scaled value of 1.2 gives 0.1 + 1.2 * 0.8 = 1.06 in x,
             // above the upper bound of 0.9.
             return lo + PerlinFractal3d(p, octaves, lacunarity, distortion) * amplitude * (hi - lo);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " style " << c.style << " channel " << c.outputChannel);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("cell_noise", "n");
        node.SetValue("pattern", std::string{c.pattern}, false);
        node.SetValue("amplitude", amplitude, false);
        node.SetValue("distortion", distortion, false);
        node.SetValue("lacunarity", lacunarity, false);
        node.SetValue("jitter", jitter, false);
        node.SetValue("pivot", pivot, false);
        const bool unifiedWorley = std::string{c.pattern} == "mtlx_unified_noise_3d_worley";
        // The plain Worley pattern reads its style from "octaves", so it gets c.style there; the
        // others get the count of 3 that the fractal formulas assume.
        node.SetValue("octaves", std::string{c.pattern} == "mtlx_worley_noise_3d" ? c.style : octaves, false);
        // The unified Worley pattern reads its style from "additive" instead.
        node.SetValue("additive", unifiedWorley ? c.style : 1, false);
        node.SetValue("out_min", lo, false);
        node.SetValue("out_max", hi, false);
        node.SetValue("output_channel", c.outputChannel, false);
        // Deliberately uneven: the expected position p below is not multiplied by it, so a pattern
        // that did tile would fail.
        node.SetValue("tiling", float3{3.0f, 0.5f, 2.0f}, false);
        if (c.linkIn) g.LinkGlobal("n", "in", test::kSourcePosition);
        const ShaderPlan plan = g.Plan("n");
        ASSERT_TRUE(plan.Valid());
        for (int i = 0; i < test::kGridPoints; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            const float3 p = c.linkIn ? sg.position : sg.objectPosition;
            ASSERT_TRUE(SameColor(test::RunPlan(plan, sg), c.expected(p, c.style), 1e-5f)) << "point " << i;
        }
    }
}

// A float linked into "octaves" is read by value, and a stored count of
// 10^9 is bounded before the loop: both plans finish, with the values of 1
// and of 64 octaves.
TEST_P(CellNoiseNodeTest, OctaveCountsAreBounded) {
    struct Case {
        const char *what;
        int stored;
        bool linkFloat;
        // The count that the plan should behave as if it had been given; the direct call below
        // uses it.
        int effective;
    } cases[] = {
        {"a linked float 1.0", 0, true, 1}, {"10^9 stored", 1000000000, false, 64},
        {"none", 0, false, 0},              {"negative", -4, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("cell_noise", "n");
        node.SetValue("pattern", std::string{"worley2"}, false);
        // In the linked case this stores 0, which alone would make the result 0, so the test also
        // shows that the link wins. Reading the bits of 1.0f as an integer would give 1065353216,
        // bounded to 64 octaves instead of 1.
        node.SetValue("octaves", c.stored, false);
        node.SetValue("lacunarity", 1.9f, false);
        if (c.linkFloat) g.LinkConstant<float>("n", "octaves", float4{1.0f});
        const ShaderPlan plan = g.Plan("n");
        for (int i = 0; i < 5; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            // Neither "additive" nor "tiling" is set on the node, so this expectation also relies
            // on its defaults: summed octaves and an unscaled position.
            const float expected = cell_noise_eval(sg.objectPosition, CellularPattern::Worley2, c.effective, true, 1.9f);
            EXPECT_EQ(test::RunPlan(plan, sg).x, expected);
        }
    }
    EXPECT_EQ(cell_noise_eval(float3{0.3f}, CellularPattern::Noise, 0, true, 2.0f), 0.0f) << "zero octaves give 0";
}

TEST(CellularNoise, OctaveProperties) {
    const float3 p{0.71f, -2.3f, 1.45f};
    // Keeping the maximum, each further octave can only raise the result.
    float previous = 0.0f;
    // One more octave leaves the earlier ones as they were and only adds a candidate to the
    // maximum. Starting previous at 0 is valid because results are clamped to 0 or more.
    for (int n = 1; n <= 5; ++n) {
        const float v = cell_noise_eval(p, CellularPattern::Noise, n, false, 2.3f);
        EXPECT_GE(v, previous) << n << " octaves";
        previous = v;
    }
    // Summed at lacunarity 1, every octave sees the same point: the weights
    // cancel in the normalization.
    for (CellularPattern pattern : {CellularPattern::Noise, CellularPattern::Cell, CellularPattern::Worley2})
        EXPECT_NEAR(cell_noise_eval(p, pattern, 4, true, 1.0f), cell_noise_eval(p, pattern, 1, true, 1.0f), 1e-6f);
}

// Cell noise is constant on every unit cube, negative coordinates included,
// and differs between neighbouring cubes.
TEST(MaterialXNoise, CellNoiseIsConstantPerUnitCube) {
    for (int i = -3; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j) {
            // The remainder keeps the sign of i * j, so z runs over -2..2 and takes negative
            // values too, without a third loop.
            const float3 corner{static_cast<float>(i), static_cast<float>(j), static_cast<float>(i * j % 3)};
            SCOPED_TRACE(testing::Message() << corner.x << " " << corner.y << " " << corner.z);
            const float value = CellNoiseFloat(corner);
            const float3 triple = CellNoiseVec3(corner);
            // The offsets stay below 1 in each component, so corner + offset has the same floor as
            // the corner, and the comparisons can be exact.
            for (const float3 offset : {float3{0.5f}, float3{0.999f, 0.0f, 0.25f}, float3{0.01f, 0.99f, 0.7f}}) {
                EXPECT_EQ(CellNoiseFloat(corner + offset), value);
                EXPECT_TRUE(SameColor(float4{CellNoiseVec3(corner + offset).x, CellNoiseVec3(corner + offset).y,
                                             CellNoiseVec3(corner + offset).z, 0.0f},
                                      triple, 0.0f));
            }
            // A step of 0.001 below the corner already belongs to cube i - 1. At i = 0 this
            // catches truncation toward zero, which would put -0.001 into cube 0.
            EXPECT_NE(CellNoiseFloat(corner - float3{0.001f, 0.0f, 0.0f}), value) << "the cube below";
            EXPECT_NE(CellNoise3d(corner + float3{0.0f, 1.0f, 0.0f}), value) << "the cube above";
            for (int c = 0; c < 3; ++c) {
                EXPECT_GE(triple[c], 0.0f);
                EXPECT_LE(triple[c], 1.0f);
            }
        }
}

TEST(MaterialXNoise, PerlinAndFractal) {
    // Gradient noise vanishes at integer points, where the offset to the lattice corner is zero;
    // the points (i, -i, 3) include negative coordinates.
    for (int i = -2; i <= 2; ++i)
        EXPECT_EQ(PerlinNoise3d(float3{static_cast<float>(i), static_cast<float>(-i), 3.0f}), 0.0f) << i;
    const float3 p{0.3f, 1.7f, -0.45f};
    const float n = PerlinNoise3d(p);
    // If n were 0, the one-octave and the 1.75 n cases below would also pass for a function that
    // returned 0 all the time.
    ASSERT_NE(n, 0.0f);
    struct Case {
        const char *what;
        // With lacunarity 1 the three octaves sample the same point, so their weights add up: 1 +
        // 0.5 + 0.25 = 1.75. In the last case, diminish 0.99 still leaves a weight of about 0.53
        // at octave 64, so stopping at a clearly different count would change the sum.
        float got, expected;
    } cases[] = {
        {"no octave", PerlinFractal3d(p, 0, 2.0f, 0.5f), 0.0f},
        {"negative octaves", PerlinFractal3d(p, -3, 2.0f, 0.5f), 0.0f},
        {"one octave", PerlinFractal3d(p, 1, 2.0f, 0.5f), n},
        {"lacunarity 1, diminish 0.5, 3 octaves", PerlinFractal3d(p, 3, 1.0f, 0.5f), 1.75f * n},
        {"10^9 octaves are 64", PerlinFractal3d(p, 1000000000, 1.01f, 0.99f), PerlinFractal3d(p, 64, 1.01f, 0.99f)},
    };
    for (const Case &c : cases) EXPECT_NEAR(c.got, c.expected, 1e-6f) << c.what;
}

// Worley distances come out ascending whatever the metric; metric 0 takes
// square roots (every other metric but 2 and 3 leaves squares); jitter 0
// puts the feature points at the cell centres.
TEST(MaterialXNoise, WorleyDistancesAscend) {
    for (int i = 0; i < test::kGridPoints; ++i) {
        const float3 p = test::GridPoint(i).position * 1.7f;
        for (int metric : {0, 1, 2, 3}) {
            // The third argument is the style and the fourth the metric. Style 0 returns the three
            // smallest distances in x, y and z.
            const float3 s = WorleyNoise3d(p, 0.9f, 0, metric);
            EXPECT_LE(s.x, s.y) << "point " << i << " metric " << metric;
            EXPECT_LE(s.y, s.z) << "point " << i << " metric " << metric;
        }
        // The same point under metrics 0 and 1, so squaring the first result must give the second,
        // component by component.
        const float3 root = WorleyNoise3d(p, 0.9f, 0, 0), square = WorleyNoise3d(p, 0.9f, 0, 1);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(root[c] * root[c], square[c], 1e-5f);
    }
    // The point is the centre of its cell, whose corner is (2, -4, 0). With jitter 0 its own
    // feature point lies at distance 0 and those of the six face neighbours at 1, which is why the
    // second and third distances are both 1.
    const float3 centre = WorleyNoise3d(float3{2.5f, -3.5f, 0.5f}, 0.0f, 0, 0);
    EXPECT_NEAR(centre.x, 0.0f, 1e-6f);
    EXPECT_NEAR(centre.y, 1.0f, 1e-6f);
    EXPECT_NEAR(centre.z, 1.0f, 1e-6f);
    // Style 1: the triple of the cell whose feature point is nearest, the
    // same everywhere near that point.
    const float3 near = WorleyNoise3d(float3{2.5f, -3.5f, 0.5f}, 0.0f, 1, 0);
    // Moved by at most 0.1 per axis, the point stays in the same cell and closest to the same
    // centre, so the triple must match exactly.
    const float3 alsoNear = WorleyNoise3d(float3{2.6f, -3.45f, 0.4f}, 0.0f, 1, 0);
    EXPECT_TRUE(SameColor(float4{near.x, near.y, near.z, 0.0f}, alsoNear, 0.0f));
    // With jitter 0 the nearest feature point lies in the query's own cell, so the triple is the
    // cell noise of that cell, which any point inside the cube gives.
    EXPECT_TRUE(SameColor(float4{near.x, near.y, near.z, 0.0f}, CellNoiseVec3(float3{2.5f, -3.5f, 0.5f}), 0.0f));
}

} // namespace
} // namespace orvane
