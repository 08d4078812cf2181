// The "random_color" node: a stable colour per object identifier, different
// across objects, drawn as written out here from the kernel maths' random
// stream.

#include "Scene/Internal/PatternNodeTestSupport.h"

#include "Internal/Utility/Hsv.h"
#include "Internal/Utility/Random.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

// Hue bounds are offsets in turns, saturation bounds are relative changes and value bounds are
// absolute offsets. All zero therefore leaves the input colour as it is.
struct Ranges {
    float hueMin = 0.0f, hueMax = 0.0f, saturationMin = 0.0f, saturationMax = 0.0f, valueMin = 0.0f, valueMax = 0.0f;
};

float3 Expected(float3 input, uint32_t id, const Ranges &r) {
    float3 hsv = rgbtohsv(input);
    // The divisor is 2^28, so large identifiers give quotients of up to 16, and fract brings them
    // back into [0, 1).
    uint32_t state = rng_init(compute::fract(static_cast<float>(id) / 268435456.0f));
    // Initialisers in one declaration run left to right, which fixes the first draw to hue, the
    // second to saturation and the third to value. Another order would give other colours from the
    // same stream.
    const float u1 = rng_next(state), u2 = rng_next(state), u3 = rng_next(state);
    // Hue is a circle and wraps, so 0.95 + 0.1 becomes 0.05, while saturation and value stop at 0
    // and 1.
    hsv.x = compute::fract(hsv.x + r.hueMin + u1 * (r.hueMax - r.hueMin));
    // With both bounds at -1 the factor is 0 whatever the draw, which makes the result grey.
    hsv.y = std::clamp(hsv.y * (1.0f + r.saturationMin + u2 * (r.saturationMax - r.saturationMin)), 0.0f, 1.0f);
    hsv.z = std::clamp(hsv.z + r.valueMin + u3 * (r.valueMax - r.valueMin), 0.0f, 1.0f);
    return hsvtorgb(hsv);
}

ShaderPlan Build(PatternGraph &g, const Ranges &r) {
    GraphNode &node = g.Add("random_color", "rc");
    node.SetValue("hue_min", r.hueMin, false);
    node.SetValue("hue_max", r.hueMax, false);
    node.SetValue("saturation_min", r.saturationMin, false);
    node.SetValue("saturation_max", r.saturationMax, false);
    node.SetValue("value_min", r.valueMin, false);
    node.SetValue("value_max", r.valueMax, false);
    g.LinkUnitColor("rc", "input");
    return g.Plan("rc");
}

class RandomColorNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(RandomColorNodeTest);

TEST_P(RandomColorNodeTest, DrawsPerObject) {
    const Ranges cases[] = {
        Ranges{},                                              // the defaults: the input
        Ranges{0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},            // any hue
        Ranges{-0.1f, 0.1f, -0.5f, 0.5f, -0.2f, 0.3f},
        Ranges{0.0f, 0.0f, -1.0f, -1.0f, 0.0f, 0.0f},          // grey
    };
    for (const Ranges &r : cases) {
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        const ShaderPlan plan = Build(g, r);
        ASSERT_TRUE(plan.Valid());
        for (int i = 0; i < test::kGridPoints; ++i) {
            ShaderGlobals sg = test::GridPoint(i);
            // Ten identifiers, 1000 to 1333, repeat over the grid: points 0 and 10 share one while
            // their input colours come from their own grid points.
            sg.idHash = 1000u + 37u * static_cast<uint32_t>(i % 10);
            ASSERT_TRUE(SameColor(test::RunPlan(plan, sg), Expected(test::UnitColor(sg), sg.idHash, r), 1e-5f))
                << "point " << i;
        }
    }
}

// Two hits on one object agree; objects get different colours, with hues
// spread over the whole range.
TEST_P(RandomColorNodeTest, StablePerObjectAndDifferentAcross) {
    PatternGraph g;
    GraphNode &node = g.Add("random_color", "rc");
    node.SetValue("input", float3{0.9f, 0.3f, 0.2f}, false);
    node.SetValue("hue_max", 1.0f, false);
    // The maximum stays 0, so saturation is scaled by 0.7 to 1 and remains well above zero. A grey
    // result would have no hue for the mean below.
    node.SetValue("saturation_min", -0.3f, false);
    node.SetValue("value_min", -0.3f, false);
    const ShaderPlan plan = g.Plan("rc");
    std::set<std::tuple<float, float, float>> colors;
    double hueSum = 0.0;
    constexpr uint32_t kObjects = 400;
    for (uint32_t id = 0; id < kObjects; ++id) {
        ShaderGlobals a = test::GridPoint(3), b = test::GridPoint(71);
        // Multiplying by an odd constant modulo 2^32 maps distinct ids to distinct hashes, spread
        // over the whole range.
        a.idHash = b.idHash = id * 2654435761u;
        const float4 ca = test::RunPlan(plan, a), cb = test::RunPlan(plan, b);
        // Zero tolerance: the colour may depend on the identifier but not on anything else that
        // differs between the two grid points.
        ASSERT_TRUE(SameColor(ca, float3{cb.x, cb.y, cb.z}, 0.0f)) << "object " << id;
        colors.emplace(ca.x, ca.y, ca.z);
        hueSum += rgbtohsv(float3{ca.x, ca.y, ca.z}).x;
    }
    EXPECT_GE(colors.size(), kObjects - 2) << "distinct objects, distinct colours";
    // Uniform hues have a standard deviation of about 0.289, so the mean of 400 has about 0.014,
    // and 0.05 is roughly 3.5 times that.
    EXPECT_NEAR(hueSum / kObjects, 0.5, 0.05) << "hues uniform over a turn";
}

} // namespace
} // namespace orvane
