// The pattern noise library (golden values of its hashes, fade, gradients,
// constants and clamps; lattice zeros; the fractal blend) and the "noise2d"
// node, whose plans agree with the library called directly on a grid of
// shading points.

#include "Scene/Internal/PatternNodeTestSupport.h"

#include "Internal/Utility/NoiseCellular.h"
#include "Internal/Utility/NoiseSimplex.h"
#include "Scene/Internal/Noise2DNode.h"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

// Checks the noise functions first by direct calls and then through plans of the noise2d node. The
// library tests pin hashes, gradients, clamps and octave sums to fixed numbers or to simpler
// functions of the same library. The node tests take the library itself as their reference, so a
// change in a noise function moves both sides of their comparison and shows up only in the library
// tests. Bits lets float constants be compared by their exact representation.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Published values of the library, checked against its definition by hand.
TEST(NoiseLibrary, GoldenValues) {
    // The scale functions are called with 1, so each returns its bare constant; 0x3E800000, for
    // example, is 0.25.
    struct Case {
        const char *what;
        uint32_t got, expected;
    } hashes[] = {
        {"hash_uint(0)", hash_uint(0u), 0x9519DC65u},
        {"hash_uint2(0, 0)", hash_uint2(0u, 0u), 0xDC3D74F9u},
        {"hash_uint3(0, 0, 0)", hash_uint3(0u, 0u, 0u), 0x9C6EEDFBu},
        {"hash_uint4(0, 0, 0, 0)", hash_uint4(0u, 0u, 0u, 0u), 0x1C900BCCu},
        {"hash_int(-1, 0) is hash_uint2 of the bits", hash_int(-1, 0), hash_uint2(0xFFFFFFFFu, 0u)},
        {"hash_int3 is hash_uint3 of the bits", hash_int3(-7, 3, -1), hash_uint3(0xFFFFFFF9u, 3u, 0xFFFFFFFFu)},
        // the scale constants, bit for bit
        {"scale 1-D", Bits(noise_scale1(1.0f)), 0x3E800000u},
        {"scale 2-D", Bits(noise_scale2(1.0f)), 0x3F295E9Eu},
        {"scale 3-D", Bits(noise_scale3(1.0f)), 0x3F7B645Au},
        {"scale 4-D", Bits(noise_scale4(1.0f)), 0x3F559B3Du},
    };
    for (const Case &c : hashes) EXPECT_EQ(c.got, c.expected) << c.what;

    // Both 1-D gradient rows fit a magnitude of 1 + (hash & 7), negated when bit 3 is set: 9 gives
    // -2 and 7 gives 8 * 0.5 = 4. The fade at 0.25 is 10 t^3 - 15 t^4 + 6 t^5 = 0.15625 - 0.05859
    // + 0.00586 = 0.10352. Rows about truncation compare two calls whose arguments share the same
    // whole part.
    struct Value {
        const char *what;
        float got, expected;
    } values[] = {
        {"hash_uint_to_float(0)", hash_uint_to_float(0u), 0.58243f},
        {"hash_float_to_float hashes the value 0 for 0.3", hash_float_to_float(0.3f), hash_float_to_float(0.7f)},
        {"hash_float2_to_float truncates", hash_float2_to_float(float2{2.9f, 1.2f}), hash_uint2_to_float(2u, 1u)},
        {"fade(0)", fade(0.0f), 0.0f},
        {"fade(0.5)", fade(0.5f), 0.5f},
        {"fade(1)", fade(1.0f), 1.0f},
        {"fade(0.25)", fade(0.25f), 0.103515625f},
        {"1-D gradient, hash 9: magnitude 2, negated", noise_grad(9u, 1.0f), -2.0f},
        {"1-D gradient, hash 7: magnitude 8", noise_grad(7u, 0.5f), 4.0f},
        {"2-D gradient, hash 5: 2x - y", noise_grad(5u, 0.3f, 0.7f), 2.0f * 0.3f - 0.7f},
        {"2-D gradient, hash 2: x - 2y", noise_grad(2u, 0.3f, 0.7f), 0.3f - 2.0f * 0.7f},
        {"3-D gradient, hash 12: y + x", noise_grad(12u, 0.1f, 0.2f, 0.4f), 0.2f + 0.1f},
        {"3-D gradient, hash 3: -x - y", noise_grad(3u, 0.1f, 0.2f, 0.4f), -0.1f - 0.2f},
        {"3-D gradient, hash 6: x - z", noise_grad(6u, 0.1f, 0.2f, 0.4f), -0.4f + 0.1f},
        {"4-D gradient, hash 31: -y - z - w", noise_grad(31u, 0.1f, 0.2f, 0.4f, 0.8f), -0.2f - 0.4f - 0.8f},
        {"4-D gradient, hash 0: x + y + z", noise_grad(0u, 0.1f, 0.2f, 0.4f, 0.8f), 0.1f + 0.2f + 0.4f},
        {"random_float_offset truncates its seed", random_float_offset(0.7f), random_float_offset(0.0f)},
    };
    for (const Value &v : values) EXPECT_NEAR(v.got, v.expected, 1e-5f) << v.what;

    // Each call overwrites cell, so it must be checked before the next one. For -1.25 the cell is
    // -2 and the fraction -1.25 + 2 = 0.75.
    int32_t cell = 0;
    EXPECT_EQ(floorfrac(-1.25f, cell), 0.75f);
    EXPECT_EQ(cell, -2);
    EXPECT_EQ(floorfrac(-0.25f, cell), 0.75f);
    EXPECT_EQ(cell, -1) << "the cell below, not truncation";
    EXPECT_TRUE(std::isnan(floorfrac(std::numeric_limits<float>::quiet_NaN(), cell)));
    EXPECT_EQ(cell, 0) << "a NaN cell converts to 0";
    // 3e9 is a whole number that a float holds exactly, so its fraction is 0. The wrapped cell is
    // 3000000000 - 2^32 = -1294967296.
    EXPECT_EQ(floorfrac(3e9f, cell), 0.0f);
    EXPECT_EQ(cell, static_cast<int32_t>(3000000000u)) << "cells beyond the int range wrap";
}

// Every seed offset lies in [100, 200]; the fractal sums clamp detail to
// [0, 15] (to [0, 16] for fractal_noise) and roughness to [0, 1].
TEST(NoiseLibrary, OffsetsAndClamps) {
    // Whole seeds are enough, since the offset functions truncate their seed.
    for (float seed = 0.0f; seed < 6.0f; seed += 1.0f) {
        const float2 o2 = random_float2_offset(seed);
        const float3 o3 = random_float3_offset(seed);
        const float4 o4 = random_float4_offset(seed);
        for (float v : {random_float_offset(seed), o2.x, o2.y, o3.x, o3.y, o3.z, o4.x, o4.y, o4.z, o4.w}) {
            EXPECT_GE(v, 100.0f) << "seed " << seed;
            EXPECT_LE(v, 200.0f) << "seed " << seed;
        }
    }
    // No coordinate is whole. On the lattice every octave has the same value, so the normalized
    // sum would not depend on detail or roughness and the clamp cases would pass without any
    // clamp.
    const float3 p{0.37f, -1.61f, 2.23f};
    struct Case {
        const char *what;
        float got, expected;
    } cases[] = {
        {"detail 40 is 15", fractal_noise_3d(p, 40.0f, 0.7f), fractal_noise_3d(p, 15.0f, 0.7f)},
        {"detail 16 is 15", fractal_noise_3d(p, 16.0f, 0.7f), fractal_noise_3d(p, 15.0f, 0.7f)},
        {"fractal_noise: detail 40 is 16", fractal_noise(p, 40.0f, 0.7f), fractal_noise(p, 16.0f, 0.7f)},
        {"negative detail is 0", fractal_noise_2d(p.xy(), -3.0f, 0.7f), fractal_noise_2d(p.xy(), 0.0f, 0.7f)},
        {"detail 0 is the first octave", fractal_noise_4d(float4{p.x, p.y, p.z, 0.5f}, 0.0f, 0.7f),
         noise_4d(float4{p.x, p.y, p.z, 0.5f})},
        {"roughness 3 is 1", fractal_noise_1d(p.x, 4.0f, 3.0f), fractal_noise_1d(p.x, 4.0f, 1.0f)},
        {"roughness -1 keeps the first octave only", fractal_noise_3d(p, 6.0f, -1.0f), noise_3d(p)},
    };
    // Exact equality is right here: after clamping, both calls do the same arithmetic.
    for (const Case &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_NE(fractal_noise(p, 16.0f, 0.7f), fractal_noise(p, 15.0f, 0.7f)) << "fractal_noise has one more octave";
    // A fractional detail blends the normalized sums of n + 1 and n + 2 octaves.
    const float r = 0.5f;
    const float n0 = noise_3d(p), n1 = noise_3d(p * 2.0f), n2 = noise_3d(p * 4.0f);
    // Detail 1.5 lies halfway between two octaves and three. With roughness 0.5 the sums are
    // divided by 1.5 and 1.75, their total weights, before they are blended half and half.
    const float blend = 0.5f * ((n0 + r * n1) / (1.0f + r)) + 0.5f * ((n0 + r * n1 + r * r * n2) / (1.0f + r + r * r));
    EXPECT_NEAR(fractal_noise_3d(p, 1.5f, r), blend, 1e-6f);
}

// Gradient noise is 0 on the integer lattice, negative cells included, and
// its signed forms stay within about [-1, 1] with a mean near 0.
TEST(NoiseLibrary, LatticeZerosAndRange) {
    for (int x = -3; x <= 3; ++x)
        for (int y = -2; y <= 2; ++y) {
            // The third coordinate x - y, and the fourth, -x, stay whole, so each call lands on a
            // lattice point.
            const float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(x - y);
            SCOPED_TRACE(testing::Message() << x << " " << y);
            EXPECT_EQ(perlin_1d(fx), 0.0f);
            EXPECT_EQ(perlin_2d(fx, fy), 0.0f);
            EXPECT_EQ(perlin_3d(fx, fy, fz), 0.0f);
            EXPECT_EQ(perlin_4d(fx, fy, fz, -fx), 0.0f);
            EXPECT_EQ(noise_perlin_2d(float2{fx, fy}), 0.0f);
            EXPECT_EQ(snoise(float3{fx, fy, fz}), 0.0f);
            // The unsigned form maps the signed range to [0, 1], so a signed 0 becomes 0.5.
            EXPECT_EQ(noise_3d(float3{fx, fy, fz}), 0.5f);
        }
    // The seed is fixed to make failures repeatable. One generator serves all four noises in turn,
    // so reordering the table or changing kSamples gives the later ones other points.
    std::mt19937 rng{7};
    std::uniform_real_distribution<float> coordinate{-50.0f, 50.0f};
    using Noise = std::function<float(float4)>;
    const std::pair<const char *, Noise> noises[] = {
        {"1-D", [](float4 p) { return snoise_1d(p.x); }},
        {"2-D", [](float4 p) { return snoise_2d(p.xy()); }},
        {"3-D", [](float4 p) { return snoise_3d(p.xyz()); }},
        {"4-D", [](float4 p) { return snoise_4d(p); }},
    };
    for (const auto &[name, noise] : noises) {
        // A double, so that adding 20000 floats loses no precision that matters to the mean.
        double sum = 0.0;
        float largest = 0.0f;
        constexpr int kSamples = 20000;
        for (int i = 0; i < kSamples; ++i) {
            // All four coordinates are drawn even for the 1-D noise, so each noise uses up the
            // same number of draws. The braces fix the order of the draws from left to right,
            // which function arguments would not.
            const float v = noise(float4{coordinate(rng), coordinate(rng), coordinate(rng), coordinate(rng)});
            sum += v;
            largest = std::max(largest, std::abs(v));
        }
        EXPECT_LE(largest, 1.05f) << name;
        // Without this lower bound a noise that returned 0 everywhere would pass the other two
        // checks.
        EXPECT_GE(largest, 0.5f) << name << ": the noise uses its range";
        EXPECT_NEAR(sum / kSamples, 0.0, 0.02) << name;
    }
}

// Distortion 0 leaves the texture position alone; the colour's first channel
// is the value.
TEST(NoiseLibrary, NoiseTexture) {
    const float3 p{1.3f, -0.4f, 2.2f};
    float value = 0.0f;
    float3 color{0.0f};
    // value and color are outputs, and the second call below overwrites them.
    noise_texture_3d(p, 3.5f, 0.6f, 0.0f, value, color);
    EXPECT_EQ(value, fractal_noise_3d(p, 3.5f, 0.6f));
    EXPECT_EQ(color.x, value);
    // The second channel is the same fractal sum taken at a shifted position. The offset is at
    // least 100 on each axis, so the two channels read distant parts of the noise.
    EXPECT_EQ(color.y, fractal_noise_3d(p + random_float3_offset(3.0f), 3.5f, 0.6f));
    noise_texture_3d(p, 3.5f, 0.6f, 0.8f, value, color);
    EXPECT_NE(value, fractal_noise_3d(p, 3.5f, 0.6f)) << "distortion moves the position";
}

class Noise2DNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(Noise2DNodeTest);

// Each mode and dimension through its plan on a grid of shading points,
// against the library called directly on the same points.
TEST_P(Noise2DNodeTest, PlansAgreeWithTheLibrary) {
    // The two factors differ, so swapped axes or a tiling applied to one axis only would show.
    const float2 tiling{2.0f, 3.0f};
    // The fractional detail makes the texture modes go through the blend of two octave sums, and a
    // distortion other than 0 moves the position.
    const float scale = 1.7f, detail = 2.5f, roughness = 0.6f, distortion = 0.4f;
    const int octaves = 3;
    using Expected = std::function<float3(const ShaderGlobals &)>;
    const auto splat = [](float v) { return float3{v, v, v}; };
    const auto texture = [&](int dimension) {
        // This inner function is kept in the case table after the outer one has returned, so it
        // must copy dimension instead of referring to it.
        return [=](const ShaderGlobals &sg) {
            float value;
            float3 color;
            const float3 P = sg.position;
            if (dimension == 1) noise_texture_1d(P.x * scale, detail, roughness, distortion, value, color);
            else if (dimension == 2) noise_texture_2d(sg.uv * scale, detail, roughness, distortion, value, color);
            else if (dimension == 3) noise_texture_3d(P * scale, detail, roughness, distortion, value, color);
            else noise_texture_4d(float4{P.x, P.y, P.z, 0.0f} * scale, detail, roughness, distortion, value, color);
            return color;
        };
    };
    struct Case {
        const char *what;
        int mode, dimension;
        // Links the shading position to texcoord. Modes 0 and 2 then read its x and y without
        // tiling, while the simplex mode is expected to use the object position.
        bool linkTexcoord;
        Expected expected;
    } cases[] = {
        {"perlin of the tiled uv", 0, 3, false, [&](const ShaderGlobals &sg) { return splat(noise_perlin_2d(sg.uv * tiling)); }},
        {"perlin of the linked texcoord, untiled", 0, 3, true,
         [&](const ShaderGlobals &sg) { return splat(noise_perlin_2d(sg.position.xy())); }},
        {"fractal", 1, 3, false,
         [&](const ShaderGlobals &sg) {
             // The fractal mode runs the 3-D noise in the plane z = 0 with roughness 1.
             const float2 c = sg.uv * tiling;
             return splat(fractal_noise(float3{c.x, c.y, 0.0f}, static_cast<float>(octaves), 1.0f));
         }},
        {"cellular", 2, 3, true,
         [&](const ShaderGlobals &sg) { return splat(noise::CellularNoise(sg.position.xy(), uint32_t(octaves))); }},
        {"simplex of the object position", 3, 3, true,
         [&](const ShaderGlobals &sg) { return splat(noise::SimplexNoise(6u, sg.objectPosition)); }},
        {"texture 1-D", 4, 1, false, texture(1)},
        {"texture 2-D uses the uv, even with a linked texcoord", 4, 2, true, texture(2)},
        {"texture 3-D", 4, 3, false, texture(3)},
        {"texture 4-D", 4, 4, false, texture(4)},
        {"texture of dimension 0 publishes nothing", 4, 0, false, [](const ShaderGlobals &) { return float3{0.0f}; }},
        {"texture of dimension 5 publishes nothing", 4, 5, false, [](const ShaderGlobals &) { return float3{0.0f}; }},
        {"mode 5 publishes nothing", 5, 3, false, [](const ShaderGlobals &) { return float3{0.0f}; }},
        {"mode -1 publishes nothing", -1, 3, false, [](const ShaderGlobals &) { return float3{0.0f}; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("noise2d", "n");
        // Every case sets all the inputs, also those its mode does not use, so an input that
        // affected the wrong mode would make the comparison fail.
        node.SetValue("mode", c.mode, false);
        node.SetValue("dimension", c.dimension, false);
        node.SetValue("tiling", tiling, false);
        node.SetValue("scale", scale, false);
        node.SetValue("detail", detail, false);
        node.SetValue("roughness", roughness, false);
        node.SetValue("distortion", distortion, false);
        node.SetValue("octaves", octaves, false);
        // Declared for hosts; no output depends on them.
        node.SetValue("amplitude", 9.0f, false);
        node.SetValue("pivot", -4.0f, false);
        if (c.linkTexcoord) g.LinkGlobal("n", "texcoord", test::kSourcePosition);
        const ShaderPlan plan = g.Plan("n");
        // Checked for the cases that publish nothing as well: an unknown mode or dimension must
        // still give a plan that runs and yields 0, not an invalid one.
        ASSERT_TRUE(plan.Valid());
        for (int i = 0; i < test::kGridPoints; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            const float4 r = test::RunPlan(plan, sg);
            ASSERT_TRUE(SameColor(r, c.expected(sg))) << "point " << i;
            ASSERT_EQ(r.w, 0.0f);
        }
    }
}

// The octave count of the fractal mode is a detail clamped to 16; linked
// as a float it is read by value.
TEST_P(Noise2DNodeTest, OctavesAreBounded) {
    struct Case {
        const char *what;
        // The last case stores 0 but expects 2, so reading the stored value in place of the link
        // would fail.
        int stored;
        bool linkFloat;
        float expectedDetail;
    } cases[] = {{"20 octaves are 16", 20, false, 16.0f},
                 {"10^9 octaves are 16", 1000000000, false, 16.0f},
                 {"a linked float 2.0 gives 2", 0, true, 2.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("noise2d", "n");
        node.SetValue("mode", 1, false);
        node.SetValue("octaves", c.stored, false);
        // Read as an integer bit pattern, 2.0 would be 0x40000000, or 1073741824, and would be
        // clamped to 16. Only a conversion of the value gives 2.
        if (c.linkFloat) g.LinkConstant<float>("n", "octaves", float4{2.0f});
        const ShaderPlan plan = g.Plan("n");
        for (int i = 0; i < 10; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            // The uv enters unscaled because tiling is not set here, so this also relies on the
            // default tiling leaving the uv as it is.
            const float expected = fractal_noise(float3{sg.uv.x, sg.uv.y, 0.0f}, c.expectedDetail, 1.0f);
            EXPECT_FLOAT_EQ(test::RunPlan(plan, sg).x, expected);
        }
    }
}

} // namespace
} // namespace orvane
