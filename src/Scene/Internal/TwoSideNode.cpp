/*
 * Builds a material that picks between two linked surfaces by the side a ray hits. Plan-building
 * calls resolve both links, give a neutral result when neither resolves, and otherwise record both
 * surfaces into one branch whose condition is read from the hit's globals. The choice is therefore
 * made per hit, while the graph is walked during plan building. A guard on the node ends the walk
 * when the graph leads back to it.
 */
#include "Scene/Internal/TwoSideNode.h"

#include "Internal/NodeRegistry.h"
#include "Scene/Internal/SurfaceLinks.h"

namespace orvane {

namespace {

// ops: globals, destination
void BackFacingStep(const uint32_t *ops, const PlanLane &lane) {
    lane.Store(ops[1], lane.Globals(ops[0]).backFacing);
}

const node_registry::AutoRegister twoSideNodeRegistration{
    "two_side", [](const std::string &name) -> ShaderNode * { return new TwoSideNode(name); }};

} // namespace

TwoSideNode::TwoSideNode(std::string name) : BSDFNode{std::move(name)} {
    AddInput("front", NodeParam{GRAPH_DATA_CLOSURE});
    AddInput("back", NodeParam{GRAPH_DATA_CLOSURE});
    AddOutput("out", NodeParam{GRAPH_DATA_CLOSURE});
}

const std::string &TwoSideNode::TypeToken() const {
    static const std::string token = "two_side";
    return token;
}

// The braces fill Sides in member order, back before front; swapping either order alone would
// exchange the two materials.
TwoSideNode::Sides TwoSideNode::Resolve(const NodeMap &nodes, PlanBuilder &plan) const {
    return Sides{LinkedNode<BSDFNode>("back", nodes, plan), LinkedNode<BSDFNode>("front", nodes, plan)};
}

// Calls side twice while the plan is built, so whatever it emits lands in the part open at that
// moment. Values made inside a part exist for that side alone; a result needed after EndIf must be
// copied into a variable created before this call.
template <typename Side>
void TwoSideNode::BySide(PlanBuilder &plan, GlobalsRef sg, const Sides &sides, Side side) {
    const Var<bool> backFacing = plan.Temporary<bool>();
    plan.Emit<&BackFacingStep>({sg, backFacing});
    PlanBuilder::Branch branch = plan.If(backFacing);
    side(sides.back);
    plan.Else(branch);
    side(sides.front);
    plan.EndIf(branch);
}

Var<uint> TwoSideNode::FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const {
    const CombiningGuard guard{*this};
    if (guard.Reentered(plan)) return plan.Constant<uint>(0u);
    const Sides sides = Resolve(nodes, plan);
    if (!sides.Any()) return plan.Constant<uint>(0u);
    const Var<uint> result = plan.New<uint>(); // stays 0 on a side that does not resolve
    BySide(plan, sg, sides, [&](const BSDFNode *surface) {
        // Copies the side's BSDF id out of its branch, so both sides end in the one variable
        // returned.
        if (surface) plan.Emit<&AssignStep<uint>>({surface->FillClosure(plan, u, sg, nodes), result});
    });
    return result;
}

Var<float3> TwoSideNode::EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const {
    const CombiningGuard guard{*this};
    if (guard.Reentered(plan)) return plan.Constant(float3{1.0f, 1.0f, 1.0f});
    const Sides sides = Resolve(nodes, plan);
    if (!sides.Any()) return plan.Constant(float3{1.0f, 1.0f, 1.0f});
    const Var<float3> opacity = plan.New<float3>();
    BySide(plan, sg, sides, [&](const BSDFNode *surface) {
        // An unresolved side must still write 1 here, or its hits would not read as opaque.
        const Var<float3> value =
            surface ? surface->EvaluateOpacity(plan, u, sg, nodes) : plan.Constant(float3{1.0f, 1.0f, 1.0f});
        plan.Emit<&AssignStep<float3>>({value, opacity});
    });
    return opacity;
}

bool TwoSideNode::EvaluateOpacity(const NodeMap &nodes) const {
    const CombiningGuard guard{*this};
    if (guard.Reentered()) return false;
    const BSDFNode *back = LinkedNodeOf<BSDFNode>(*this, "back", nodes);
    const BSDFNode *front = LinkedNodeOf<BSDFNode>(*this, "front", nodes);
    // The side hit is not known here, so one side that may let light through is enough: back false
    // and front true give true.
    const bool backMay = back && back->EvaluateOpacity(nodes);
    const bool frontMay = front && front->EvaluateOpacity(nodes);
    return backMay || frontMay;
}

void TwoSideNode::FillTransmissionClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const {
    const CombiningGuard guard{*this};
    if (guard.Reentered(plan)) return;
    const Sides sides = Resolve(nodes, plan);
    if (!sides.Any()) return;
    BySide(plan, sg, sides, [&](const BSDFNode *surface) {
        if (surface) surface->FillTransmissionClosure(plan, u, sg, nodes);
    });
}

} // namespace orvane
