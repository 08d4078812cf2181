/*
 * Builds a small shader graph from the one Omni shader node of a material. TranslateOmniMaterial
 * finds that node, creates "root" and passes it on to TranslateGlass or TranslatePBR. Both work
 * the same way: they read the parameters through OmniParameters, each with its default, then write
 * constants on the root, and last let OmniTextures add texture nodes and connect them to the root
 * by name. The root therefore has to exist before a texture is handled, and an input whose texture
 * is absent or switched off is left with its constant.
 */
#include "HdKsOmniTranslation.h"

#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/vt/types.h>
#include <pxr/imaging/hd/sprim.h>
#include <pxr/usd/sdf/assetPath.h>

#include "Scene/ShaderGraph/ShaderGraph.h"

#include <algorithm>

PXR_NAMESPACE_USING_DIRECTIVE

namespace compute = orvane::compute;
using orvane::GraphNode;
using orvane::ShaderGraph;

namespace {

// Reads authored parameters of one node over defaults: a value of another
// type than the expected one leaves the default.
class OmniParameters {
public:
    // Only a reference is kept, so the node must outlive this reader; here it lies in the caller's
    // vector.
    explicit OmniParameters(const HdMaterialNode &node) : node(node) {}

    template <class T>
    T Get(const char *name, T fallback) const {
        // No conversion is tried: a glass_ior held as a double is not a float, so the caller's 1.5
        // is returned.
        const auto it = node.parameters.find(TfToken(name));
        if (it == node.parameters.end() || !it->second.IsHolding<T>()) return fallback;
        return it->second.UncheckedGet<T>();
    }
    // The default makes the round trip through GfVec3f because Get compares held types exactly and
    // that is the type a colour is expected in.
    compute::float3 Color(const char *name, compute::float3 fallback) const {
        const GfVec3f v = Get<GfVec3f>(name, GfVec3f(fallback.x, fallback.y, fallback.z));
        return compute::float3{v[0], v[1], v[2]};
    }
    // The resolved path, else the authored one; empty when none is given.
    std::string Texture(const char *name) const {
        // An empty asset path as the default makes absent and differently typed files look alike,
        // so callers need only test for an empty string.
        const SdfAssetPath asset = Get<SdfAssetPath>(name, SdfAssetPath());
        return asset.GetResolvedPath().empty() ? asset.GetAssetPath() : asset.GetResolvedPath();
    }
    // Tests presence alone and ignores the held type, unlike Get.
    bool Has(const char *name) const { return node.parameters.count(TfToken(name)) != 0; }

private:
    const HdMaterialNode &node;
};

float Saturate(float v) { return std::clamp(v, 0.0f, 1.0f); }
compute::float3 Saturate(compute::float3 v) { return compute::float3{Saturate(v.x), Saturate(v.y), Saturate(v.z)}; }
compute::float3 Splat(float v) { return compute::float3{v, v, v}; }

// The texture nodes of one Omni shader, named after its full path.
class OmniTextures {
public:
    // The prefix goes in front of each node name: "/Looks/Glass/Shader" and "_tex_opacity" give
    // "/Looks/Glass/Shader_tex_opacity". Textures of one shader therefore need suffixes of their
    // own.
    OmniTextures(ShaderGraph &graph, std::string prefix) : graph(graph), prefix(std::move(prefix)) {}

    // A "tex2d" node reading `file` whose `output` feeds `input` of "root".
    void Texture(const char *suffix, const std::string &file, bool luminance, const char *output,
                 const char *input) {
        const std::string name = prefix + suffix;
        GraphNode *texture = graph.CreateNode("tex2d", name).get();
        // Without the node nothing is connected, and the input of the root stays on its constant.
        if (!texture) return;
        texture->SetValue("texture", file, false);
        if (luminance) texture->SetValue("output_luminance", 1, false);
        graph.ConnectNodes(name, output, "root", input);
    }
    // The normal texture through a "normal_map" node of that strength (the
    // node's "intensity"; a write to a name it does not declare would be
    // dropped without a word).
    void Normal(const std::string &file, float strength) {
        // The data runs from the file's texture node through the strength node into the root, and
        // both nodes are created before either connection is made.
        const std::string textureName = prefix + "_tex_normal";
        const std::string mapName = prefix + "_normal_map";
        GraphNode *texture = graph.CreateNode("tex2d", textureName).get();
        GraphNode *normalMap = graph.CreateNode("normal_map", mapName).get();
        if (texture) texture->SetValue("texture", file, false);
        if (normalMap) normalMap->SetValue("intensity", strength, false);
        graph.ConnectNodes(textureName, "out", mapName, "normal");
        graph.ConnectNodes(mapName, "out", "root", "normal");
    }

private:
    ShaderGraph &graph;
    std::string prefix;
};

void TranslateGlass(const OmniParameters &p, GraphNode &root, OmniTextures &textures) {
    const compute::float3 glassColor = p.Color("glass_color", Splat(1.0f));
    const bool useGlassColorTexture = p.Get<bool>("use_glass_color_texture", false);
    const std::string glassColorTexture = p.Texture("glass_color_texture");
    const float frostingRoughness = p.Get<float>("frosting_roughness", 0.0f);
    const std::string roughnessTexture = p.Texture("roughness_texture");
    const float roughnessInfluence = p.Get<float>("roughness_texture_influence", 1.0f);
    const float ior = p.Get<float>("glass_ior", 1.5f);
    const bool thinWalled = p.Get<bool>("thin_walled", false);
    const compute::float3 reflectionColor = p.Color("reflection_color", Splat(1.0f));
    const std::string reflectionColorTexture = p.Texture("reflection_color_texture");
    const std::string normalTexture = p.Texture("normal_map_texture");
    const float normalStrength = p.Get<float>("normal_map_strength", 1.0f);
    const bool enableOpacity = p.Get<bool>("enable_opacity", false);
    const float cutoutOpacity = p.Get<float>("cutout_opacity", 1.0f);
    const std::string opacityTexture = p.Texture("cutout_opacity_texture");

    root.SetValue("transmission", 1.0f, false);
    // Only the glass color is clamped in this function: (1.2, 0.5, -0.1) becomes (1, 0.5, 0).
    root.SetValue("transmission_color", Saturate(glassColor), false);
    root.SetValue("specular_roughness", frostingRoughness, false);
    root.SetValue("specular_IOR", ior, false);
    root.SetValue("thin_walled", thinWalled ? 1 : 0, false);
    root.SetValue("specular_color", reflectionColor, false);
    // enable_opacity governs the constant here and the texture below; without it an authored
    // cutout_opacity has no effect.
    if (enableOpacity) root.SetValue("opacity", Splat(cutoutOpacity), false);

    if (useGlassColorTexture && !glassColorTexture.empty())
        textures.Texture("_tex_glass_color", glassColorTexture, false, "out", "transmission_color");
    // The influence is used as a switch: a value above 0 connects the texture, and 0 leaves the
    // input on frosting_roughness.
    if (!roughnessTexture.empty() && roughnessInfluence > 0.0f)
        textures.Texture("_tex_roughness", roughnessTexture, true, "out", "specular_roughness");
    if (!reflectionColorTexture.empty())
        textures.Texture("_tex_reflection_color", reflectionColorTexture, false, "out", "specular_color");
    if (!normalTexture.empty() && normalStrength > 0.0f) textures.Normal(normalTexture, normalStrength);
    if (enableOpacity && !opacityTexture.empty())
        textures.Texture("_tex_opacity", opacityTexture, true, "out", "opacity");
}

void TranslatePBR(const OmniParameters &p, GraphNode &root, OmniTextures &textures) {
    const compute::float3 diffuse = p.Color("diffuse_color_constant", Splat(0.2f));
    const compute::float3 tint = p.Color("diffuse_tint", Splat(1.0f));
    const float brightness = p.Get<float>("albedo_brightness", 1.0f);
    const float add = p.Get<float>("albedo_add", 0.0f);
    const std::string diffuseTexture = p.Texture("diffuse_texture");
    const float metallic = p.Get<float>("metallic_constant", 0.0f);
    const std::string metallicTexture = p.Texture("metallic_texture");
    const float metallicInfluence = p.Get<float>("metallic_texture_influence", 1.0f);
    const float roughness = p.Get<float>("reflection_roughness_constant", 0.5f);
    const std::string roughnessTexture = p.Texture("reflectionroughness_texture");
    const float roughnessInfluence = p.Get<float>("reflection_roughness_texture_influence", 1.0f);
    const float specularLevel = p.Get<float>("specular_level", 0.5f);
    const bool enableORM = p.Get<bool>("enable_ORM_texture", false);
    const std::string ormTexture = p.Texture("ORM_texture");
    const std::string normalTexture = p.Texture("normalmap_texture");
    const float bumpFactor = p.Get<float>("bump_factor", 1.0f);
    const bool enableEmission = p.Get<bool>("enable_emission", false);
    const compute::float3 emissiveColor = p.Color("emissive_color", Splat(1.0f));
    const float emissiveIntensity = p.Get<float>("emissive_intensity", 1.0f);
    const std::string emissiveTexture = p.Texture("emissive_color_texture");
    const bool enableOpacity = p.Get<bool>("enable_opacity", false);
    const float opacity = p.Get<float>("opacity_constant", 1.0f);
    const bool enableOpacityTexture = p.Get<bool>("enable_opacity_texture", false);
    const std::string opacityTexture = p.Texture("opacity_texture");

    // Worked per channel: diffuse 0.2, tint 1, brightness 1.5 and add 0.1 give 0.2 * 1 * 1.5 + 0.1
    // = 0.4. A diffuse of 0.8 would give 1.3 and is clamped to 1, so a large brightness or add
    // cannot push the constant out of range.
    const compute::float3 base{Saturate(diffuse.x * tint.x * brightness + add),
                               Saturate(diffuse.y * tint.y * brightness + add),
                               Saturate(diffuse.z * tint.z * brightness + add)};
    root.SetValue("base_color", base, false);
    root.SetValue("metalness", metallic, false);
    root.SetValue("specular_roughness", roughness, false);
    root.SetValue("specular", specularLevel, false);
    // Without enable_emission both inputs are left untouched, so the node's own defaults hold, and
    // the emissive texture is skipped too.
    if (enableEmission) {
        root.SetValue("emission", emissiveIntensity, false);
        root.SetValue("emission_color", emissiveColor, false);
    }
    if (enableOpacity) root.SetValue("opacity", Splat(opacity), false);

    if (!diffuseTexture.empty()) textures.Texture("_tex_base_color", diffuseTexture, false, "out", "base_color");
    // A usable ORM file takes over from the separate metallic and roughness textures, which are
    // then ignored. With the flag on but no file given, the separate ones are used as usual.
    if (enableORM && !ormTexture.empty()) {
        // One file holds occlusion, roughness and metalness in its channels.
        textures.Texture("_tex_orm_roughness", ormTexture, true, "y", "specular_roughness");
        // The same file is read by a second node under its own name, since each call makes one
        // node and one connection. The y output has gone to roughness, and x is not connected.
        textures.Texture("_tex_orm_metallic", ormTexture, true, "z", "metalness");
    } else {
        if (!metallicTexture.empty() && metallicInfluence > 0.0f)
            textures.Texture("_tex_metalness", metallicTexture, true, "out", "metalness");
        if (!roughnessTexture.empty() && roughnessInfluence > 0.0f)
            textures.Texture("_tex_roughness", roughnessTexture, true, "out", "specular_roughness");
    }
    if (!normalTexture.empty() && bumpFactor > 0.0f) textures.Normal(normalTexture, bumpFactor);
    if (enableEmission && !emissiveTexture.empty())
        textures.Texture("_tex_emission", emissiveTexture, false, "out", "emission_color");
    // Needs both flags and a file; with only enable_opacity on, the constant written above stays.
    if (enableOpacity && enableOpacityTexture && !opacityTexture.empty())
        textures.Texture("_tex_opacity", opacityTexture, false, "out", "opacity");
}

} // namespace

void TranslateOmniMaterial(const HdSprim &material, const std::vector<HdMaterialNode> &nodes, ShaderGraph *graph,
                           std::string shaderName) {
    // Paths are compared relative to the material: for "/Looks/Wood", the node
    // "/Looks/Wood/Shader" matches the name "Shader".
    const auto shader = std::find_if(nodes.begin(), nodes.end(), [&](const HdMaterialNode &node) {
        return node.path.MakeRelativePath(material.GetId()).GetString() == shaderName;
    });
    if (shader == nodes.end()) return;

    // The name must be exactly "root", because SetRoot and the connections in OmniTextures refer
    // to the node by that text. The raw pointer relies on the graph holding on to the node.
    GraphNode *root = graph->CreateNode("standard_surface", "root").get();
    graph->SetRoot("root");
    if (!root) return;
    const OmniParameters parameters(*shader);
    OmniTextures textures(*graph, shader->path.GetString());
    // Either sign is enough, so a shader whose identifier lacks "OmniGlass" still counts as glass
    // when it carries glass_ior, whatever type that value has.
    const bool glass =
        shader->identifier.GetString().find("OmniGlass") != std::string::npos || parameters.Has("glass_ior");
    if (glass) TranslateGlass(parameters, *root, textures);
    else TranslatePBR(parameters, *root, textures);
}
