// The mapping tables: the text format as the loader reads it, and the shipped
// content: its counts, foreign names kept verbatim, the expansion of the
// numbered and grouped rows, every core type a node the registry makes, and
// the core parameters the rows name.

#include "shadermapping/ShaderMappingTables.h"
#include "shadermapping/ShaderMappingTexts.h"

#include "Scene/ShaderGraph/ShaderGraph.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace orvane {
namespace {

std::map<std::string, std::string> Sorted(const ShaderTypeMap &types) { return {types.begin(), types.end()}; }

std::map<std::string, std::string> Sorted(const ShaderPropertyMap &properties) {
    std::map<std::string, std::string> out;
    for (const auto &[key, mapping] : properties)
        out[key] = mapping.parameter + " " + std::to_string(mapping.scale);
    return out;
}

TEST(ShaderMappingTables, ReadsTypeLinesAsTheFormatSays) {
    struct Case {
        const char *what;
        const char *text;
        std::map<std::string, std::string> expected;
    };
    const Case cases[] = {
        {"one line", "type aiImage tex2d\n", {{"aiImage", "tex2d"}}},
        {"blanks and tabs split and lead", "  \ttype   aiImage\ttex2d  \n", {{"aiImage", "tex2d"}}},
        {"a type containing ':'", "type arnold:image tex2d\n", {{"arnold:image", "tex2d"}}},
        {"tokens after the third ignored", "type file tex2d lambert\n", {{"file", "tex2d"}}},
        {"last line without a line feed", "type file tex2d", {{"file", "tex2d"}}},
        {"carriage returns are blanks", "type file tex2d\r\ntype ramp ramp\r\n", {{"file", "tex2d"}, {"ramp", "ramp"}}},
        {"later line wins", "type file tex2d\ntype file ramp\n", {{"file", "ramp"}}},
        {"empty and short lines skipped", "\n\ntype file\ntype\n", {}},
        {"only the exact keyword", "Type a b\ntypes a b\n#type a b\nproperty a:b c\n", {}},
    };
    for (const Case &c : cases) {
        ShaderTypeMap types;
        ParseShaderTypeText(c.text, types);
        EXPECT_EQ(Sorted(types), c.expected) << c.what;
    }
}

TEST(ShaderMappingTables, ReadsPropertyLinesWithAnOptionalScale) {
    struct Case {
        const char *what;
        const char *text;
        // core parameter, a blank, the scale as std::to_string writes it
        std::map<std::string, std::string> expected;
    };
    const Case cases[] = {
        {"no scale", "property aiStandardSurface:specularIOR specular_IOR\n",
         {{"aiStandardSurface:specularIOR", "specular_IOR 1.000000"}}},
        {"a scale", "property light:intensity intensity 2.5\n", {{"light:intensity", "intensity 2.500000"}}},
        {"a node name where a scale may be", "property ramp:uCoord in samplerInfo\n",
         {{"ramp:uCoord", "in 1.000000"}}},
        {"tokens after the scale ignored", "property t:p q 0.5 more words\n", {{"t:p", "q 0.500000"}}},
        {"a key of a type containing ':'", "property arnold:standard_surface:base_color base_color\n",
         {{"arnold:standard_surface:base_color", "base_color 1.000000"}}},
        {"later line wins, scale and all", "property t:p a 3\nproperty t:p b\n", {{"t:p", "b 1.000000"}}},
        {"short, empty and foreign lines skipped", "property t:p\n\ntype t:p q\nProperty t:p q\n", {}},
    };
    for (const Case &c : cases) {
        ShaderPropertyMap properties;
        ParseShaderPropertyText(c.text, properties);
        EXPECT_EQ(Sorted(properties), c.expected) << c.what;
    }
}

size_t Lines(const char *text) {
    const std::string s(text);
    EXPECT_TRUE(!s.empty() && s.back() == '\n');
    return static_cast<size_t>(std::count(s.begin(), s.end(), '\n'));
}

// The foreign type of a key: everything before its last ':' (no shipped
// parameter name contains one).
std::string TypeOfKey(const std::string &key) { return key.substr(0, key.rfind(':')); }

std::string FamilyOf(const std::string &type) {
    for (const char *prefix : {"ND_", "arnold:", "ARNOLD_ND_", "orv:", "Usd"})
        if (type.rfind(prefix, 0) == 0)
            return prefix;
    return "Maya";
}

TEST(ShaderMappingTables, ShippedContentHasItsCounts) {
    const ShaderTypeMap &types = MappedNodeTypes();
    const ShaderPropertyMap &properties = MappedProperties();

    // Two MaterialX image types are listed twice, with the same core type.
    EXPECT_EQ(Lines(shaderMappingTypeText), 561u);
    EXPECT_EQ(std::string(shaderMappingTypeText).size(), 18980u);
    EXPECT_EQ(types.size(), 559u);
    EXPECT_EQ(types.at("ND_image_float"), "tex2d");
    EXPECT_EQ(types.at("ND_image_color3"), "tex2d");
    std::set<std::string> coreTypes;
    std::map<std::string, int> typesByFamily;
    for (const auto &[foreign, core] : types) {
        coreTypes.insert(core);
        ++typesByFamily[FamilyOf(foreign)];
    }
    EXPECT_EQ(coreTypes.size(), 45u);
    // Type lines per family, the two repeated lines counted once.
    const std::map<std::string, int> expectedTypes{{"ND_", 405}, {"arnold:", 51}, {"ARNOLD_ND_", 38},
                                                   {"Maya", 49}, {"orv:", 6},     {"Usd", 10}};
    EXPECT_EQ(typesByFamily, expectedTypes);

    // One line per key: the text holds every row in effect once.
    EXPECT_EQ(Lines(shaderMappingPropertyText), properties.size());
    std::set<std::string> foreignTypes;
    std::map<std::string, int> keysByFamily;
    for (const auto &[key, mapping] : properties) {
        foreignTypes.insert(TypeOfKey(key));
        ++keysByFamily[FamilyOf(TypeOfKey(key))];
        EXPECT_EQ(mapping.scale, 1.0f) << key;
    }
    EXPECT_EQ(foreignTypes.size(), 555u);
    const std::map<std::string, int> expectedKeys{{"ND_", 1042}, {"arnold:", 308}, {"ARNOLD_ND_", 270},
                                                  {"Maya", 359}, {"orv:", 51},     {"Usd", 29}};
    EXPECT_EQ(keysByFamily, expectedKeys);
    EXPECT_EQ(properties.size(), 2059u);

    // Types reached only by callers that name them (texture placement, lights,
    // ramps, ...) have rows but no type line.
    std::set<std::string> withoutTypeRow;
    for (const std::string &type : foreignTypes)
        if (!types.count(type))
            withoutTypeRow.insert(type);
    const std::set<std::string> expectedWithout{
        "ARNOLD_ND_UV_transform", "ARNOLD_ND_flat",          "ARNOLD_ND_lambert",      "ARNOLD_ND_user_data_color",
        "ARNOLD_ND_uv_transform", "ARNOLD_ND_yzo_switch_shader", "ND_ambientocclusion", "ND_hinvlinear_float",
        "ND_huniformramp_color3", "ND_huniformramp_float",   "aiyzoSwitchShader",      "arnold:UV_transform",
        "arnold:user_data_color", "bump2d",                  "light",                  "orv:remap",
        "place2dTexture"};
    EXPECT_EQ(withoutTypeRow, expectedWithout);
}

TEST(ShaderMappingTables, ShippedRowsSpotChecked) {
    // Foreign names that look like replaced prefixes are what stored scenes
    // hold: they stay as they are. The rest checks the grouped and numbered
    // rows at their ends.
    const std::map<std::string, std::string> typeRows{
        {"yzoSwitchShader", "mix_surface"},
        {"arnold:yzo_switch_shader", "mix_surface"},
        {"qzv_hair", "hair"},
        {"qzv_volume", "standard_volume"},
        {"arnold:FacialBlend", "constant_value"},
        {"ND_add_vector4FA", "arithmetic"},
        {"ND_safepower_color3FA", "arithmetic"},
        {"ND_atan2_vector4", "arithmetic"},
        {"ND_overlay_color4", "arithmetic"},
        {"ND_worleynoise3d_vector3", "cell_noise"},
        {"ND_UsdPrimvarReader_string", "primvar_read"},
        {"ND_separate4_vector4", "separate"},
        {"ND_dot_filename", "constant_value"},
        {"samplerInfo", "fall_off"},
        {"UsdPrimvarReader_float3", "primvar_read"},
        {"orv:aovs", "custom_aov"},
        // MaterialX's random colour has the colour-jitter node's ranges, and
        // Arnold's channel packing is the combining node's.
        {"ND_randomcolor_float", "random_color"},
        {"ND_randomcolor_integer", "random_color"},
        {"arnold:float_to_rgb", "combine"},
        {"arnold:float_to_rgba", "combine"},
        {"ARNOLD_ND_float_to_rgb", "combine"},
    };
    const ShaderTypeMap &types = MappedNodeTypes();
    for (const auto &[foreign, core] : typeRows) {
        const auto it = types.find(foreign);
        ASSERT_NE(it, types.end()) << foreign;
        EXPECT_EQ(it->second, core) << foreign;
    }
    for (const char *absent : {"ND_huniformramp_float", "aiyzoSwitchShader", "ND_multiply_integer", "Lambert"})
        EXPECT_EQ(types.count(absent), 0u) << absent;

    const std::map<std::string, std::string> propertyRows{
        {"aiyzoSwitchShader:shader7", "layer_7"},
        {"yzoSwitchShader:input", "mode"},
        {"qzv_hair:melaninRedness", "pheomelanin"},
        {"arnold:FacialBlend:Base_Texture", "in"},
        {"aiLayerShader:input1", "layer_0"},
        {"aiLayerShader:mix8", "weight_7"},
        {"aiLayerRgba:operation8", "mode_7"},
        {"aiLayerFloat:mix1", "opacity_0"},
        {"ramp:colorEntryList[7].position", "pos_7"},
        {"ramp:colorEntryList[0].color", "color_0"},
        {"aiSwitch:input9", "input_9"},
        {"orv:aovs:aov8", "aov8"},
        {"ND_atan2_vector3:in1", "X"},
        {"ND_huniformramp_float:value15", "color_15"},
        {"ND_hinvlinear_float:ramp", "in"},
        {"ND_unifiednoise3d_float:style", "additive"},
        {"ND_separate4_color4:outa", "outw"},
        {"ND_image_float:out", "a"},
        {"arnold:standard_surface:base_color", "base_color"},
        {"ARNOLD_ND_image:out_color_R", "x"},
        {"ARNOLD_ND_yzo_switch_shader:shader7", "layer_7"},
        {"ARNOLD_ND_switch_rgba:input19", "color_19"},
        {"place2dTexture:rotateUV", "center_rotation"},
        {"light:color", "emission"},
        // MaterialX's range names its bounds as the remap node's are named.
        {"ND_range_float:inlow", "input_min"},
        {"ND_range_color3FA:inhigh", "input_max"},
        {"ND_range_vector4:outlow", "output_min"},
        {"ND_range_vector2FA:outhigh", "output_max"},
        {"ND_randomcolor_integer:brightnesshigh", "value_max"},
        {"arnold:float_to_rgba:a", "in4"},
    };
    const ShaderPropertyMap &properties = MappedProperties();
    for (const auto &[key, core] : propertyRows) {
        const auto it = properties.find(key);
        ASSERT_NE(it, properties.end()) << key;
        EXPECT_EQ(it->second.parameter, core) << key;
    }
    for (const char *absent : {"aiLayerShader:input0", "aiLayerShader:input9", "ramp:colorEntryList[8].color",
                               "ND_image_color3:out", "ARNOLD_ND_ramp_rgb:input", "orv:aovs:aov0"})
        EXPECT_EQ(properties.count(absent), 0u) << absent;
}

TEST(ShaderMappingTables, EveryCoreTypeIsARegisteredNode) {
    std::set<std::string> coreTypes;
    for (const auto &[foreign, core] : MappedNodeTypes())
        coreTypes.insert(core);
    // Through a shader graph, as the plug-ins make nodes: one node per type,
    // named after it.
    ShaderGraph graph;
    for (const std::string &token : coreTypes) {
        const auto *node = dynamic_cast<const ShaderNode *>(graph.CreateNode(token, token).get());
        ASSERT_TRUE(node) << token;
        EXPECT_EQ(node->TypeToken(), token);
    }
}

TEST(ShaderMappingTables, RowsNameParametersOfTheirCoreNodes) {
    // A misspelt core parameter would drop its value without a word, so every
    // row of a type with a type line names an input or output of the core
    // node, but for these names, which the rows carry and no core node of
    // that type declares: the core has nothing that takes these values
    // (Arnold's noise mode, its random node's inputs, MaterialX's extract
    // index, the array forms of the ramps, the UDIM mode and the UV
    // transform's repeat), so they are dropped.
    const std::map<std::string, std::set<std::string>> undeclared{
        {"cell_noise", {"type"}},
        {"composite_noise", {"type"}},
        {"constant_value", {"grayscale", "input_color", "input_float", "input_type", "seed"}},
        {"ramp", {"color", "color_", "colors", "pos", "pos_", "ramp", "ramp_Colors", "ramp_Floats",
                  "ramp_Interpolation", "ramp_Knots"}},
        {"separate", {"index"}},
        {"tex2d", {"udim"}},
        {"uv_injection", {"tiling"}},
    };
    const ShaderTypeMap &types = MappedNodeTypes();
    ShaderGraph graph;
    for (const auto &[key, mapping] : MappedProperties()) {
        const auto type = types.find(TypeOfKey(key));
        if (type == types.end())
            continue;
        const auto known = undeclared.find(type->second);
        if (known != undeclared.end() && known->second.count(mapping.parameter))
            continue;
        // One node per core type, named after it.
        const std::unique_ptr<GraphNode> &node = graph.CreateNode(type->second, type->second);
        ASSERT_TRUE(node) << type->second;
        EXPECT_TRUE(node->Inputs().count(mapping.parameter) || node->Outputs().count(mapping.parameter))
            << key << " -> " << mapping.parameter << " on " << type->second;
    }
}

} // namespace
} // namespace orvane
