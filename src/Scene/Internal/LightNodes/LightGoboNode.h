#pragma once
// "light_gobo": projects a pattern through a light. The nodes upstream of it
// are run with a copy of the query record whose uv is the emission
// direction -I in the light's frame (normal Ng, the light's "up"; tangent
// from T, its "dir"), so a texture linked into "in" is seen at the projected
// coordinates. Unlinked, "out" is |cos| between the light's "dir" and the
// emission direction.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class LightGoboNode : public ExecutableNode {
public:
    explicit LightGoboNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

// The projected coordinates of emission direction w in the frame of normal
// `up` and tangent hint `dir`.
compute::float2 GoboCoordinates(const compute::float3 &up, const compute::float3 &dir,
                                const compute::float3 &w) noexcept;

} // namespace orvane
