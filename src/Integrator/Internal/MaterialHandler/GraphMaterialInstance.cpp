#include "Integrator/Internal/MaterialHandler/GraphMaterialInstance.h"

#include "Integrator/Internal/BSDF/SurfaceClosure.h"
#include "Scene/GraphMaterial.h"

namespace orvane {

namespace {
void UnitClosureWeight(const uint32_t *, const PlanLane &lane) { lane.Closure().weight = 1.0f; }
} // namespace

GraphMaterialInstance::GraphMaterialInstance(const DeviceResource *resource_, std::shared_ptr<const Material> material_)
    : resource{resource_}, material{std::move(material_)},
      graph{dynamic_cast<const GraphMaterial *>(material.get())} {}

Var<uint> GraphMaterialInstance::FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg) const {
    const BSDFNode *root = graph ? graph->SurfaceRoot() : nullptr;
    if (!root) return plan.Constant<uint>(0u);
    plan.Emit<&UnitClosureWeight>({});
    return root->FillClosure(plan, u, sg, graph->Nodes());
}

Var<float3> GraphMaterialInstance::EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, bool) const {
    const BSDFNode *root = graph ? graph->SurfaceRoot() : nullptr;
    if (!root) return plan.Constant(float3{1.0f, 1.0f, 1.0f});
    return root->EvaluateOpacity(plan, u, sg, graph->Nodes());
}

void GraphMaterialInstance::FillTransmissionClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg) const {
    if (const BSDFNode *root = graph ? graph->SurfaceRoot() : nullptr)
        root->FillTransmissionClosure(plan, u, sg, graph->Nodes());
}

bool GraphMaterialInstance::WriteCustomAOV() const { return graph && graph->GetAOVGraph() != nullptr; }

} // namespace orvane
