/*
 * Finds graph nodes by name, gathers their texture lists and links pairs of them; a map entry
 * holding an empty handle is treated like a missing node.
 */
#include "Scene/ShaderGraph/NodeGraph.h"

namespace orvane {

namespace {
// Static storage, because Node returns a reference that has to outlive the call.
const std::unique_ptr<GraphNode> &EmptyHandle() {
    static const std::unique_ptr<GraphNode> empty;
    return empty;
}
} // namespace

NodeGraph::NodeGraph() = default;

NodeGraph::~NodeGraph() = default;

void NodeGraph::GetTextureList(std::vector<std::string> &list) const {
    for (const auto &[name, node] : nodes)
        if (node) node->GetTextureList(list);
}

const std::unique_ptr<GraphNode> &NodeGraph::Node(const std::string &name) const {
    const auto it = nodes.find(name);
    return it == nodes.end() ? EmptyHandle() : it->second;
}

const std::unique_ptr<GraphNode> &NodeGraph::RootNode() const { return Node(rootName); }

void NodeGraph::ConnectNodes(std::string nodeA, std::string paramA, std::string nodeB, std::string paramB) {
    const auto a = nodes.find(nodeA);
    const auto b = nodes.find(nodeB);
    // Both ends are checked before either is changed, so a link is never filed at one end only.
    if (a == nodes.end() || b == nodes.end() || !a->second || !b->second) return;
    a->second->Connect(paramA, nodeB, paramB);
    b->second->Connect(paramB, nodeA, paramA);
}

} // namespace orvane
