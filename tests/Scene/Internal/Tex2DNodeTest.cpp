// The "tex2d" node: texture names (UDIM sets, frame numbers), where uv
// (0, 0) lies in the image, the uv transforms against a coordinate ramp,
// wrap modes, colour spaces ("auto" walks the links), channel replication,
// gain and offset, alpha with its gain, grey-and-alpha images and the
// fallback.

#include "Scene/Internal/Tex2DNode.h"
#include "Scene/Internal/TextureNodeTestSupport.h"

#include "Internal/Utility/ColorTransform.h"

#include <cmath>
#include <functional>
#include <optional>

namespace orvane {
namespace {

using compute::PixelStorage;
using test::PatternGraph;
using test::SameColor;
using test::TextureSet;

class Tex2DNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(Tex2DNodeTest);

ShaderGlobals At(float2 uv) {
    ShaderGlobals sg;
    sg.uv = uv;
    sg.normal = sg.geometricNormal = float3{0.0f, 0.0f, 1.0f};
    return sg;
}

TEST(Tex2DNames, PaddedFramesAndTextureList) {
    EXPECT_EQ(convertToPaddedString(7, 3), "007");
    EXPECT_EQ(convertToPaddedString(1234, 2), "1234");
    EXPECT_EQ(convertToPaddedString(-5, 4), "00-5");
    struct Case {
        std::string texture;
        int frame;
        std::vector<std::string> expected;
    } cases[] = {
        {"", 0, {}},
        {"wood.<UDIM>.png", 3, {"wood.<UDIM>.png"}},
        {"seq.<f>.exr", 7, {"seq.07.exr", "seq.007.exr", "seq.0007.exr"}},
        {"plain.png", 7, {"plain.png"}},
    };
    for (const Case &c : cases) {
        Tex2DNode node{"t"};
        node.SetValue("texture", c.texture, false);
        node.SetValue("frame_extension", c.frame, false);
        std::vector<std::string> list;
        node.GetTextureList(list);
        EXPECT_EQ(list, c.expected) << c.texture;
    }
}

// UDIM tiles by the coordinate the node receives (the linked coord, else
// the hit's uv before the node's tiling), its column and row kept within
// the set; frame numbers tried at 2, 3 and 4 digits, and the fallback (with
// alpha 1) where nothing is bound.
TEST_P(Tex2DNodeTest, ResolvesTexturesAndTiles) {
    TextureSet set;
    set.AddConstant("wood.1001.png", float4{1.0f, 0.0f, 0.0f, 0.5f});
    set.AddConstant("wood.1012.png", float4{0.0f, 1.0f, 0.0f, 0.25f});
    set.AddConstant("wood.1010.png", float4{0.0f, 0.0f, 1.0f, 0.75f});
    set.AddConstant("seq.007.exr", float4{0.0f, 0.0f, 1.0f, 1.0f});
    set.AddConstant("seq.0007.exr", float4{1.0f, 1.0f, 1.0f, 1.0f}); // found only after the 3-digit name
    const float3 fallback{0.5f, 0.5f, 0.5f}, red{1.0f, 0.0f, 0.0f}, green{0.0f, 1.0f, 0.0f};
    const std::optional<float2> none;
    struct Case {
        const char *texture;
        float2 uv, tiling;
        std::optional<float2> coord; // linked into "coord"
        float3 expected;
        float alpha;
    } cases[] = {
        {"wood.<UDIM>.png", {0.3f, 0.4f}, {1.0f, 1.0f}, none, red, 0.5f},
        {"wood.<UDIM>.png", {1.5f, 1.2f}, {1.0f, 1.0f}, none, green, 0.25f},
        // The tile follows the hit's uv even when tiling moves the lookup.
        {"wood.<UDIM>.png", {1.5f, 1.2f}, {3.0f, 3.0f}, none, green, 0.25f},
        // A linked coordinate (a named set) chooses the tile, whatever the
        // hit's uv (another set) is.
        {"wood.<UDIM>.png", {0.3f, 0.4f}, {1.0f, 1.0f}, float2{1.5f, 1.2f}, green, 0.25f},
        {"wood.<UDIM>.png", {1.5f, 1.2f}, {1.0f, 1.0f}, float2{0.3f, 0.4f}, red, 0.5f},
        // Below the set, and beyond its last column: the tile at its edge.
        {"wood.<UDIM>.png", {-0.5f, -2.0f}, {1.0f, 1.0f}, none, red, 0.5f},
        {"wood.<UDIM>.png", {0.3f, 0.4f}, {1.0f, 1.0f}, float2{12.5f, 0.5f}, {0.0f, 0.0f, 1.0f}, 0.75f},
        {"wood.<UDIM>.png", {2.5f, 0.5f}, {1.0f, 1.0f}, none, fallback, 1.0f},  // tile 1003 is not loaded
        {"oak.<udim>.png", {0.3f, 0.4f}, {1.0f, 1.0f}, none, fallback, 1.0f},   // no such set
        {"seq.<f>.exr", {0.3f, 0.4f}, {1.0f, 1.0f}, none, {0.0f, 0.0f, 1.0f}, 1.0f},
        {"missing.png", {0.3f, 0.4f}, {1.0f, 1.0f}, none, fallback, 1.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.texture << " at " << c.uv.x << ", " << c.uv.y
                                        << (c.coord ? " with a linked coord" : ""));
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &t = g.Add("tex2d", "t");
        t.SetValue("texture", std::string{c.texture}, false);
        t.SetValue("frame_extension", 7, false);
        t.SetValue("tiling", c.tiling, false);
        if (c.coord) g.LinkConstant<float2>("t", "coord", float4{c.coord->x, c.coord->y, 0.0f, 0.0f});
        test::AddSink(g, "r");
        const ShaderPlan plan = g.Plan("t", "out", &set.resource);
        ASSERT_TRUE(plan.Valid());
        EXPECT_TRUE(SameColor(set.Run(plan, At(c.uv)), c.expected));
        // The alpha through "a", which is published only when linked.
        g.Connect("r", "in", "t", "a");
        const ShaderPlan alpha = g.Plan("t", "a", &set.resource);
        ASSERT_TRUE(alpha.Valid());
        EXPECT_NEAR(set.Run(alpha, At(c.uv)).x, c.alpha, 1e-6f);
    }
}

// Distinct corners in an image stored from its top row: uv (0, 0) reads the
// lower-left corner, v running up, in every UDIM tile alike; "uv_origin" 1
// (scene files of format version 1) reads v = 0 at the top row.
TEST_P(Tex2DNodeTest, UvZeroIsTheLowerLeftCorner) {
    TextureSet set;
    const float4 topLeft{1, 0, 0, 1}, topRight{0, 1, 0, 1}, bottomLeft{0, 0, 1, 1}, bottomRight{1, 1, 1, 1};
    const auto corners = [&](uint32_t x, uint32_t y) {
        return y == 0 ? (x == 0 ? topLeft : topRight) : (x == 0 ? bottomLeft : bottomRight);
    };
    set.Add("corners.png", 2, 2, PixelStorage::FLOAT4, corners);
    set.Add("tiles.1001.png", 2, 2, PixelStorage::FLOAT4, corners);
    set.Add("tiles.1012.png", 2, 2, PixelStorage::FLOAT4, corners);
    struct Case {
        const char *texture;
        int origin;
        float2 uv;
        float4 expected;
    } cases[] = {
        {"corners.png", 0, {0.25f, 0.25f}, bottomLeft},
        {"corners.png", 0, {0.75f, 0.25f}, bottomRight},
        {"corners.png", 0, {0.25f, 0.75f}, topLeft},
        {"corners.png", 0, {0.75f, 0.75f}, topRight},
        {"corners.png", 0, {2.25f, -0.75f}, bottomLeft}, // repeats every unit
        {"tiles.<UDIM>.png", 0, {0.25f, 0.25f}, bottomLeft},
        {"tiles.<UDIM>.png", 0, {1.75f, 1.75f}, topRight},
        {"corners.png", 1, {0.25f, 0.25f}, topLeft},
        {"corners.png", 1, {0.75f, 0.75f}, bottomRight},
        {"tiles.<UDIM>.png", 1, {1.75f, 1.25f}, topRight},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.texture << " origin " << c.origin << " at " << c.uv.x << ", " << c.uv.y);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &t = g.Add("tex2d", "t");
        t.SetValue("texture", std::string{c.texture}, false);
        t.SetValue("uv_origin", c.origin, false);
        EXPECT_TRUE(SameColor(set.Run(g.Plan("t", "out", &set.resource), At(c.uv)), c.expected.xyz()));
    }
}

// Against a ramp whose bilinear sample is the image coordinate of the
// lookup: (u, 1 - v) of the transformed uv, or (u, v) with "uv_origin" 1.
TEST_P(Tex2DNodeTest, TransformsTheCoordinate) {
    TextureSet set;
    set.Add("ramp.exr", 16, 16, PixelStorage::FLOAT4, [](uint32_t i, uint32_t j) { return test::RampTexel(i, j, 16); });
    struct Case {
        const char *what;
        float2 tiling;
        float uOffset, vOffset, uWidth, vWidth, center, frame;
        float2 expected;
    } cases[] = {
        {"identity", {1, 1}, 0, 0, 1, 1, 0, 0, {0.2f, 0.3f}},
        {"tiling wraps", {2, 2}, 0, 0, 1, 1, 0, 0, {0.4f, 0.6f}},
        // v scaled about v = 1: lerp(0.5, 1, 0.3).
        {"offset and width", {1, 1}, 0.1f, 0, 1, 0.5f, 0, 0, {0.3f, 0.65f}},
        {"centre rotation", {1, 1}, 0, 0, 1, 1, 90, 0, {0.7f, 0.2f}},
        // About the pivot (0.5, 0.5) + offset (0.25, 0) = (0.75, 0.5): the
        // offset uv (0.45, 0.3) turns to (0.95, 0.2).
        {"frame rotation about the pivot", {1, 1}, 0.25f, 0, 1, 1, 0, 90, {0.95f, 0.2f}},
    };
    for (const Case &c : cases) {
        for (int origin : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.what << ", origin " << origin);
            ShaderNode::ResetParameterBlock();
            PatternGraph g;
            GraphNode &t = g.Add("tex2d", "t");
            t.SetValue("texture", std::string{"ramp.exr"}, false);
            t.SetValue("tiling", c.tiling, false);
            t.SetValue("u_offset", c.uOffset, false);
            t.SetValue("v_offset", c.vOffset, false);
            t.SetValue("u_width", c.uWidth, false);
            t.SetValue("v_width", c.vWidth, false);
            t.SetValue("center_rotation", c.center, false);
            t.SetValue("frame_rotation", c.frame, false);
            t.SetValue("uv_origin", origin, false);
            const float4 r = set.Run(g.Plan("t", "out", &set.resource), At(float2{0.2f, 0.3f}));
            EXPECT_NEAR(r.x, c.expected.x, 2e-5f);
            EXPECT_NEAR(r.y, origin == 1 ? c.expected.y : 1.0f - c.expected.y, 2e-5f);
        }
    }
    // A linked coordinate replaces the uv and every transform.
    ShaderNode::ResetParameterBlock();
    PatternGraph g;
    GraphNode &t = g.Add("tex2d", "t");
    t.SetValue("texture", std::string{"ramp.exr"}, false);
    t.SetValue("tiling", float2{3.0f, 3.0f}, false);
    t.SetValue("center_rotation", 45.0f, false);
    g.LinkConstant<float2>("t", "coord", float4{1.25f, 0.6f, 0.0f, 0.0f});
    const float4 r = set.Run(g.Plan("t", "out", &set.resource), At(float2{0.2f, 0.3f}));
    EXPECT_NEAR(r.x, 0.25f, 2e-5f);
    EXPECT_NEAR(r.y, 1.0f - 0.6f, 2e-5f);
}

// Colour spaces, one-channel replication, gain and offset, luminance alpha.
TEST_P(Tex2DNodeTest, ColourAndAlpha) {
    TextureSet set;
    set.AddConstant("grey.png", float4{0.5f, 0.2f, 0.8f, 0.4f});
    set.AddConstant("mask.png", float4{0.3f, 0.0f, 0.0f, 1.0f}, PixelStorage::FLOAT1);
    set.AddConstant("grey.tx", float4{0.5f, 0.2f, 0.8f, 0.4f});
    const float3 texel{0.5f, 0.2f, 0.8f};
    const float3 decoded = TransformColorSRGBToLinear(texel);
    struct Case {
        const char *texture, *space;
        bool acescg;
        float3 expected;
    } cases[] = {
        {"grey.png", "", false, texel},
        {"grey.png", "sRGB", false, decoded},
        {"grey.png", "Utility - sRGB - Texture", true, TransformColorLinearToACEScg(decoded)},
        {"grey.png", "linear", true, TransformColorLinearToACEScg(texel)},
        {"grey.png", "linear", false, texel},
        {"grey.png", "ACEScg", false, TransformColorACEScgToLinear(texel)},
        {"grey.png", "ACEScg", true, texel},
        {"grey.tx", "sRGB", false, texel}, // ".tx" files are taken raw
        {"mask.png", "", false, float3{0.3f}},
        // The fallback is converted like a texel.
        {"none.png", "sRGB", false, TransformColorSRGBToLinear(float3{0.5f})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.texture << " '" << c.space << "' acescg " << c.acescg);
        ShaderNode::ResetParameterBlock();
        settings.useACEScg = c.acescg;
        PatternGraph g;
        GraphNode &t = g.Add("tex2d", "t");
        t.SetValue("texture", std::string{c.texture}, false);
        t.SetValue("space", std::string{c.space}, false);
        EXPECT_TRUE(SameColor(set.Run(g.Plan("t", "out", &set.resource), At(float2{0.5f, 0.5f})), c.expected));
    }
    settings.useACEScg = false;

    // Gain and offset after the conversion; "x", "y", "z" and the luminance
    // alpha (the mean of the final colour) plus "alphaOffset".
    ShaderNode::ResetParameterBlock();
    PatternGraph g;
    GraphNode &t = g.Add("tex2d", "t");
    t.SetValue("texture", std::string{"grey.png"}, false);
    t.SetValue("color_gain", float3{2.0f, 1.0f, 0.5f}, false);
    t.SetValue("color_offset", float3{0.0f, 0.1f, 0.0f}, false);
    t.SetValue("output_luminance", 1, false);
    t.SetValue("alphaOffset", 0.05f, false);
    test::AddSink(g, "ra");
    test::AddSink(g, "ry");
    g.Connect("ra", "in", "t", "a");
    g.Connect("ry", "in", "t", "y");
    const float3 expected{1.0f, 0.3f, 0.4f};
    EXPECT_TRUE(SameColor(set.Run(g.Plan("t", "out", &set.resource), At(float2{0.5f, 0.5f})), expected));
    EXPECT_NEAR(set.Run(g.Plan("t", "y", &set.resource), At(float2{0.5f, 0.5f})).x, 0.3f, 1e-6f);
    EXPECT_NEAR(set.Run(g.Plan("t", "a", &set.resource), At(float2{0.5f, 0.5f})).x,
                (1.0f + 0.3f + 0.4f) * 0.333333f + 0.05f, 1e-6f);
}

// Wrap modes per axis against the coordinate ramp (whose bilinear read is
// the coordinate itself between the outer texel centres, and the outer
// centre beyond them). Along u the read is the figure; along v it is the
// read at the coordinate inside the image that the mode stands for, so that
// the test holds whichever way up the lookup reads the image.
TEST_P(Tex2DNodeTest, WrapsEachAxisByItsMode) {
    TextureSet set;
    set.Add("ramp.exr", 16, 16, PixelStorage::FLOAT4, [](uint32_t i, uint32_t j) { return test::RampTexel(i, j, 16); });
    const float edge = 15.5f / 16.0f, start = 0.5f / 16.0f;
    struct Case {
        const char *u, *v;
        float2 uv;
        float expectedU; // the colour's x
        float insideV;   // the v inside [0, 1] read the same
        bool black;      // all 0, alpha too
    } cases[] = {
        {"", "", {1.3f, -0.8f}, 0.3f, 0.2f, false},
        {"repeat", "periodic", {2.25f, 1.4f}, 0.25f, 0.4f, false},
        {"mirror", "mirror", {1.3f, -0.4f}, 0.7f, 0.4f, false},
        {"mirror", "mirror", {-1.25f, 1.6f}, 0.75f, 0.4f, false},
        {"clamp", "clamp", {1.3f, -0.4f}, edge, 0.0f, false},
        {"clamp", "clamp", {-0.3f, 1.4f}, start, 1.0f, false},
        {"black", "repeat", {1.3f, 0.4f}, 0.0f, 0.4f, true},
        {"repeat", "black", {0.3f, -0.01f}, 0.0f, 0.0f, true},
        {"black", "black", {0.3f, 0.4f}, 0.3f, 0.4f, false},
        // A name outside the list repeats.
        {"sideways", "", {1.3f, 0.4f}, 0.3f, 0.4f, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.u << "' '" << c.v << "' at " << c.uv.x << ", " << c.uv.y);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &t = g.Add("tex2d", "t");
        t.SetValue("texture", std::string{"ramp.exr"}, false);
        t.SetValue("wrap_u", std::string{c.u}, false);
        t.SetValue("wrap_v", std::string{c.v}, false);
        test::AddSink(g, "ra");
        g.Connect("ra", "in", "t", "a");
        const ShaderPlan colour = g.Plan("t", "out", &set.resource);
        const float4 r = set.Run(colour, At(c.uv));
        const float alpha = set.Run(g.Plan("t", "a", &set.resource), At(c.uv)).x;
        if (c.black) {
            EXPECT_TRUE(SameColor(r, float3{0.0f})) << r.x << ", " << r.y << ", " << r.z;
            EXPECT_EQ(alpha, 0.0f);
            continue;
        }
        EXPECT_NEAR(r.x, c.expectedU, 2e-5f);
        EXPECT_NEAR(r.y, set.Run(colour, At(float2{0.5f, c.insideV})).y, 2e-5f);
        EXPECT_NEAR(alpha, 0.75f, 2e-5f);
    }
}

// The alpha's gain and offset; a fallback with its own alpha, raw or
// converted; a two-channel image as grey and alpha.
TEST_P(Tex2DNodeTest, AlphaGainFallbackAlphaAndGreyAlpha) {
    TextureSet set;
    set.AddConstant("grey.png", float4{0.5f, 0.2f, 0.8f, 0.4f});
    set.AddConstant("la.png", float4{0.3f, 0.7f, 0.0f, 1.0f}, PixelStorage::FLOAT2);
    struct Case {
        const char *what;
        std::function<void(GraphNode &)> setup;
        float3 colour;
        float alpha;
    } cases[] = {
        {"alpha gain and offset",
         [](GraphNode &t) {
             t.SetValue("texture", std::string{"grey.png"}, false);
             t.SetValue("alpha_gain", 0.5f, false);
             t.SetValue("alphaOffset", 0.1f, false);
         },
         float3{0.5f, 0.2f, 0.8f}, 0.3f},
        {"fallback alpha, converted like a texel",
         [](GraphNode &t) {
             t.SetValue("space", std::string{"sRGB"}, false);
             t.SetValue("fallback_alpha", 0.25f, false);
         },
         TransformColorSRGBToLinear(float3{0.5f}), 0.25f},
        {"raw fallback, then gain",
         [](GraphNode &t) {
             t.SetValue("space", std::string{"sRGB"}, false);
             t.SetValue("raw_fallback", 1, false);
             t.SetValue("color_gain", float3{2.0f, 1.0f, 1.0f}, false);
         },
         float3{1.0f, 0.5f, 0.5f}, 1.0f},
        {"two channels as they are",
         [](GraphNode &t) { t.SetValue("texture", std::string{"la.png"}, false); }, float3{0.3f, 0.7f, 0.0f}, 1.0f},
        {"two channels as grey and alpha",
         [](GraphNode &t) {
             t.SetValue("texture", std::string{"la.png"}, false);
             t.SetValue("grey_alpha", 1, false);
         },
         float3{0.3f, 0.3f, 0.3f}, 0.7f},
        {"grey and alpha leaves four channels alone",
         [](GraphNode &t) {
             t.SetValue("texture", std::string{"grey.png"}, false);
             t.SetValue("grey_alpha", 1, false);
         },
         float3{0.5f, 0.2f, 0.8f}, 0.4f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &t = g.Add("tex2d", "t");
        c.setup(t);
        test::AddSink(g, "ra");
        g.Connect("ra", "in", "t", "a");
        EXPECT_TRUE(SameColor(set.Run(g.Plan("t", "out", &set.resource), At(float2{0.5f, 0.5f})), c.colour));
        EXPECT_NEAR(set.Run(g.Plan("t", "a", &set.resource), At(float2{0.5f, 0.5f})).x, c.alpha, 1e-6f);
    }
}

// "auto" follows the first linked output downstream to the input that names
// what the texture is.
TEST(Tex2DColorSpace, AutoWalksDownstream) {
    struct Case {
        const char *target;
        bool throughMix;
        COLOR_SPACE expected;
    } cases[] = {
        {"base_color", false, COLOR_SPACE::SRGB}, {"diffuse_weight", false, COLOR_SPACE::SRGB},
        {"normal", false, COLOR_SPACE::RAW},      {"specular_roughness", false, COLOR_SPACE::RAW},
        {"subsurface_radius", true, COLOR_SPACE::SRGB}, {"bias", true, COLOR_SPACE::RAW},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        PatternGraph g;
        g.Add("tex2d", "t");
        test::AddSink(g, "end");
        if (c.throughMix) {
            test::AddSink(g, "mid");
            g.Connect("mid", "in", "t", "out");
            g.nodes.at("mid")->Connect("out", "end", c.target);
        } else {
            g.nodes.at("t")->Connect("out", "end", c.target);
        }
        EXPECT_EQ(TextureColorSpace(g["t"], "auto", "a.png", g.nodes), c.expected);
        EXPECT_EQ(TextureColorSpace(g["t"], "auto", "a.tx", g.nodes), COLOR_SPACE::RAW);
    }
    PatternGraph lone;
    lone.Add("tex2d", "t");
    EXPECT_EQ(TextureColorSpace(lone["t"], "auto", "a.png", lone.nodes), COLOR_SPACE::RAW);
    EXPECT_EQ(TextureColorSpace(lone["t"], "Raw", "a.png", lone.nodes), COLOR_SPACE::RAW);
    EXPECT_EQ(TextureColorSpace(lone["t"], "nonsense", "a.png", lone.nodes), COLOR_SPACE::RAW);
}

} // namespace
} // namespace orvane
