#include "Internal/NodeRegistry.h"

#include <cstdio>
#include <unordered_map>

namespace orvane::node_registry {

namespace {
// Created by the first registration that reaches it, whatever the order in which
// the node classes' static initializers run.
std::unordered_map<std::string, NodeFactory> &Registry() {
    static std::unordered_map<std::string, NodeFactory> registry;
    return registry;
}
} // namespace

AutoRegister::AutoRegister(const std::string &token, NodeFactory factory) {
    auto &registry = Registry();
    if (registry.count(token))
        std::fprintf(stderr, "[orvane] Duplicate node registration for token '%s' \u2014 overwriting.\n", token.c_str());
    registry[token] = std::move(factory);
}

ShaderNode *CreateNode(const std::string &token, const std::string &name) {
    const auto &registry = Registry();
    const auto it = registry.find(token);
    if (it == registry.end() || !it->second) {
        std::fprintf(stderr, "[orvane] Unknown node type token: '%s'\n", token.c_str());
        return nullptr;
    }
    return it->second(name);
}

} // namespace orvane::node_registry
