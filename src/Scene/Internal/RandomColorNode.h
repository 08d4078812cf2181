#pragma once
// "random_color": varies "input" per object: the hue shifts by a random
// amount in ["hue_min", "hue_max"] turns, the saturation scales by 1 + a
// random amount in ["saturation_min", "saturation_max"] and the value moves
// by one in ["value_min", "value_max"] (both clamped to [0, 1]), three draws
// of rng_next from rng_init(fract(object id / 2^28)). The same object always
// gets the same colour. Published as the float3 "out".

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class RandomColorNode : public ExecutableNode {
public:
    explicit RandomColorNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
