#pragma once
// "physical_sky": the radiance of an analytic daylight sky with a sun disc
// seen along -I, published as the float3 "out"; meant for the emission of a
// dome light. The sky is the Hosek-Wilkie radiance formula with this node's
// own coefficient fit (a cubic in the sine of the sun's elevation, linear in
// turbidity), brightened by the ground albedo and faded out toward the
// horizon; the sun a disc of "sun_size" degrees with linear limb darkening,
// coloured by the zenith coefficient. "X", "Y" (the zenith) and "Z" span the
// sky's frame; elevation is measured from the X-Z plane toward Y, azimuth
// from Z toward X. The stored "use_degrees", "enable_sun" and "enable_sky"
// choose the code while the plan is built.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class PhysicalSkyNode : public ExecutableNode {
public:
    explicit PhysicalSkyNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

struct PhysicalSkyInputs {
    float turbidity = 3.0f;
    float3 groundAlbedo{0.1f};
    float intensity = 1.0f;
    float3 skyTint{1.0f}, sunTint{1.0f};
    float sunSize = 0.51f;
    float3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    float3 sun{0.70710678f, 0.70710678f, 0.0f}; // world direction, as the node forms it
    bool enableSun = true, enableSky = true;
};

// The radiance toward the viewer looking along `view` (from the eye).
float3 PhysicalSkyRadiance(const PhysicalSkyInputs &in, const float3 &view);

} // namespace orvane
