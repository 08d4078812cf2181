#pragma once
// The base of volume nodes, the roots of volume materials. The volume
// instance being sampled is the run's (ShadingPoint::volume, PlanLane::Volume)
// and the closure the run's volume closure.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class VolumeNode : public ExecutableNode {
public:
    using ExecutableNode::ExecutableNode;

    virtual void FillClosure(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes) const = 0;
    virtual Var<float> Density(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes) const = 0;
    virtual Var<float> OpacityScale(PlanBuilder &plan, const NodeMap &nodes) const = 0;
    virtual Var<bool> IsEmissive(PlanBuilder &plan, const NodeMap &nodes) const = 0;
    virtual Var<float3> Emission(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes) const = 0;
};

} // namespace orvane
