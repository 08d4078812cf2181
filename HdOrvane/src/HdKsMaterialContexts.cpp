/*
 * Walks a material's surface node graph in Hydra's terminal scene index and flattens it into an
 * HdMaterialNetwork, once per render context. SurfaceNetworksByContext picks the contexts and
 * finds each one's surface terminal; a fresh NetworkReader then follows the connections back from
 * that terminal and fills the entry's network. The result order is the order of preference, so a
 * caller can try the entries from first to last.
 */
#include "HdKsMaterialContexts.h"

#include <pxr/imaging/hd/dataSourceMaterialNetworkInterface.h>
#include <pxr/imaging/hd/materialNetworkSchema.h>
#include <pxr/imaging/hd/materialSchema.h>
#include <pxr/imaging/hd/renderDelegate.h>
#include <pxr/imaging/hd/renderIndex.h>
#include <pxr/imaging/hd/sceneIndex.h>

#include <unordered_set>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Builds the network upstream first from the terminal's node, each node once
// (a cycle is cut where it closes).
class NetworkReader {
public:
    NetworkReader(const HdMaterialNetworkInterface &source, HdMaterialNetwork &network)
        : source(source), network(network) {}

    // Depth first: the links and nodes upstream of a node are appended before the node itself, so
    // the terminal's node ends up last.
    void Visit(const TfToken &name) {
        // Marking the name before recursing is what ends a cycle. With A fed by B and B fed by A,
        // the second visit to A returns here, yet both links are still recorded and each node is
        // stored once.
        if (!visited.insert(name).second) return;
        for (const TfToken &input : source.GetNodeInputConnectionNames(name))
            for (const auto &connection : source.GetNodeInputConnection(name, input)) {
                Visit(connection.upstreamNodeName);
                network.relationships.push_back(HdMaterialRelationship{SdfPath(connection.upstreamNodeName),
                                                                       connection.upstreamOutputName, SdfPath(name),
                                                                       input});
            }
        HdMaterialNode node;
        node.path = SdfPath(name);
        node.identifier = source.GetNodeType(name);
        for (const TfToken &parameter : source.GetAuthoredNodeParameterNames(name))
            node.parameters[parameter] = source.GetNodeParameterValue(name, parameter);
        network.nodes.push_back(std::move(node));
    }

private:
    const HdMaterialNetworkInterface &source;
    HdMaterialNetwork &network;
    std::unordered_set<TfToken, TfToken::HashFunctor> visited;
};

} // namespace

std::vector<HdKsContextNetwork> SurfaceNetworksByContext(HdSceneDelegate *delegate, const SdfPath &id) {
    std::vector<HdKsContextNetwork> networks;
    HdRenderIndex &index = delegate->GetRenderIndex();
    const HdSceneIndexBaseRefPtr sceneIndex = index.GetTerminalSceneIndex();
    if (!sceneIndex) return networks;
    const HdSceneIndexPrim prim = sceneIndex->GetPrim(id);
    const HdMaterialSchema material = HdMaterialSchema::GetFromParent(prim.dataSource);
    if (!material.IsDefined()) return networks;
    TfTokenVector contexts = index.GetRenderDelegate()->GetMaterialRenderContexts();
    // The universal context comes last, as the least specific choice; if the render delegate
    // already lists it, `seen` keeps its earlier place.
    contexts.push_back(TfToken());
    std::unordered_set<TfToken, TfToken::HashFunctor> seen;
    for (const TfToken &context : contexts) {
        if (!seen.insert(context).second) continue;
        // The universal context is the empty name.
        const HdContainerDataSourceHandle container = HdContainerDataSource::Cast(material.GetContainer()->Get(context));
        if (!container) continue;
        HdDataSourceMaterialNetworkInterface source(id, container, prim.dataSource);
        const auto terminal = source.GetTerminalConnection(HdMaterialTerminalTokens->surface);
        if (!terminal.first) continue;
        HdKsContextNetwork entry;
        entry.context = context;
        // A new reader for each context keeps the visited names apart, since contexts may reuse
        // node names.
        NetworkReader(source, entry.network).Visit(terminal.second.upstreamNodeName);
        entry.terminal = SdfPath(terminal.second.upstreamNodeName);
        networks.push_back(std::move(entry));
    }
    return networks;
}

std::string ContextName(const TfToken &context) {
    return context.IsEmpty() ? std::string("universal") : "\"" + context.GetString() + "\"";
}
