// The lookups on the shipped tables, as translators use them on core nodes:
// mapped and unmapped names both ways, links with their two defaults, node
// creation, and the scale of a row, tried on tables of its own.

#include "shadermapping/ShaderMapper.h"
#include "shadermapping/ShaderMapping.h"

#include "Scene/ShaderGraph/GraphNode.h"
#include "Scene/ShaderGraph/ShaderGraph.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::float4;

TEST(ShaderMapping, AnswersWhetherNamesAreMapped) {
    struct Case {
        const char *type;
        const char *parameter;
        bool typeMapped;
        bool propertyMapped;
    };
    const Case cases[] = {
        {"aiStandardSurface", "specularIOR", true, true},
        {"aiStandardSurface", "specularior", true, false}, // case matters
        {"aiStandardSurface", "noSuchParameter", true, false},
        {"arnold:standard_surface", "base_color", true, true},
        {"arnold", "standard_surface:base_color", false, true}, // the key is only ever rebuilt
        {"place2dTexture", "repeatUV", false, true},
        {"samplerInfo", "facingRatio", true, false},
        {"aistandardsurface", "specularIOR", false, false},
        {"", "", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsMappedNodeType(c.type), c.typeMapped) << c.type;
        EXPECT_EQ(HasMappedProperty(c.type, c.parameter), c.propertyMapped) << c.type << " " << c.parameter;
    }
}

TEST(ShaderMapping, SetsTheMappedOrTheForeignParameter) {
    ShaderGraph graph;
    GraphNode *surface = CreateMappedNode(&graph, "aiStandardSurface", "surface");
    GraphNode *lambert = CreateMappedNode(&graph, "lambert", "lambert1");
    GraphNode *texture = CreateMappedNode(&graph, "file", "file1");
    ASSERT_TRUE(surface && lambert && texture);

    SetMappedValue(surface, "aiStandardSurface", "specularIOR", 1.33f);
    EXPECT_FLOAT_EQ(surface->Inputs().at("specular_IOR").floatValue, 1.33f);
    SetMappedValue(surface, "aiStandardSurface", "baseColor", float3{0.1f, 0.2f, 0.3f});
    EXPECT_FLOAT_EQ(surface->Inputs().at("base_color").vectorValue.y, 0.2f);
    // No row: the foreign name is the core parameter, here one lambert has.
    SetMappedValue(lambert, "lambert", "diffuse_weight", 0.25f);
    EXPECT_FLOAT_EQ(lambert->Inputs().at("diffuse_weight").floatValue, 0.25f);
    // A row whose core parameter the node lacks, and a value of another
    // type, are dropped by the node.
    SetMappedValue(lambert, "lambert", "diffuse", float3{9.0f, 9.0f, 9.0f});
    EXPECT_FLOAT_EQ(lambert->Inputs().at("diffuse_weight").floatValue, 0.25f);
    SetMappedValue(lambert, "lambert", "noSuchParameter", 2.0f);
    EXPECT_EQ(lambert->Inputs().count("noSuchParameter"), 0u);
    // Strings and ints pass through their rows too.
    SetMappedValue(texture, "file", "computedFileTextureNamePattern", std::string("wood.<UDIM>.exr"));
    SetMappedValue(texture, "file", "frameExtension", 12);
    SetMappedValue(texture, "file", "repeatUV", float2{2.0f, 3.0f});
    EXPECT_EQ(texture->Inputs().at("texture").stringValue, "wood.<UDIM>.exr");
    EXPECT_EQ(texture->Inputs().at("frame_extension").intValue, 12);
    EXPECT_FLOAT_EQ(texture->Inputs().at("tiling").vectorValue.y, 3.0f);
}

// Rows that once named parameters their core node lacks, and so lost their
// values: each value now reaches the node the foreign type becomes.
TEST(ShaderMapping, RangeRandomColourAndChannelPackingKeepTheirValues) {
    struct Case {
        const char *type;
        const char *parameter;
        const char *core;
    };
    const Case cases[] = {
        {"ND_range_float", "inlow", "input_min"},           {"ND_range_color3", "inhigh", "input_max"},
        {"ND_range_vector3FA", "outlow", "output_min"},     {"ND_range_vector4", "outhigh", "output_max"},
        {"ND_randomcolor_float", "huelow", "hue_min"},      {"ND_randomcolor_integer", "brightnesshigh", "value_max"},
        {"ND_randomcolor_float", "saturationlow", "saturation_min"},
        {"arnold:float_to_rgb", "g", "in2"},                {"arnold:float_to_rgba", "a", "in4"},
        {"ARNOLD_ND_float_to_rgb", "b", "in3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + ":" + c.parameter);
        ShaderGraph graph;
        GraphNode *node = CreateMappedNode(&graph, c.type, "n");
        ASSERT_TRUE(node);
        SetMappedValue(node, c.type, c.parameter, 0.375f);
        ASSERT_EQ(node->Inputs().count(c.core), 1u);
        EXPECT_FLOAT_EQ(node->Inputs().at(c.core).floatValue, 0.375f);
    }
}

TEST(ShaderMapping, ConnectsMappedInputsFromMappedOutputsOrOut) {
    struct Case {
        const char *what;
        const char *sourceParameter;
        const char *destinationParameter;
        const char *input;  // where the link lands on the lambert node
        const char *output; // what it reads of the texture node
    };
    const Case cases[] = {
        {"unmapped output falls back to out", "outColor", "color", "color", "out"},
        {"mapped output", "outAlpha", "diffuse", "diffuse_weight", "a"},
        {"mapped input", "outColorR", "transparency", "transmission_color", "x"},
    };
    for (const Case &c : cases) {
        ShaderGraph graph;
        ASSERT_TRUE(CreateMappedNode(&graph, "file", "file1"));
        GraphNode *lambert = CreateMappedNode(&graph, "lambert", "lambert1");
        ConnectMappedNodes(&graph, "lambert1", "lambert", c.destinationParameter, "file1", "file", c.sourceParameter);
        const auto link = lambert->InputLinks().find(c.input);
        ASSERT_NE(link, lambert->InputLinks().end()) << c.what;
        EXPECT_EQ(link->second.otherNode, "file1") << c.what;
        EXPECT_EQ(link->second.otherParam, c.output) << c.what;
        EXPECT_EQ(lambert->InputLinks().size(), 1u) << c.what;
    }
    // An unmapped input keeps its foreign name; a node missing from the
    // graph links nothing.
    ShaderGraph graph;
    GraphNode *surface = CreateMappedNode(&graph, "arnold:standard_surface", "s");
    ASSERT_TRUE(CreateMappedNode(&graph, "arnold:image", "t"));
    ConnectMappedNodes(&graph, "s", "arnold:standard_surface", "sheen", "t", "arnold:image", "out_color_A");
    ConnectMappedNodes(&graph, "s", "arnold:standard_surface", "base_color", "missing", "arnold:image", "out_color");
    ASSERT_EQ(surface->InputLinks().size(), 1u);
    EXPECT_EQ(surface->InputLinks().at("sheen").otherParam, "out");
}

TEST(ShaderMapping, CreatesNodesOnlyForMappedTypes) {
    ShaderGraph graph;
    GraphNode *image = CreateMappedNode(&graph, "aiImage", "tex");
    ASSERT_TRUE(image);
    EXPECT_EQ(graph.Node("tex").get(), image);
    EXPECT_EQ(image->Outputs().count("out"), 1u);
    // A name already in the graph is that node, whatever type is asked for.
    EXPECT_EQ(CreateMappedNode(&graph, "lambert", "tex"), image);
    EXPECT_EQ(image->Inputs().count("texture"), 1u);
    // An unmapped type creates nothing.
    EXPECT_EQ(CreateMappedNode(&graph, "place2dTexture", "placement"), nullptr);
    EXPECT_EQ(graph.Nodes().size(), 1u);
}

// A node declaring one input of every value kind.
class ProbeNode : public GraphNode {
public:
    ProbeNode() : GraphNode("probe") {
        AddInput("i", 1);
        AddInput("f", 1.0f);
        AddInput("f2", float2{1.0f, 1.0f});
        AddInput("f3", float3{1.0f, 1.0f, 1.0f});
        AddInput("f4", float4{1.0f, 1.0f, 1.0f, 1.0f});
        AddInput("s", NodeParam{std::string("")});
    }
};

TEST(ShaderMapping, ScalesFloatsAndVectorsOfScaledRows) {
    ShaderTypeMap types;
    ShaderPropertyMap properties;
    ParseShaderPropertyText("property scaled:i i 2.5\nproperty scaled:f f 2.5\nproperty scaled:f2 f2 2.5\n"
                            "property scaled:f3 f3 2.5\nproperty scaled:f4 f4 2.5\nproperty scaled:s s 2.5\n"
                            "property named:f f samplerInfo\nproperty named:f3 f3 samplerInfo\n",
                            properties);
    const ShaderMapper mapper(types, properties);
    struct Case {
        const char *type;
        float factor; // expected on floats and vectors
    };
    for (const Case &c : {Case{"scaled", 2.5f}, Case{"named", 1.0f}, Case{"unmapped", 1.0f}}) {
        ProbeNode node;
        mapper.SetValue(&node, c.type, "i", 4);
        mapper.SetValue(&node, c.type, "f", 2.0f);
        mapper.SetValue(&node, c.type, "f2", float2{2.0f, 4.0f});
        mapper.SetValue(&node, c.type, "f3", float3{2.0f, 4.0f, 6.0f});
        mapper.SetValue(&node, c.type, "f4", float4{2.0f, 4.0f, 6.0f, 8.0f});
        mapper.SetValue(&node, c.type, "s", std::string("2"));
        const GraphNode::ParamMap &in = node.Inputs();
        EXPECT_EQ(in.at("i").intValue, 4) << c.type;
        EXPECT_EQ(in.at("s").stringValue, "2") << c.type;
        EXPECT_FLOAT_EQ(in.at("f").floatValue, 2.0f * c.factor) << c.type;
        EXPECT_FLOAT_EQ(in.at("f2").vectorValue.y, 4.0f * c.factor) << c.type;
        EXPECT_FLOAT_EQ(in.at("f3").vectorValue.z, 6.0f * c.factor) << c.type;
        EXPECT_FLOAT_EQ(in.at("f4").vectorValue.w, 8.0f * c.factor) << c.type;
        // The fillers of the shorter vectors are not scaled.
        EXPECT_FLOAT_EQ(in.at("f3").vectorValue.w, 1.0f) << c.type;
    }
}

TEST(ShaderMapping, LongKeysFindNoRowAndDoNotOverrun) {
    // Longer than the in-place key buffer: built on the heap, found nowhere.
    const std::string longType(300, 'a');
    EXPECT_FALSE(HasMappedProperty(longType, "b"));
    EXPECT_FALSE(HasMappedProperty("aiStandardSurface", std::string(200, 'b')));
    ShaderTypeMap types;
    ShaderPropertyMap properties;
    ParseShaderPropertyText("property " + longType + ":" + std::string(100, 'p') + " q\n", properties);
    EXPECT_TRUE(ShaderMapper(types, properties).FindProperty(longType, std::string(100, 'p')));
}

} // namespace
} // namespace orvane
