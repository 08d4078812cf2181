// Material networks built in the test, translated into core shader graphs
// without a render index: node dispatch and naming, links, the normal-map
// insertion, Houdini ramps, nested colour corrects, the held-type transfer
// with its adjustments, layered composites, and the warning for a node the
// renderer has nothing for.

#include "HdKsMaterial.h"
#include "HdKsRenderState.h"
#include "HdKsNetworkTranslation.h"

#include <pxr/base/gf/vec2f.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/gf/vec4f.h>
#include <pxr/imaging/hd/material.h>
#include <pxr/usd/sdf/assetPath.h>

#include "Internal/Support/LogCapture.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <pxr/base/vt/array.h>
#include <pxr/base/vt/types.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::test {
namespace {

// The builder puts this in front of each node path, and the tests look a translated node up by
// what follows it: "/m/ng/bumps" is found as "ng/bumps". The warning test spells the prefix out in
// its expected text ("/m/first"), so the two change together.
const std::string materialPath = "/m";

// Collects nodes and links in the order they are added. Nothing is checked here, so a link may
// name a node that was never added.
struct NetworkBuilder {
    HdMaterialNetwork network;
    // The reference points into the nodes vector, and a further call may move its elements and
    // leave the reference dangling. Set one node's parameters before adding the next, as the tests
    // below do.
    HdMaterialNode &Node(const std::string &relative, const std::string &identifier) {
        HdMaterialNode node;
        node.path = SdfPath(materialPath + "/" + relative);
        node.identifier = TfToken(identifier);
        network.nodes.push_back(node);
        return network.nodes.back();
    }
    // The arguments run the way the data flows, from the producing node's output to the consuming
    // node's input. The relationship is filled by position, its first pair being the upstream end,
    // so swapping the pairs would reverse the link without a compile error.
    void Link(const std::string &upstream, const std::string &output, const std::string &downstream,
              const std::string &input) {
        network.relationships.push_back(HdMaterialRelationship{SdfPath(materialPath + "/" + upstream),
                                                               TfToken(output),
                                                               SdfPath(materialPath + "/" + downstream),
                                                               TfToken(input)});
    }
};

// GoogleTest builds a new fixture for each test, so each starts with its own render state and
// material prim. The tests read graphs by name through the helpers here, which turn an absent node
// or input into a value that can be compared.
class MaterialNetwork : public ::testing::Test {
protected:
    // Runs the translation directly on the material prim, with no sync and no scene. The graph is
    // lent to the translator by raw pointer and then handed to the test, which must keep it while
    // it holds references from Input.
    std::unique_ptr<GraphMaterial> Translate(const HdMaterialNetwork &network, const std::string &root) {
        std::unique_ptr<GraphMaterial> graph = GraphMaterial::Create(materialPath);
        TranslateNetwork(material, network, graph.get(), root);
        return graph;
    }
    static std::string TypeOf(const ShaderGraph &graph, const std::string &name) {
        // A name the graph does not know gives a null pointer, which the cast passes through, so
        // an absent node and one that is not a ShaderNode both come back as an empty type. The
        // comparison in the test then fails instead of crashing.
        const auto *node = dynamic_cast<const ShaderNode *>(graph.Node(name).get());
        return node ? node->TypeToken() : std::string();
    }
    // "node.output" feeding the input, or "" when the input is not linked.
    static std::string Source(const ShaderGraph &graph, const std::string &name, const std::string &input) {
        const auto &node = graph.Node(name);
        // This text cannot equal a "node.output" pair or the answer for an unlinked input, so a
        // failed comparison shows that the node itself is absent.
        if (!node) return "no node " + name;
        const auto link = node->InputLinks().find(input);
        return link == node->InputLinks().end() ? "" : link->second.otherNode + "." + link->second.otherParam;
    }
    static const NodeParam &Input(const ShaderGraph &graph, const std::string &name, const std::string &input) {
        // Static because the function returns a reference, which must stay valid after the call.
        // Its undeclared type lets a caller tell an absent input from a declared one by comparing
        // types.
        static const NodeParam missing(GRAPH_DATA_UNDECLARED);
        const auto &node = graph.Node(name);
        if (!node) return missing;
        const auto it = node->Inputs().find(input);
        return it == node->Inputs().end() ? missing : it->second;
    }

    // Must stay declared before the material: members are built in declaration order, and the
    // material's constructor is handed this state.
    HdKsRenderState state;
    HdKsMaterial material{nullptr, state, SdfPath(materialPath)};
};

TEST_F(MaterialNetwork, PreviewSurfaceCopiesItsParametersAndATextureOnItsNormalBecomesANormalMap) {
    NetworkBuilder b;
    HdMaterialNode &surface = b.Node("preview", "UsdPreviewSurface");
    // Parameters change their names on the way: "diffuseColor" is read back as "base_color" and
    // "roughness" as "specular_roughness".
    surface.parameters[TfToken("diffuseColor")] = VtValue(GfVec3f(0.7f, 0.3f, 0.2f));
    surface.parameters[TfToken("roughness")] = VtValue(0.35f);
    b.Node("ng/bumps", "UsdUVTexture").parameters[TfToken("file")] = VtValue(SdfAssetPath("bumps.png", ""));
    // No link reaches this node and its identifier has no counterpart, so it shows that one
    // unknown shader is dropped while the rest of the network still translates.
    b.Node("unmapped", "SomeoneElsesShader");
    b.Link("ng/bumps", "rgb", "preview", "normal");
    const auto graph = Translate(b.network, "preview");

    EXPECT_EQ(graph->RootName(), "preview");
    EXPECT_EQ(TypeOf(*graph, "preview"), "standard_surface");
    EXPECT_EQ(TypeOf(*graph, "ng/bumps"), "tex2d");
    EXPECT_FALSE(graph->Node("unmapped"));
    const NodeParam &color = Input(*graph, "preview", "base_color");
    EXPECT_FLOAT_EQ(color.vectorValue.x, 0.7f);
    EXPECT_FLOAT_EQ(color.vectorValue.y, 0.3f);
    EXPECT_FLOAT_EQ(color.vectorValue.z, 0.2f);
    EXPECT_FLOAT_EQ(Input(*graph, "preview", "specular_roughness").floatValue, 0.35f);
    EXPECT_EQ(Input(*graph, "ng/bumps", "texture").stringValue, "bumps.png");
    // A USD texture read as a normal, its colour space left to the file: raw.
    EXPECT_EQ(Input(*graph, "ng/bumps", "space").stringValue, "raw");

    // The link from texture to surface is split in two by a node the network never had:
    // ng/bumps.out feeds __normal_map.normal, and __normal_map.out feeds preview.normal.
    EXPECT_EQ(TypeOf(*graph, "__normal_map"), "normal_map");
    EXPECT_EQ(Source(*graph, "preview", "normal"), "__normal_map.out");
    // The link was authored from the output "rgb"; after translation the texture is read through
    // its core output "out".
    EXPECT_EQ(Source(*graph, "__normal_map", "normal"), "ng/bumps.out");
}

// The counterpart of the test above: the same kind of link, from a texture straight to the
// surface, but into a colour input. It must stay as one direct link.
TEST_F(MaterialNetwork, OnlyATextureStraightOnTheNormalGetsANormalMap) {
    NetworkBuilder b;
    b.Node("s", "arnold:standard_surface");
    b.Node("img", "arnold:image");
    b.Link("img", "out", "s", "base_color");
    const auto graph = Translate(b.network, "s");
    EXPECT_EQ(Source(*graph, "s", "base_color"), "img.out");
    EXPECT_FALSE(graph->Node("__normal_map"));
}

// The two nodes of a ramp are paired by their common parent path, and the resulting node takes
// that parent's name: "ramp1/keys" and "ramp1/values" become "ramp1".
TEST_F(MaterialNetwork, HoudiniRampSubnetBecomesOneRampWithClampedKeys) {
    NetworkBuilder b;
    b.Node("s", "arnold:standard_surface");
    HdMaterialNode &keys = b.Node("ramp1/keys", "ND_hinvlinear_float");
    keys.parameters[TfToken("key0")] = VtValue(0.0f);
    keys.parameters[TfToken("key1")] = VtValue(0.5f);
    keys.parameters[TfToken("key2")] = VtValue(1.0f);
    HdMaterialNode &values = b.Node("ramp1/values", "ND_huniformramp_color3");
    values.parameters[TfToken("value0")] = VtValue(GfVec3f(1.0f, 0.0f, 0.0f));
    values.parameters[TfToken("value1")] = VtValue(GfVec3f(0.0f, 1.0f, 0.0f));
    // A second ramp of floats in its own subnet.
    b.Node("ramp2/keys", "ND_hinvlinear_float");
    b.Node("ramp2/values", "ND_huniformramp_float").parameters[TfToken("value1")] = VtValue(0.3f);
    // A values node with no keys beside it has no partner, so no ramp comes of it.
    b.Node("lonely/values", "ND_huniformramp_float");
    b.Node("img", "arnold:image");
    b.Link("img", "out", "ramp1/keys", "in");
    b.Link("ramp1/keys", "out", "ramp1/values", "in");
    b.Link("ramp1/values", "out", "s", "base_color");
    const auto graph = Translate(b.network, "s");

    EXPECT_EQ(TypeOf(*graph, "ramp1"), "ramp");
    EXPECT_EQ(TypeOf(*graph, "ramp2"), "ramp");
    EXPECT_FALSE(graph->Node("lonely"));
    EXPECT_FALSE(graph->Node("ramp1/keys"));
    EXPECT_FALSE(graph->Node("ramp1/values"));
    EXPECT_EQ(Input(*graph, "ramp1", "interpolation").intValue, 1);
    // Positions at the very ends are pulled inwards by 0.00001: key 0 becomes 0.00001 and key 1
    // becomes 0.99999, while 0.5 between them is kept as it is.
    EXPECT_FLOAT_EQ(Input(*graph, "ramp1", "pos_0").floatValue, 0.00001f);
    EXPECT_FLOAT_EQ(Input(*graph, "ramp1", "pos_1").floatValue, 0.5f);
    EXPECT_FLOAT_EQ(Input(*graph, "ramp1", "pos_2").floatValue, 0.99999f);
    EXPECT_FLOAT_EQ(Input(*graph, "ramp1", "color_1").vectorValue.y, 1.0f);
    // A float ramp still fills colour inputs: the single value 0.3 is repeated in the components,
    // as x and z show.
    EXPECT_FLOAT_EQ(Input(*graph, "ramp2", "color_1").vectorValue.x, 0.3f);
    EXPECT_FLOAT_EQ(Input(*graph, "ramp2", "color_1").vectorValue.z, 0.3f);
    // The link into the key node arrives at the ramp; the ramp feeds the surface.
    EXPECT_EQ(Source(*graph, "ramp1", "in").substr(0, 4), "img.");
    EXPECT_EQ(Source(*graph, "s", "base_color"), "ramp1.out");
}

// Whether a colour correct is merged depends on its path, since no links are made here: "img/cc"
// lies below the node "img" and disappears into it, while "cc" has no node above it and becomes a
// node of its own.
TEST_F(MaterialNetwork, NestedColorCorrectMergesIntoItsParentAndATopLevelOneStandsAlone) {
    NetworkBuilder b;
    b.Node("img", "arnold:image");
    b.Node("img/cc", "arnold:color_correct");
    b.Node("cc", "arnold:color_correct");
    const auto graph = Translate(b.network, "");
    EXPECT_EQ(TypeOf(*graph, "img"), "tex2d");
    EXPECT_FALSE(graph->Node("img/cc"));
    EXPECT_EQ(TypeOf(*graph, "cc"), "color_correct");
    EXPECT_EQ(Input(*graph, "cc", "mode").stringValue, "ai");
    EXPECT_FALSE(graph->RootNode());
}

// The authored inputs count from 1 and the composite's layers from 0, so "input1" lands in
// "layer_0", "input2" in "layer_1" and "operation2" in "mode_1". The "mix" value becomes the
// opacity of layer 0, and layer 1 keeps an opacity of 1.
TEST_F(MaterialNetwork, MixNodeBecomesACompositeWithOpacityFromMix) {
    NetworkBuilder b;
    HdMaterialNode &mix = b.Node("mix", "arnold:mix_rgba");
    mix.parameters[TfToken("input1")] = VtValue(GfVec4f(0.1f, 0.2f, 0.3f, 1.0f));
    mix.parameters[TfToken("input2")] = VtValue(GfVec3f(0.5f, 0.5f, 0.5f));
    mix.parameters[TfToken("mix")] = VtValue(0.25f);
    mix.parameters[TfToken("operation2")] = VtValue(TfToken("overwrite"));
    const auto graph = Translate(b.network, "mix");
    EXPECT_EQ(TypeOf(*graph, "mix"), "composite_value");
    EXPECT_FLOAT_EQ(Input(*graph, "mix", "layer_0").vectorValue.y, 0.2f);
    // A three-component colour is not a layer value.
    EXPECT_FLOAT_EQ(Input(*graph, "mix", "layer_1").vectorValue.x, 0.0f);
    EXPECT_FLOAT_EQ(Input(*graph, "mix", "opacity_0").floatValue, 0.25f);
    EXPECT_FLOAT_EQ(Input(*graph, "mix", "opacity_1").floatValue, 1.0f);
    // The operation is authored as the token "overwrite" and arrives as the composite's integer
    // mode.
    EXPECT_EQ(Input(*graph, "mix", "mode_1").intValue, 25);
}

// One node per case, translated alone: the core input it must end with.
struct AdjustmentCase {
    const char *identifier;
    std::vector<std::pair<const char *, VtValue>> parameters;
    const char *input;
    // Its type is compared first, then its integer and string values. A case expecting a float or
    // a vector would need a further comparison in the loop.
    NodeParam expected;
};

TEST_F(MaterialNetwork, AdjustmentsAndHeldTypeTransferTable) {
    // Some rows author nothing and check a value set by the identifier alone, such as mode 1 for
    // "ND_minus_float". Others check how an authored value is mapped: a "space" of "world" gives
    // type 1 where leaving it out gives 11, and "variable" is accepted as a token ("Rd" gives 2)
    // or as an integer (6 gives 4).
    const std::vector<AdjustmentCase> cases = {
        {"ND_minus_float", {}, "mode", NodeParam(1)},
        {"ND_subtract_color3", {}, "mode", NodeParam(1)},
        {"ND_position_vector3", {{"space", VtValue(std::string("world"))}}, "type", NodeParam(1)},
        {"ND_position_vector3", {}, "type", NodeParam(11)},
        {"ND_time_float", {}, "type", NodeParam(6)},
        {"ND_unifiednoise3d_float", {{"type", VtValue(2)}}, "pattern",
         NodeParam(std::string("mtlx_unified_noise_3d_worley"))},
        {"ND_worleynoise3d_float", {}, "octaves", NodeParam(0)},
        {"ND_hsvtorgb_color3", {}, "from", NodeParam(1)},
        {"ARNOLD_ND_dot", {}, "mode", NodeParam(9)},
        {"arnold:state_vector", {{"variable", VtValue(TfToken("Rd"))}}, "type", NodeParam(2)},
        {"ARNOLD_ND_state_vector", {{"variable", VtValue(6)}}, "type", NodeParam(4)},
        // Two rows match each; the node declares only one of the inputs.
        {"ND_normalize_vector3", {}, "mode", NodeParam(24)},
        {"ND_tangent_vector3", {}, "type", NodeParam(12)},
        // The texture's colour space is "auto" whatever was authored.
        {"ND_image_color3", {{"filtertype", VtValue(std::string("closest"))}}, "space",
         NodeParam(std::string("auto"))},
        // Paths inside Houdini assets name nothing the renderer can open.
        {"UsdUVTexture", {{"file", VtValue(SdfAssetPath("opdef:/Sop/tex?file.png", ""))}}, "texture",
         NodeParam(std::string(""))},
        {"UsdUVTexture", {{"file", VtValue(SdfAssetPath("a.png", "/abs/a.png"))}}, "texture",
         NodeParam(std::string("/abs/a.png"))},
        {"ND_displacement_float", {}, "auto_bump", NodeParam(1)},
    };
    for (const AdjustmentCase &c : cases) {
        SCOPED_TRACE(c.identifier);
        NetworkBuilder b;
        HdMaterialNode &node = b.Node("n", c.identifier);
        for (const auto &[name, value] : c.parameters) node.parameters[TfToken(name)] = value;
        const auto graph = Translate(b.network, "n");
        // A fatal failure here or on the type below leaves the whole test, so the cases after it
        // do not run; the trace names the identifier it stopped at.
        ASSERT_TRUE(graph->Node("n"));
        const NodeParam &actual = Input(*graph, "n", c.input);
        // Checked before the values, because an input the node does not declare comes back with
        // the undeclared type, and its values would mean nothing.
        ASSERT_EQ(actual.type, c.expected.type) << c.input;
        EXPECT_EQ(actual.intValue, c.expected.intValue);
        EXPECT_EQ(actual.stringValue, c.expected.stringValue);
    }
}

// The node is already named by the core type "ramp", so this exercises the transfer of an array:
// element i goes to "color_i", and its one float is repeated in x, y and z (0.2 becomes a grey of
// 0.2).
TEST_F(MaterialNetwork, FloatArrayOfAColourNameFillsGreyRampColours) {
    NetworkBuilder b;
    b.Node("r", "ramp").parameters[TfToken("colorEntryList")] = VtValue(VtFloatArray{0.2f, 0.4f});
    const auto graph = Translate(b.network, "r");
    ASSERT_EQ(TypeOf(*graph, "r"), "ramp");
    for (const auto &[input, grey] : {std::pair{"color_0", 0.2f}, std::pair{"color_1", 0.4f}}) {
        const NodeParam &color = Input(*graph, "r", input);
        EXPECT_FLOAT_EQ(color.vectorValue.x, grey) << input;
        EXPECT_FLOAT_EQ(color.vectorValue.y, grey) << input;
        EXPECT_FLOAT_EQ(color.vectorValue.z, grey) << input;
    }
}

// A node the renderer has no node for is left out with a warning that names
// its prim and its kind, once for each kind however often it comes; nodes
// translated without a core node of their own are not reported.
TEST_F(MaterialNetwork, AShaderTheRendererCannotTranslateIsReportedOncePerKind) {
    // Counts occurrences by searching on from one character after each match, so that "exactly
    // once" can be told from "at least once".
    const auto count = [](const std::string &text, const std::string &part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    // Must exist before the first translation, since the warning is expected there and not in the
    // second pass.
    LogCapture log;
    // The second pass builds a new network and graph with the same kinds. With two nodes of the
    // unknown kind in each pass, four chances to warn must give one warning.
    for (int pass = 0; pass < 2; ++pass) {
        NetworkBuilder b;
        b.Node("surface", "UsdPreviewSurface");
        // These identifiers appear in no other test of this file, so a report made by another test
        // here cannot use up the one that is counted below.
        b.Node("first", "NetworkTestUnknownShader");
        b.Node("second", "NetworkTestUnknownShader");
        b.Node("other", "NetworkTestOtherShader");
        b.Node("transform", "UsdTransform2d");
        b.Node("wrapper", "ND_surface");
        b.Node("name", "UsdPrimvarReader_string");
        const auto graph = Translate(b.network, "surface");
        EXPECT_EQ(TypeOf(*graph, "surface"), "standard_surface");
        EXPECT_FALSE(graph->Node("first") || graph->Node("second") || graph->Node("other"));
    }
    const std::string text = log.Text();
    EXPECT_EQ(count(text, "NetworkTestUnknownShader"), 1u) << text;
    // The one warning names the node met first; "second" is of a kind already reported and stays
    // unnamed.
    EXPECT_EQ(count(text, "/m/first"), 1u) << text;
    EXPECT_EQ(count(text, "/m/second"), 0u) << text;
    EXPECT_EQ(count(text, "/m/other (NetworkTestOtherShader)"), 1u) << text;
    for (const char *quiet : {"UsdTransform2d", "ND_surface", "UsdPrimvarReader_string", "UsdPreviewSurface"})
        EXPECT_EQ(count(text, quiet), 0u) << quiet << ": " << text;
}

} // namespace
} // namespace orvane::test
