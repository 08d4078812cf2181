// The graph model: parameter values and their types, links filed by where a
// parameter is declared, look-ups that never insert, node creation by token.

#include "Scene/ShaderGraph/GraphNode.h"
#include "Scene/ShaderGraph/NodeGraph.h"
#include "Scene/ShaderGraph/ShaderGraph.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::float4;

// Declares one input for each value type the tests write, and "both" on the input and the output
// side, so a test can pick the parameter whose declared type or side it needs. Everything except
// the texture list is plain GraphNode behaviour.
class PlainNode : public GraphNode {
public:
    explicit PlainNode(std::string name, std::vector<std::string> textures_ = {})
        : GraphNode{std::move(name)}, textures{std::move(textures_)} {
        AddInput("f", 0.5f);
        AddInput("i", 3);
        AddInput("v2", float2{0.1f, 0.2f});
        AddInput("v3", float3{1.0f, 2.0f, 3.0f});
        AddInput("v4", float4{1.0f, 2.0f, 3.0f, 4.0f});
        AddInput("s", "text");
        AddInput("both", 1.0f);
        AddOutput("both", 1.0f);
        AddOutput("out", float3{});
    }
    // Appends and leaves what the list already holds, because the graph passes one list through
    // all of its nodes.
    void GetTextureList(std::vector<std::string> &list) const override {
        list.insert(list.end(), textures.begin(), textures.end());
    }

private:
    std::vector<std::string> textures;
};

// A graph whose nodes the test inserts directly.
class TestGraph : public NodeGraph {
public:
    // The raw pointer is taken first because node is null after the move. The graph owns the node
    // from then on, so the returned pointer lives as long as the entry; adding a second node with
    // the same id replaces the first one.
    GraphNode *Add(std::unique_ptr<GraphNode> node) {
        GraphNode *raw = node.get();
        nodes[node->Id()] = std::move(node);
        return raw;
    }
};

TEST(GraphNodeTest, NodeParamConstructors) {
    EXPECT_EQ(NodeParam{}.type, GRAPH_DATA_FLOAT);
    const NodeParam v2{float2{0.5f, 0.25f}};
    EXPECT_EQ(v2.type, GRAPH_DATA_FLOAT2);
    // The components a float2 does not supply are filled with 1, not 0; the float3 case below
    // fills w the same way.
    EXPECT_EQ(v2.vectorValue.z, 1.0f);
    EXPECT_EQ(v2.vectorValue.w, 1.0f);
    const NodeParam v3{float3{1, 2, 3}};
    EXPECT_EQ(v3.vectorValue.w, 1.0f);
    EXPECT_EQ(NodeParam{7}.intValue, 7);
    EXPECT_EQ(NodeParam{"a"}.type, GRAPH_DATA_STRING);
    // A type tag sets the parameter's type; it is not stored as an int value.
    EXPECT_EQ(NodeParam{GRAPH_DATA_CLOSURE}.type, GRAPH_DATA_CLOSURE);
}

TEST(GraphNodeTest, SetValueKeepsDeclaredTypesUnlessForced) {
    PlainNode node{"n"};
    // The last argument is the force flag. Without it an undeclared name is dropped and no entry
    // is left behind; with it the same call declares the input with the type of the value.
    node.SetValue("x", 2.0f, false);
    EXPECT_EQ(node.ValueType("x"), GRAPH_DATA_UNDECLARED);
    EXPECT_FALSE(node.Inputs().count("x"));
    node.SetValue("x", 2.0f, true);
    EXPECT_EQ(node.ValueType("x"), GRAPH_DATA_FLOAT);
    EXPECT_EQ(node.Inputs().at("x").floatValue, 2.0f);

    node.SetValue("f", 7, false); // an int on a float input: dropped
    EXPECT_EQ(node.Inputs().at("f").floatValue, 0.5f);
    EXPECT_EQ(node.ValueType("f"), GRAPH_DATA_FLOAT);

    node.SetValue("v2", float2{0.5f, 0.25f}, false);
    // The declared (0.1, 0.2) is replaced as a whole, and z and w come from the filler of the new
    // float2.
    const float4 v2 = node.Inputs().at("v2").vectorValue;
    EXPECT_EQ(v2.x, 0.5f);
    EXPECT_EQ(v2.y, 0.25f);
    EXPECT_EQ(v2.z, 1.0f);
    EXPECT_EQ(v2.w, 1.0f);

    node.SetValue("v4", float3{5, 6, 7}, true); // retyped, with the float3 filler
    EXPECT_EQ(node.ValueType("v4"), GRAPH_DATA_FLOAT3);
    EXPECT_EQ(node.Inputs().at("v4").vectorValue.w, 1.0f);
    EXPECT_EQ(node.Inputs().at("v4").vectorValue.x, 5.0f);

    node.SetValue("f", 9, true); // retyped to int; the float member stays
    EXPECT_EQ(node.ValueType("f"), GRAPH_DATA_INT);
    EXPECT_EQ(node.Inputs().at("f").intValue, 9);
    EXPECT_EQ(node.Inputs().at("f").floatValue, 0.5f);

    node.SetValue("s", std::string{"other"}, false);
    EXPECT_EQ(node.Inputs().at("s").stringValue, "other");
    node.SetValue("out", float3{1, 1, 1}, true); // outputs are never written
    EXPECT_EQ(node.Outputs().at("out").vectorValue.x, 0.0f);
}

// The marks are a set of names kept apart from the declarations, so an undeclared name can be
// marked. Removing "f" leaves "undeclared", and clearing "never", which was not marked, changes
// nothing, hence the final size of 1.
TEST(GraphNodeTest, MarkAnimated) {
    PlainNode node{"n"};
    node.MarkAnimated("f", true);
    node.MarkAnimated("undeclared", true);
    EXPECT_TRUE(node.IsAnimated("f"));
    EXPECT_TRUE(node.IsAnimated("undeclared"));
    node.MarkAnimated("f", false);
    node.MarkAnimated("never", false);
    EXPECT_FALSE(node.IsAnimated("f"));
    EXPECT_EQ(node.Animated().size(), 1u);
}

TEST(GraphNodeTest, LinksAreFiledWhereTheParameterIsDeclared) {
    TestGraph graph;
    graph.Add(std::make_unique<PlainNode>("a"));
    graph.Add(std::make_unique<PlainNode>("b"));
    // One call files two halves: an output link in "a" that names b.f, and an input link in "b"
    // that names a.out.
    graph.ConnectNodes("a", "out", "b", "f");
    const GraphNode &a = *graph.Node("a");
    const GraphNode &b = *graph.Node("b");
    ASSERT_EQ(a.OutputLinks().size(), 1u);
    EXPECT_EQ(a.OutputLinks().at("out").otherNode, "b");
    EXPECT_EQ(a.OutputLinks().at("out").otherParam, "f");
    ASSERT_EQ(b.InputLinks().size(), 1u);
    EXPECT_EQ(b.InputLinks().at("f").otherNode, "a");

    TestGraph reversed; // either order of the two ends gives the same links
    reversed.Add(std::make_unique<PlainNode>("a"));
    reversed.Add(std::make_unique<PlainNode>("b"));
    reversed.ConnectNodes("b", "f", "a", "out");
    EXPECT_EQ(reversed.Node("a")->OutputLinks().at("out").otherParam, "f");
    EXPECT_EQ(reversed.Node("b")->InputLinks().at("f").otherParam, "out");

    graph.ConnectNodes("a", "out", "missing", "f"); // a missing node: nothing
    // Had only the half in "a" been written, this entry would now name "missing".
    EXPECT_EQ(a.OutputLinks().at("out").otherNode, "b");
    // Connect on a node files that node's own half only, so the remaining checks look at b alone.
    graph.Node("b")->Connect("nothing", "a", "out"); // neither input nor output
    EXPECT_EQ(b.InputLinks().size(), 1u);
    graph.Node("b")->Connect("both", "a", "out"); // declared both ways: an input link
    EXPECT_TRUE(b.InputLinks().count("both"));
    EXPECT_FALSE(b.OutputLinks().count("both"));
    graph.Node("b")->Connect("f", "a", "both"); // a new link replaces the old one
    EXPECT_EQ(b.InputLinks().at("f").otherParam, "both");
}

// The root is stored as a name and looked up on each call, so SetRoot may come before the node
// exists.
TEST(GraphNodeTest, LookUpsNeverInsert) {
    TestGraph graph;
    EXPECT_EQ(graph.RootNode(), nullptr);
    graph.SetRoot("r");
    EXPECT_EQ(graph.RootNode(), nullptr);
    EXPECT_EQ(graph.Node("nobody"), nullptr);
    // A look-up through a map's operator[] would have left null entries for "r" and "nobody" here.
    EXPECT_TRUE(graph.Nodes().empty());
    graph.Add(std::make_unique<PlainNode>("r"));
    EXPECT_EQ(graph.RootNode()->Id(), "r");
}

// "b" is added first, yet the textures of "a" come first because the nodes are visited in name
// order. Duplicates stay: wood.png is listed once for each node that uses it.
TEST(GraphNodeTest, TextureListsInNodeNameOrder) {
    TestGraph graph;
    graph.Add(std::make_unique<PlainNode>("b", std::vector<std::string>{"wood.png"}));
    graph.Add(std::make_unique<PlainNode>("a", std::vector<std::string>{"wood.png", "rock.exr"}));
    std::vector<std::string> list{"already"};
    graph.GetTextureList(list);
    EXPECT_EQ(list, (std::vector<std::string>{"already", "wood.png", "rock.exr", "wood.png"}));
}

TEST(GraphNodeTest, CreateNodeByToken) {
    ShaderGraph graph;
    const auto &first = graph.CreateNode("arithmetic", "n");
    ASSERT_TRUE(first);
    EXPECT_EQ(static_cast<const ShaderNode &>(*first).TypeToken(), "arithmetic");
    first->SetValue("mode", 5, false);
    const auto &again = graph.CreateNode("shader_globals", "n"); // the existing node, whatever its type
    EXPECT_EQ(again.get(), first.get());
    // Both handles may refer to the same slot of the graph, where they would compare equal even
    // after a replacement. The unchanged token is what shows that the first node was kept.
    EXPECT_EQ(static_cast<const ShaderNode &>(*again).TypeToken(), "arithmetic");
    EXPECT_EQ(graph.Nodes().size(), 1u);
}

} // namespace
} // namespace orvane
