// Small Maya shading networks in the fake Maya, walked into a core shader
// graph: which core nodes appear, with which values and links, and which
// Maya nodes the walk lists for watching.

#include "shading/NodeParser.h"

#include "Scene/ShaderGraph/GraphNode.h"
#include "Scene/ShaderGraph/ShaderGraph.h"

#include "FakeMaya.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvane::orvane_maya {
namespace {

// Each test makes a few Maya nodes, connects their plugs and walks from one start node. It then
// checks the two results against each other: the core nodes with their inputs and links in the
// graph, and the list of Maya nodes visited. The graph member lasts for a whole test, so a second
// Walk meets the nodes of the first; tests that loop over cases use a fresh graph and reset the
// fake Maya for each.
class NodeParserTest : public ::testing::Test {
protected:
    // The fake Maya is global, so nodes left by another test would still be there under the same
    // names.
    void SetUp() override { fakemaya::Reset(); }

    std::vector<MObjectHandle> Walk(const MObject &start) {
        // The list comes back in the order of the visits, with the start node first.
        return NodeParser::ParseNodeForGraph(&graph, MFnDependencyNode(start), false);
    }
    // Returns a reference, so it cannot stop the test with ASSERT, which needs a void function. A
    // missing node is reported as a failure and replaced by a placeholder, so that the caller has
    // something to read.
    const GraphNode &Core(const std::string &name) {
        const auto &node = graph.Node(name);
        EXPECT_TRUE(node) << name << " not translated";
        // Static because the returned reference has to outlive the call.
        static ShaderGraph none;
        return node ? *node : *none.CreateNode("lambert", "missing");
    }
    // The link into `input` of node `name`, as "source.output", or "".
    std::string LinkInto(const std::string &name, const std::string &input) {
        const auto &node = graph.Node(name);
        // A missing node and an unlinked input both give an empty text, so a test that expects ""
        // checks separately that the node was translated.
        if (!node) return "";
        auto it = node->InputLinks().find(input);
        return it == node->InputLinks().end() ? "" : it->second.otherNode + "." + it->second.otherParam;
    }
    static std::vector<std::string> Names(const std::vector<MObjectHandle> &list) {
        std::vector<std::string> names;
        // The names are looked up through the handles, so this has to happen while the nodes
        // exist, before the next Reset.
        for (const auto &h : list) names.push_back(MFnDependencyNode(h.object()).name().str());
        return names;
    }

    ShaderGraph graph;
};

// The network runs from the mesh's uvSetName through the chooser and the placement to the file
// texture and on to the lambert's colour. The walk follows it backwards, and the set's name has to
// end up in a separate reader node that feeds the texture.
TEST_F(NodeParserTest, TexturePlacedOnAnotherUvSetReadsThatSet) {
    struct Case {
        const char *uvSet; // null: the placement has no UV chooser
        bool reader;
    };
    for (const Case c : {Case{"uvDetail", true}, Case{"map1", false}, Case{nullptr, false}}) {
        SCOPED_TRACE(c.uvSet ? c.uvSet : "no chooser");
        // SetUp runs once per test and not per case, and every case creates nodes with the same
        // names.
        fakemaya::Reset();
        ShaderGraph fresh;
        MObject lambert = fakemaya::CreateNode("lambert", "lambert1");
        fakemaya::SetColor(lambert, "color", 0.5f, 0.5f, 0.5f);
        MObject file = fakemaya::CreateNode("file", "file1");
        fakemaya::SetColor(file, "outColor", 0, 0, 0);
        fakemaya::SetString(file, "fileTextureName", "/textures/wood.1001.png");
        fakemaya::SetString(file, "computedFileTextureNamePattern", "");
        // The exact file names tile 1001 while the pattern has the token. Using the exact name
        // alone would tie the texture to that one tile.
        fakemaya::SetString(file, "fileTextureNamePattern", "/textures/wood.<UDIM>.png");
        fakemaya::SetFloat2(file, "uvCoord", 0, 0);
        MObject place = fakemaya::CreateNode("place2dTexture", "place2dTexture1");
        fakemaya::SetFloat(place, "offsetU", 0.25f);
        // Angles are given in radians: pi / 4 here is the 45 degrees expected below.
        fakemaya::SetAngle(place, "rotateFrame", 3.14159265358979 / 4.0);
        fakemaya::SetFloat2(place, "outUV", 0, 0);
        fakemaya::SetFloat2(place, "uvCoord", 0, 0);
        ASSERT_TRUE(fakemaya::Connect(place, "outUV", file, "uvCoord"));
        ASSERT_TRUE(fakemaya::Connect(file, "outColor", lambert, "color"));
        if (c.uvSet) {
            MObject chooser = fakemaya::CreateNode("uvChooser", "uvChooser1");
            fakemaya::SetFloat2(chooser, "outUv", 0, 0);
            fakemaya::SetStringElement(chooser, "uvSets", 0, "");
            // The name sits at logical index 3 and not in the first element, so reading element 0
            // alone would miss it.
            fakemaya::SetStringElement(chooser, "uvSets", 3, c.uvSet);
            MObject mesh = fakemaya::CreateNode("mesh", "meshShape1");
            fakemaya::SetString(mesh, "uvSetName", c.uvSet);
            ASSERT_TRUE(fakemaya::Connect(mesh, "uvSetName", chooser, "uvSets[3]"));
            ASSERT_TRUE(fakemaya::Connect(chooser, "outUv", place, "uvCoord"));
        }

        const auto visited = NodeParser::ParseNodeForGraph(&fresh, MFnDependencyNode(lambert), false);
        // place2dTexture has no type row: not a core node, but listed.
        EXPECT_EQ(Names(visited), (std::vector<std::string>{"lambert1", "file1", "place2dTexture1"}));
        ASSERT_TRUE(fresh.Node("file1"));
        const GraphNode &texture = *fresh.Node("file1");
        EXPECT_FALSE(fresh.Node("place2dTexture1"));
        // The whole colour output has no row: the link comes from "out".
        const auto &colorLink = fresh.Node("lambert1")->InputLinks();
        ASSERT_TRUE(colorLink.count("color"));
        EXPECT_EQ(colorLink.at("color").otherNode, "file1");
        EXPECT_EQ(colorLink.at("color").otherParam, "out");
        // The placement's offset lands on the texture itself.
        EXPECT_FLOAT_EQ(texture.Inputs().at("u_offset").floatValue, 0.25f);
        EXPECT_FLOAT_EQ(texture.Inputs().at("frame_rotation").floatValue, 45.0f); // angles in degrees
        // Folder from the exact file, name (with its tile token) from the pattern.
        const std::string path = texture.Inputs().at("texture").stringValue;
        // Only the start and the end of the path are checked, so the way the folder and the name
        // are joined is left open; a doubled slash between them would pass.
        EXPECT_EQ(path.rfind("/textures/", 0), 0u) << path;
        EXPECT_EQ(path.substr(path.size() - std::string("/wood.<UDIM>.png").size()), "/wood.<UDIM>.png");

        // The reader is named after the texture with "_uv" added, which ties it to this one
        // texture.
        const auto &reader = fresh.Node("file1_uv");
        // "map1" is Maya's default set, which a texture reads without help, so that case gives the
        // same result as having no chooser.
        EXPECT_EQ(bool(reader), c.reader);
        if (reader) {
            EXPECT_EQ(reader->Inputs().at("name").stringValue, c.uvSet);
            ASSERT_TRUE(texture.InputLinks().count("coord"));
            // The reader is of use only through this link; without it the texture would still read
            // the default set.
            EXPECT_EQ(texture.InputLinks().at("coord").otherNode, "file1_uv");
            EXPECT_EQ(texture.InputLinks().at("coord").otherParam, "out");
        }
    }
}

TEST_F(NodeParserTest, MultiplyDivideOperationBecomesArithmeticMode) {
    // operation: 0 none (pass X through), 1 multiply, 2 divide, 3 power (kept).
    const std::pair<int, int> cases[] = {{0, 6}, {1, 3}, {2, 4}, {3, 3}};
    for (const auto &[operation, mode] : cases) {
        fakemaya::Reset();
        ShaderGraph fresh;
        MObject md = fakemaya::CreateNode("multiplyDivide", "md");
        fakemaya::SetEnum(md, "operation", operation);
        fakemaya::SetColor(md, "input1", 0.5f, 0.25f, 2.0f);
        NodeParser::ParseNodeForGraph(&fresh, MFnDependencyNode(md), false);
        ASSERT_TRUE(fresh.Node("md"));
        EXPECT_EQ(fresh.Node("md")->Inputs().at("mode").intValue, mode) << "operation " << operation;
        // The third component is 2, so a value above 1 has to come through unclamped.
        EXPECT_FLOAT_EQ(fresh.Node("md")->Inputs().at("X").vectorValue.z, 2.0f);
    }
}

TEST_F(NodeParserTest, ProjectionTakesThePartsOfItsPlacementMatrix) {
    // Maya's matrices act on row vectors: the rows are the images of the axes
    // (scaled), the last row the translation.
    const double h = std::sqrt(0.5);
    MMatrix turnedZ; // scale (2, 3, 4), a quarter turn about z, then (1, -2, 3)
    // Row 0 is the image of the x axis: length 2 and pointing along y. Rows 1 and 2 have lengths 3
    // and 4, so the scale is (2, 3, 4). With the lengths divided out a turn of 90 degrees about z
    // is left, whose quaternion is (0, 0, sin 45, cos 45), or h in both places. The last row gives
    // the translation.
    const double z[4][4] = {{0, 2, 0, 0}, {-3, 0, 0, 0}, {0, 0, 4, 0}, {1, -2, 3, 1}};
    MMatrix turnedX; // a quarter turn about x alone
    // Here y goes to z and z to -y with all rows of length 1, so the scale stays 1 and the
    // quaternion is (h, 0, 0, h).
    const double x[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            turnedZ.matrix[r][c] = z[r][c];
            turnedX.matrix[r][c] = x[r][c];
        }
    // Missing leaves the attribute out, and NotMatrixData creates it with a string. The two are
    // different ways for the matrix read to fail, and both must end at the defaults.
    enum class Placement { Matrix, Missing, NotMatrixData };
    struct Case {
        const char *what;
        Placement placement;
        MMatrix matrix;
        compute::float3 translation;
        compute::float4 rotation;
        compute::float3 scale;
    };
    const compute::float3 none{0, 0, 0}, unit{1, 1, 1};
    const compute::float4 identity{0, 0, 0, 1};
    const Case cases[] = {
        {"scaled, turned about z and moved", Placement::Matrix, turnedZ, {1, -2, 3}, {0, 0, float(h), float(h)}, {2, 3, 4}},
        {"turned about x", Placement::Matrix, turnedX, none, {float(h), 0, 0, float(h)}, unit},
        // Without a matrix value the core node keeps its own defaults.
        {"no placement matrix", Placement::Missing, MMatrix(), none, identity, unit},
        {"a string where the matrix should be", Placement::NotMatrixData, MMatrix(), none, identity, unit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fakemaya::Reset();
        ShaderGraph fresh;
        MObject projection = fakemaya::CreateNode("projection", "projection1");
        fakemaya::SetColor(projection, "image", 0.5f, 0.5f, 0.5f);
        if (c.placement == Placement::Matrix) fakemaya::SetMatrixAttribute(projection, "placementMatrix", c.matrix);
        if (c.placement == Placement::NotMatrixData) fakemaya::SetString(projection, "placementMatrix", "identity");
        NodeParser::ParseNodeForGraph(&fresh, MFnDependencyNode(projection), false);
        ASSERT_TRUE(fresh.Node("projection1"));
        const auto &inputs = fresh.Node("projection1")->Inputs();
        // A matrix that cannot be read must not keep the ordinary attributes from being
        // translated.
        EXPECT_FLOAT_EQ(inputs.at("in").vectorValue.x, 0.5f) << "the attribute pass still ran";
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(inputs.at("translation").vectorValue[k], c.translation[k], 1e-6) << k;
            EXPECT_NEAR(inputs.at("scale").vectorValue[k], c.scale[k], 1e-6) << k;
        }
        // A quaternion and its negation are one rotation.
        const compute::float4 q = inputs.at("rotation").vectorValue;
        // The sign of the four-component dot product tells which of the two forms came back. If it
        // is negative, all components are flipped before they are compared.
        const float sign = q.w * c.rotation.w + q.x * c.rotation.x + q.y * c.rotation.y + q.z * c.rotation.z < 0 ? -1.0f : 1.0f;
        // The components are in the order x, y, z, w, so index 3 is the real part.
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(sign * q[k], c.rotation[k], 1e-6) << k;
    }
}

TEST_F(NodeParserTest, LayerRgbaDisablesLayersAndRemapsOperations) {
    MObject layers = fakemaya::CreateNode("aiLayerRgba", "layers");
    for (int i = 1; i <= 8; ++i) {
        // Maya counts the layers from 1 and the core node from 0, so the disabled third layer is
        // layer_2 below.
        fakemaya::SetBool(layers, "enable" + std::to_string(i), i != 3);
        fakemaya::SetColor(layers, "input" + std::to_string(i), 0.5f, 0.5f, 0.5f);
    }
    // Arnold operations: 27 overlay, 1 has no counterpart, 0 overwrite.
    fakemaya::SetEnum(layers, "operation1", 27);
    fakemaya::SetEnum(layers, "operation2", 1);
    fakemaya::SetEnum(layers, "operation3", 35);
    Walk(layers);
    const GraphNode &core = Core("layers");
    // A disabled layer keeps its place and gets a colour of 0 instead of its input's 0.5, so the
    // layers after it do not move up.
    EXPECT_FLOAT_EQ(core.Inputs().at("layer_2").vectorValue.x, 0.0f);
    EXPECT_FLOAT_EQ(core.Inputs().at("layer_1").vectorValue.x, 0.5f);
    EXPECT_EQ(core.Inputs().at("mode_0").intValue, 14);
    // Operation 1 has no counterpart and is given 99, which keeps it apart from the modes that
    // were mapped.
    EXPECT_EQ(core.Inputs().at("mode_1").intValue, 99);
    EXPECT_EQ(core.Inputs().at("mode_2").intValue, 3);
    EXPECT_EQ(core.Inputs().at("mode_3").intValue, 25); // not set: Arnold's 0
}

TEST_F(NodeParserTest, RampDrivenBySamplerInfoReadsFacingRatio) {
    MObject ramp = fakemaya::CreateNode("ramp", "ramp1");
    fakemaya::SetFloat(ramp, "vCoord", 0);
    MObject sampler = fakemaya::CreateNode("samplerInfo", "samplerInfo1");
    fakemaya::SetFloat(sampler, "facingRatio", 0);
    // The single output facingRatio is what decides the mode of the translated samplerInfo node.
    ASSERT_TRUE(fakemaya::Connect(sampler, "facingRatio", ramp, "vCoord"));
    Walk(ramp);
    const GraphNode &facing = Core("samplerInfo1");
    EXPECT_EQ(facing.Inputs().at("mode").intValue, 1);
    // The ramp's vCoord arrives at the core input "in", and the link starts at the node's general
    // output "out".
    EXPECT_EQ(LinkInto("ramp1", "in"), "samplerInfo1.out");
}

TEST_F(NodeParserTest, RampEntriesByLogicalIndexAndATextureIntoOne) {
    MObject ramp = fakemaya::CreateNode("ramp", "ramp1");
    struct Entry {
        unsigned index;
        float grey, position;
    };
    // Index 9 has no row: its entry reaches no parameter.
    const Entry entries[] = {{0, 0.25f, 0.0f}, {1, 0.5f, 0.4f}, {5, 0.75f, 0.9f}, {9, 0.125f, 0.95f}};
    for (const Entry &e : entries) {
        const std::string entry = "colorEntryList[" + std::to_string(e.index) + "]";
        fakemaya::SetColor(ramp, entry + ".color", e.grey, e.grey, e.grey);
        fakemaya::SetFloat(ramp, entry + ".position", e.position);
    }
    MObject file = fakemaya::CreateNode("file", "file1");
    fakemaya::SetColor(file, "outColor", 0, 0, 0);
    // The link goes into the colour child of one array element, so the walk has to look inside the
    // elements and not only at the plain attributes.
    ASSERT_TRUE(fakemaya::Connect(file, "outColor", ramp, "colorEntryList[1].color"));
    // The default is read from a new core ramp and not written down as a number, so the test holds
    // if that default changes. The value is copied before the temporary graph is destroyed.
    const float untouched = ShaderGraph().CreateNode("ramp", "fresh")->Inputs().at("color_9").vectorValue.x;

    // The texture behind an element is translated but not listed.
    EXPECT_EQ(Names(Walk(ramp)), (std::vector<std::string>{"ramp1"}));
    ASSERT_TRUE(graph.Node("file1"));
    const auto &inputs = Core("ramp1").Inputs();
    for (const Entry &e : entries) {
        if (e.index >= 8) continue;
        SCOPED_TRACE(e.index);
        EXPECT_FLOAT_EQ(inputs.at("pos_" + std::to_string(e.index)).floatValue, e.position);
        // The colour of entry 1 comes from the texture, so only its position of 0.4 is compared as
        // a value.
        if (e.index != 1) {
            EXPECT_FLOAT_EQ(inputs.at("color_" + std::to_string(e.index)).vectorValue.y, e.grey);
        }
    }
    EXPECT_EQ(LinkInto("ramp1", "color_1"), "file1.out");
    // The link belongs to element 1 alone and must not spread to its neighbours.
    EXPECT_EQ(LinkInto("ramp1", "color_0"), "");
    // The core node does have a color_9, but entry 9 must leave it at the default.
    EXPECT_FLOAT_EQ(inputs.at("color_9").vectorValue.x, untouched);
}

TEST_F(NodeParserTest, ImageUvInputsMeetInACombineNode) {
    MObject image = fakemaya::CreateNode("aiImage", "image1");
    fakemaya::SetFloat(image, "uvcoordsX", 0);
    fakemaya::SetFloat(image, "uvcoordsY", 0);
    // The fraction is cut off and not rounded: 12.75 gives 12, where rounding would give 13.
    fakemaya::SetFloat(image, "frame", 12.75f);
    MObject u = fakemaya::CreateNode("reverse", "reverseU");
    fakemaya::SetColor(u, "output", 0, 0, 0);
    // Only the u side is connected, to a single component of the reverse node.
    ASSERT_TRUE(fakemaya::Connect(u, "outputR", image, "uvcoordsX"));
    const auto visited = Walk(image);
    EXPECT_EQ(Core("image1").Inputs().at("frame_extension").intValue, 12);
    EXPECT_EQ(Core("reverseU").Inputs().at("mode").intValue, 5);
    // Maya has separate inputs for u and v but the core texture has one coordinate, so a helper
    // node named after the image collects them: u in in1, v in in2.
    EXPECT_EQ(LinkInto("image1_uvInput", "in1"), "reverseU.out");
    // An unconnected side stays unlinked, and the helper is still made for the other one.
    EXPECT_EQ(LinkInto("image1_uvInput", "in2"), "");
    EXPECT_EQ(LinkInto("image1", "coord"), "image1_uvInput.out");
}

TEST_F(NodeParserTest, CyclesEndAndSharedSourcesAreTranslatedOnce) {
    // a.input1 <- b.output and b.input1 <- a.output.
    MObject a = fakemaya::CreateNode("multiplyDivide", "a");
    MObject b = fakemaya::CreateNode("multiplyDivide", "b");
    for (const MObject &n : {a, b}) {
        fakemaya::SetColor(n, "input1", 1, 1, 1);
        fakemaya::SetColor(n, "output", 1, 1, 1);
    }
    ASSERT_TRUE(fakemaya::Connect(b, "output", a, "input1"));
    ASSERT_TRUE(fakemaya::Connect(a, "output", b, "input1"));
    // Node a is listed at the start, b through a's input, and a again through b's input. By then a
    // is in the graph, so the walk goes no further. The list can hold a node more than once, and
    // code that uses it has to allow for that.
    EXPECT_EQ(Names(Walk(a)), (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(graph.Nodes().size(), 2u);
    // The link back to a is made even though a was not translated a second time; otherwise the
    // loop would be cut in the graph.
    EXPECT_EQ(LinkInto("a", "X"), "b.out");
    EXPECT_EQ(LinkInto("b", "X"), "a.out");

    // One texture into two inputs of one shader: one node, two links; its
    // red output into a colour's red child links the whole colour.
    MObject lambert = fakemaya::CreateNode("lambert", "lambert1");
    fakemaya::SetColor(lambert, "color", 1, 1, 1);
    fakemaya::SetColor(lambert, "transparency", 0, 0, 0);
    MObject file = fakemaya::CreateNode("file", "file1");
    fakemaya::SetColor(file, "outColor", 0, 0, 0);
    ASSERT_TRUE(fakemaya::Connect(file, "outColorR", lambert, "colorR"));
    ASSERT_TRUE(fakemaya::Connect(file, "outColor", lambert, "transparency"));
    const auto visited = Walk(lambert);
    // file1 is listed once for each connection that leads to it, though the graph holds one node.
    EXPECT_EQ(Names(visited), (std::vector<std::string>{"lambert1", "file1", "file1"}));
    // The red output is called "x" on the core node. The core colour has no separate red input
    // here, so the link goes into the colour as a whole.
    EXPECT_EQ(LinkInto("lambert1", "color"), "file1.x");
    EXPECT_EQ(LinkInto("lambert1", "transmission_color"), "file1.out");
}

TEST_F(NodeParserTest, UnmappedNodesStopTheWalkButStayListed) {
    MObject lambert = fakemaya::CreateNode("lambert", "lambert1");
    fakemaya::SetColor(lambert, "color", 1, 1, 1);
    fakemaya::SetColor(lambert, "incandescence", 0, 0, 0);
    MObject sum = fakemaya::CreateNode("plusMinusAverage", "sum");
    fakemaya::SetColor(sum, "output3D", 0, 0, 0);
    fakemaya::SetColor(sum, "input3D", 0, 0, 0);
    MObject file = fakemaya::CreateNode("file", "file1");
    fakemaya::SetColor(file, "outColor", 0, 0, 0);
    MObject other = fakemaya::CreateNode("file", "file2");
    fakemaya::SetColor(other, "outColor", 0, 0, 0);
    // This texture can be reached only through the unmapped sum node, so it shows where the walk
    // stops.
    ASSERT_TRUE(fakemaya::Connect(file, "outColor", sum, "input3D"));
    ASSERT_TRUE(fakemaya::Connect(sum, "output3D", lambert, "color"));
    // A mapped source into an attribute without a row: translated, no link.
    ASSERT_TRUE(fakemaya::Connect(other, "outColor", lambert, "incandescence"));
    // The sum node is listed although it has no core node, so a change to it can still be noticed.
    // The texture behind it is missing from the list as well as from the graph.
    EXPECT_EQ(Names(Walk(lambert)), (std::vector<std::string>{"lambert1", "sum", "file2"}));
    EXPECT_FALSE(graph.Node("sum"));
    EXPECT_FALSE(graph.Node("file1"));
    EXPECT_TRUE(graph.Node("file2"));
    // Neither connection leaves a link: the colour's source was not translated, and incandescence
    // has no core input to link into.
    EXPECT_TRUE(Core("lambert1").InputLinks().empty());
    // A name already in the graph is not translated again.
    EXPECT_EQ(Names(Walk(lambert)), (std::vector<std::string>{"lambert1"}));
}

} // namespace
} // namespace orvane::orvane_maya
