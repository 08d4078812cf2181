#pragma once
// The process-wide registry of shader-node factories by type token. Every node
// class registers itself from its own source file with a static AutoRegister,
// so the registry is complete once the library has loaded:
//
//     static const node_registry::AutoRegister registration{
//         "lambert", [](const std::string &name) -> ShaderNode * { return new LambertNode(name); }};
//
// After load the registry is only read.

#include <functional>
#include <string>

namespace orvane {
class ShaderNode;
}

namespace orvane::node_registry {

// Makes a new node with the given name; the caller owns it.
using NodeFactory = std::function<ShaderNode *(const std::string &name)>;

// Stores the factory under the token, creating the registry on first use. A
// token that is already present is reported on standard error and its earlier
// factory replaced.
struct AutoRegister {
    AutoRegister(const std::string &token, NodeFactory factory);
};

// The node made by the factory of `token`, owned by the caller; null, with a
// line on standard error, when no factory is registered under it.
ShaderNode *CreateNode(const std::string &token, const std::string &name);

} // namespace orvane::node_registry
