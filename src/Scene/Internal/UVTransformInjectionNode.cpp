#include "Scene/Internal/UVTransformInjectionNode.h"

#include "Internal/NodeRegistry.h"

namespace orvane {

namespace {

const node_registry::AutoRegister uVTransformInjectionNodeRegistration{
    "uv_injection", [](const std::string &name) -> ShaderNode * { return new UVTransformInjectionNode(name); }};

} // namespace

// The constant-value node declares the same "in" and "out", (1, 1, 1) each.
UVTransformInjectionNode::UVTransformInjectionNode(std::string name) : ConstantNode{std::move(name)} {}

const std::string &UVTransformInjectionNode::TypeToken() const {
    static const std::string token = "uv_injection";
    return token;
}

} // namespace orvane
