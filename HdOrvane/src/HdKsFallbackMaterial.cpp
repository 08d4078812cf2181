#include "HdKsFallbackMaterial.h"

#include "HdKsRenderState.h"

#include "Scene/Scene.h"
#include "Scene/ShaderGraph/GraphMaterial.h"

#include <memory>

namespace compute = orvane::compute;

namespace {

// Names no material prim can have (a prim path starts with '/').
constexpr const char *kOpaque = "HdOrvane:displayColor";
constexpr const char *kWithOpacity = "HdOrvane:displayColorAndOpacity";

std::shared_ptr<orvane::Material> MakeFallback(const std::string &name, bool opacity) {
    std::shared_ptr<orvane::GraphMaterial> material = orvane::GraphMaterial::Create(name);
    orvane::GraphNode *surface = material->CreateNode("standard_surface", "surface").get();
    orvane::GraphNode *color = material->CreateNode("primvar_read", "displayColor").get();
    if (!surface || !color) return material;
    // Diffuse only, as Hydra's fallback shading lights it.
    surface->SetValue("specular", 0.0f, false);
    color->SetValue("name", std::string("displayColor"), false);
    color->SetValue("default", compute::float3{0.5f, 0.5f, 0.5f}, false);
    material->ConnectNodes("surface", "base_color", "displayColor", "out");
    if (opacity) {
        if (orvane::GraphNode *reader = material->CreateNode("primvar_read", "displayOpacity").get()) {
            reader->SetValue("name", std::string("displayOpacity"), false);
            reader->SetValue("default", compute::float3{1.0f, 1.0f, 1.0f}, false);
            material->ConnectNodes("surface", "opacity", "displayOpacity", "out");
        }
    }
    material->SetRoot("surface");
    return material;
}

bool Queued(const HdKsRenderState &state, const std::string &name) {
    for (const std::shared_ptr<orvane::Material> &material : state.pendingMaterials)
        if (material && material->Name() == name) return true;
    return false;
}

} // namespace

namespace HdKsFallbackMaterial {

std::string MaterialFor(orvane::Scene &scene, HdKsRenderState &state, const std::string &bound, bool opacity) {
    if (!bound.empty()) return bound;
    const std::string name = opacity ? kWithOpacity : kOpaque;
    if (!scene.GetMaterial(name) && !Queued(state, name)) state.AddMaterialNetwork(MakeFallback(name, opacity));
    return name;
}

} // namespace HdKsFallbackMaterial
