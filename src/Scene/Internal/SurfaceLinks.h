#pragma once
// What the nodes that combine surfaces ("surface_switch", "two_side",
// "mix_surface") share: the host-side look-up of the node linked to one of
// their inputs, the guard against a surface that reaches itself through
// them, and the step that hands a chosen surface's value on.
//
// While a plan is built they resolve their inputs with
// ExecutableNode::LinkedNode, which reports a link that leads nowhere; the
// host-side opacity answer has no plan to report to and uses LinkedNodeOf,
// which resolves the same way and stays silent.

#include "Scene/ShaderGraph/BSDFNode.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvane {

// The node of `nodes` that input `input` of `node` is linked to when it is a
// NodeClass; null when the input is unlinked, the node is missing or it is of
// another kind.
template <typename NodeClass>
const NodeClass *LinkedNodeOf(const GraphNode &node, const std::string &input, const NodeMap &nodes) {
    const auto link = node.InputLinks().find(input);
    if (link == node.InputLinks().end()) return nullptr;
    const auto it = nodes.find(link->second.otherNode);
    return it == nodes.end() ? nullptr : dynamic_cast<const NodeClass *>(it->second.get());
}

// Combining nodes call the operations of the surfaces linked to them
// directly, outside the engine's cycle check, so a surface linked (through
// any chain of combining nodes) to its own input would recurse without end.
// Each operation of a combining node holds one of these while it runs; a
// node entered again while it is still being expanded is the closing link of
// a cycle and acts as if nothing were linked there.
class CombiningGuard {
public:
    explicit CombiningGuard(const GraphNode &node_) : node{&node_} {
        auto &active = Active();
        reentered = std::find(active.begin(), active.end(), node) != active.end();
        if (!reentered) active.push_back(node);
    }
    ~CombiningGuard() {
        if (!reentered) Active().pop_back();
    }
    CombiningGuard(const CombiningGuard &) = delete;
    CombiningGuard &operator=(const CombiningGuard &) = delete;

    // Host side (no plan to report to).
    bool Reentered() const { return reentered; }
    // While building: also reports the cycle with the material's diagnostics.
    bool Reentered(PlanBuilder &plan) const {
        if (reentered)
            plan.Diagnostics().Report(ShaderDiagnostics::Kind::Cycle,
                                      fmt::format("surface node '{}' is linked to one of its own inputs through "
                                                  "other surfaces; that link selects nothing",
                                                  node->Id()));
        return reentered;
    }

private:
    // The nodes being expanded on this thread, outermost first.
    static std::vector<const GraphNode *> &Active() {
        static thread_local std::vector<const GraphNode *> active;
        return active;
    }
    const GraphNode *node;
    bool reentered = false;
};

// ops: source, destination register. Copies a value of the chosen surface
// into the combining node's result register (written only in the branch or
// case that chose it; the register's clearing per lane covers the others).
template <typename T>
void AssignStep(const uint32_t *ops, const PlanLane &lane) {
    lane.Store(ops[1], lane.Read<T>(ops[0]));
}

} // namespace orvane
