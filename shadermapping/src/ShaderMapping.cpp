/*
 * Offers the mapping as free functions over the process-wide tables, so that callers need no
 * mapper of their own. Each call makes a temporary mapper from the two tables and forwards to it.
 * Whichever call comes first also parses the texts, and an exception from that load reaches its
 * caller.
 */
#include "shadermapping/ShaderMapping.h"

#include "shadermapping/ShaderMapper.h"
#include "shadermapping/ShaderMappingTables.h"

namespace orvane {

namespace {

// The shipped tables, loaded on the first call.
ShaderMapper ProcessMapper() { return ShaderMapper(MappedNodeTypes(), MappedProperties()); }

} // namespace

// Null when the type has no mapping; the graph then gains no node.
GraphNode *CreateMappedNode(ShaderGraph *graph, const std::string &foreignType, const std::string &nodeName) {
    return ProcessMapper().CreateNode(graph, foreignType, nodeName);
}

bool IsMappedNodeType(const std::string &foreignType) { return ProcessMapper().FindType(foreignType) != nullptr; }

// The parameter is looked up together with its type, without asking whether the type itself is
// mapped. False does not stop SetMappedValue, which then uses the foreign name.
bool HasMappedProperty(const std::string &foreignType, const std::string &foreignParameter) {
    return ProcessMapper().FindProperty(foreignType, foreignParameter) != nullptr;
}

void SetMappedValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                    const std::string &value) {
    ProcessMapper().SetValue(node, foreignType, foreignParameter, value);
}

// The argument's type picks the overload and with it the scaling: for a scale of 0.5, passing 2
// stores the int 2, while 2.0f stores 1.0f.
void SetMappedValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter, int value) {
    ProcessMapper().SetValue(node, foreignType, foreignParameter, value);
}

void SetMappedValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                    float value) {
    ProcessMapper().SetValue(node, foreignType, foreignParameter, value);
}

void SetMappedValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                    compute::float2 value) {
    ProcessMapper().SetValue(node, foreignType, foreignParameter, value);
}

void SetMappedValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                    compute::float3 value) {
    ProcessMapper().SetValue(node, foreignType, foreignParameter, value);
}

void SetMappedValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                    compute::float4 value) {
    ProcessMapper().SetValue(node, foreignType, foreignParameter, value);
}

void ConnectMappedNodes(ShaderGraph *graph, const std::string &destination, const std::string &destinationType,
                        const std::string &destinationParameter, const std::string &source,
                        const std::string &sourceType, const std::string &sourceParameter) {
    ProcessMapper().Connect(graph, destination, destinationType, destinationParameter, source, sourceType,
                            sourceParameter);
}

} // namespace orvane
