#pragma once
// "uv_injection": the node hosts map foreign uv-transform shaders to, so that
// such a node keeps its place in the graph: it passes "in" on unchanged as
// the float3 "out", with the constant-value node's body.

#include "Scene/Internal/ConstantNode.h"

namespace orvane {

class UVTransformInjectionNode : public ConstantNode {
public:
    explicit UVTransformInjectionNode(std::string name);

    const std::string &TypeToken() const override;
};

} // namespace orvane
