#pragma once
// A node graph whose nodes are shader nodes created by type token through the
// node registry. Materials, lights and AOV graphs are shader graphs.

#include "Scene/ShaderGraph/NodeGraph.h"

#include <string>

namespace orvane {

class ShaderGraph : public NodeGraph {
public:
    ShaderGraph();
    ~ShaderGraph() override;

    // The node named `name`: an existing one is returned unchanged whatever
    // its type; otherwise a new node of the token's class, which receives the
    // graph name. An unknown token (reported by the registry) gives an empty
    // handle and leaves the graph unchanged.
    const std::unique_ptr<GraphNode> &CreateNode(const std::string &typeToken, const std::string &name);

    const std::string &GraphName() const { return graphName; }

protected:
    // Copied into every node that CreateNode makes.
    std::string graphName;
};

} // namespace orvane
