#pragma once
// "ramp": a colour from up to sixteen keys ("color_<i>", "pos_<i>"; a key is
// on when its stored position is at least 0) at a coordinate in [0, 1]: the
// linked "in" clamped, or by the stored "mode" 0 v, 1 u, 2 (u + v) / 2, 3 the
// angle around the texture's centre, 4 the distance from it, 5 the unlinked
// "in" unclamped, other modes 0 (uv taken modulo 1). The keys are sorted by
// stored position while building, the first acting at 0 and the last at 1;
// between two keys the stored "interpolation" blends: 0 steps, 4 cosine,
// anything else linear. A coordinate above every key gives black.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class RampNode : public ExecutableNode {
public:
    explicit RampNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
