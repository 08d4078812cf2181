#pragma once
// A named node of a shading network: declared input parameters with values,
// declared outputs, the links of both, and the names of parameters whose value
// changes over time. Passive host data; shader nodes (ExecutableNode) and
// post-process nodes derive from it. Maps are ordered byte-wise by name, and
// every walk over parameters or links follows that order.

#include "Scene/ShaderGraph/Link.h"
#include "Scene/ShaderGraph/NodeParam.h"

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace orvane {

class GraphNode {
public:
    using ParamMap = std::map<std::string, NodeParam>;
    using LinkMap = std::map<std::string, Link>;

    explicit GraphNode(std::string name);
    virtual ~GraphNode();
    GraphNode(const GraphNode &) = delete;
    GraphNode &operator=(const GraphNode &) = delete;

    // Appends the paths of the texture files that the node reads.
    virtual void GetTextureList(std::vector<std::string> &list) const;

    const std::string &Id() const { return name; }
    const ParamMap &Inputs() const { return inputs; }
    const ParamMap &Outputs() const { return outputs; }
    const LinkMap &InputLinks() const { return inputLinks; }
    const LinkMap &OutputLinks() const { return outputLinks; }
    const std::unordered_set<std::string> &Animated() const { return animated; }
    bool IsAnimated(const std::string &param) const { return animated.count(param) != 0; }

    // Without force, the value is stored only into a declared input of the
    // same type (anything else is dropped); with force, the input is created
    // or retyped. Vectors keep the fillers of NodeParam (float2 (x, y, 1, 1),
    // float3 (x, y, z, 1)). Outputs are never written.
    void SetValue(const std::string &param, const std::string &value, bool force);
    void SetValue(const std::string &param, const char *value, bool force);
    void SetValue(const std::string &param, int value, bool force);
    void SetValue(const std::string &param, float value, bool force);
    void SetValue(const std::string &param, compute::float2 value, bool force);
    void SetValue(const std::string &param, compute::float3 value, bool force);
    void SetValue(const std::string &param, compute::float4 value, bool force);

    // The type of the input, GRAPH_DATA_UNDECLARED when there is none.
    GRAPH_DATA_TYPE ValueType(const std::string &param) const;

    // Marks a parameter whose value changes over time; such a parameter is
    // always read from the parameter block, never baked into a plan.
    void MarkAnimated(const std::string &param, bool isAnimated);

    // Files the link under `param` among the input links when `param` is a
    // declared input, else among the output links when it is a declared
    // output, else does nothing. A new link replaces an earlier one.
    void Connect(const std::string &param, const std::string &otherNode, const std::string &otherParam);
    // Removes the link filed under `param` (input or output); nothing when
    // there is none. The other end keeps its record.
    void Disconnect(const std::string &param);

protected:
    // Declarations, made by node constructors.
    void AddInput(const std::string &param, NodeParam value) { inputs[param] = std::move(value); }
    void AddOutput(const std::string &param, NodeParam value) { outputs[param] = std::move(value); }

private:
    template <typename Store>
    void Assign(const std::string &param, GRAPH_DATA_TYPE type, bool force, Store store);

    std::string name;
    ParamMap inputs;
    ParamMap outputs;
    LinkMap inputLinks;
    LinkMap outputLinks;
    std::unordered_set<std::string> animated;
};

// The stored string of the node's input `name`; empty when it has none.
inline std::string StringInput(const GraphNode &node, const std::string &name) {
    const auto it = node.Inputs().find(name);
    return it == node.Inputs().end() ? std::string{} : it->second.stringValue;
}

} // namespace orvane
