#include "Internal/NodeRegistry.h"

#include "Internal/Logger.h"

namespace orvane::node_registry {

std::unordered_map<std::string, NodeFactory> &GetRegistry() {
    // Created by the first registration that reaches it, whatever the order in
    // which the node classes' static initializers run.
    static std::unordered_map<std::string, NodeFactory> registry;
    return registry;
}

void RegisterNode(const std::string &token, NodeFactory factory) { GetRegistry()[token] = std::move(factory); }

AutoRegister::AutoRegister(const std::string &token, NodeFactory factory) {
    if (GetRegistry().count(token))
        logger::warning("Duplicate node registration for token '{}' \u2014 overwriting.", token);
    RegisterNode(token, std::move(factory));
}

ShaderNode *CreateNode(const std::string &token, const std::string &name) {
    const auto &registry = GetRegistry();
    const auto it = registry.find(token);
    if (it == registry.end() || !it->second) {
        logger::error("Unknown node type token: '{}'", token);
        return nullptr;
    }
    return it->second(name);
}

} // namespace orvane::node_registry
