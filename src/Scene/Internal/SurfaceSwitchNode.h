#pragma once
// "surface_switch": behaves as the surface linked to the input that "index"
// selects, among "input_0" to "input_9". A constant index is resolved while
// building, so the plan holds only the selected surface; a linked index
// becomes a switch over the index per hit, with one case per linked input.
//
// Nothing selected (an unlinked input, an index outside 0 to 9, a hit whose
// index matches no case) gives BSDF 0 with the closure left as the caller
// prepared it, opacity (1, 1, 1) and no transmission record. An input linked
// to a missing node or to one that is not a surface counts as unlinked, and a
// linked index whose node is missing counts as unlinked (its constant
// selects); both are reported with the material's diagnostics, as is a
// constant index outside 0 to 9.

#include "Scene/ShaderGraph/BSDFNode.h"

#include <array>
#include <string>

namespace orvane {

class SurfaceSwitchNode : public BSDFNode {
public:
    static constexpr int kInputCount = 10;

    explicit SurfaceSwitchNode(std::string name);

    const std::string &TypeToken() const override;
    // Standard surface whatever the inputs: the BSDF of a hit is the value
    // that FillClosure returns.
    BSDF_TYPE BSDFId() const override { return BSDF_STANDARD_SURFACE; }
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    // Linked index: whether any linked input may be transparent; constant
    // index: the selected input's answer.
    bool EvaluateOpacity(const NodeMap &nodes) const override;
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    void FillTransmissionClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;

    // "input_0" to "input_9", shared by all switch nodes.
    static const std::array<std::string, kInputCount> &InputNames();

private:
    // Whether "index" is linked to a node that can drive it (a dangling link
    // is reported and the constant selects).
    bool IndexIsLinked(const NodeMap &nodes, PlanBuilder &plan) const;
    // The surface that the constant index selects, or null (an index outside
    // 0 to 9 is reported).
    const BSDFNode *ConstantSelection(const NodeMap &nodes, PlanBuilder &plan) const;
    // Emits the switch over the linked index: `body(surface)` builds each
    // case, `fallback()` the default part.
    template <typename Body, typename Fallback>
    void SwitchOnIndex(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, Body body, Fallback fallback) const;
};

} // namespace orvane
