/*
 * Stores a node's parameter values, links and animation marks. The SetValue overloads each choose
 * a type tag and a store action, and Assign applies the rule about declared types for them.
 * Connect decides where to file a link by looking at the declarations, so a parameter must be
 * declared before it is linked.
 */
#include "Scene/ShaderGraph/GraphNode.h"

namespace orvane {

GraphNode::GraphNode(std::string name_) : name{std::move(name_)} {}

GraphNode::~GraphNode() = default;

void GraphNode::GetTextureList(std::vector<std::string> &) const {}

template <typename Store>
void GraphNode::Assign(const std::string &param, GRAPH_DATA_TYPE type, bool force, Store store) {
    // The old type is not compared here: an int input forced with a float becomes a float input.
    if (force) {
        NodeParam &input = inputs[param]; // a new input starts as the default NodeParam
        store(input);
        input.type = type;
        return;
    }
    const auto it = inputs.find(param);
    // Types must match exactly, with no conversion: an int 1 sent to a float input is dropped.
    if (it == inputs.end() || it->second.type != type) return;
    store(it->second);
}

void GraphNode::SetValue(const std::string &param, const std::string &value, bool force) {
    Assign(param, GRAPH_DATA_STRING, force, [&](NodeParam &p) { p.stringValue = value; });
}

// `value` must not be null, since std::string cannot be built from a null pointer.
void GraphNode::SetValue(const std::string &param, const char *value, bool force) {
    SetValue(param, std::string{value}, force);
}

void GraphNode::SetValue(const std::string &param, int value, bool force) {
    Assign(param, GRAPH_DATA_INT, force, [&](NodeParam &p) { p.intValue = value; });
}

void GraphNode::SetValue(const std::string &param, float value, bool force) {
    Assign(param, GRAPH_DATA_FLOAT, force, [&](NodeParam &p) { p.floatValue = value; });
}

void GraphNode::SetValue(const std::string &param, compute::float2 value, bool force) {
    Assign(param, GRAPH_DATA_FLOAT2, force,
           [&](NodeParam &p) { p.vectorValue = compute::float4{value.x, value.y, 1.0f, 1.0f}; });
}

void GraphNode::SetValue(const std::string &param, compute::float3 value, bool force) {
    Assign(param, GRAPH_DATA_FLOAT3, force,
           [&](NodeParam &p) { p.vectorValue = compute::float4{value.x, value.y, value.z, 1.0f}; });
}

void GraphNode::SetValue(const std::string &param, compute::float4 value, bool force) {
    Assign(param, GRAPH_DATA_FLOAT4, force, [&](NodeParam &p) { p.vectorValue = value; });
}

// Searches the inputs alone, so the name of an output also gives GRAPH_DATA_UNDECLARED.
GRAPH_DATA_TYPE GraphNode::ValueType(const std::string &param) const {
    const auto it = inputs.find(param);
    return it == inputs.end() ? GRAPH_DATA_UNDECLARED : it->second.type;
}

// The name is not checked against the declarations, and repeating a mark changes nothing.
void GraphNode::MarkAnimated(const std::string &param, bool isAnimated) {
    if (isAnimated) animated.insert(param);
    else animated.erase(param);
}

void GraphNode::Connect(const std::string &param, const std::string &otherNode, const std::string &otherParam) {
    // A name declared on both sides counts as an input. The other node is neither checked nor
    // told, so linking both ends takes a second Connect on that node.
    if (inputs.count(param)) inputLinks[param] = Link{param, otherNode, otherParam};
    else if (outputs.count(param)) outputLinks[param] = Link{param, otherNode, otherParam};
}

void GraphNode::Disconnect(const std::string &param) {
    // The caller does not say which side holds the link, so both maps are cleared of the name.
    inputLinks.erase(param);
    outputLinks.erase(param);
}

} // namespace orvane
