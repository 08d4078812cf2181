// UDIM textures of a UsdUVTexture ("tile.<UDIM>.png"), on both of
// UsdImaging's paths. A quad whose texture coordinates run over [0, 2] x
// [0, 1] reads tile 1001 on its left half and tile 1002 on its right, each
// tile two texel colours side by side: under no light a black surface
// emitting the texture shows the four colours, one on each quarter across.
// A relative pattern is found beside the layer that authors it, wherever
// the renderer runs from (these stages live in folders of their own, away
// from the test's working folder); the tile and the position within it
// follow the one set of texture coordinates the texture receives (the set
// its reader names, beside a default st that says otherwise, or st through
// a UsdTransform2d); a pattern of which no tile exists is warned of once,
// naming it and the texture's prim, and the texture gives its fallback.

#include "Support/PreviewStages.h"

#include "Internal/Support/LogCapture.h"
#include "Internal/Support/TempFolder.h"

#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::test {
namespace {

using namespace preview;

// The texels, 8-bit: tile 1001's left and right halves, then tile 1002's.
constexpr std::array<std::array<uint8_t, 3>, 4> kTexels{{{51, 51, 51}, {102, 51, 51}, {153, 51, 102}, {204, 51, 102}}};

compute::float3 Raw(const std::array<uint8_t, 3> &c) { return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f}; }
compute::float3 Decoded(const std::array<uint8_t, 3> &c) {
    const auto decode = [](double v) { return float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4)); };
    return {decode(c[0] / 255.0), decode(c[1] / 255.0), decode(c[2] / 255.0)};
}

// Tiles 1001 and 1002 of "<folder>/tex/tile.<UDIM>.png".
void WriteTiles(const TempFolder &root, const std::string &folder) {
    std::filesystem::create_directories(root.path / folder / "tex");
    for (int tile = 0; tile < 2; ++tile)
        WriteImage(root, folder + "/tex/tile.100" + std::to_string(tile + 1) + ".png", 3, [tile](uint32_t x, uint32_t) {
            const auto &c = kTexels[size_t(2 * tile + (x < 4 ? 0 : 1))];
            return std::vector<uint8_t>{c[0], c[1], c[2]};
        });
}

constexpr const char *kPattern = "./tex/tile.<UDIM>.png";

std::string AssetInput(const std::string &input, const std::string &path) {
    return "        asset inputs:" + input + " = @" + path + "@\n";
}

// A black surface /World/look emitting its UsdUVTexture "texture" (raw, of
// the file input `file`), whose st is the output `st` of one of the
// shaders `more`; `interface` holds the material's own inputs.
std::string EmittingLook(const std::string &file, const std::string &st, const std::string &more,
                         const std::string &interface = {}) {
    return Material("look",
                    Lambert("        color3f inputs:diffuseColor = (0, 0, 0)\n" +
                            Connect("color3f", "emissiveColor", "look", "texture", "rgb")),
                    interface +
                        Shader("texture", "UsdUVTexture",
                               file + "        token inputs:sourceColorSpace = \"raw\"\n"
                                      "        float4 inputs:fallback = (0.3, 0.6, 0.9, 1)\n" +
                                   Connect("float2", "st", "look", st, "result") + "        float3 outputs:rgb\n") +
                        more);
}

std::string Reader(const std::string &varname) {
    return Shader("reader", "UsdPrimvarReader_float2",
                  "        string inputs:varname = \"" + varname + "\"\n        float2 outputs:result\n");
}

// The quad with its sets of texture coordinates `sets`, bound to the look.
std::string TexturedQuad(const std::string &sets) { return Quad({.material = "look", .extra = sets, .stName = ""}); }

// The stage's root layer with the sublayer `layer` under its own opinions.
std::string WithSublayer(std::string stage, const std::string &layer) {
    return stage.insert(stage.find("(\n") + 2, "    subLayers = [@" + layer + "@]\n");
}

// A set over [0, s1] x [0, 1].
std::string Set(const std::string &name, double s1) { return QuadTexCoords(name, 0, s1, 0, 1); }

// Flat colours under no light: a few samples a pixel.
constexpr int kFlatSamples = 2;

// The quarters across the quad (x in [-1, 1]) read the four texels in turn.
void ExpectFourTexels(const std::vector<compute::float4> &picture, bool srgb = false) {
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE("quarter " + std::to_string(k) + " from the left");
        const double x = -0.75 + 0.5 * k;
        const compute::float3 expected = srgb ? Decoded(kTexels[size_t(k)]) : Raw(kTexels[size_t(k)]);
        ExpectReads(Measure(picture, hydra_scene::cameraZ, x - 0.1, x + 0.1, -0.8, 0.8), expected, 0.004);
    }
}

class UdimTextures : public HydraPopulationTest {};

// Each stage's root layer in a folder of its own; the tiles only beside the
// layer that authors the pattern.
TEST_P(UdimTextures, ARelativePatternIsFoundBesideTheLayerThatAuthorsIt) {
    const std::string quad = TexturedQuad(Set("st", 2));
    const std::string look = EmittingLook(AssetInput("file", kPattern), "reader", Reader("st"));
    struct LayerCase {
        const char *what;
        std::string tiles;                              // the folder of the authoring layer, under the root's
        std::string root;                               // the root layer
        std::vector<std::pair<std::string, std::string>> layers; // others: (file under the root's folder, text)
    };
    const std::string interfaceLook =
        EmittingLook("        asset inputs:file.connect = </World/look.inputs:file>\n", "reader", Reader("st"),
                     "    asset inputs:file\n");
    const std::vector<LayerCase> cases = {
        {"the root layer", ".", Stage(quad + look), {}},
        {"a referenced layer in another folder", "looks",
         Stage(quad + "def Material \"look\" (\n    prepend references = @./looks/look.usda@</World/look>\n)\n{\n}\n"),
         {{"looks/look.usda", "#usda 1.0\ndef Xform \"World\"\n{\n" + look + "}\n"}}},
        {"the material's interface input, whose value a sublayer in another folder authors", "over",
         WithSublayer(Stage(quad + interfaceLook), "./over/over.usda"),
         {{"over/over.usda",
           "#usda 1.0\nover \"World\"\n{\n    over \"look\"\n    {\n" + AssetInput("file", kPattern) + "    }\n}\n"}}}};
    for (const LayerCase &c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        WriteTiles(folder, c.tiles);
        for (const auto &[file, text] : c.layers) {
            std::filesystem::create_directories((folder.path / file).parent_path());
            folder.Write(file, text);
        }
        LogCapture log;
        ExpectFourTexels(RenderFile(folder.Write("stage.usda", c.root), GetParam(), kFlatSamples));
        EXPECT_EQ(log.Text().find("UDIM"), std::string::npos) << log.Text();
    }
}

// Where the set a reader names and the hit's own set (st, which a mesh of
// both keeps as its uv) disagree, the named set chooses the tile as well
// as the position within it; through a UsdTransform2d the tile follows the
// transformed st, as USD's renderers read it.
TEST_P(UdimTextures, TheTileFollowsTheSetTheTextureReceives) {
    const std::string file = AssetInput("file", kPattern);
    const auto transform = [](const std::string &varname) {
        return Reader(varname) + Shader("transform", "UsdTransform2d",
                                        "        float2 inputs:scale = (2, 1)\n" +
                                            Connect("float2", "in", "look", "reader", "result") +
                                            "        float2 outputs:result\n");
    };
    const std::string materialX =
        "def Material \"look\"\n{\n    token outputs:mtlx:surface.connect = </World/look/surface.outputs:out>\n" +
        Shader("surface", "ND_standard_surface_surfaceshader",
               "        float inputs:base = 0\n        float inputs:specular = 0\n        float inputs:emission = 1\n" +
                   Connect("color3f", "emission_color", "look", "image", "out") + "        token outputs:out\n") +
        Shader("image", "ND_image_color3",
               file + Connect("float2", "texcoord", "look", "reader", "out") + "        color3f outputs:out\n") +
        Shader("reader", "ND_geompropvalue_vector2",
               "        string inputs:geomprop = \"UVMap\"\n        float2 outputs:out\n") +
        "}\n";
    struct SetCase {
        const char *what;
        std::string sets, look;
        bool srgb = false; // the MaterialX image is left to the core's "auto": sRGB for a colour
    };
    const std::vector<SetCase> cases = {
        {"UVMap alone", Set("UVMap", 2), EmittingLook(file, "reader", Reader("UVMap"))},
        {"UVMap beside a default st", Set("st", 1) + Set("UVMap", 2), EmittingLook(file, "reader", Reader("UVMap"))},
        {"st beside a UVMap", Set("UVMap", 1) + Set("st", 2), EmittingLook(file, "reader", Reader("st"))},
        {"st scaled by a UsdTransform2d", Set("st", 1), EmittingLook(file, "transform", transform("st"))},
        {"UVMap beside a default st, scaled by a UsdTransform2d", Set("st", 0.5) + Set("UVMap", 1),
         EmittingLook(file, "transform", transform("UVMap"))},
        {"a MaterialX geompropvalue of UVMap beside a default st", Set("st", 1) + Set("UVMap", 2), materialX, true},
    };
    for (const SetCase &c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        WriteTiles(folder, ".");
        ExpectFourTexels(
            RenderFile(folder.Write("stage.usda", Stage(TexturedQuad(c.sets) + c.look)), GetParam(), kFlatSamples),
            c.srgb);
    }
}

// No tile of the pattern beside its layer: one warning naming the pattern
// and the texture's prim, and the texture's fallback.
TEST_P(UdimTextures, APatternWithoutTilesIsWarnedOfOnce) {
    TempFolder folder;
    WriteTiles(folder, "."); // tiles of another name
    const std::string stage = Stage(TexturedQuad(Set("st", 1)) +
                                    EmittingLook(AssetInput("file", "./tex/lost.<UDIM>.png"), "reader", Reader("st")));
    LogCapture log;
    const std::vector<compute::float4> picture =
        RenderFile(folder.Write("stage.usda", stage), GetParam(), kFlatSamples);
    ExpectReads(Measure(picture, hydra_scene::cameraZ, -0.8, 0.8, -0.8, 0.8), {0.3f, 0.6f, 0.9f}, 0.004);
    const std::string text = log.Text();
    const std::string warning = "no tile (1001 to 1990) of the UDIM texture";
    const size_t at = text.find(warning);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(warning, at + 1), std::string::npos) << "warned more than once:\n" << text;
    const std::string line = text.substr(at, text.find('\n', at) - at);
    EXPECT_NE(line.find("lost.<UDIM>.png"), std::string::npos) << line;
    EXPECT_NE(line.find("/World/look/texture"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Population, UdimTextures,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
