// The "random_value" node: lerp(min, max, r), r drawn from the seed sum
// (seed + in) / 2^28 as written out here.

#include "Scene/Internal/PatternNodeTestSupport.h"

#include "Internal/Utility/Random.h"

namespace orvane {
namespace {

using test::PatternGraph;

// The seed is converted to float before "in" is added, so a fractional "in" counts. The bounds may
// be reversed: with 1 and -1 the result falls from 1 towards -1 as the draw grows.
float Expected(int seed, float in, float lo, float hi) {
    uint32_t state = rng_init((static_cast<float>(seed) + in) / 268435456.0f);
    return lo + rng_next(state) * (hi - lo);
}

float Draw(int seed, float in, float lo, float hi) {
    ShaderNode::ResetParameterBlock();
    PatternGraph g;
    GraphNode &node = g.Add("random_value", "rv");
    node.SetValue("seed", seed, false);
    node.SetValue("in", in, false);
    node.SetValue("min", lo, false);
    node.SetValue("max", hi, false);
    const float4 r = test::RunPlan(g.Plan("rv"), ShaderGlobals{});
    EXPECT_EQ(r.x, r.w) << "a float fills all four components";
    return r.x;
}

class RandomValueNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(RandomValueNodeTest);

TEST_P(RandomValueNodeTest, DrawsFromTheSeedSum) {
    struct Case {
        int seed;
        float in, lo, hi;
    } cases[] = {
        {0, 0.0f, 0.0f, 1.0f}, {7, 0.25f, 0.0f, 1.0f}, {3, 12.5f, -2.0f, 5.0f}, {100, 0.0f, 1.0f, -1.0f},
        {42, 0.0f, 0.3f, 0.3f},
    };
    for (const Case &c : cases) EXPECT_FLOAT_EQ(Draw(c.seed, c.in, c.lo, c.hi), Expected(c.seed, c.in, c.lo, c.hi));
    // Exact equality holds because the draw is multiplied by hi - lo = 0.
    EXPECT_EQ(Draw(42, 0.0f, 0.3f, 0.3f), 0.3f) << "min = max: the constant";
    EXPECT_EQ(Draw(1, 0.0f, 0.0f, 1.0f), Draw(0, 1.0f, 0.0f, 1.0f)) << "only the sum counts";
    // 16 * 5.01 = 80.16 and 16 * 5.05 = 80.8 both have integer part 80, whereas seeds 5 and 6 in
    // the next check give 80 and 96.
    EXPECT_EQ(Draw(5, 0.01f, 0.0f, 1.0f), Draw(5, 0.05f, 0.0f, 1.0f)) << "16 (seed + in) has the same integer part";
    EXPECT_NE(Draw(5, 0.0f, 0.0f, 1.0f), Draw(6, 0.0f, 0.0f, 1.0f));
    // The seed linked to a float counts by value.
    PatternGraph g;
    g.Add("random_value", "rv");
    // The linked 9.7 is truncated to 9, hence the 9 passed to Expected; reinterpreting its bits as
    // an integer would give a far larger seed.
    g.LinkConstant<float>("rv", "seed", float4{9.7f});
    EXPECT_EQ(test::RunPlan(g.Plan("rv"), ShaderGlobals{}).x, Expected(9, 0.0f, 0.0f, 1.0f));
}

} // namespace
} // namespace orvane
