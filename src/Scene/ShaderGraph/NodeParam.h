#pragma once
// One typed parameter value of a graph node. Only the member that `type`
// names is meaningful; the others keep whatever they held. Vectors are kept in
// four floats: a float2 as (x, y, 1, 1), a float3 as (x, y, z, 1).

#include <orvane/compute/Math.h>

#include <cstdint>
#include <string>

namespace orvane {

enum GRAPH_DATA_TYPE : int32_t {
    GRAPH_DATA_INT = 0,
    GRAPH_DATA_FLOAT = 1,
    GRAPH_DATA_FLOAT2 = 2,
    GRAPH_DATA_FLOAT3 = 3,
    GRAPH_DATA_FLOAT4 = 4,
    GRAPH_DATA_STRING = 6,
    // An image connection between post-process nodes; carries no value.
    GRAPH_DATA_IMAGE = 7,
    // A surface-closure connection between surface nodes; carries no value.
    GRAPH_DATA_CLOSURE = 8,
    // What GraphNode::ValueType answers for a name that is not an input.
    GRAPH_DATA_UNDECLARED = 10,
};

struct NodeParam {
    GRAPH_DATA_TYPE type = GRAPH_DATA_FLOAT;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    compute::float4 vectorValue{};
    std::string stringValue;

    NodeParam() = default;
    explicit NodeParam(GRAPH_DATA_TYPE t) : type{t} {}
    NodeParam(int v) : type{GRAPH_DATA_INT}, intValue{v} {}
    NodeParam(float v) : type{GRAPH_DATA_FLOAT}, floatValue{v} {}
    NodeParam(compute::float2 v) : type{GRAPH_DATA_FLOAT2}, vectorValue{v.x, v.y, 1.0f, 1.0f} {}
    NodeParam(compute::float3 v) : type{GRAPH_DATA_FLOAT3}, vectorValue{v.x, v.y, v.z, 1.0f} {}
    NodeParam(compute::float4 v) : type{GRAPH_DATA_FLOAT4}, vectorValue{v} {}
    NodeParam(std::string s) : type{GRAPH_DATA_STRING}, stringValue{std::move(s)} {}
    NodeParam(const char *s) : NodeParam{std::string{s}} {}
};

} // namespace orvane
