#pragma once
// The base of every concrete shader node. A node operation evaluates a graph
// by the same protocol whatever it computes:
//
//   1. make an empty VariableMap (over the graph's nodes) and ExecutedSet;
//   2. run its own Execute under a label, which first runs, once per label,
//      every node upstream of a linked input (or only of the inputs in a
//      ParamSet) so that their outputs are published in the map;
//   3. read its inputs with GetParam under the same label and emit its steps.
//
// A node that publishes outputs overrides the node-body Execute: it calls the
// base version first, then emits its steps and stores each output into
// FindOrCreate(ParamId(output, label)).
//
// Where an input's value comes from is decided by GetParam while building:
// linked, it is the upstream node's published register (converted by type);
// unlinked with the "jit" setting on and not animated, a plan constant;
// otherwise a 16-byte slot of the parameter block, read at run time.

#include "Scene/ShaderGraph/PlanBuilder.h"
#include "Scene/ShaderGraph/ShaderNode.h"
#include "Scene/ShaderGraph/ShaderVariables.h"

#include <string>

namespace orvane {

class ExecutableNode : public ShaderNode {
public:
    explicit ExecutableNode(std::string name);
    ~ExecutableNode() override;

    // Marks the node run under `label` and runs the upstream nodes of the
    // linked inputs named in `params`.
    virtual void Execute(const ParamSet &params, PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes,
                         ExecutedSet &executed, VariableMap &variables, const std::string &label) const;
    // Marks the node run under `label` and runs the upstream nodes of every
    // linked input, in input-name order.
    virtual void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                         VariableMap &variables, const std::string &label) const;

    bool Executed(const ExecutedSet &executed, const std::string &label) const {
        return executed.Contains(Id(), label);
    }

    // The upstream node of a linked input when it is in `nodes` and is a
    // NodeClass; null otherwise, with an unresolved-link report when the
    // input is linked. Combining nodes use it for their surface inputs.
    template <typename NodeClass>
    const NodeClass *LinkedNode(const std::string &input, const NodeMap &nodes, PlanBuilder &plan) const {
        const GraphNode *node = LinkedGraphNode(input, nodes);
        const auto *typed = dynamic_cast<const NodeClass *>(node);
        if (!typed && InputLinks().count(input)) ReportUnresolved(input, nodes, plan);
        return typed;
    }

protected:
    VariableKey ParamId(const std::string &output, const std::string &label) const {
        return VariableKey{Id(), output, label};
    }

    // The published variable of one of this node's outputs, created when
    // missing.
    ComputeVariable &Output(VariableMap &variables, PlanBuilder &plan, const std::string &output,
                            const std::string &label) const {
        return variables.FindOrCreate(ParamId(output, label), plan);
    }

    // The value of input `name` as a T (int, float, float2, float3, float4).
    // A linked input reads the upstream output published under `label`,
    // converted by value from its tag: a float from a float3 or float4 is the
    // mean of x, y, z; an int output read as a float (or as a vector's x)
    // gives its number, and a float or vector output read as an int its x
    // truncated toward zero (float_to_int); vectors take the first
    // components; zero when nothing was published. A link whose upstream node is missing
    // or is not an ExecutableNode is reported once per material and the input
    // reads as if unlinked. Unlinked inputs read the declared value: the
    // member for T, whatever the declared type.
    template <typename T>
    Var<T> GetParam(const std::string &name, PlanBuilder &plan, const VariableMap &variables,
                    const std::string &label) const;

    // A value known while building that must still be read from the
    // parameter block (uint or float), such as the render time.
    template <typename T>
    Var<T> CreateAndLoad(PlanBuilder &plan, T constant) const;

private:
    const GraphNode *LinkedGraphNode(const std::string &input, const NodeMap &nodes) const;
    void ReportUnresolved(const std::string &input, const NodeMap &nodes, PlanBuilder &plan) const;
    void RunUpstream(const Link &link, PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                     VariableMap &variables, const std::string &label) const;
};

} // namespace orvane
