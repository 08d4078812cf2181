/*
 * Turns one named node output into a finished plan: the node runs under a single label, its
 * published register is looked up under that same label, and the register becomes the plan's
 * result.
 */
#include "Scene/ShaderGraph/GraphEvaluation.h"

#include <fmt/format.h>

namespace orvane {

ShaderPlan BuildOutputPlan(const NodeMap &nodes, const std::string &node, const std::string &output,
                           ShaderDiagnostics &diagnostics, const DeviceResource *resource, const std::string &label) {
    PlanBuilder plan{node + "." + output, &diagnostics, resource};
    const auto it = nodes.find(node);
    const auto *executable = it == nodes.end() ? nullptr : dynamic_cast<const ExecutableNode *>(it->second.get());
    // One test covers both failures, since dynamic_cast gives null for a null pointer as for
    // another node kind; the message tells them apart by `it`.
    if (!executable) {
        plan.Fail(fmt::format("node '{}' {}", node, it == nodes.end() ? "is not in the graph" : "is not a shader node"));
        return plan.Finish();
    }
    VariableMap variables{nodes};
    ExecutedSet executed;
    executable->Execute(plan, plan.Globals(), nodes, executed, variables, label);
    executed.Finish(node, label);
    const ComputeVariable *value = variables.Find(VariableKey{node, output, label});
    if (!value) {
        plan.Fail(fmt::format("node '{}' publishes no output '{}'", node, output));
        return plan.Finish();
    }
    plan.SetResult(value->value);
    return plan.Finish();
}

} // namespace orvane
