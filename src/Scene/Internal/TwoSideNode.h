#pragma once
// "two_side": a material per side of a surface. The surface linked to "back"
// shades hits on the back side (ShaderGlobals::backFacing), the one linked to
// "front" all others. Both sides are built into one branch on backFacing, so
// each hit runs only its side's steps.
//
// A side that is unlinked, or linked to a missing node or to one that is not
// a surface (reported with the material's diagnostics), contributes nothing:
// on its hits FillClosure gives 0 and leaves the closure as the caller
// prepared it, the opacity is (1, 1, 1) and no transmission record is made.

#include "Scene/ShaderGraph/BSDFNode.h"

#include <string>

namespace orvane {

class TwoSideNode : public BSDFNode {
public:
    explicit TwoSideNode(std::string name);

    const std::string &TypeToken() const override;
    // Standard surface; the BSDF of a hit is the value of its side's
    // FillClosure.
    BSDF_TYPE BSDFId() const override { return BSDF_STANDARD_SURFACE; }
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    // True when either side may be other than fully opaque.
    bool EvaluateOpacity(const NodeMap &nodes) const override;
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    void FillTransmissionClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;

private:
    struct Sides {
        const BSDFNode *back = nullptr;
        const BSDFNode *front = nullptr;
        bool Any() const { return back || front; }
    };
    // The surfaces of both sides, null for a side that does not resolve
    // (a dangling link is reported).
    Sides Resolve(const NodeMap &nodes, PlanBuilder &plan) const;
    // Emits the branch on backFacing with `side(surface)` in each part, the
    // back side first.
    template <typename Side>
    static void BySide(PlanBuilder &plan, GlobalsRef sg, const Sides &sides, Side side);
};

} // namespace orvane
