/*
 * Translates a graph material into plan steps: the surface root emits the closure, opacity and
 * transmission steps, and an optional bump node made in the constructor then perturbs the
 * closure's normal. Custom AOVs have a plan of their own, which BuildCustomAOVPlan must build
 * before WriteCustomAOV can write anything. The small functions at the top are the steps that run
 * per lane, while the member functions that take a PlanBuilder run once, as a plan is built.
 */
#include "Integrator/Internal/MaterialHandler/GraphMaterialInstance.h"

#include "Integrator/Internal/MaterialHandler/PlanBinding.h"
#include "Internal/Records/SurfaceClosure.h"
#include "Internal/Logger.h"
#include "Internal/NodeRegistry.h"
#include "Internal/Utility/MurmurHash3.h"
#include "Scene/ShaderGraph/BSDFNode.h"
#include "Scene/ShaderGraph/ExecutableNode.h"
#include "Scene/ShaderGraph/GraphGeometryMaterial.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/Internal/AOVOutputNode.h"
#include "Scene/ShaderGraph/ShaderVariables.h"

#include <algorithm>

namespace orvane {

namespace {

void UnitClosureWeight(const uint32_t *, const PlanLane &lane) { lane.Closure().weight = 1.0f; }

// ops: out
void ReadClosureNormal(const uint32_t *ops, const PlanLane &lane) { lane.Store(ops[0], lane.Closure().normal); }

// ops: bumped normal
void WriteClosureNormal(const uint32_t *ops, const PlanLane &lane) {
    // The value is read as four floats and w is dropped.
    const float4 n = lane.Read<float4>(ops[0]);
    lane.Closure().normal = float3{n.x, n.y, n.z};
}

// ops: slot (a number), id, value; the slot's id and value into the caller's
// arrays.
void WriteAOVSlot(const uint32_t *ops, const PlanLane &lane) {
    // ops[0] is used directly as the array index, while ops[1] and ops[2] name plan values that
    // are read per lane.
    const CustomAOVOutput &out = lane.CustomAOVs();
    out.ids[ops[0]] = lane.Read<int>(ops[1]);
    out.values[ops[0]] = lane.Read<float3>(ops[2]);
}

// Graph materials make their instances through this maker.
std::unique_ptr<MaterialInstance> MakeGraphMaterialInstance(const DeviceResource *resource,
                                                            std::shared_ptr<const Material> self) {
    return std::make_unique<GraphMaterialInstance>(resource, std::move(self));
}

// The bool exists for its initializer, which registers the maker during static initialization.
const bool instanceMakerRegistered = [] {
    GraphMaterial::RegisterInstanceMaker(&MakeGraphMaterialInstance);
    return true;
}();

const std::string kContext = "default";

} // namespace

// Sets up the name hash and, where the attached displacement material asks for it, the auto bump.
// graph is a plain pointer into the object that material owns, and is null when that object is not
// a GraphMaterial. bumpNode is assigned last, so every early return leaves the material without a
// bump.
GraphMaterialInstance::GraphMaterialInstance(const DeviceResource *resource_, std::shared_ptr<const Material> material_)
    : material{std::move(material_)}, resource{resource_},
      graph{dynamic_cast<const GraphMaterial *>(material.get())} {
    if (!material) return;
    const std::string &name = material->Name();
    nameHash = name.empty() ? 0u : MurmurHash3_x86_32(name.data(), static_cast<int>(name.size()), 0u);

    const GraphGeometryMaterial *displacement = material->AttachedGeometryMaterial();
    if (!displacement || !displacement->Valid()) return;
    const GraphNode &root = *displacement->RootNode();
    const auto autoBump = root.Inputs().find("auto_bump");
    // The input must be an integer equal to 1; a float 1.0 does not turn the bump on.
    if (autoBump == root.Inputs().end() || autoBump->second.type != GRAPH_DATA_INT || autoBump->second.intValue != 1)
        return;
    const auto link = root.InputLinks().find("displacement");
    if (link == root.InputLinks().end()) {
        logger::warning("displacement material [{}] has auto bump but there is no input", displacement->Name());
        return;
    }
    // A link on "scale" is not followed: the stored constant sets the strength.
    const auto scale = root.Inputs().find("scale");
    // Clamped to [0, 1]: a scale of 2.5 gives 1, and -0.3 gives 0. A missing scale also gives 0,
    // not full strength.
    const float intensity = std::min(1.0f, std::max(0.0f, scale != root.Inputs().end() ? scale->second.floatValue : 0.0f));
    std::shared_ptr<ShaderNode> node{node_registry::CreateNode("bump", "temp_bump")};
    auto bump = std::dynamic_pointer_cast<ExecutableNode>(node);
    if (!bump) return; // no bump node in this build: the material renders without the auto bump
    bump->SetValue("intensity", intensity, false);
    // The bump always reads "out", whatever output the displacement link names.
    bump->Connect("bump", link->second.otherNode, "out");
    // "closure" and "bias" form the key under which FillClosure publishes the closure's normal, so
    // the names must match there.
    bump->Connect("bias", "closure", "bias");
    bumpNode = std::move(bump);
}

GraphMaterialInstance::~GraphMaterialInstance() = default;

std::shared_ptr<const GraphMaterial> GraphMaterialInstance::GetMaterial() const {
    if (!graph) return nullptr;
    // The returned pointer shares ownership with material while pointing at graph, so it keeps the
    // material alive after this instance is gone.
    return std::shared_ptr<const GraphMaterial>{material, graph};
}

// Emits the steps in the order they must run: the weight, the root's closure, then the bump, which
// reads the normal the root left. Without a surface root the result is the constant type 0 and no
// step is emitted.
Var<uint> GraphMaterialInstance::FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg) const {
    const BSDFNode *root = graph ? graph->SurfaceRoot() : nullptr;
    if (!root) return plan.Constant<uint>(0u);
    plan.Emit<&UnitClosureWeight>({});
    plan.NoteFrameOnlyClosureStep();
    const Var<uint> type = root->FillClosure(plan, u, sg, graph->Nodes());
    if (bumpNode) {
        const GraphGeometryMaterial *displacement = graph->AttachedGeometryMaterial();
        VariableMap variables{displacement->Nodes()};
        ExecutedSet executed;
        // The variable is created and filled before the bump node executes, so that its "bias"
        // link finds the closure's normal.
        ComputeVariable &bias = variables.FindOrCreate(VariableKey{"closure", "bias", kContext}, plan);
        plan.Emit<&ReadClosureNormal>({bias.Publish<float3>(plan)});
        bumpNode->Execute(plan, sg, displacement->Nodes(), executed, variables, kContext);
        // If the bump node published no "out", the closure keeps its unbumped normal.
        if (const ComputeVariable *out = variables.Find(VariableKey{bumpNode->Id(), "out", kContext}))
            plan.Emit<&WriteClosureNormal>({out->value});
    }
    return type;
}

Var<float3> GraphMaterialInstance::EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, bool) const {
    const BSDFNode *root = graph ? graph->SurfaceRoot() : nullptr;
    // A material without a surface root is opaque.
    if (!root) return plan.Constant(float3{1.0f, 1.0f, 1.0f});
    return root->EvaluateOpacity(plan, u, sg, graph->Nodes());
}

void GraphMaterialInstance::FillTransmissionClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg) const {
    if (const BSDFNode *root = graph ? graph->SurfaceRoot() : nullptr)
        root->FillTransmissionClosure(plan, u, sg, graph->Nodes());
}

bool GraphMaterialInstance::WriteCustomAOV() const { return graph && graph->GetAOVGraph() != nullptr; }

void GraphMaterialInstance::BuildCustomAOVPlan(const DeviceResource *resource_) {
    // Clearing the plan first means that a material without an AOV root ends with an invalid plan,
    // which WriteCustomAOV skips.
    aovPlan = ShaderPlan{};
    aovResource = resource_;
    const ShaderGraph *aovGraph = graph ? graph->GetAOVGraph() : nullptr;
    const auto *root = aovGraph ? dynamic_cast<const AOVOutputNode *>(aovGraph->RootNode().get()) : nullptr;
    if (!root) return;
    ShaderDiagnostics diagnostics{graph->Name()};
    PlanBuilder plan{graph->Name() + " custom AOVs", &diagnostics, resource_};
    // The slots the root does not fill keep these handles, and get no write.
    AOVOutputNode::AOVIds ids;
    AOVOutputNode::AOVValues values;
    ids.fill(plan.Constant(-1));
    values.fill(plan.Constant(float3{0.0f}));
    // OutputToAOVs overwrites the arrays in place, so copies of the initial handles are kept to
    // tell which slots it changed.
    const AOVOutputNode::AOVIds unsetIds = ids;
    const AOVOutputNode::AOVValues unsetValues = values;
    root->OutputToAOVs(plan, plan.Globals(), graph->Nodes(), ids, values);
    for (uint32_t k = 0; k < AOVOutputNode::kSlots; ++k) {
        // Handles are compared, not values. A slot where just one of the two changed is still
        // written, the other taking its default: a value without an id goes out with id -1.
        if (ids[k].operand == unsetIds[k].operand && values[k].operand == unsetValues[k].operand) continue;
        plan.NoteRead(ids[k]);
        plan.NoteRead(values[k]);
        plan.Emit<&WriteAOVSlot>({k, ids[k], values[k]});
    }
    aovPlan = plan.Finish();
}

// Slots for which no step was emitted keep what the caller's arrays held, so the caller has to
// initialize them.
void GraphMaterialInstance::WriteCustomAOV(const ShaderGlobals &sg, int (&ids)[8], float3 (&values)[8]) const {
    if (!aovPlan.Valid()) return;
    CustomAOVOutput out{ids, values};
    ShadingPoint point;
    point.globals = &sg;
    point.customAOVs = &out;
    // Parameters come from the resource given to BuildCustomAOVPlan, the one this plan was built
    // with, not from the constructor's.
    BindPlanParameters(aovResource, point);
    aovPlan.Run(point);
}

} // namespace orvane
