#pragma once
// The owner of a graph's nodes, keyed by node name, and the name of its root
// node. Look-ups never insert: a missing name yields an empty handle.

#include "Scene/ShaderGraph/GraphNode.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

using NodeMap = std::map<std::string, std::unique_ptr<GraphNode>>;

class NodeGraph {
public:
    NodeGraph();
    NodeGraph(const NodeGraph &) = delete;
    NodeGraph &operator=(const NodeGraph &) = delete;

    // Appends the texture lists of every node, in node-name order (not
    // de-duplicated).
    virtual void GetTextureList(std::vector<std::string> &list) const;
    virtual ~NodeGraph();

    const NodeMap &Nodes() const { return nodes; }
    // The handle of the node, or a shared empty handle when there is none.
    const std::unique_ptr<GraphNode> &Node(const std::string &name) const;
    // The handle of the node named by the root name, or an empty handle.
    const std::unique_ptr<GraphNode> &RootNode() const;
    const std::string &RootName() const { return rootName; }
    // Stores the root name; the node need not exist yet.
    void SetRoot(const std::string &name) { rootName = name; }

    // Links paramA of nodeA with paramB of nodeB, filed at both ends; does
    // nothing when either node is missing.
    void ConnectNodes(std::string nodeA, std::string paramA, std::string nodeB, std::string paramB);

protected:
    NodeMap nodes;
    std::string rootName;
};

} // namespace orvane
