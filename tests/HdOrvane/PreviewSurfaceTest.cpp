// USD's preview shading nodes as their definitions (shaderDefs.usda) define
// them, on small stages rendered through UsdImaging and the delegate:
// unauthored inputs take the definitions' defaults; colours reach a surface
// through primvar readers, and a mesh without a material shows its display
// colour and opacity; a texture's scale, bias, fallback, source colour space,
// channels and wrap modes; an unreadable texture file is reported. Each
// picture is read against a figure of its own: under a uniform white dome of
// radiance 1 a diffuse quad reads its albedo (a furnace), and what a
// partly transparent quad shows is the blend with the backdrop behind it.
// None of the textures here reads differently when turned upside down.

#include "Support/Concat.h"
#include "Support/PreviewStages.h"

#include "HdKsMaterial.h"
#include "HdKsNetworkTranslation.h"
#include "HdKsRenderState.h"

#include "Internal/Support/LogCapture.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <pxr/base/gf/vec2f.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/gf/vec4f.h>
#include <pxr/imaging/hd/material.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::test {
namespace {

using namespace preview;

// The quad of the furnace: 2 x 2 at z = 0 (40 x 40 pixels); the region read
// keeps a pixel off its edges.
constexpr double furnaceDistance = hydra_scene::cameraZ;

Region FurnaceQuad(const std::vector<compute::float4> &picture) { return Measure(picture, furnaceDistance, -0.9, 0.9, -0.9, 0.9); }

// Behind the furnace's quad, beyond the frame: a black surface emitting
// radiance 1, which shows where the quad lets the view through.
std::string Backdrop() {
    return Quad({.name = "backdrop", .x0 = -3, .x1 = 3, .y0 = -3, .y1 = 3, .z = -1, .material = "glow"}) +
           Material("glow", Lambert("        color3f inputs:diffuseColor = (0, 0, 0)\n"
                                    "        color3f inputs:emissiveColor = (1, 1, 1)\n"));
}

// The sRGB transfer curve, decoded.
double SrgbToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// ---- defaults ----------------------------------------------------------------------------

// A node of each of the definitions, translated with nothing authored and
// with one input authored at its definition's default: every input of the
// core node is the same. An input the translation missed would keep the
// core's own default in the first.
struct DefaultCase {
    const char *identifier;
    const char *input;
    VtValue value;
};

void ExpectSameInputs(const GraphNode &a, const GraphNode &b) {
    ASSERT_EQ(a.Inputs().size(), b.Inputs().size());
    for (const auto &[name, p] : a.Inputs()) {
        const NodeParam &q = b.Inputs().at(name);
        EXPECT_EQ(p.type, q.type) << name;
        EXPECT_EQ(p.intValue, q.intValue) << name;
        EXPECT_EQ(p.floatValue, q.floatValue) << name;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(p.vectorValue[k], q.vectorValue[k]) << name << " " << k;
        EXPECT_EQ(p.stringValue, q.stringValue) << name;
    }
}

TEST(PreviewDefaults, AnUnauthoredInputReadsAsItsDefinitionsDefault) {
    const std::vector<DefaultCase> cases = {
        {"UsdPreviewSurface", "diffuseColor", VtValue(GfVec3f(0.18f))},
        {"UsdPreviewSurface", "emissiveColor", VtValue(GfVec3f(0.0f))},
        {"UsdPreviewSurface", "useSpecularWorkflow", VtValue(0)},
        {"UsdPreviewSurface", "specularColor", VtValue(GfVec3f(0.0f))},
        {"UsdPreviewSurface", "metallic", VtValue(0.0f)},
        {"UsdPreviewSurface", "roughness", VtValue(0.5f)},
        {"UsdPreviewSurface", "clearcoat", VtValue(0.0f)},
        {"UsdPreviewSurface", "clearcoatRoughness", VtValue(0.01f)},
        {"UsdPreviewSurface", "opacity", VtValue(1.0f)},
        {"UsdPreviewSurface", "opacityThreshold", VtValue(0.0f)},
        {"UsdPreviewSurface", "ior", VtValue(1.5f)},
        {"UsdPreviewSurface", "normal", VtValue(GfVec3f(0.0f, 0.0f, 1.0f))},
        {"UsdPreviewSurface", "displacement", VtValue(0.0f)},
        {"UsdPreviewSurface", "occlusion", VtValue(1.0f)},
        {"UsdUVTexture", "st", VtValue(GfVec2f(0.0f))},
        {"UsdUVTexture", "wrapS", VtValue(TfToken("useMetadata"))},
        {"UsdUVTexture", "wrapT", VtValue(TfToken("useMetadata"))},
        {"UsdUVTexture", "fallback", VtValue(GfVec4f(0.0f, 0.0f, 0.0f, 1.0f))},
        {"UsdUVTexture", "scale", VtValue(GfVec4f(1.0f))},
        {"UsdUVTexture", "bias", VtValue(GfVec4f(0.0f))},
        {"UsdUVTexture", "sourceColorSpace", VtValue(TfToken("auto"))},
        {"UsdPrimvarReader_float", "fallback", VtValue(0.0f)},
        {"UsdPrimvarReader_float2", "fallback", VtValue(GfVec2f(0.0f))},
        {"UsdPrimvarReader_float3", "fallback", VtValue(GfVec3f(0.0f))},
        {"UsdPrimvarReader_float4", "fallback", VtValue(GfVec4f(0.0f))},
        {"UsdPrimvarReader_int", "fallback", VtValue(0)},
        {"UsdPrimvarReader_normal", "fallback", VtValue(GfVec3f(0.0f))},
        {"UsdPrimvarReader_point", "fallback", VtValue(GfVec3f(0.0f))},
        {"UsdPrimvarReader_vector", "fallback", VtValue(GfVec3f(0.0f))},
        {"UsdPrimvarReader_float3", "varname", VtValue(std::string())},
    };
    HdKsRenderState state;
    HdKsMaterial owner(nullptr, state, SdfPath("/m"));
    const auto translate = [&owner](const char *identifier, const char *input, const VtValue *value) {
        HdMaterialNetwork network;
        HdMaterialNode node;
        node.path = SdfPath("/m/n");
        node.identifier = TfToken(identifier);
        if (value) node.parameters[TfToken(input)] = *value;
        network.nodes.push_back(node);
        std::unique_ptr<GraphMaterial> graph = GraphMaterial::Create("/m");
        TranslateNetwork(owner, network, graph.get(), "n");
        return graph;
    };
    for (const DefaultCase &c : cases) {
        SCOPED_TRACE(std::string(c.identifier) + " " + c.input);
        const auto unauthored = translate(c.identifier, c.input, nullptr);
        const auto authored = translate(c.identifier, c.input, &c.value);
        ASSERT_TRUE(unauthored->Node("n") && authored->Node("n"));
        ExpectSameInputs(*unauthored->Node("n"), *authored->Node("n"));
    }
}

// A texture on a preview surface's normal is read through a normal map
// that decodes 2 c - 1 from what the texture gives; the texture's gain and
// offset are set so that the decoded normal is the definition's scale t +
// bias of the texel t: the usual 8-bit scale 2 and bias -1 leave the texel
// as it is, and a texture without them gives the texel itself as the normal.
// Left to the file, the texture reads raw.
TEST(PreviewDefaults, ANormalTexturesScaleAndBiasMakeTheNormal) {
    HdKsRenderState state;
    HdKsMaterial owner(nullptr, state, SdfPath("/m"));
    const GfVec4f scales[] = {GfVec4f(2.0f, 2.0f, 2.0f, 1.0f), GfVec4f(1.0f), GfVec4f(4.0f, 1.0f, 2.0f, 1.0f)};
    const GfVec4f biases[] = {GfVec4f(-1.0f, -1.0f, -1.0f, 0.0f), GfVec4f(0.0f), GfVec4f(-2.0f, 0.0f, -1.0f, 0.0f)};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        HdMaterialNetwork network;
        HdMaterialNode surface, texture;
        surface.path = SdfPath("/m/surface");
        surface.identifier = TfToken("UsdPreviewSurface");
        texture.path = SdfPath("/m/normals");
        texture.identifier = TfToken("UsdUVTexture");
        texture.parameters[TfToken("scale")] = VtValue(scales[k]);
        texture.parameters[TfToken("bias")] = VtValue(biases[k]);
        network.nodes = {texture, surface};
        network.relationships.push_back(
            HdMaterialRelationship{texture.path, TfToken("rgb"), surface.path, TfToken("normal")});
        std::unique_ptr<GraphMaterial> graph = GraphMaterial::Create("/m");
        TranslateNetwork(owner, network, graph.get(), "surface");
        ASSERT_TRUE(graph->Node("__normal_map"));
        const GraphNode &node = *graph->Node("normals");
        const compute::float4 gain = node.Inputs().at("color_gain").vectorValue;
        const compute::float4 offset = node.Inputs().at("color_offset").vectorValue;
        for (int c = 0; c < 3; ++c)
            for (const float t : {0.0f, 0.25f, 1.0f})
                EXPECT_FLOAT_EQ(2.0f * (gain[c] * t + offset[c]) - 1.0f, scales[k][c] * t + biases[k][c]) << c;
        // A normal is data: raw unless the stage says otherwise.
        EXPECT_EQ(node.Inputs().at("space").stringValue, "raw");
    }
}

class PreviewSurface : public HydraPopulationTest {};

TEST_P(PreviewSurface, NothingAuthoredIsTheDefinitionsSurface) {
    // The diffuse part alone reads its albedo, 0.18, under the white dome.
    const std::string lambert = Stage(Dome() + Quad({.material = "look"}) + Material("look", Lambert()));
    ExpectReads(FurnaceQuad(Render(lambert, GetParam())), compute::float3{0.18f});
    // With nothing authored the quad is the surface of every default written
    // out, and no whiter one.
    const std::vector<compute::float4> unauthored =
        Render(Stage(Dome() + Quad({.material = "look"}) + Material("look", "")), GetParam());
    const std::string defaults = "        color3f inputs:diffuseColor = (0.18, 0.18, 0.18)\n"
                                 "        color3f inputs:emissiveColor = (0, 0, 0)\n"
                                 "        int inputs:useSpecularWorkflow = 0\n"
                                 "        color3f inputs:specularColor = (0, 0, 0)\n"
                                 "        float inputs:metallic = 0\n"
                                 "        float inputs:roughness = 0.5\n"
                                 "        float inputs:clearcoat = 0\n"
                                 "        float inputs:clearcoatRoughness = 0.01\n"
                                 "        float inputs:opacity = 1\n"
                                 "        float inputs:opacityThreshold = 0\n"
                                 "        float inputs:ior = 1.5\n"
                                 "        normal3f inputs:normal = (0, 0, 1)\n"
                                 "        float inputs:occlusion = 1\n";
    const std::vector<compute::float4> authored =
        Render(Stage(Dome() + Quad({.material = "look"}) + Material("look", defaults)), GetParam());
    ExpectPairedImagesAgree(authored, unauthored);
    const Region quad = FurnaceQuad(unauthored);
    // The specular layer adds its few per cent over the diffuse 0.18.
    EXPECT_GT(quad.mean.x, 0.18f);
    EXPECT_LT(quad.mean.x, 0.3f);
}

// ---- colours through primvars ------------------------------------------------------------

struct PrimvarCase {
    const char *what;
    // The quad's primvars and a reader of `id` reading `varname` into the
    // diffuse colour, its fallback `fallback` when set.
    std::string primvars;
    std::string id;
    std::string varname;
    std::string fallback;
    compute::float3 expected;
};

std::string ReaderMaterial(const PrimvarCase &c) {
    const std::string output = c.id == "UsdPrimvarReader_float" ? "float"
                               : c.id == "UsdPrimvarReader_float4" ? "float4"
                               : c.id == "UsdPrimvarReader_int"    ? "int"
                                                                   : "float3";
    return Material("look", Lambert(Connect("color3f", "diffuseColor", "look", "reader", "result")),
                    Shader("reader", c.id,
                           "        string inputs:varname = \"" + c.varname + "\"\n" + c.fallback + "        " + output +
                               " outputs:result\n"));
}

TEST_P(PreviewSurface, ColoursReachTheSurfaceThroughPrimvarReaders) {
    const std::vector<PrimvarCase> cases = {
        {"a constant display colour", "    color3f[] primvars:displayColor = [(0.2, 0.7, 0.1)]\n",
         "UsdPrimvarReader_float3", "displayColor", "", {0.2f, 0.7f, 0.1f}},
        {"a display colour of every vertex",
         "    color3f[] primvars:displayColor = [(0.2, 0.7, 0.1), (0.2, 0.7, 0.1), (0.2, 0.7, 0.1), (0.2, 0.7, 0.1)] "
         "(\n        interpolation = \"vertex\"\n    )\n",
         "UsdPrimvarReader_float3", "displayColor", "", {0.2f, 0.7f, 0.1f}},
        {"a primvar the mesh lacks: the reader's fallback", "", "UsdPrimvarReader_float3", "displayColor",
         "        float3 inputs:fallback = (0.3, 0.4, 0.5)\n", {0.3f, 0.4f, 0.5f}},
        {"a float", "    float primvars:grey = 0.4\n", "UsdPrimvarReader_float", "grey", "", {0.4f, 0.4f, 0.4f}},
        {"a float's fallback", "", "UsdPrimvarReader_float", "grey", "        float inputs:fallback = 0.6\n",
         {0.6f, 0.6f, 0.6f}},
        {"a float4", "    float4 primvars:tint = (0.6, 0.5, 0.4, 0.3)\n", "UsdPrimvarReader_float4", "tint", "",
         {0.6f, 0.5f, 0.4f}},
        {"a point", "    point3f primvars:spot = (0.1, 0.3, 0.5)\n", "UsdPrimvarReader_point", "spot", "",
         {0.1f, 0.3f, 0.5f}},
        {"a vector", "    vector3f primvars:way = (0.5, 0.3, 0.1)\n", "UsdPrimvarReader_vector", "way", "",
         {0.5f, 0.3f, 0.1f}},
    };
    for (const PrimvarCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stage = Stage(Dome() + Quad({.material = "look", .extra = c.primvars}) + ReaderMaterial(c));
        ExpectReads(FurnaceQuad(Render(stage, GetParam())), c.expected);
    }
    // An int read into the opacity in front of the backdrop: 1 shows the
    // diffuse quad, the fallback 0 of a primvar the mesh lacks the backdrop.
    for (const auto &[primvar, expected] : {std::pair{"one", 0.18f}, std::pair{"absent", 1.0f}}) {
        SCOPED_TRACE(primvar);
        const std::string material =
            Material("look", Lambert(Connect("float", "opacity", "look", "reader", "result")),
                     Shader("reader", "UsdPrimvarReader_int",
                            std::string("        string inputs:varname = \"") + primvar + "\"\n        int outputs:result\n"));
        const std::string stage =
            Stage(Dome() + Quad({.material = "look", .extra = "    int primvars:one = 1\n"}) + Backdrop() + material);
        ExpectReads(FurnaceQuad(Render(stage, GetParam())), compute::float3{expected});
    }
}

TEST_P(PreviewSurface, AMeshWithoutAMaterialShowsItsDisplayColourAndOpacity) {
    // Per face: the left half red, the right half green.
    const std::string halves = "def Mesh \"quad\"\n{\n"
                               "    int[] faceVertexCounts = [4, 4]\n"
                               "    int[] faceVertexIndices = [0, 1, 4, 3, 1, 2, 5, 4]\n"
                               "    point3f[] points = [(-1, -1, 0), (0, -1, 0), (1, -1, 0), (-1, 1, 0), (0, 1, 0), "
                               "(1, 1, 0)]\n"
                               "    color3f[] primvars:displayColor = [(0.8, 0.1, 0.1), (0.1, 0.8, 0.1)] (\n"
                               "        interpolation = \"uniform\"\n    )\n}\n";
    const std::vector<compute::float4> picture = Render(Stage(Dome() + halves), GetParam());
    ExpectReads(Measure(picture, furnaceDistance, -0.9, -0.1, -0.9, 0.9), compute::float3{0.8f, 0.1f, 0.1f});
    ExpectReads(Measure(picture, furnaceDistance, 0.1, 0.9, -0.9, 0.9), compute::float3{0.1f, 0.8f, 0.1f});

    // A quarter there, in front of a backdrop of radiance 1: a quarter of the
    // colour and three quarters of the backdrop.
    const std::string backdrop = Backdrop();
    const std::string veil = Quad({.extra = "    color3f[] primvars:displayColor = [(0.2, 0.6, 1.0)]\n"
                                            "    float[] primvars:displayOpacity = [0.25]\n"});
    const std::vector<compute::float4> veiled = Render(Stage(Dome() + veil + backdrop), GetParam());
    ExpectReads(FurnaceQuad(veiled), compute::float3{0.25f * 0.2f + 0.75f, 0.25f * 0.6f + 0.75f, 0.25f + 0.75f});
    // And grey without a display colour, as before.
    ExpectReads(FurnaceQuad(Render(Stage(Dome() + Quad({})), GetParam())), compute::float3{0.5f});
}

// A binding to a material that is not there (no prim, or a prim that is no
// material) leaves the mesh its display colour, with a warning that names
// the mesh and the binding's target where the binding reaches the delegate
// (the legacy scene delegate resolves it to no material itself).
TEST_P(PreviewSurface, ABindingToAMaterialThatIsNotThereShowsTheDisplayColour) {
    const std::string colour = "    color3f[] primvars:displayColor = [(0.2, 0.6, 0.3)]\n";
    for (const char *target : {"missing", "group"}) {
        SCOPED_TRACE(target);
        LogCapture log;
        const std::string stage = Stage(Dome() + Quad({.material = target, .extra = colour}) + "def Xform \"group\"\n{\n}\n");
        ExpectReads(FurnaceQuad(Render(stage, GetParam())), compute::float3{0.2f, 0.6f, 0.3f});
        const std::string text = log.Text();
        if (GetParam() == usd::Population::SceneIndices) {
            EXPECT_NE(text.find("/World/quad binds the material /World/" + std::string(target) + ", which is not there"),
                      std::string::npos)
                << text;
        }
    }
}

// ---- textures ----------------------------------------------------------------------------

// The test's images, written once per program.
struct Images {
    TempFolder folder;
    // White, and grey 128, as RGB.
    std::string white = WriteImage(folder, "white.png", 3, [](uint32_t, uint32_t) { return std::vector<uint8_t>{255, 255, 255}; });
    std::string grey = WriteImage(folder, "grey.png", 3, [](uint32_t, uint32_t) { return std::vector<uint8_t>{128, 128, 128}; });
    std::string greyOne = WriteImage(folder, "grey1.png", 1, [](uint32_t, uint32_t) { return std::vector<uint8_t>{128}; });
    std::string channels = WriteImage(folder, "rgb.png", 3, [](uint32_t, uint32_t) { return std::vector<uint8_t>{200, 100, 50}; });
    // A quarter opaque, with alpha and as grey and alpha.
    std::string quarter = WriteImage(folder, "quarter.png", 4, [](uint32_t, uint32_t) { return std::vector<uint8_t>{255, 255, 255, 64}; });
    std::string greyQuarter = WriteImage(folder, "la.png", 2, [](uint32_t, uint32_t) { return std::vector<uint8_t>{255, 64}; });
    // Dark (64) in the left half of the columns, white in the right.
    std::string halves = WriteImage(folder, "halves.png", 3, [](uint32_t x, uint32_t) {
        const uint8_t v = x < 4 ? 64 : 255;
        return std::vector<uint8_t>{v, v, v};
    });
};

const Images &TestImages() {
    static const Images images;
    return images;
}

// A material whose diffuse colour (or `input`) is output `output` of a
// UsdUVTexture of `file` with `inputs`, the file's colour space named in its
// metadata when `colorSpace` is.
std::string TextureMaterial(const std::string &file, const std::string &inputs, const std::string &output = "rgb",
                            const std::string &type = "color3f", const std::string &input = "diffuseColor",
                            const std::string &surface = {}, const std::string &colorSpace = {}) {
    const std::string outputType = output == "rgb" ? "float3" : "float";
    const std::string metadata =
        colorSpace.empty() ? "" : " (\n            colorSpace = \"" + colorSpace + "\"\n        )";
    return Material("look", Lambert(Connect(type, input, "look", "texture", output) + surface),
                    Shader("texture", "UsdUVTexture",
                           "        asset inputs:file = @" + file + "@" + metadata + "\n" + inputs + "        " +
                               outputType + " outputs:" + output + "\n"));
}

struct TextureCase {
    const char *what;
    std::string material;
    compute::float3 expected;
};

TEST_P(PreviewSurface, ATexturesScaleBiasFallbackColourSpaceAndChannelsReadAsDefined) {
    const Images &images = TestImages();
    const std::string raw = "        token inputs:sourceColorSpace = \"raw\"\n";
    const double grey = 128.0 / 255.0;
    const float decoded = float(SrgbToLinear(grey));
    const std::vector<TextureCase> cases = {
        {"a scale-and-bias tint of white",
         TextureMaterial(images.white, raw + "        float4 inputs:scale = (0.5, 0.25, 1, 1)\n"
                                             "        float4 inputs:bias = (0.1, 0.2, 0, 0)\n"),
         {0.6f, 0.45f, 1.0f}},
        {"the fallback of a file that is not there, scaled and biased",
         TextureMaterial(images.folder.Path("missing.png"), "        float4 inputs:fallback = (0.3, 0.6, 0.9, 1)\n"
                                                            "        float4 inputs:scale = (0.5, 0.5, 0.5, 1)\n"
                                                            "        float4 inputs:bias = (0.1, 0.1, 0.1, 0)\n"),
         {0.25f, 0.4f, 0.55f}},
        {"raw grey", TextureMaterial(images.grey, raw), {float(grey), float(grey), float(grey)}},
        {"sRGB grey", TextureMaterial(images.grey, "        token inputs:sourceColorSpace = \"sRGB\"\n"),
         {decoded, decoded, decoded}},
        {"an 8-bit colour image is sRGB when left to the file", TextureMaterial(images.grey, ""),
         {decoded, decoded, decoded}},
        {"an 8-bit one-channel image is raw when left to the file", TextureMaterial(images.greyOne, ""),
         {float(grey), float(grey), float(grey)}},
        {"an 8-bit colour image whose file's metadata says raw",
         TextureMaterial(images.grey, "", "rgb", "color3f", "diffuseColor", {}, "raw"),
         {float(grey), float(grey), float(grey)}},
        {"the source colour space before the file's metadata",
         TextureMaterial(images.grey, "        token inputs:sourceColorSpace = \"sRGB\"\n", "rgb", "color3f",
                         "diffuseColor", {}, "raw"),
         {decoded, decoded, decoded}},
        {"the red channel, raw", TextureMaterial(images.channels, raw, "r"),
         {200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f}},
        {"the green channel, sRGB",
         TextureMaterial(images.channels, "        token inputs:sourceColorSpace = \"sRGB\"\n", "g"),
         {float(SrgbToLinear(100.0 / 255.0)), float(SrgbToLinear(100.0 / 255.0)), float(SrgbToLinear(100.0 / 255.0))}},
    };
    for (const TextureCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stage = Stage(Dome() + Quad({.material = "look"}) + c.material);
        // 8-bit texels and the sRGB curve leave 0.002 open.
        ExpectReads(FurnaceQuad(Render(stage, GetParam())), c.expected, 0.002);
    }
}

TEST_P(PreviewSurface, ATexturesAlphaIsOneWithoutAnAlphaChannel) {
    const Images &images = TestImages();
    // A diffuse 0.5 whose opacity is the texture's alpha, in front of a
    // backdrop of radiance 1.
    const std::string backdrop = Backdrop();
    const std::string diffuse = "        color3f inputs:diffuseColor = (0.5, 0.5, 0.5)\n";
    const auto alphaMaterial = [&](const std::string &file) {
        return TextureMaterial(file, "        token inputs:sourceColorSpace = \"raw\"\n", "a", "float", "opacity",
                               diffuse);
    };
    const float quarter = 64.0f / 255.0f;
    const std::vector<TextureCase> cases = {
        {"an RGB image: opaque", alphaMaterial(images.grey), {0.5f, 0.5f, 0.5f}},
        {"a one-channel image: opaque", alphaMaterial(images.greyOne), {0.5f, 0.5f, 0.5f}},
        {"an RGBA image of alpha 64", alphaMaterial(images.quarter), compute::float3{0.5f * quarter + 1.0f - quarter}},
        {"a grey-and-alpha image of alpha 64", alphaMaterial(images.greyQuarter),
         compute::float3{0.5f * quarter + 1.0f - quarter}},
    };
    for (const TextureCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stage = Stage(Dome() + Quad({.material = "look"}) + backdrop + c.material);
        ExpectReads(FurnaceQuad(Render(stage, GetParam())), c.expected, 0.002);
    }
}

// Along s over [-1, 2] across a 3-unit quad, each half-unit of s read at its
// middle: what each wrap mode makes of the image of dark and white halves.
struct WrapCase {
    const char *mode; // the authored wrapS, or empty
    float expected[6];
};

TEST_P(PreviewSurface, WrapModesReadOutsideTheImageAsDefined) {
    const Images &images = TestImages();
    constexpr float d = 64.0f / 255.0f, w = 1.0f;
    const std::vector<WrapCase> cases = {
        {"repeat", {d, w, d, w, d, w}},
        {"mirror", {w, d, d, w, w, d}},
        {"clamp", {d, d, d, w, w, w}},
        {"black", {0, 0, d, w, 0, 0}},
        // "useMetadata" with an image that has none: black.
        {"useMetadata", {0, 0, d, w, 0, 0}},
        {"", {0, 0, d, w, 0, 0}},
    };
    for (const WrapCase &c : cases) {
        SCOPED_TRACE(std::string("wrapS ") + c.mode);
        std::string inputs = "        token inputs:sourceColorSpace = \"raw\"\n"
                             "        token inputs:wrapT = \"repeat\"\n";
        if (*c.mode) inputs += std::string("        token inputs:wrapS = \"") + c.mode + "\"\n";
        const std::string stage =
            Stage(Dome() + Quad({.x0 = -1.5, .x1 = 1.5, .s0 = -1, .s1 = 2, .material = "look"}) +
                  TextureMaterial(images.halves, inputs));
        const std::vector<compute::float4> picture = Render(stage, GetParam());
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE("s in [" + std::to_string(-1.0 + 0.5 * k) + ", " + std::to_string(-0.5 + 0.5 * k) + "]");
            const double x = -1.5 + 0.5 * k;
            ExpectReads(Measure(picture, furnaceDistance, x + 0.1, x + 0.4, -0.9, 0.9), compute::float3{c.expected[k]},
                        0.002);
        }
    }
    // Along t of a white image over [-1, 2]: black outside [0, 1], white
    // everywhere with any other mode.
    for (const char *mode : {"black", "repeat", "clamp", "mirror"}) {
        SCOPED_TRACE(std::string("wrapT ") + mode);
        const std::string stage =
            Stage(Dome() + Quad({.y0 = -1.5, .y1 = 1.5, .t0 = -1, .t1 = 2, .material = "look"}) +
                  TextureMaterial(images.white, "        token inputs:sourceColorSpace = \"raw\"\n"
                                                "        token inputs:wrapS = \"repeat\"\n"
                                                "        token inputs:wrapT = \"" + std::string(mode) + "\"\n"));
        const std::vector<compute::float4> picture = Render(stage, GetParam());
        const float outside = std::string(mode) == "black" ? 0.0f : 1.0f;
        for (const auto &[y0, value] : {std::pair{-1.4, outside}, std::pair{-0.4, 1.0f}, std::pair{0.6, outside}})
            ExpectReads(Measure(picture, furnaceDistance, -0.9, 0.9, y0, y0 + 0.8), compute::float3{value}, 0.002);
    }
}

// Past 128 materials the core serves plain textured surfaces from a table of
// their stored values: a tint, a raw texture and a cut-out read as with one.
TEST_P(PreviewSurface, ManyMaterialsReadAsFew) {
    const Images &images = TestImages();
    std::string others;
    for (int k = 0; k < 129; ++k)
        others += Quad({.name = Numbered("q", k), .x0 = 5, .x1 = 6, .z = -10, .material = Numbered("m", k)}) +
                  Material(Numbered("m", k), "");
    const double grey = 128.0 / 255.0;
    const std::vector<TextureCase> cases = {
        {"a scale-and-bias tint of white",
         TextureMaterial(images.white, "        float4 inputs:scale = (0.5, 0.25, 1, 1)\n"
                                       "        float4 inputs:bias = (0.1, 0.2, 0, 0)\n"),
         {0.6f, 0.45f, 1.0f}},
        {"raw grey", TextureMaterial(images.grey, "        token inputs:sourceColorSpace = \"raw\"\n"),
         {float(grey), float(grey), float(grey)}},
        {"sRGB grey", TextureMaterial(images.grey, "        token inputs:sourceColorSpace = \"sRGB\"\n"),
         compute::float3{float(SrgbToLinear(grey))}},
        {"a cut-out of all of it",
         Material("look", Lambert("        float inputs:opacity = 0.4\n        float inputs:opacityThreshold = 0.5\n")),
         {1.0f, 1.0f, 1.0f}},
    };
    for (const TextureCase &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const std::string stage = Stage(Dome() + Quad({.material = "look"}) + Backdrop() + others + c.material);
        ExpectReads(FurnaceQuad(Render(stage, GetParam())), c.expected, 0.002);
        // The 129, the quad's, the backdrop's and the core's default.
        EXPECT_NE(log.Text().find("this render has 132 materials"), std::string::npos) << log.Text();
    }
}

// ---- texture transforms ------------------------------------------------------------------

// An image of four quadrants of colour, and the colour it holds at st (t up,
// the image's top row at t = 1), repeated outside [0, 1].
constexpr std::array<uint8_t, 3> kTopLeft{200, 40, 40}, kTopRight{40, 200, 40}, kBottomLeft{40, 40, 200},
    kBottomRight{200, 200, 40};

const std::string &QuadrantsImage() {
    static const std::string path = WriteImage(TestImages().folder, "quadrants.png", 3, [](uint32_t x, uint32_t y) {
        const std::array<uint8_t, 3> &c = y < 4 ? (x < 4 ? kTopLeft : kTopRight) : (x < 4 ? kBottomLeft : kBottomRight);
        return std::vector<uint8_t>{c[0], c[1], c[2]};
    });
    return path;
}

compute::float3 QuadrantAt(double s, double t) {
    s -= std::floor(s);
    t -= std::floor(t);
    const std::array<uint8_t, 3> &c = t >= 0.5 ? (s < 0.5 ? kTopLeft : kTopRight) : (s < 0.5 ? kBottomLeft : kBottomRight);
    return compute::float3{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f};
}

// A UsdTransform2d's inputs.
struct Transform2d {
    double scale[2] = {1, 1};
    double rotation = 0;
    double translation[2] = {0, 0};

    // USD's definition: rotate(st x scale) + translation.
    void Apply(double &s, double &t) const {
        const double a = rotation * 3.14159265358979323846 / 180.0;
        const double x = s * scale[0], y = t * scale[1];
        s = std::cos(a) * x - std::sin(a) * y + translation[0];
        t = std::sin(a) * x + std::cos(a) * y + translation[1];
    }
    std::string Inputs() const {
        return "        float2 inputs:scale = (" + Num(scale[0]) + ", " + Num(scale[1]) + ")\n"
               "        float inputs:rotation = " + Num(rotation) + "\n"
               "        float2 inputs:translation = (" + Num(translation[0]) + ", " + Num(translation[1]) + ")\n";
    }
};

// The diffuse colour read from the quadrants at the quad's st through the
// transforms, applied first to last (each one's "in" the one before).
std::string TransformedMaterial(const std::vector<Transform2d> &transforms) {
    std::string shaders = Shader("reader", "UsdPrimvarReader_float2",
                                 "        string inputs:varname = \"st\"\n        float2 outputs:result\n");
    std::string previous = "reader";
    for (size_t k = 0; k < transforms.size(); ++k) {
        const std::string name = "transform" + std::to_string(k);
        shaders += Shader(name, "UsdTransform2d",
                          Connect("float2", "in", "look", previous, "result") + transforms[k].Inputs() +
                              "        float2 outputs:result\n");
        previous = name;
    }
    shaders += Shader("texture", "UsdUVTexture",
                      "        asset inputs:file = @" + QuadrantsImage() + "@\n"
                      "        token inputs:sourceColorSpace = \"raw\"\n"
                      "        token inputs:wrapS = \"repeat\"\n        token inputs:wrapT = \"repeat\"\n" +
                          Connect("float2", "st", "look", previous, "result") + "        float3 outputs:rgb\n");
    return Material("look", Lambert(Connect("color3f", "diffuseColor", "look", "texture", "rgb")), shaders);
}

struct TransformCase {
    const char *what;
    std::vector<Transform2d> transforms;
};

// Around the middle of each quarter of the quad (st 0.25 or 0.75 each way,
// 0.1 across) the quad shows the colour the transformed st finds in the
// image: a quarter turn takes each corner's colour to the next corner
// counter-clockwise, a scale and a translation move them as they say. One
// transform of the quad's st is the texture's own lookup; two in a row (the
// quarter turn as two eighths) go through nodes of their own.
TEST_P(PreviewSurface, ATextureTransformMovesTheImageAsDefined) {
    const std::vector<TransformCase> cases = {
        {"a quarter turn", {{.rotation = 90}}},
        {"a scale", {{.scale = {3, -1}}}},
        {"a translation", {{.translation = {1.5, 0.5}}}},
        {"scale, then turn, then translate", {{.scale = {1, 2}, .rotation = 90, .translation = {0.25, 0.5}}}},
        {"a quarter turn as two eighths", {{.rotation = 45}, {.rotation = 45}}},
        {"a scale, then a turn and a translation", {{.scale = {3, 1}}, {.rotation = -90, .translation = {0.5, 0}}}},
    };
    for (const TransformCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<compute::float4> picture =
            Render(Stage(Dome() + Quad({.material = "look"}) + TransformedMaterial(c.transforms)), GetParam());
        for (const double s : {0.25, 0.75})
            for (const double t : {0.25, 0.75}) {
                SCOPED_TRACE("st (" + Num(s) + ", " + Num(t) + ")");
                double u = s, v = t;
                for (const Transform2d &transform : c.transforms) transform.Apply(u, v);
                // st runs over the quad [-1, 1]^2 from its lower-left corner.
                const double x = 2 * s - 1, y = 2 * t - 1;
                ExpectReads(Measure(picture, furnaceDistance, x - 0.1, x + 0.1, y - 0.1, y + 0.1), QuadrantAt(u, v),
                            0.002);
            }
    }
}

TEST_P(PreviewSurface, ATextureFileThatCannotBeReadIsReportedWithItsPrim) {
    const std::string missing = TestImages().folder.Path("not-there.png");
    LogCapture log;
    {
        HydraSession session(StageFromText(Stage(Dome() + Quad({.material = "look"}) + TextureMaterial(missing, ""))),
                             GetParam());
        session.Sync();
    }
    const std::string text = log.Text();
    EXPECT_NE(text.find(missing), std::string::npos) << text;
    EXPECT_NE(text.find("/World/look/texture"), std::string::npos) << text;
    // The material, still waiting for the render thread when the prims go,
    // leaves with them without an error.
    EXPECT_EQ(text.find("to remove"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Population, PreviewSurface,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
