#pragma once
// "light_ies": shapes a light's colour by an IES profile. The profile is
// loaded as a texture (Scene/Textures/IESProfile.h: rows by vertical angle,
// columns by horizontal angle); the node turns the emission direction -I
// into spherical angles in the light's frame (axis T, the light's "dir";
// horizontal angles measured from the plane of Ng, its "up") and scales
// "color" by the texture there. "angle_scale" s draws the profile in towards
// the axis (s > 0) or spreads it out (s < 0): light leaving at theta off the
// axis reads the profile at theta (1 + s), or theta / (1 - s), up to 180
// degrees; 0 reads it as it is. A texture name that is not bound leaves the
// colour unchanged.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class LightIESNode : public ExecutableNode {
public:
    explicit LightIESNode(std::string name);

    const std::string &TypeToken() const override;
    void GetTextureList(std::vector<std::string> &list) const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

// The IES texture coordinates of the emission direction w (unit, from the
// light towards the lit point) in the frame of axis `axis` and hint `up`:
// u the horizontal angle / 2 pi, v the vertical angle (scaled by
// `angleScale` as above) / pi.
compute::float2 IESTextureCoordinates(const compute::float3 &axis, const compute::float3 &up,
                                      const compute::float3 &w, float angleScale = 0.0f) noexcept;

} // namespace orvane
