#pragma once
// The kernel-side face of a volume material: builds the steps of the queries
// of the medium walk. The volume instance being sampled and the volume closure
// are the run's (ShadingPoint::volume, ::volumeClosure).

#include "Scene/ShaderGraph/PlanBuilder.h"

namespace orvane {

class VolumeMaterialInstance {
public:
    virtual ~VolumeMaterialInstance() = default;
    virtual Var<bool> IsEmissive(PlanBuilder &plan) const = 0;
    virtual Var<float3> Emission(PlanBuilder &plan, GlobalsRef sg) const = 0;
    virtual Var<float> Density(PlanBuilder &plan, GlobalsRef sg) const = 0;
    virtual Var<float> OpacityScale(PlanBuilder &plan) const = 0;
    // Distance along a segment (two float3 values) that the walk may skip.
    virtual Var<float> DistanceToSkip(PlanBuilder &plan, Var<float3> a, Var<float3> b) const = 0;
    virtual void FillClosure(PlanBuilder &plan, GlobalsRef sg) const = 0;
};

} // namespace orvane
