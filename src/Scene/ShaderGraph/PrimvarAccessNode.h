#pragma once
// The base of nodes that read primitive variables; the device scene build asks
// a material's graph which primvars its meshes must carry.

#include "Scene/ShaderGraph/ExecutableNode.h"

#include <string>
#include <unordered_set>

namespace orvane {

class PrimvarAccessNode : public ExecutableNode {
public:
    using ExecutableNode::ExecutableNode;

    // Adds the names of the primvars the node reads.
    virtual void GetPrimvarNames(std::unordered_set<std::string> &names) const = 0;
};

} // namespace orvane
