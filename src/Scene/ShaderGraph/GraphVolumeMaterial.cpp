#include "Scene/ShaderGraph/GraphVolumeMaterial.h"

namespace orvane {

std::unique_ptr<GraphVolumeMaterial> GraphVolumeMaterial::Create(const std::string &name) {
    return std::unique_ptr<GraphVolumeMaterial>{new GraphVolumeMaterial{name}};
}

GraphVolumeMaterial::GraphVolumeMaterial(std::string name_) : name{std::move(name_)} { graphName = name; }

GraphVolumeMaterial::~GraphVolumeMaterial() = default;

std::unique_ptr<VolumeMaterialInstance> GraphVolumeMaterial::CreateInstance(const DeviceResource *resource) const {
    return std::make_unique<GraphVolumeMaterialInstance>(this, resource);
}

bool GraphVolumeMaterial::Valid() const { return VolumeRoot() != nullptr; }

GraphVolumeMaterialInstance::GraphVolumeMaterialInstance(const GraphVolumeMaterial *material_,
                                                         const DeviceResource *resource_)
    : material{material_}, resource{resource_} {}

Var<bool> GraphVolumeMaterialInstance::IsEmissive(PlanBuilder &plan) const {
    if (const VolumeNode *root = material->VolumeRoot()) return root->IsEmissive(plan, material->Nodes());
    return plan.Constant(false);
}

Var<float3> GraphVolumeMaterialInstance::Emission(PlanBuilder &plan, GlobalsRef sg) const {
    if (const VolumeNode *root = material->VolumeRoot()) return root->Emission(plan, sg, material->Nodes());
    return plan.Constant(float3{});
}

Var<float> GraphVolumeMaterialInstance::Density(PlanBuilder &plan, GlobalsRef sg) const {
    if (const VolumeNode *root = material->VolumeRoot()) return root->Density(plan, sg, material->Nodes());
    return plan.Constant(0.0f);
}

Var<float> GraphVolumeMaterialInstance::OpacityScale(PlanBuilder &plan) const {
    if (const VolumeNode *root = material->VolumeRoot()) return root->OpacityScale(plan, material->Nodes());
    return plan.Constant(0.0f);
}

Var<float> GraphVolumeMaterialInstance::DistanceToSkip(PlanBuilder &plan, Var<float3>, Var<float3>) const {
    return plan.Constant(0.0f);
}

void GraphVolumeMaterialInstance::FillClosure(PlanBuilder &plan, GlobalsRef sg) const {
    if (const VolumeNode *root = material->VolumeRoot()) root->FillClosure(plan, sg, material->Nodes());
}

} // namespace orvane
