// The "composite_noise" node through its plans on a grid of shading points,
// against the kernel maths' fractal noise called directly: channel counts,
// the colour ramp of channel 1, amplitude, tiling, the linked position and
// bounded octave counts.

#include "Scene/Internal/PatternNodeTestSupport.h"

#include "Internal/Utility/NoiseFractal.h"

#include <functional>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

// Compares plans with direct calls to the noise function, so what is tested is how the node feeds
// it and shapes its result, not the noise itself. Each case pairs node settings with a function
// from a point to the expected colour. The sampled point is the object position unless "in" is
// linked, and both sides have to use the same one.
class CompositeNoiseNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(CompositeNoiseNodeTest);

TEST_P(CompositeNoiseNodeTest, PlansAgreeWithTheNoise) {
    const float3 tiling{1.5f, 0.5f, 2.0f};
    const float3 color1{0.2f, 0.4f, 0.1f}, color2{1.0f, 0.0f, 0.6f};
    const float distortion = 0.3f, lacunarity = 2.1f;
    using Expected = std::function<float3(const float3 &p)>;
    // Returns a function of the untiled point, with tiling applied inside. The inner lambda copies
    // its captures because it outlives this call, and references to channel and octaves would
    // dangle. The variable shares its name with the namespace, but lookup before :: ignores
    // variables.
    const auto noise = [&](int channel, int octaves) {
        return [=](const float3 &p) { return noise::CompositeNoise(p * tiling, octaves, distortion, lacunarity, channel); };
    };
    // With channel 1, amplitude scales the noise before it mixes the colours: a noise of 0.75 at
    // amplitude 2 goes 1.5 times the way from color1 to color2. With other channels it scales the
    // noise directly and the colours play no part.
    struct Case {
        const char *what;
        int channel;
        float amplitude;
        // The node bounds this count to 0 through 64, so the extreme cases expect the noise at
        // exactly those limits.
        int octaves;
        bool linkIn;
        Expected expected;
    } cases[] = {
        {"one channel onto the colours", 1, 1.0f, 3, false,
         [&](const float3 &p) { return color1 + noise(1, 3)(p) * (color2 - color1); }},
        {"amplitude 2 extrapolates past color2", 1, 2.0f, 2, true,
         [&](const float3 &p) { return color1 + 2.0f * noise(1, 2)(p) * (color2 - color1); }},
        {"amplitude 0 gives color1", 1, 0.0f, 2, false, [&](const float3 &) { return color1; }},
        {"two channels, the third 0", 2, 1.5f, 4, false, [&](const float3 &p) { return 1.5f * noise(2, 4)(p); }},
        {"three channels", 3, 0.7f, 2, true, [&](const float3 &p) { return 0.7f * noise(3, 2)(p); }},
        {"three channels, amplitude 0", 3, 0.0f, 2, false, [&](const float3 &) { return float3{0.0f}; }},
        {"channel 0: one channel, no colours", 0, 1.0f, 3, false, [&](const float3 &p) { return noise(0, 3)(p); }},
        {"channel 7: the same", 7, 1.0f, 3, false, [&](const float3 &p) { return noise(0, 3)(p); }},
        {"10^9 octaves are 64", 3, 1.0f, 1000000000, false, [&](const float3 &p) { return noise(3, 64)(p); }},
        {"negative octaves sum none", 3, 1.0f, -2, false, [&](const float3 &p) { return noise(3, 0)(p); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("composite_noise", "n");
        node.SetValue("output_channel", c.channel, false);
        node.SetValue("amplitude", c.amplitude, false);
        node.SetValue("octaves", c.octaves, false);
        node.SetValue("distortion", distortion, false);
        node.SetValue("lacunarity", lacunarity, false);
        node.SetValue("tiling", tiling, false);
        node.SetValue("color1", color1, false);
        node.SetValue("color2", color2, false);
        node.SetValue("in", float3{9.0f, 9.0f, 9.0f}, false); // unlinked: never read
        if (c.linkIn) g.LinkGlobal("n", "in", test::kSourcePosition);
        const ShaderPlan plan = g.Plan("n");
        ASSERT_TRUE(plan.Valid());
        for (int i = 0; i < test::kGridPoints; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            const float4 r = test::RunPlan(plan, sg);
            // The link supplies the shading position; without it the object position is expected,
            // whatever is stored in "in".
            ASSERT_TRUE(SameColor(r, c.expected(c.linkIn ? sg.position : sg.objectPosition))) << "point " << i;
            if (c.channel == 2) {
                // The unused third channel has to be exactly 0, a stricter check than the colour
                // comparison above.
                ASSERT_EQ(r.z, 0.0f);
            }
        }
    }
}

// A float linked into "octaves" counts by value.
TEST_P(CompositeNoiseNodeTest, LinkedFloatOctavesCountByValue) {
    PatternGraph g;
    g.Add("composite_noise", "n").SetValue("output_channel", 3, false);
    // The float 3.0 has to arrive as the integer 3. Its bit pattern read as an integer would be
    // 1077936128, which the bound would turn into 64 octaves.
    g.LinkConstant<float>("n", "octaves", float4{3.0f});
    const ShaderPlan plan = g.Plan("n");
    for (int i = 0; i < 10; ++i) {
        const ShaderGlobals sg = test::GridPoint(i);
        // The settings not stored above take the node's defaults: distortion 0, lacunarity 1.92,
        // and a tiling and amplitude that leave the point and the noise unscaled.
        EXPECT_TRUE(SameColor(test::RunPlan(plan, sg), noise::CompositeNoise(sg.objectPosition, 3, 0.0f, 1.92f, 3)));
    }
}

} // namespace
} // namespace orvane
