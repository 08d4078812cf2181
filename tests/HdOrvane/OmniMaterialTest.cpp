// MDL OmniPBR and OmniGlass shaders translated into a "standard_surface"
// graph: the values each model writes from its defaults and from authored
// parameters, and which texture nodes it makes and where they connect.

#include "HdKsMaterial.h"
#include "HdKsRenderState.h"
#include "HdKsOmniTranslation.h"

#include <pxr/base/gf/vec3f.h>
#include <pxr/imaging/hd/material.h>
#include <pxr/usd/sdf/assetPath.h>

#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <pxr/base/vt/array.h>
#include <pxr/base/vt/types.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>

// Drives TranslateOmniMaterial over a table of cases and reads the resulting graph back. Each case
// builds a fresh graph from a two-node material network, then compares the root node's inputs, its
// unwritten inputs, the node count and the texture links with the table row. Input and Source do
// the lookups, tolerating absent nodes and inputs so that a bad translation shows up as a failed
// expectation. Two smaller tests cover a shader name that matches nothing and the strings accepted
// as Omni identifiers.
PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::test {
namespace {

const std::string materialPath = "/World/looks/omni";
// Must stay below materialPath, because globals in one source file are initialized in order of
// definition. Texture node names are this path with a suffix added directly, such as
// "/World/looks/omni/Shader_tex_normal".
const std::string shaderPath = materialPath + "/Shader";

using Expected = std::variant<int, float, compute::float3, std::string>;

// The table fills this struct by position, so reordering or inserting a field shifts the meaning
// of every row. Trailing fields may be left out: normalStrength then stays 1.
struct OmniCase {
    const char *what;
    const char *identifier;
    std::map<std::string, VtValue> parameters;
    // The type of the expected value matters as well as its number, since it decides which field
    // of the parameter is compared. Thus thin_walled is written as 0 or 1, but metalness as 0.0f.
    std::map<std::string, Expected> root;
    // Texture node suffix to (file, output, root input, luminance).
    struct Texture {
        // `input` is empty for "_tex_normal", whose texture reaches the root through a normal-map
        // node and not directly.
        std::string file, output, input;
        bool luminance;
    };
    // Must list each texture node the case produces, because the total node count is checked too.
    // An empty map therefore asserts that no texture node is made.
    std::map<std::string, Texture> textures;
    // Inputs of "root" left at the core's defaults.
    std::set<std::string> untouched;
    // The normal-map node's strength, when the case makes one.
    float normalStrength = 1.0f;
};

// With `resolved` left empty the case expects the authored path in the node; when both are given
// it expects the resolved one, as with "albedo.png" and "/abs/albedo.png".
VtValue Asset(const std::string &authored, const std::string &resolved = "") {
    return VtValue(SdfAssetPath(authored, resolved));
}

const std::vector<OmniCase> &Cases() {
    const compute::float3 one{1, 1, 1};
    // Built once, on the first call, so the returned reference stays valid for the whole run.
    // Worked rows: a diffuse colour of (0.8, 0.5, 0.2) with brightness 2 gives (1.6, 1, 0.4),
    // clamped to (1, 1, 0.4); a glass colour of (1.2, -0.1, 0.5) clamps to (1, 0, 0.5), while the
    // reflection colour (2, 2, 2) is kept.
    static const std::vector<OmniCase> cases = {
        {"OmniPBR defaults", "OmniPBR", {},
         {{"base_color", compute::float3{0.2f, 0.2f, 0.2f}}, {"metalness", 0.0f}, {"specular_roughness", 0.5f},
          {"specular", 0.5f}},
         {}, {"emission", "opacity"}},
        {"OmniGlass defaults", "mdl:OmniGlass.mdl", {},
         {{"transmission", 1.0f}, {"transmission_color", one}, {"specular_roughness", 0.0f},
          {"specular_IOR", 1.5f}, {"thin_walled", 0}, {"specular_color", one}},
         {}, {"opacity"}},
        {"glass by its IOR parameter, colours clamped but not the reflection", "mdl:Material.mdl",
         {{"glass_ior", VtValue(1.33f)}, {"glass_color", VtValue(GfVec3f(1.2f, -0.1f, 0.5f))},
          {"reflection_color", VtValue(GfVec3f(2, 2, 2))}, {"thin_walled", VtValue(true)},
          {"enable_opacity", VtValue(true)}, {"cutout_opacity", VtValue(0.25f)},
          {"use_glass_color_texture", VtValue(false)}, {"glass_color_texture", Asset("glass.png")}},
         {{"transmission", 1.0f}, {"transmission_color", compute::float3{1, 0, 0.5f}}, {"specular_IOR", 1.33f},
          {"specular_color", compute::float3{2, 2, 2}}, {"thin_walled", 1},
          {"opacity", compute::float3{0.25f, 0.25f, 0.25f}}},
         {}, {}},
        {"base colour scaled and clamped, emission and opacity when enabled", "OmniPBR",
         {{"diffuse_color_constant", VtValue(GfVec3f(0.8f, 0.5f, 0.2f))}, {"diffuse_tint", VtValue(GfVec3f(1, 1, 1))},
          {"albedo_brightness", VtValue(2.0f)}, {"albedo_add", VtValue(0.0f)}, {"metallic_constant", VtValue(0.7f)},
          {"enable_emission", VtValue(true)}, {"emissive_intensity", VtValue(3.0f)},
          {"emissive_color", VtValue(GfVec3f(0.1f, 0.2f, 0.3f))}, {"enable_opacity", VtValue(true)},
          {"opacity_constant", VtValue(0.6f)},
          // A parameter of another type than the model's keeps the default.
          {"reflection_roughness_constant", VtValue(std::string("0.9"))}},
         {{"base_color", compute::float3{1, 1, 0.4f}}, {"metalness", 0.7f}, {"specular_roughness", 0.5f},
          {"emission", 3.0f}, {"emission_color", compute::float3{0.1f, 0.2f, 0.3f}},
          {"opacity", compute::float3{0.6f, 0.6f, 0.6f}}},
         {}, {}},
        {"separate textures, an unresolved path as authored, a resolved one resolved", "mdl:OmniPBR.mdl",
         {{"diffuse_texture", Asset("albedo.png", "/abs/albedo.png")}, {"metallic_texture", Asset("metal.png")},
          {"reflectionroughness_texture", Asset("rough.png")}, {"normalmap_texture", Asset("normal.png")},
          {"enable_emission", VtValue(true)}, {"emissive_color_texture", Asset("glow.png")},
          {"enable_opacity", VtValue(true)}, {"enable_opacity_texture", VtValue(true)},
          {"opacity_texture", Asset("alpha.png")}},
         {},
         {{"_tex_base_color", {"/abs/albedo.png", "out", "base_color", false}},
          {"_tex_metalness", {"metal.png", "out", "metalness", true}},
          {"_tex_roughness", {"rough.png", "out", "specular_roughness", true}},
          {"_tex_normal", {"normal.png", "out", "", false}},
          {"_tex_emission", {"glow.png", "out", "emission_color", false}},
          {"_tex_opacity", {"alpha.png", "out", "opacity", false}}},
         {}},
        {"an ORM texture replaces the metallic and roughness textures", "OmniPBR",
         {{"enable_ORM_texture", VtValue(true)}, {"ORM_texture", Asset("orm.png")},
          {"metallic_texture", Asset("metal.png")}, {"reflectionroughness_texture", Asset("rough.png")}},
         {},
         {{"_tex_orm_roughness", {"orm.png", "y", "specular_roughness", true}},
          {"_tex_orm_metallic", {"orm.png", "z", "metalness", true}}},
         {}},
        {"influence 0 and bump 0 suppress textures; disabled emission and opacity write nothing", "OmniPBR",
         {{"metallic_texture", Asset("metal.png")}, {"metallic_texture_influence", VtValue(0.0f)},
          {"reflectionroughness_texture", Asset("rough.png")},
          {"reflection_roughness_texture_influence", VtValue(0.0f)}, {"normalmap_texture", Asset("n.png")},
          {"bump_factor", VtValue(0.0f)}, {"emissive_color_texture", Asset("glow.png")},
          {"emissive_intensity", VtValue(5.0f)}, {"opacity_texture", Asset("alpha.png")},
          {"enable_opacity_texture", VtValue(true)}, {"opacity_constant", VtValue(0.1f)}},
         {}, {}, {"emission", "emission_color", "opacity"}},
        {"glass textures", "OmniGlass",
         {{"use_glass_color_texture", VtValue(true)}, {"glass_color_texture", Asset("tint.png")},
          {"roughness_texture", Asset("frost.png")}, {"reflection_color_texture", Asset("refl.png")},
          {"normal_map_texture", Asset("bumps.png")}, {"enable_opacity", VtValue(true)},
          {"cutout_opacity_texture", Asset("cut.png")}},
         {},
         {{"_tex_glass_color", {"tint.png", "out", "transmission_color", false}},
          {"_tex_roughness", {"frost.png", "out", "specular_roughness", true}},
          {"_tex_reflection_color", {"refl.png", "out", "specular_color", false}},
          {"_tex_normal", {"bumps.png", "out", "", false}},
          {"_tex_opacity", {"cut.png", "out", "opacity", true}}},
         {}},
        {"the bump factor reaches the normal-map node as its strength", "OmniPBR",
         {{"normalmap_texture", Asset("normal.png")}, {"bump_factor", VtValue(0.35f)}},
         {},
         {{"_tex_normal", {"normal.png", "out", "", false}}},
         {},
         0.35f},
        {"the glass normal strength reaches the normal-map node", "OmniGlass",
         {{"normal_map_texture", Asset("bumps.png")}, {"normal_map_strength", VtValue(2.5f)}},
         {},
         {{"_tex_normal", {"bumps.png", "out", "", false}}},
         {},
         2.5f},
        {"glass roughness influence 0 and normal strength 0 suppress those textures", "OmniGlass",
         {{"roughness_texture", Asset("frost.png")}, {"roughness_texture_influence", VtValue(0.0f)},
          {"normal_map_texture", Asset("bumps.png")}, {"normal_map_strength", VtValue(0.0f)}},
         {}, {}, {}},
    };
    return cases;
}

// The result refers either into the node's own inputs or to the shared `missing` value, so it must
// not be used after the graph is gone. Callers need no null check.
const NodeParam &Input(const ShaderGraph &graph, const std::string &node, const std::string &input) {
    static const NodeParam missing(GRAPH_DATA_UNDECLARED);
    const auto &n = graph.Node(node);
    if (!n) return missing;
    const auto it = n->Inputs().find(input);
    return it == n->Inputs().end() ? missing : it->second;
}

// Keeps three outcomes apart: "no node ..." when the node is absent, an empty string when the
// input has no link, and "node.output" when it has one. An expected empty string therefore also
// proves that the node exists.
std::string Source(const ShaderGraph &graph, const std::string &node, const std::string &input) {
    const auto &n = graph.Node(node);
    if (!n) return "no node " + node;
    const auto link = n->InputLinks().find(input);
    return link == n->InputLinks().end() ? "" : link->second.otherNode + "." + link->second.otherParam;
}

void ExpectValue(const NodeParam &param, const Expected &expected) {
    // get_if gives null unless the variant holds that type, so exactly one branch runs, and the
    // final std::get cannot throw because the other three types are ruled out by then.
    if (const int *i = std::get_if<int>(&expected)) {
        EXPECT_EQ(param.intValue, *i);
    } else if (const float *f = std::get_if<float>(&expected)) {
        EXPECT_FLOAT_EQ(param.floatValue, *f);
    } else if (const auto *v = std::get_if<compute::float3>(&expected)) {
        EXPECT_FLOAT_EQ(param.vectorValue.x, v->x);
        EXPECT_FLOAT_EQ(param.vectorValue.y, v->y);
        EXPECT_FLOAT_EQ(param.vectorValue.z, v->z);
    } else {
        EXPECT_EQ(param.stringValue, std::get<std::string>(expected));
    }
}

TEST(OmniMaterial, ModelValuesAndTextureNodesTable) {
    HdKsRenderState state;
    // One prim serves all the cases; only the graph is made anew, so nodes of one case cannot
    // count towards the next.
    const HdKsMaterial prim(nullptr, state, SdfPath(materialPath));
    for (const OmniCase &c : Cases()) {
        SCOPED_TRACE(c.what);
        HdMaterialNode shader;
        shader.path = SdfPath(shaderPath);
        shader.identifier = TfToken(c.identifier);
        for (const auto &[name, value] : c.parameters) shader.parameters[TfToken(name)] = value;
        HdMaterialNode other;
        other.path = SdfPath(materialPath + "/Other");
        // The unrelated node comes first, so a translation that took the first node instead of
        // looking for the one named "Shader" would fail.
        const std::vector<HdMaterialNode> nodes = {other, shader};

        std::unique_ptr<GraphMaterial> graph = GraphMaterial::Create(materialPath);
        TranslateOmniMaterial(prim, nodes, graph.get(), "Shader");
        // ASSERT leaves the whole test function, so a failure here also skips the remaining cases.
        // The null check on `root` below is needed before it is dereferenced.
        ASSERT_EQ(graph->RootName(), "root");
        const auto *root = dynamic_cast<const ShaderNode *>(graph->RootNode().get());
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->TypeToken(), "standard_surface");

        for (const auto &[input, value] : c.root) {
            SCOPED_TRACE(input);
            ExpectValue(Input(*graph, "root", input), value);
        }
        // A newly created node of the same type supplies the defaults, so the table need not
        // repeat their numbers and still holds if they change.
        std::unique_ptr<GraphMaterial> untouched = GraphMaterial::Create("defaults");
        untouched->CreateNode("standard_surface", "root");
        for (const std::string &input : c.untouched) {
            SCOPED_TRACE(input);
            const NodeParam &mine = Input(*graph, "root", input);
            const NodeParam &fresh = Input(*untouched, "root", input);
            // Both the float and the vector field are compared, since the listed inputs include
            // scalars and colours. Equality is exact because nothing should have been written.
            EXPECT_EQ(mine.floatValue, fresh.floatValue);
            EXPECT_EQ(mine.vectorValue.x, fresh.vectorValue.x);
            // A linked texture would not show in the stored values, so the absence of a link is
            // checked separately.
            EXPECT_EQ(Source(*graph, "root", input), "");
        }

        // Exactly the expected texture nodes (and the normal-map node).
        size_t expectedNodes = 1 + c.textures.size() + (c.textures.count("_tex_normal") ? 1 : 0);
        // With six textures, one of them the normal map, this is 1 root + 6 + 1 normal-map node =
        // 8. Extra nodes, such as a texture that an influence of 0 should suppress, fail here.
        EXPECT_EQ(graph->Nodes().size(), expectedNodes);
        for (const auto &[suffix, texture] : c.textures) {
            SCOPED_TRACE(suffix);
            const std::string name = shaderPath + suffix;
            const auto *node = dynamic_cast<const ShaderNode *>(graph->Node(name).get());
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->TypeToken(), "tex2d");
            EXPECT_EQ(Input(*graph, name, "texture").stringValue, texture.file);
            // The flag differs by model as well as by input: the opacity texture expects 0 for
            // OmniPBR and 1 for OmniGlass.
            EXPECT_EQ(Input(*graph, name, "output_luminance").intValue, texture.luminance ? 1 : 0);
            // The normal texture takes two links: its "out" feeds the map node's "normal", and
            // that node's "out" feeds the root's "normal".
            if (suffix == "_tex_normal") {
                const std::string map = shaderPath + "_normal_map";
                const auto *normalMap = dynamic_cast<const ShaderNode *>(graph->Node(map).get());
                ASSERT_NE(normalMap, nullptr);
                EXPECT_EQ(normalMap->TypeToken(), "normal_map");
                // The strength goes to the input the node declares.
                const NodeParam &strength = Input(*graph, map, "intensity");
                // Input hands back an undeclared parameter when the name is not found, so checking
                // the type first shows that "intensity" really exists on the node.
                EXPECT_EQ(strength.type, GRAPH_DATA_FLOAT);
                EXPECT_FLOAT_EQ(strength.floatValue, c.normalStrength);
                EXPECT_EQ(Source(*graph, map, "normal"), name + ".out");
                EXPECT_EQ(Source(*graph, "root", "normal"), map + ".out");
            } else {
                // The ORM case has two nodes reading the same file, told apart by output: "y"
                // drives specular_roughness and "z" drives metalness.
                EXPECT_EQ(Source(*graph, "root", texture.input), name + "." + texture.output);
            }
        }
    }
}

TEST(OmniMaterial, WithoutTheNamedShaderTheGraphStaysEmpty) {
    HdKsRenderState state;
    const HdKsMaterial prim(nullptr, state, SdfPath(materialPath));
    HdMaterialNode shader;
    shader.path = SdfPath(shaderPath);
    shader.identifier = TfToken("OmniPBR");
    std::unique_ptr<GraphMaterial> graph = GraphMaterial::Create(materialPath);
    // The network does hold a valid OmniPBR shader; only the requested name fails to match, and
    // then not even a root node may be created.
    TranslateOmniMaterial(prim, {shader}, graph.get(), "Missing");
    EXPECT_TRUE(graph->Nodes().empty());
    EXPECT_EQ(graph->RootName(), "");
}

TEST(OmniMaterial, MdlIdentifiersTable) {
    // The rows fit this rule: the text is exactly a model name, or it contains both "mdl" and a
    // model name anywhere, as "xmdlyOmniGlassz" does. "OmniPBR_ClearCoat" fails for lack of "mdl",
    // and "omnipbr" because case counts.
    const std::pair<const char *, bool> cases[] = {
        {"OmniPBR", true},          {"OmniGlass", true},          {"mdl:OmniPBR.mdl", true},
        {"xmdlyOmniGlassz", true},  {"OmniPBR_ClearCoat", false}, {"my_OmniGlass", false},
        {"mdl:Other.mdl", false},   {"", false},                  {"omnipbr", false}};
    // The text is streamed into the failure message because the rows carry no other label.
    for (const auto &[text, omni] : cases) EXPECT_EQ(HdKsMaterial::IsOmniIdentifier(text), omni) << text;
}

} // namespace
} // namespace orvane::test
