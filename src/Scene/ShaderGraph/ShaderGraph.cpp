/*
 * Creates shader nodes through the registry and keeps them in the node map, one per name.
 */
#include "Scene/ShaderGraph/ShaderGraph.h"

#include "Internal/NodeRegistry.h"
#include "Scene/ShaderGraph/ShaderNode.h"

namespace orvane {

ShaderGraph::ShaderGraph() = default;

ShaderGraph::~ShaderGraph() = default;

const std::unique_ptr<GraphNode> &ShaderGraph::CreateNode(const std::string &typeToken, const std::string &name) {
    if (const auto it = nodes.find(name); it != nodes.end()) return it->second;
    std::unique_ptr<ShaderNode> node{node_registry::CreateNode(typeToken, name)};
    if (!node) return Node(name); // the empty handle: the registry reported the token
    // Set while node still owns the object, as the move below empties it;
    // PrimvarAccessNode::Bindings looks up by this name.
    node->SetGraphName(graphName);
    return nodes[name] = std::move(node);
}

} // namespace orvane
