#pragma once
// The process-wide registry of shader-node factories by type token. Every node
// class registers itself from its own source file with a static AutoRegister,
// so the registry is complete once the library has loaded:
//
//     static const node_registry::AutoRegister registration{
//         "lambert", [](const std::string &name) -> ShaderNode * { return new LambertNode(name); }};
//
// After load the registry is only read; RegisterNode must not run while
// another thread creates nodes. Its messages go through the core's logger.

#include <functional>
#include <string>
#include <unordered_map>

namespace orvane {
class ShaderNode;
}

namespace orvane::node_registry {

// Makes a new node with the given name; the caller owns it.
using NodeFactory = std::function<ShaderNode *(const std::string &name)>;

// The registry itself, created empty on the first call (by whichever
// registration's static initializer comes first).
std::unordered_map<std::string, NodeFactory> &GetRegistry();

// Stores the factory under the token, replacing an earlier one silently.
void RegisterNode(const std::string &token, NodeFactory factory);

// As RegisterNode, but a token that is already present is reported as a
// warning first (the later factory wins).
struct AutoRegister {
    AutoRegister(const std::string &token, NodeFactory factory);
};

// The node made by the factory of `token`, owned by the caller; null, with an
// error logged, when no factory is registered under it.
ShaderNode *CreateNode(const std::string &token, const std::string &name);

} // namespace orvane::node_registry
