#pragma once
// The base of surface nodes: the roots of surface materials, and the inputs of
// nodes that combine surfaces. Each operation builds the steps of one
// evaluation of its own (a private VariableMap and ExecutedSet, the label
// "default" for the closure, "opac" for opacity and transmission) into the
// plan it is given, and returns the plan value of its result.
//
// The closures are those of the run (ShadingPoint::closure and ::transmission;
// PlanLane::Closure and ::Transmission inside a step); u is the caller's
// two-dimensional sample, which stochastic nodes may copy and change.

#include "Internal/Records/BSDFType.h"
#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class BSDFNode : public ExecutableNode {
public:
    using ExecutableNode::ExecutableNode;

    // The BSDF that shades this surface (host side, per material).
    virtual BSDF_TYPE BSDFId() const = 0;
    // Opacity per color channel for shadow and transparency tests (1 blocks).
    virtual Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg,
                                        const NodeMap &nodes) const = 0;
    // Host side: whether the surface can ever be other than fully opaque.
    virtual bool EvaluateOpacity(const NodeMap &nodes) const = 0;
    // Fills the surface closure; the value is the BSDF_TYPE to shade the hit
    // with.
    virtual Var<uint> FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const = 0;
    // Fills the transmission closure; a surface without transmission emits
    // nothing.
    virtual void FillTransmissionClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg,
                                         const NodeMap &nodes) const = 0;
};

} // namespace orvane
