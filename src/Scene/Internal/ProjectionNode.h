#pragma once
// "projection": a planar projection for the nodes upstream of it. The world
// position, scaled, rotated by the quaternion "rotation" and translated,
// gives the uv (x, y clamped to [-1, 1] and mapped to [0, 1], u then
// negated) of a copy of the shading globals with which every upstream node
// is evaluated; "in" is published unchanged as the float3 "out".
//
// Nodes linked to "translation", "rotation" or "scale" are evaluated first,
// with the caller's globals, so that the transform reads their values (and
// not a value that does not exist yet).

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class ProjectionNode : public ExecutableNode {
public:
    explicit ProjectionNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

// The rotation matrix of the quaternion (x, y, z, w), taken as it is (not
// normalised), column-major.
compute::float4x4 QuaternionToMatrix(const float4 &q);

} // namespace orvane
