#pragma once
// "custom_aov": the AOV-graph root that routes up to eight colours
// ("color1".."color8", usually linked to nodes of the material's shading
// graph) to the AOVs named by "aov1".."aov8". A slot whose name is empty, or
// names no AOV registered in the render, writes nothing (and its colour is
// not read); which slots write is decided while building. Publishes no
// output of its own.

#include "Scene/Internal/AOVOutputNode.h"

namespace orvane {

class CustomAOVNode : public AOVOutputNode {
public:
    explicit CustomAOVNode(std::string name);

    const std::string &TypeToken() const override;
    using ExecutableNode::Execute;
    void OutputToAOVs(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, AOVIds &ids,
                      AOVValues &values) const override;
};

} // namespace orvane
