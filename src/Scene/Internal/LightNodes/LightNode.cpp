/*
 * Supplies the light base class's defaults and wraps a root light's emission steps into a finished
 * plan named after its id.
 */
#include "Scene/Internal/LightNodes/LightNode.h"

namespace orvane {

LightNode::LightNode(std::string name) : ExecutableNode{std::move(name)} {}

LightNode::~LightNode() = default;

std::optional<ShapedEmission> LightNode::ConstantShapedEmission(const NodeMap &) const { return std::nullopt; }

ShaderPlan BuildLightEmissionPlan(const LightNode &root, const NodeMap &nodes, const DeviceResource *resource,
                                  ShaderDiagnostics *diagnostics) {
    PlanBuilder plan{root.Id() + ".emission", diagnostics, resource};
    // The radiance register has to be set as the result before Finish closes the plan.
    plan.SetResult(root.EvaluateEmission(plan, plan.Globals(), resource, nodes));
    return plan.Finish();
}

} // namespace orvane
