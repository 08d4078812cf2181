#pragma once
// "light": the root node of every scene light (Scene/Light.h writes the
// light's settings into its parameters). Its shape record comes from the
// stored parameters and the resource's name tables; its radiance is
// "emission" x "intensity", shaped by the spot cone when "spot" is on and
// multiplied by whatever is linked into "light_multiplier" (light filters,
// gobos). "type", "spot", "pdf", "group", "exclude_sets", "cast_shadow" and
// "portal" are decisions taken when the plan is built.

#include "Scene/Internal/LightNodes/LightNode.h"

namespace orvane {

class StandardLightNode : public LightNode {
public:
    explicit StandardLightNode(std::string name);

    const std::string &TypeToken() const override;
    uint32_t FillShape(LightShapeClosure &closure, const DeviceResource *resource) const override;
    Var<float3> EvaluateEmission(PlanBuilder &plan, GlobalsRef sg, const DeviceResource *resource,
                                 const NodeMap &nodes) const override;
    // With no spot cone, when the only link is "emission" from the output of
    // a "light_shaping" whose inputs are constants, and "intensity" is not
    // animated.
    std::optional<ShapedEmission> ConstantShapedEmission(const NodeMap &nodes) const override;

private:
    // The stored value of an input, zero when the input is linked (the shape
    // is filled without running upstream nodes) or not declared.
    float4 StoredVector(const std::string &name) const;
    float StoredFloat(const std::string &name) const;
    int StoredInt(const std::string &name) const;
    const std::string &StoredString(const std::string &name) const;
};

} // namespace orvane
