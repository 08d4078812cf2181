#pragma once
// The lookups every shading translator uses to turn a foreign shading
// network (Maya, Arnold, MaterialX, USD preview, the renderer's own USD
// identifiers) into core shader nodes: which core node a foreign type
// becomes, which core parameter a foreign parameter sets, and how two
// translated nodes are linked. Each loads the mapping tables on first use
// (ShaderMappingTables.h) and may be called from any thread; what it does to
// a graph follows the graph's own rules.

#include <orvane/compute/Math.h>

#include <string>

namespace orvane {

class GraphNode;
class ShaderGraph;

// When the foreign type is mapped: ShaderGraph::CreateNode(core type,
// nodeName) and the node held under that name (an existing node of that name
// is returned unchanged, whatever its type; null when the core has no node
// of the core type). Null, creating nothing, for an unmapped type. The graph
// must not be null.
GraphNode *CreateMappedNode(ShaderGraph *graph, const std::string &foreignType, const std::string &nodeName);

// Whether the type table has the foreign type.
bool IsMappedNodeType(const std::string &foreignType);

// Whether the property table has foreignType + ":" + foreignParameter.
bool HasMappedProperty(const std::string &foreignType, const std::string &foreignParameter);

// Sets the core parameter that the key foreignType + ":" + foreignParameter
// maps to, or the parameter of the foreign name itself when the key has no
// row. Floats are multiplied by the row's scale, vectors component-wise;
// strings and ints pass unchanged. The value is set without creating the
// parameter: a node that lacks it, or holds another value type, ignores it.
// The node must not be null.
void SetMappedValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                    const std::string &value);
void SetMappedValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter, int value);
void SetMappedValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                    float value);
void SetMappedValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                    compute::float2 value);
void SetMappedValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                    compute::float3 value);
void SetMappedValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                    compute::float4 value);

// Feeds the input of node `destination` from the output of node `source`:
// the input is the mapped core parameter of (destinationType,
// destinationParameter), else destinationParameter unchanged; the output is
// the mapped core parameter of (sourceType, sourceParameter), else "out",
// the output most core nodes have. Nothing happens when either node is not
// in the graph. The graph must not be null.
void ConnectMappedNodes(ShaderGraph *graph, const std::string &destination, const std::string &destinationType,
                        const std::string &destinationParameter, const std::string &source,
                        const std::string &sourceType, const std::string &sourceParameter);

} // namespace orvane
