/*
 * Picks the material name a mesh renders with and, when that is one of two shared fallbacks, makes
 * sure the material is in the scene or queued for it. MaterialFor tests the binding against the
 * render index, warns through FirstTime if its target is absent, and calls MakeFallback only when
 * neither the scene nor the queue knows the name. It reads and extends the render state's pending
 * materials, so it depends on the lock its caller holds.
 */
#include "HdKsFallbackMaterial.h"

#include "HdKsRenderState.h"

#include "Internal/Logger.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/GraphMaterial.h"

#include <pxr/imaging/hd/renderIndex.h>
#include <pxr/imaging/hd/tokens.h>

#include <memory>
#include <mutex>
#include <set>
#include <tuple>

namespace compute = orvane::compute;

namespace {

// Names no material prim can have (a prim path starts with '/').
constexpr const char *kOpaque = "HdOrvane:displayColor";
constexpr const char *kWithOpacity = "HdOrvane:displayColorAndOpacity";

std::shared_ptr<orvane::Material> MakeFallback(const std::string &name, bool opacity) {
    std::shared_ptr<orvane::GraphMaterial> material = orvane::GraphMaterial::Create(name);
    orvane::GraphNode *surface = material->CreateNode("standard_surface", "surface").get();
    orvane::GraphNode *color = material->CreateNode("primvar_read", "displayColor").get();
    // The material is returned even without its nodes, never null, so it is still queued under its
    // name.
    if (!surface || !color) return material;
    // Diffuse only, as Hydra's fallback shading lights it.
    surface->SetValue("specular", 0.0f, false);
    color->SetValue("name", std::string("displayColor"), false);
    // Read when a mesh has no such primvar, which lets one material serve meshes with and without
    // colours.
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

// Whether the missing binding of `prim` to `bound` has not been warned
// about for this delegate (its render state) yet.
bool FirstTime(const HdKsRenderState &state, const PXR_NS::SdfPath &prim, const PXR_NS::SdfPath &bound) {
    // The set is shared by all render states, hence its own mutex and the state's address in the
    // key.
    static std::mutex mutex;
    static std::set<std::tuple<const HdKsRenderState *, std::string, std::string>> told;
    std::lock_guard<std::mutex> lock(mutex);
    // emplace reports true only when the key was new.
    return told.emplace(&state, prim.GetString(), bound.GetString()).second;
}

bool Queued(const HdKsRenderState &state, const std::string &name) {
    // Covers the time between queueing a material and the scene holding it; without this check a
    // second mesh arriving then would build the fallback again.
    for (const std::shared_ptr<orvane::Material> &material : state.pendingMaterials)
        if (material && material->Name() == name) return true;
    return false;
}

} // namespace

namespace HdKsFallbackMaterial {

std::string MaterialFor(orvane::Scene &scene, HdKsRenderState &state, const PXR_NS::HdRenderIndex &index,
                        const PXR_NS::SdfPath &prim, const PXR_NS::SdfPath &bound, bool opacity) {
    if (!bound.IsEmpty()) {
        // A bound material goes by its prim path, which is the name returned here.
        if (index.GetSprim(PXR_NS::HdPrimTypeTokens->material, bound)) return bound.GetString();
        if (FirstTime(state, prim, bound))
            orvane::logger::warning("HdOrvane: {} binds the material {}, which is not there; it shows its display "
                                    "colour",
                                    prim.GetString(), bound.GetString());
    }
    const std::string name = opacity ? kWithOpacity : kOpaque;
    if (!scene.GetMaterial(name) && !Queued(state, name)) state.AddMaterialNetwork(MakeFallback(name, opacity));
    return name;
}

} // namespace HdKsFallbackMaterial
