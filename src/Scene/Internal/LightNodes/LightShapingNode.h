#pragma once
// "light_shaping": shapes a light's colour by the direction it leaves in, as
// USD's light shaping defines it: a cone about the light's axis (T, the
// light's "dir") with a soft edge, and a focus that pulls the light toward
// the axis. The emission direction is -I. Hosts link it into the root's
// "emission" with their colour in "color"; directions that the shaping
// leaves alone read the colour unchanged.

#include "Scene/Internal/LightNodes/LightShaping.h"
#include "Scene/ShaderGraph/ExecutableNode.h"

#include <optional>

namespace orvane {

class LightShapingNode : public ExecutableNode {
public:
    explicit LightShapingNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;

    // The inputs, when every one is a constant: none linked, none animated.
    std::optional<LightShaping> ConstantInputs() const;
};

} // namespace orvane
