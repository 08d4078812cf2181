/*
 * Turns the networks Hydra hands over for a material prim into the core's graphs and queues them
 * for the render thread. Sync picks out the surface, displacement and volume networks, and each
 * goes through a translator that builds a graph under the prim's path and names its nodes relative
 * to that path. Displacement is built first because the surface takes it along when it is queued.
 * A surface network that yields no valid graph is retried with the networks of the material's
 * other contexts. Graphs are built without the scene lock, which is taken only to raise the dirty
 * flag, to queue and to remove; a separate mutex keeps two Syncs apart.
 */
#include "HdKsMaterial.h"

#include "HdKsMaterialContexts.h"
#include "HdKsNetworkTranslation.h"
#include "HdKsOmniTranslation.h"
#include "HdKsRenderState.h"
#include "HdKsTextureFile.h"

#include "Internal/Logger.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/GraphGeometryMaterial.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/vt/types.h>
#include <pxr/base/gf/vec4f.h>
#include <pxr/imaging/hd/materialNetworkSchema.h>
#include <pxr/imaging/hd/materialNodeSchema.h>
#include <pxr/imaging/hd/materialSchema.h>
#include <pxr/imaging/hd/renderIndex.h>
#ifdef ORVANE_HOUDINI_21
#include <pxr/imaging/hd/materialNodeParameterSchema.h>
#include <pxr/imaging/hd/materialOverrideSchema.h>
#endif

PXR_NAMESPACE_USING_DIRECTIVE

namespace compute = orvane::compute;

namespace {

// Material synchronisations never overlap: translations of different
// materials share the mapping tables' first load and the render state.
std::recursive_mutex &MaterialSyncMutex() {
    // One mutex for all material prims, made on first use. It is recursive, so a thread that
    // already holds it may lock it again.
    static std::recursive_mutex mutex;
    return mutex;
}

// The pointer leads into the map and lives only as long as it does; null when the map has no such
// terminal.
const HdMaterialNetwork *FindNetwork(const HdMaterialNetworkMap &map, const TfToken &terminal) {
    const auto it = map.map.find(terminal);
    return it == map.map.end() ? nullptr : &it->second;
}

} // namespace

// Drops only this prim's own references; taking the surface out of the scene is the work of
// Finalize, which must run earlier.
HdKsMaterial::~HdKsMaterial() {
    displacement.reset();
    volume.reset();
    surface.reset();
}

// Handles one change of the prim under the global mutex. Every path out clears the dirty bits,
// also when there was nothing to translate.
void HdKsMaterial::Sync(HdSceneDelegate *delegate, HdRenderParam *, HdDirtyBits *dirtyBits) {
    std::lock_guard<std::recursive_mutex> syncLock(MaterialSyncMutex());
    // Only a change of the resource itself leads to a new translation; other bits are cleared and
    // the graphs stay as they are.
    if (!(*dirtyBits & DirtyResource)) {
        *dirtyBits = Clean;
        return;
    }
    {
        // The lock ends with this block, so the render thread is not held up by the translation
        // below. The functions that queue a graph take it again.
        HdKsSceneLock lock(state);
        state.Raise(HdKsRenderState::DirtyMaterials);
    }
    // The map and the network pointers below refer into this value, so it has to live until the
    // end of the function.
    const VtValue resource = delegate->GetMaterialResource(GetId());
    if (!resource.IsHolding<HdMaterialNetworkMap>()) {
        *dirtyBits = Clean;
        return;
    }
    const HdMaterialNetworkMap &map = resource.UncheckedGet<HdMaterialNetworkMap>();
    const HdMaterialNetwork *surfaceNetwork = FindNetwork(map, HdMaterialTerminalTokens->surface);
    if (!surfaceNetwork) surfaceNetwork = FindNetwork(map, TfToken("arnold:surface"));
    const HdMaterialNetwork *displacementNetwork = FindNetwork(map, HdMaterialTerminalTokens->displacement);
    const HdMaterialNetwork *volumeNetwork = FindNetwork(map, HdMaterialTerminalTokens->volume);

    // Holds the terminals of all networks together. TerminalNode looks for them among the nodes of
    // one network, which singles out the terminal that belongs there.
    TerminalPaths terminals;
    for (const SdfPath &path : map.terminals) terminals.insert(path.GetString());

    // Must come before the surface: QueueSurface attaches whatever the displacement member holds
    // at that moment.
    if (displacementNetwork) TranslateDisplacementNetwork(*displacementNetwork, terminals);
    bool surfaceIsVolume = false;
    if (surfaceNetwork) {
        // One node with "volume" anywhere in its identifier, such as "standard_volume", is enough
        // to treat the whole surface network as a volume.
        for (const HdMaterialNode &node : surfaceNetwork->nodes)
            if (node.identifier.GetString().find("volume") != std::string::npos) surfaceIsVolume = true;
        // Takes precedence over the volume test. Resetting the flag also lets a separate volume
        // network be translated further down.
        if (HasOmniNode(delegate, *surfaceNetwork)) {
            surfaceIsVolume = false;
            TranslateOmniNetwork(*surfaceNetwork, terminals);
        } else if (surfaceIsVolume) {
            TranslateVolumeNetwork(*surfaceNetwork, terminals);
        } else {
            std::shared_ptr<orvane::GraphMaterial> material =
                TranslateSurfaceNetwork(delegate, *surfaceNetwork, terminals);
            // The result is never null: when no other network works, the invalid graph itself
            // comes back and is queued all the same.
            if (!material->Valid()) material = TranslateAnotherNetwork(delegate, *surfaceNetwork, std::move(material));
            QueueSurface(std::move(material));
        }
    }
    // A surface network that was translated as a volume has already filled the volume member, and
    // this would replace it.
    if (volumeNetwork && !surfaceIsVolume) TranslateVolumeNetwork(*volumeNetwork, terminals);
    if (!surfaceNetwork && !displacementNetwork && !volumeNetwork)
        orvane::logger::warning("HdOrvane: the material {} has no network the renderer reads (surface, "
                                "displacement or volume); what binds it shows the default material",
                                GetId().GetString());
    *dirtyBits = Clean;
}

void HdKsMaterial::Finalize(HdRenderParam *renderParam) {
    if (surface) {
        // The render thread holds the scene mutex while it adds materials
        // and rebuilds, so the removal never races its use of them. A
        // surface still waiting for the render thread goes with the prim
        // too, or the render thread would add it after the prim is gone.
        HdKsSceneLock lock(state);
        state.pendingMaterials.erase(surface);
        // The scene is searched by name, since a surface that was still pending may not have
        // reached it yet.
        if (scene->GetMaterial(surface->Name())) scene->RemoveMaterial(surface->Name());
    }
    HdMaterial::Finalize(renderParam);
}

// The first node in network order that is a terminal, or null. Callers turn null into an empty
// root name.
const HdMaterialNode *HdKsMaterial::TerminalNode(const HdMaterialNetwork &network, const TerminalPaths &terminals) {
    for (const HdMaterialNode &node : network.nodes)
        if (terminals.count(node.path.GetString())) return &node;
    return nullptr;
}

// For the material /mat/red the node /mat/red/tex becomes "tex". A path that is already relative
// is read as relative to the material, so both forms give the same name.
std::string HdKsMaterial::RelativeName(const SdfPath &path) const {
    return path.MakeRelativePath(GetId()).GetString();
}

void HdKsMaterial::TranslateDisplacementNetwork(const HdMaterialNetwork &network, const TerminalPaths &terminals) {
    // A displacement shader of its own height alone is a whole network; a
    // terminal that is no displacement shader (the preview surface's own
    // displacement) leaves no geometry root and is dropped below.
    if (network.nodes.empty()) return;
    displacement = orvane::GraphGeometryMaterial::Create(GetId().GetString());
    const HdMaterialNode *terminal = TerminalNode(network, terminals);
    TranslateNetwork(*this, network, displacement.get(), terminal ? RelativeName(terminal->path) : std::string());
    // With the member empty, QueueSurface attaches no geometry material.
    if (!displacement->Valid()) displacement.reset();
}

// Builds a surface graph and returns it without queueing it or touching the surface member, so
// TranslateAnotherNetwork can try several candidates. The root name is settled first, in up to
// three steps: the terminal, the shader behind a wrapper, and the shader behind an AOV node.
std::shared_ptr<orvane::GraphMaterial> HdKsMaterial::TranslateSurfaceNetwork(HdSceneDelegate *delegate,
                                                                             const HdMaterialNetwork &network,
                                                                             const TerminalPaths &terminals) {
    std::shared_ptr<orvane::GraphMaterial> material = orvane::GraphMaterial::Create(GetId().GetString());

    std::string rootName;
    if (const HdMaterialNode *terminal = TerminalNode(network, terminals)) {
        rootName = RelativeName(terminal->path);
        // A MaterialX surface node only wraps the shader feeding its "bsdf".
        if (terminal->identifier == "ND_surface" || terminal->identifier == "surface") {
            // In a relationship the input side is the upstream node and the output side the one it
            // feeds. With a link from /mat/red/shader to the "bsdf" of the terminal /mat/red/surf,
            // the root becomes "shader" instead of "surf".
            for (const HdMaterialRelationship &link : network.relationships) {
                if (link.outputId == terminal->path && link.outputName == "bsdf") {
                    rootName = RelativeName(link.inputId);
                    break;
                }
            }
        }
    }

    // The first AOV node makes the network be translated twice: here into the AOV graph with that
    // node as root, and below into the surface graph. The surface root then moves to the node
    // feeding "base_shader"; without such a link it stays what it was.
    for (const HdMaterialNode &node : network.nodes) {
        if (node.identifier != "orv:aovs") continue;
        TranslateNetwork(*this, network, material->GetAOVGraph(), RelativeName(node.path));
        for (const HdMaterialRelationship &link : network.relationships)
            if (link.outputId == node.path && link.outputName == "base_shader") rootName = RelativeName(link.inputId);
        break;
    }

    TranslateNetwork(*this, network, material.get(), rootName);
    // Has to follow the translation, because it goes through the nodes the translation made.
    if (const std::optional<HdKsColor> color = GetMaterialColorInput(delegate, GetId(), TfToken("baseColor")))
        ApplyPtexFallbackColor(*material, *color);
    return material;
}

namespace {

// Why a surface network made no surface: the nodes the renderer has no node
// for, or what its surface became.
std::string WhyNoSurface(const HdMaterialNetwork &network, const orvane::GraphMaterial &material) {
    // The graph was created under the prim's path, so its name serves as the anchor that node
    // names are relative to.
    const SdfPath anchor(material.Name());
    std::string unknown;
    for (const HdMaterialNode &node : network.nodes) {
        // A node of a subnet may have become its parent's node (a ramp).
        if (material.Node(node.path.MakeRelativePath(anchor).GetString()) ||
            material.Node(node.path.GetParentPath().MakeRelativePath(anchor).GetString()))
            continue;
        // Scene indices name the nodes relative to the material.
        const SdfPath prim = node.path.IsAbsolutePath() ? node.path : anchor.AppendPath(node.path);
        // Gives a list such as "typeA (/mat/red/a), typeB (/mat/red/b)", with absolute paths
        // whichever form the network used.
        unknown += (unknown.empty() ? "" : ", ") + node.identifier.GetString() + " (" + prim.GetString() + ")";
    }
    if (!unknown.empty()) return "no shader of the renderer stands for " + unknown;
    // Every node was found in the graph, so the fault lies with the root: either none was named,
    // or the named one is not a surface.
    return material.RootName().empty() ? std::string("it names no surface shader")
                                       : "its surface \"" + material.RootName() + "\" is no surface shader";
}

// Compares paths and identifiers regardless of order. Parameters and connections do not count, so
// two networks that differ only in those are the same here.
bool SameNodes(const HdMaterialNetwork &a, const HdMaterialNetwork &b) {
    if (a.nodes.size() != b.nodes.size()) return false;
    std::unordered_set<std::string> names;
    for (const HdMaterialNode &node : a.nodes) names.insert(node.path.GetString() + " " + node.identifier.GetString());
    for (const HdMaterialNode &node : b.nodes)
        if (!names.count(node.path.GetString() + " " + node.identifier.GetString())) return false;
    return true;
}

} // namespace

// Tries the material's other networks in turn and returns the first valid graph, or the failed one
// it was given. Candidates go straight through TranslateSurfaceNetwork, so a failing candidate
// does not start another search.
std::shared_ptr<orvane::GraphMaterial> HdKsMaterial::TranslateAnotherNetwork(
    HdSceneDelegate *delegate, const HdMaterialNetwork &failed, std::shared_ptr<orvane::GraphMaterial> material) {
    const std::string why = WhyNoSurface(failed, *material);
    // The pointer to the matching entry below leads into this vector, which therefore must not
    // change while it is in use.
    const std::vector<HdKsContextNetwork> networks = SurfaceNetworksByContext(delegate, GetId());
    // The one handed over is the first that matches it; the others follow in
    // the delegate's order of contexts.
    const HdKsContextNetwork *given = nullptr;
    for (const HdKsContextNetwork &entry : networks)
        if (SameNodes(entry.network, failed)) {
            given = &entry;
            break;
        }
    const std::string givenName = given ? ContextName(given->context) + " network" : std::string("surface network");
    for (const HdKsContextNetwork &entry : networks) {
        // When no entry matched the failed network, none is skipped for being the given one and
        // all non-empty networks are tried.
        if (&entry == given || entry.network.nodes.empty()) continue;
        std::shared_ptr<orvane::GraphMaterial> candidate =
            TranslateSurfaceNetwork(delegate, entry.network, TerminalPaths{entry.terminal.GetString()});
        if (!candidate->Valid()) continue;
        orvane::logger::warning("HdOrvane: the {} of {} cannot be translated: {}", givenName, GetId().GetString(),
                                why);
        orvane::logger::message("HdOrvane: {} uses its {} network instead", GetId().GetString(),
                                ContextName(entry.context));
        return candidate;
    }
    orvane::logger::warning("HdOrvane: the {} of {} cannot be translated: {}; no other network of it can be, and "
                            "what binds it shows the default material",
                            givenName, GetId().GetString(), why);
    return material;
}

void HdKsMaterial::QueueSurface(std::shared_ptr<orvane::GraphMaterial> material) {
    // Finalize needs this same pointer to take a surface that is still waiting out of the pending
    // set.
    surface = material;
    // Before the render thread can load them.
    ProvidePackagedTextures(scene, *material);
    if (displacement) ProvidePackagedTextures(scene, *displacement);
    HdKsSceneLock lock(state);
    // Attached before queueing and under the same lock, so the render thread never receives the
    // surface without its displacement.
    if (displacement) material->AttachGeometryMaterial(displacement);
    state.AddMaterialNetwork(surface);
}

// The match is case-sensitive. "OmniPBR.mdl" and "OmniPBR_Custom.mdl" pass through the substring
// test, while a name without "mdl" must be exactly "OmniPBR" or "OmniGlass".
bool HdKsMaterial::IsOmniIdentifier(const std::string &text) {
    auto contains = [&text](const char *part) { return text.find(part) != std::string::npos; };
    return (contains("mdl") && (contains("OmniPBR") || contains("OmniGlass"))) || text == "OmniPBR" ||
           text == "OmniGlass";
}

bool HdKsMaterial::HasOmniNode(HdSceneDelegate *delegate, const HdMaterialNetwork &network) const {
    // Fetched once, for the first node without an identifier.
    bool fetched = false;
    HdMaterialNetworkSchema mdlNetwork(nullptr);
    for (const HdMaterialNode &node : network.nodes) {
        std::string text = node.identifier.GetString();
        if (text.empty()) {
            if (!fetched) {
                // Set before the lookup, so that a failed one is not repeated for every further
                // node without an identifier.
                fetched = true;
                if (const HdSceneIndexBaseRefPtr index = delegate->GetRenderIndex().GetTerminalSceneIndex()) {
                    HdMaterialSchema material = HdMaterialSchema::GetFromParent(index->GetPrim(GetId()).dataSource);
                    // The network of the "mdl" context is preferred; without one, the network for
                    // no particular context is used.
                    mdlNetwork = material.GetMaterialNetwork(TfToken("mdl"));
                    if (!mdlNetwork.IsDefined()) mdlNetwork = material.GetMaterialNetwork();
                }
            }
            if (mdlNetwork.IsDefined()) {
                // The lookup uses only the last element of the path: /mat/red/a/b is sought as
                // "b". If any step finds nothing, the text stays empty and the node does not count
                // as a match.
                const HdMaterialNodeSchema schema = mdlNetwork.GetNodes().Get(node.path.GetNameToken());
                if (const HdContainerDataSourceHandle info = schema.GetNodeTypeInfo()) {
                    auto subIdentifier = HdTokenDataSource::Cast(info->Get(TfToken("mdl:sourceAsset:subIdentifier")));
                    if (subIdentifier) text = subIdentifier->GetTypedValue(0.0f).GetString();
                }
            }
        }
        if (IsOmniIdentifier(text)) return true;
    }
    return false;
}

void HdKsMaterial::TranslateOmniNetwork(const HdMaterialNetwork &network, const TerminalPaths &terminals) {
    std::shared_ptr<orvane::GraphMaterial> material = orvane::GraphMaterial::Create(GetId().GetString());
    surface = material;
    const HdMaterialNode *terminal = TerminalNode(network, terminals);
    // Only the nodes are handed on, not the network's relationships.
    TranslateOmniMaterial(*this, network.nodes, material.get(),
                          terminal ? RelativeName(terminal->path) : std::string());
    ProvidePackagedTextures(scene, *material);

    HdKsSceneLock lock(state);
    state.AddMaterialNetwork(surface);
}

void HdKsMaterial::TranslateVolumeNetwork(const HdMaterialNetwork &network, const TerminalPaths &terminals) {
    volume = orvane::GraphVolumeMaterial::Create(GetId().GetString());
    const HdMaterialNode *terminal = TerminalNode(network, terminals);
    // This terminal gets a fixed one-node graph filled from selected parameters; any other volume
    // is translated node by node.
    if (terminal && terminal->identifier == "ruv_volume")
        BuildPyroVolume(network, *volume);
    else
        TranslateNetwork(*this, network, volume.get(), terminal ? RelativeName(terminal->path) : std::string());
    ProvidePackagedTextures(scene, *volume);

    HdKsSceneLock lock(state);
    state.AddPendingVolumeMaterial(volume);
}

// Collapses a whole pyro network into a single "standard_volume" root. Only a density scale and an
// albedo are carried over, recognised by where their nodes sit in the network; if several nodes
// match, the last one wins.
void HdKsMaterial::BuildPyroVolume(const HdMaterialNetwork &network, orvane::ShaderGraph &graph) {
    orvane::GraphNode *root = graph.CreateNode("standard_volume", "volume").get();
    graph.SetRoot("volume");
    if (!root) return;
    for (const HdMaterialNode &node : network.nodes) {
        const std::string &path = node.path.GetString();
        const auto in1 = node.parameters.find(TfToken("in1"));
        // A pyro node without "in1" has nothing to give.
        if (in1 == node.parameters.end()) continue;
        if (path.find("/ruv_pyroshader1/ruv_pyrosmokecolor1/density_x_density_scale") != std::string::npos)
            root->SetValue("density_scale", in1->second.Get<float>(), false);
        if (path.find("ruv_pyroshader1/ruv_pyrosmokecolor1/remap_color1/switch_color_ramp") != std::string::npos) {
            const GfVec3f &albedo = in1->second.Get<GfVec3f>();
            root->SetValue("albedo", compute::float3{albedo[0], albedo[1], albedo[2]}, false);
        }
    }
}

// Asks the delegate first for "inputs:baseColor", then for plain "baseColor" when the name is
// "baseColor". A value that is missing or not a colour counts as no answer, and the next source is
// tried.
std::optional<HdKsColor> HdKsMaterial::GetMaterialColorInput(HdSceneDelegate *delegate, const SdfPath &id,
                                                             const TfToken &name) const {
    if (auto color = ValueToColor3(delegate->Get(id, TfToken("inputs:" + name.GetString())))) return color;
    if (auto color = ValueToColor3(delegate->Get(id, name))) return color;
#ifdef ORVANE_HOUDINI_21
    // The 21.0 Hydra carries material overrides of the interface inputs in
    // the scene index only.
    if (const HdSceneIndexBaseRefPtr index = delegate->GetRenderIndex().GetTerminalSceneIndex()) {
        const HdMaterialOverrideSchema overrides =
            HdMaterialOverrideSchema::GetFromParent(index->GetPrim(id).dataSource);
        const HdMaterialNodeParameterSchema parameter = overrides.GetInterfaceValues().Get(name);
        if (const HdSampledDataSourceHandle value = parameter.GetValue())
            if (auto color = ValueToColor3(value->GetValue(0.0f))) return color;
    }
#endif
    return std::nullopt;
}

// Accepts float vectors of three or four components and drops the fourth: (0.2, 0.4, 0.6, 0.5)
// gives (0.2, 0.4, 0.6). Other types, double vectors included, give no colour.
std::optional<HdKsColor> HdKsMaterial::ValueToColor3(const VtValue &value) {
    if (value.IsHolding<GfVec3f>()) {
        const GfVec3f &v = value.UncheckedGet<GfVec3f>();
        return HdKsColor{v[0], v[1], v[2]};
    }
    if (value.IsHolding<GfVec4f>()) {
        const GfVec4f &v = value.UncheckedGet<GfVec4f>();
        return HdKsColor{v[0], v[1], v[2]};
    }
    return std::nullopt;
}

void HdKsMaterial::ApplyPtexFallbackColor(orvane::ShaderGraph &graph, const HdKsColor &color) {
    for (const auto &[name, node] : graph.Nodes()) {
        const auto *shader = dynamic_cast<const orvane::ShaderNode *>(node.get());
        if (!shader || shader->TypeToken() != "tex_ptex") continue;
        const auto texture = node->Inputs().find("texture");
        if (texture == node->Inputs().end()) continue;
        // Only a node whose texture is an empty string takes the colour; one that names a file
        // keeps the fallback it has.
        if (texture->second.type == orvane::GRAPH_DATA_STRING && texture->second.stringValue.empty()) node->SetValue("fallback", compute::float3{color[0], color[1], color[2]}, false);
    }
}
