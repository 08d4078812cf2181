#pragma once
// The lookups of ShaderMapping.h over a given pair of tables, without the
// process-wide load: the free functions run it over the shipped tables, and
// tables parsed from other texts (rows with a scale, say) can be tried
// through it. Holds references only; the tables must outlive it.

#include "shadermapping/ShaderMappingTables.h"

#include <orvane/compute/Math.h>

#include <string>

namespace orvane {

class GraphNode;
class ShaderGraph;

class ShaderMapper {
public:
    ShaderMapper(const ShaderTypeMap &types, const ShaderPropertyMap &properties)
        : types{types}, properties{properties} {}

    // The core type of the foreign type, or null.
    const std::string *FindType(const std::string &foreignType) const;
    // The row of foreignType + ":" + foreignParameter, or null.
    const ShaderPropertyMapping *FindProperty(const std::string &foreignType,
                                              const std::string &foreignParameter) const;

    GraphNode *CreateNode(ShaderGraph *graph, const std::string &foreignType, const std::string &nodeName) const;

    void SetValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                  const std::string &value) const;
    void SetValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                  int value) const;
    void SetValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                  float value) const;
    void SetValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                  compute::float2 value) const;
    void SetValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                  compute::float3 value) const;
    void SetValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                  compute::float4 value) const;

    void Connect(ShaderGraph *graph, const std::string &destination, const std::string &destinationType,
                 const std::string &destinationParameter, const std::string &source, const std::string &sourceType,
                 const std::string &sourceParameter) const;

private:
    template <typename Value>
    void SetScaled(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                   Value value) const;

    const ShaderTypeMap &types;
    const ShaderPropertyMap &properties;
};

} // namespace orvane
