/*
 * Translates the pieces of a foreign shading network into core nodes, parameter values and
 * connections by looking names up in a type map and a property map. Creating a node needs a mapped
 * type, while values and connections fall back to a default name where the property map has no
 * entry. Values and connections share one lookup, keyed by foreign type and parameter together,
 * and use the entry found only during the call. Nothing here changes the maps.
 */
#include "shadermapping/ShaderMapper.h"

#include "Scene/ShaderGraph/GraphNode.h"
#include "Scene/ShaderGraph/ShaderGraph.h"

#include <cstring>
#include <string_view>

namespace orvane {

namespace {

// The key type + ":" + parameter. Lookups run per shading node of a scene
// translation, so the key is built in place and looked up as a view; only a
// key longer than any the tables hold goes to the heap.
class PropertyKey {
public:
    // With type "arnold:image" and parameter "filename" the size is 12 + 1 + 8 = 21 and the bytes
    // read "arnold:image:filename". A key of exactly 128 bytes still fits inline; one of 129 goes
    // to the heap. No terminating NUL is written, so the key is usable only together with its
    // length.
    PropertyKey(const std::string &type, const std::string &parameter) {
        const std::size_t size = type.size() + 1 + parameter.size();
        char *out = inlineBuffer;
        if (size > sizeof(inlineBuffer)) {
            heapBuffer.resize(size);
            out = heapBuffer.data();
        }
        std::memcpy(out, type.data(), type.size());
        out[type.size()] = ':';
        std::memcpy(out + type.size() + 1, parameter.data(), parameter.size());
        view = std::string_view(out, size);
    }
    // The view points into this object's own storage, so a copied view would still refer to the
    // original and dangle once that is gone.
    PropertyKey(const PropertyKey &) = delete;
    PropertyKey &operator=(const PropertyKey &) = delete;

    std::string_view View() const { return view; }

private:
    char inlineBuffer[128];
    std::string heapBuffer;
    std::string_view view;
};

} // namespace

// Matches the whole name exactly, case included. The result points at the map's own entry and
// lasts no longer than that entry.
const std::string *ShaderMapper::FindType(const std::string &foreignType) const {
    const auto it = types.find(foreignType);
    return it == types.end() ? nullptr : &it->second;
}

const ShaderPropertyMapping *ShaderMapper::FindProperty(const std::string &foreignType,
                                                        const std::string &foreignParameter) const {
    const PropertyKey key(foreignType, foreignParameter);
    const auto it = properties.find(key.View());
    return it == properties.end() ? nullptr : &it->second;
}

// An unmapped type yields null and leaves the graph untouched, so the result must be checked
// before SetValue, which dereferences its node. The pointer does not own the node.
GraphNode *ShaderMapper::CreateNode(ShaderGraph *graph, const std::string &foreignType,
                                    const std::string &nodeName) const {
    const std::string *coreType = FindType(foreignType);
    return coreType ? graph->CreateNode(*coreType, nodeName).get() : nullptr;
}

void ShaderMapper::SetValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                            const std::string &value) const {
    const ShaderPropertyMapping *mapping = FindProperty(foreignType, foreignParameter);
    node->SetValue(mapping ? mapping->parameter : foreignParameter, value, false);
}

void ShaderMapper::SetValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                            int value) const {
    // Ints are counts, modes and switches: a scale means nothing to them.
    const ShaderPropertyMapping *mapping = FindProperty(foreignType, foreignParameter);
    node->SetValue(mapping ? mapping->parameter : foreignParameter, value, false);
}

// A parameter mapped with scale 0.01 turns 50 into 0.5 under its core name; an unmapped one passes
// 50 on under its foreign name.
void ShaderMapper::SetValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                            float value) const {
    const ShaderPropertyMapping *mapping = FindProperty(foreignType, foreignParameter);
    node->SetValue(mapping ? mapping->parameter : foreignParameter, mapping ? value * mapping->scale : value, false);
}

// The common body of the vector overloads. With scale 0.5, (2, 4, 6) becomes (1, 2, 3); a scale of
// 1 skips the multiplication.
template <typename Value>
void ShaderMapper::SetScaled(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                             Value value) const {
    const ShaderPropertyMapping *mapping = FindProperty(foreignType, foreignParameter);
    if (mapping && mapping->scale != 1.0f)
        value = value * mapping->scale;
    node->SetValue(mapping ? mapping->parameter : foreignParameter, value, false);
}

void ShaderMapper::SetValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                            compute::float2 value) const {
    SetScaled(node, foreignType, foreignParameter, value);
}

void ShaderMapper::SetValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                            compute::float3 value) const {
    SetScaled(node, foreignType, foreignParameter, value);
}

void ShaderMapper::SetValue(GraphNode *node, const std::string &foreignType, const std::string &foreignParameter,
                            compute::float4 value) const {
    SetScaled(node, foreignType, foreignParameter, value);
}

// Only names are mapped: a scale in either entry is not applied to what the connection carries.
void ShaderMapper::Connect(ShaderGraph *graph, const std::string &destination, const std::string &destinationType,
                           const std::string &destinationParameter, const std::string &source,
                           const std::string &sourceType, const std::string &sourceParameter) const {
    const ShaderPropertyMapping *input = FindProperty(destinationType, destinationParameter);
    const ShaderPropertyMapping *output = FindProperty(sourceType, sourceParameter);
    // The defaults differ on purpose: an unmapped input keeps its foreign
    // name, an unmapped output is the "out" of most core nodes.
    graph->ConnectNodes(destination, input ? input->parameter : destinationParameter, source,
                        output ? output->parameter : std::string("out"));
}

} // namespace orvane
