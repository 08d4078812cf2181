#include "HdKsNetworkTranslation.h"

#include "HdKsCompositeTranslation.h"
#include "HdKsMaterial.h"
#include "HdKsNodeParameters.h"
#include "HdKsPreviewTranslation.h"
#include "HdKsTextureCoordinates.h"

#include "Internal/Logger.h"
#include "shadermapping/ShaderMapping.h"

#include "Scene/ShaderGraph/ShaderGraph.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>

PXR_NAMESPACE_USING_DIRECTIVE

using orvane::GraphNode;
using orvane::ShaderGraph;

namespace {

using NameMap = std::unordered_map<std::string, std::string>;

bool IsVectorSplit(const std::string &identifier) {
    static const std::unordered_set<std::string> identifiers{
        "ND_separate2_vector2", "ND_separate3_vector3", "ND_separate3_color3", "ND_separate4_vector4",
        "ND_separate4_color4",  "ND_extract_color3",    "ND_extract_color4",   "ND_extract_vector2",
        "ND_extract_vector3",   "ND_extract_vector4"};
    return identifiers.count(identifier) != 0;
}

class NetworkWalk {
public:
    NetworkWalk(const SdfPath &materialId, const HdMaterialNetwork &network, ShaderGraph *graph)
        : materialId(materialId), network(network), graph(graph) {
        for (const HdMaterialNode &node : network.nodes) sources.emplace(node.path, &node);
    }

    void TranslateNodes() {
        for (const HdMaterialNode &node : network.nodes) TranslateNode(node);
    }

    void ConnectLinks() {
        for (const HdMaterialRelationship &link : network.relationships) {
            const std::string upstream = nodeNames[link.inputId.GetString()];
            std::string downstream = nodeNames[link.outputId.GetString()];
            const std::string upstreamType = Lookup(nodeTypes, upstream);
            std::string downstreamType = Lookup(nodeTypes, downstream);
            // A link into a node of a subnet that became one core node (a
            // ramp, a merged colour correct) is taken by that node.
            if (!graph->Node(downstream)) {
                downstream = Relative(link.outputId.GetParentPath());
                downstreamType = Lookup(nodeTypes, downstream);
            }
            const HdMaterialNode *to = Source(link.outputId);
            if (to && !PreviewLinkCarries(*to, link.outputName)) continue;
            const HdMaterialNode *from = Source(link.inputId);
            if (from && from->identifier == "UsdPrimvarReader_string") {
                ConnectStringReader(graph->Node(downstream).get(), downstreamType, link.outputName.GetString(), *from);
                continue;
            }
            orvane::ConnectMappedNodes(graph, downstream, downstreamType, link.outputName.GetString(), upstream,
                                       upstreamType, link.inputName.GetString());
        }
    }

    // What follows the links: a preview surface's specular workflow, and
    // what a preview texture takes from its file.
    void FinishNodes() {
        for (const HdMaterialNode &node : network.nodes) {
            GraphNode *core = graph->Node(Lookup(nodeNames, node.path.GetString())).get();
            if (!core) continue;
            if (node.identifier == "UsdPreviewSurface") FinishPreviewSurface(*core, node);
            // Scene indices name a material's nodes relative to it.
            if (node.identifier == "UsdUVTexture") {
                FinishPreviewTexture(*core, node, PrimPath(node));
                ConnectTextureCoordinate(
                    network, node, *graph, [this](const SdfPath &path) { return Lookup(nodeNames, path.GetString()); },
                    [this](const SdfPath &path) { return Relative(path); });
            }
        }
    }

    // The source node of a core node name, or null.
    const HdMaterialNode *SourceOf(const std::string &name) const {
        for (const HdMaterialNode &node : network.nodes)
            if (Lookup(nodeNames, node.path.GetString()) == name) return &node;
        return nullptr;
    }

private:
    std::string Relative(const SdfPath &path) const { return path.MakeRelativePath(materialId).GetString(); }

    // The node's prim: scene indices name a material's nodes relative to it.
    std::string PrimPath(const HdMaterialNode &node) const {
        return (node.path.IsAbsolutePath() ? node.path : materialId.AppendPath(node.path)).GetString();
    }

    // A node the renderer has nothing for is left out, and so are its links;
    // said once for each kind of node, naming the first prim of that kind.
    void LeaveOut(const HdMaterialNode &node, const char *why) const {
        static std::mutex mutex;
        static std::unordered_set<std::string> told;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!told.insert(node.identifier.GetString()).second) return;
        }
        orvane::logger::warning("HdOrvane: the shader {} ({}) {}; it is left out, with its links (said once for "
                                "each kind of shader)",
                                PrimPath(node), node.identifier.GetString(), why);
    }

    const HdMaterialNode *Source(const SdfPath &path) const {
        const auto it = sources.find(path);
        return it == sources.end() ? nullptr : it->second;
    }

    static std::string Lookup(const NameMap &map, const std::string &key) {
        const auto it = map.find(key);
        return it == map.end() ? std::string() : it->second;
    }

    void Record(const HdMaterialNode &node, const std::string &name, const std::string &identifier) {
        nodeNames[node.path.GetString()] = name;
        nodeTypes[name] = identifier;
    }

    void TranslateNode(const HdMaterialNode &node) {
        const std::string &identifier = node.identifier.GetString();
        if (identifier == "ND_huniformramp_color3" || identifier == "ND_huniformramp_float") {
            TranslateRamp(node);
        } else if (identifier == "ARNOLD_ND_mix_rgba" || identifier == "arnold:mix_rgba") {
            const std::string name = Relative(node.path);
            GraphNode *core = graph->CreateNode("composite_value", name).get();
            if (!core) return;
            Record(node, name, identifier);
            NodeTranslation record;
            TranslateLayeredComposite(record, identifier, core, node);
        } else if (identifier == "ARNOLD_ND_state_vector" || identifier == "arnold:state_vector") {
            const std::string name = Relative(node.path);
            GraphNode *core = graph->CreateNode("shader_globals", name).get();
            if (!core) return;
            Record(node, name, identifier);
            NodeTranslation record;
            TranslateNodeSpecials(TranslateNodeParameters(record, identifier, core, node));
        } else if (orvane::IsMappedNodeType(identifier)) {
            TranslateMapped(node);
        } else if (!HandledElsewhere(identifier)) {
            LeaveOut(node, "is of a kind the renderer cannot translate");
        }
    }

    // Nodes that make no core node of their own but are translated all the
    // same: texture transforms (on the textures they feed), a Houdini ramp's
    // key node (with its value node), a MaterialX surface (the shader on its
    // "bsdf" is the root) and the string reader (its fallback, with a
    // warning of its own).
    static bool HandledElsewhere(const std::string &identifier) {
        return identifier == "UsdTransform2d" || identifier == "ND_hinvlinear_float" || identifier == "ND_surface" ||
               identifier == "surface" || identifier == "UsdPrimvarReader_string";
    }

    void TranslateRamp(const HdMaterialNode &valueNode) {
        const std::string parent = Relative(valueNode.path.GetParentPath());
        for (const HdMaterialNode &keyNode : network.nodes) {
            if (keyNode.identifier != "ND_hinvlinear_float" || Relative(keyNode.path.GetParentPath()) != parent)
                continue;
            GraphNode *ramp = graph->CreateNode("ramp", parent).get();
            if (!ramp) return;
            ramp->SetValue("interpolation", 1, false);
            nodeNames[valueNode.path.GetString()] = parent;
            // The key node's own path names no core node: links from it
            // connect nothing, links into it are taken by the ramp.
            nodeNames[keyNode.path.GetString()] = keyNode.path.GetString();
            nodeTypes[parent] = valueNode.identifier.GetString();
            nodeTypes[keyNode.path.GetString()] = "ND_hinvlinear_float";
            TranslateHoudiniRamp(ramp, keyNode, valueNode);
            return;
        }
        LeaveOut(valueNode, "is a ramp without its key node beside it");
    }

    void TranslateMapped(const HdMaterialNode &node) {
        std::string name = Relative(node.path);
        std::string identifier = node.identifier.GetString();
        GraphNode *core = nullptr;
        const bool nested = identifier == "arnold:color_correct" && name.find('/') != std::string::npos;
        if (nested) {
            // A colour correct inside a translated node's subnet adjusts that
            // node itself, through the parameters of the parent's type.
            name = Relative(node.path.GetParentPath());
            identifier = Lookup(nodeTypes, name);
            core = graph->Node(name).get();
        } else {
            core = orvane::CreateMappedNode(graph, identifier, name);
        }
        nodeNames[node.path.GetString()] = name;
        if (!core) {
            LeaveOut(node, nested ? "adjusts a node the renderer has nothing for"
                                  : "maps to a node type the renderer does not have");
            return;
        }
        nodeTypes[name] = identifier;
        NodeTranslation record;
        if (identifier == "arnold:layer_rgba" || identifier == "ARNOLD_ND_layer_rgba")
            TranslateLayeredComposite(record, identifier, core, node);
        else if (IsVectorSplit(identifier))
            TranslateSeparateExtract(TranslateVectorSplitParameters(record, identifier, core, node));
        else
            TranslateNodeSpecials(TranslateNodeParameters(record, identifier, core, node));
    }

    const SdfPath &materialId;
    const HdMaterialNetwork &network;
    ShaderGraph *graph;
    NameMap nodeNames;
    NameMap nodeTypes;
    std::unordered_map<SdfPath, const HdMaterialNode *, SdfPath::Hash> sources;
};

// A texture wired straight into a standard surface's normal is a
// tangent-space normal map: a normal-map node goes between them. A USD
// texture's scale and bias make the normal itself, which the normal map is
// prepared for.
void InsertNormalMap(ShaderGraph *graph, const NetworkWalk &walk) {
    const auto *root = dynamic_cast<const orvane::ShaderNode *>(graph->RootNode().get());
    if (!root || root->TypeToken() != "standard_surface") return;
    const auto link = root->InputLinks().find("normal");
    if (link == root->InputLinks().end()) return;
    const std::string texture = link->second.otherNode;
    const auto *source = dynamic_cast<const orvane::ShaderNode *>(graph->Node(texture).get());
    if (!source || source->TypeToken() != "tex2d") return;
    graph->CreateNode("normal_map", "__normal_map");
    graph->ConnectNodes(graph->RootName(), "normal", "__normal_map", "out");
    graph->ConnectNodes(texture, "out", "__normal_map", "normal");
    const HdMaterialNode *origin = walk.SourceOf(texture);
    if (origin && origin->identifier == "UsdUVTexture") PrepareNormalTexture(*graph->Node(texture), *origin);
}

} // namespace

void TranslateNetwork(HdKsMaterial &material, const HdMaterialNetwork &network, ShaderGraph *graph,
                      std::string rootName) {
    NetworkWalk walk(material.GetId(), network, graph);
    walk.TranslateNodes();
    graph->SetRoot(rootName);
    walk.ConnectLinks();
    walk.FinishNodes();
    LinkHitUVReaders(*graph);
    InsertNormalMap(graph, walk);
}
