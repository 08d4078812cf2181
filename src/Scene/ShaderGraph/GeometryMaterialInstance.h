#pragma once
// The kernel-side face of a displacement material: builds the steps that give
// the offset of a hit position.

#include "Scene/ShaderGraph/PlanBuilder.h"

namespace orvane {

class GeometryMaterialInstance {
public:
    virtual ~GeometryMaterialInstance() = default;
    virtual Var<float3> PositionOffset(PlanBuilder &plan, GlobalsRef sg) const = 0;
};

} // namespace orvane
