#include "Scene/Internal/CustomAOVNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Records/DeviceResource.h"

#include <string>

namespace orvane {

namespace {

const node_registry::AutoRegister customAOVNodeRegistration{
    "custom_aov", [](const std::string &name) -> ShaderNode * { return new CustomAOVNode(name); }};

} // namespace

CustomAOVNode::CustomAOVNode(std::string name) : AOVOutputNode{std::move(name)} {
    for (int i = 1; i <= kSlots; ++i) {
        AddInput("aov" + std::to_string(i), "");
        AddInput("color" + std::to_string(i), float3{0.0f, 0.0f, 0.0f});
    }
}

const std::string &CustomAOVNode::TypeToken() const {
    static const std::string token = "custom_aov";
    return token;
}

void CustomAOVNode::OutputToAOVs(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, AOVIds &ids,
                                 AOVValues &values) const {
    // A pass of its own: the upstream nodes are evaluated again here, even
    // when the material's shading evaluated them already.
    VariableMap variables{nodes};
    ExecutedSet executed;
    const std::string label = "default";
    Execute(plan, sg, nodes, executed, variables, label);
    const DeviceResource *resource = plan.Resource();
    for (int i = 1; i <= kSlots; ++i) {
        const std::string &name = Inputs().at("aov" + std::to_string(i)).stringValue;
        if (name.empty() || !resource) continue;
        const auto aov = resource->film.aovs.find(name);
        if (aov == resource->film.aovs.end()) continue;
        // The element index is an int in the kernels' record (as the hosts'
        // AOV records have it).
        ids[i - 1] = plan.Constant(static_cast<int>(aov->second.offset));
        values[i - 1] = GetParam<float3>("color" + std::to_string(i), plan, variables, label);
    }
}

} // namespace orvane
