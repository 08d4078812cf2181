#pragma once
// "primvar_read": the primvar named by the stored "name" at a surface hit,
// or in a volume the grid of that name ("density", "temperature", "heat")
// at the sample point, published as "out". Constant, instance and uniform
// primvars give one element (element 0, the instance's offset in its
// binding, the triangle); vertex and face-varying ones blend the triangle's
// three corners by the barycentrics (ints blended as floats, then truncated).
// Without a binding for the hit's instance (or grid in the volume) it gives
// "default", or "default_int" when the stored "mode" is not 0.
//
// The output's kind is decided while the plan is built: an int when "mode"
// is not 0, a float3 otherwise, and every branch stores its value converted
// to that kind (a float as (v, v, v), an int as its number in mode 0; a
// value's x truncated toward zero when an int is published), so readers
// always see what the tag says.

#include "Scene/ShaderGraph/PrimvarAccessNode.h"

namespace orvane {

class PrimvarReaderNode : public PrimvarAccessNode {
public:
    explicit PrimvarReaderNode(std::string name);

    const std::string &TypeToken() const override;
    void GetPrimvarNames(std::unordered_set<std::string> &names) const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

// The blend ((1 - b1) - b2) e0 + b1 e1 + b2 e2 of the hit triangle's three
// corner elements of type T (uint, float, float2, float3, float4; uints
// blended as floats and truncated); zero when the buffer is too short.
template <typename T>
T ReadAndInterpolateVertex(compute::ByteBufferView buffer, const ShaderGlobals &sg);

} // namespace orvane
