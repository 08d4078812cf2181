/*
 * Answers the volume queries of a shader graph material. Most queries fetch the material's volume
 * root and hand it the plan builder with the material's node map, falling back to a constant, or
 * to no steps, without such a root. An instance holds a plain pointer to its material, so the
 * material must outlive it, and graph edits show up in plans built afterwards.
 */
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"

#include "Scene/ShaderGraph/VolumeMaterialInstance.h"
#include "Scene/ShaderGraph/VolumeNode.h"

namespace orvane {

// Calls the root's operation of the same name; without a volume root each
// gives its default: not emissive, black emission, density and opacity scale
// 0, no closure. Graph volumes skip no distance.
class GraphVolumeMaterialInstance : public VolumeMaterialInstance {
public:
    explicit GraphVolumeMaterialInstance(const GraphVolumeMaterial *material);
    Var<bool> IsEmissive(PlanBuilder &plan) const override;
    Var<float3> Emission(PlanBuilder &plan, GlobalsRef sg) const override;
    Var<float> Density(PlanBuilder &plan, GlobalsRef sg) const override;
    Var<float> OpacityScale(PlanBuilder &plan) const override;
    Var<float> DistanceToSkip(PlanBuilder &plan, Var<float3> a, Var<float3> b) const override;
    void FillClosure(PlanBuilder &plan, GlobalsRef sg) const override;

private:
    const GraphVolumeMaterial *material;
};

std::unique_ptr<GraphVolumeMaterial> GraphVolumeMaterial::Create(const std::string &name) {
    return std::unique_ptr<GraphVolumeMaterial>{new GraphVolumeMaterial{name}};
}

// `name_` has been moved from by the time the body runs, so the graph name is copied from the
// member.
GraphVolumeMaterial::GraphVolumeMaterial(std::string name_) : name{std::move(name_)} { graphName = name; }

GraphVolumeMaterial::~GraphVolumeMaterial() = default;

std::unique_ptr<VolumeMaterialInstance> GraphVolumeMaterial::CreateInstance(const DeviceResource *resource) const {
    // `resource` is not kept; the queries work with the plan builder passed to them.
    return std::make_unique<GraphVolumeMaterialInstance>(this);
}

const VolumeNode *GraphVolumeMaterial::VolumeRoot() const {
    return dynamic_cast<const VolumeNode *>(RootNode().get());
}

// Uses the same lookup as the instance's queries, so it is true exactly when they would reach a
// root instead of their defaults.
bool GraphVolumeMaterial::Valid() const { return VolumeRoot() != nullptr; }

GraphVolumeMaterialInstance::GraphVolumeMaterialInstance(const GraphVolumeMaterial *material_)
    : material{material_} {}

Var<bool> GraphVolumeMaterialInstance::IsEmissive(PlanBuilder &plan) const {
    if (const VolumeNode *root = material->VolumeRoot()) return root->IsEmissive(plan, material->Nodes());
    // The fallback is a plan constant rather than a host bool, because callers expect a Var that
    // later steps can use.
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

// The root is not asked and both positions are ignored, so even a valid graph gives 0. That is the
// cautious answer: a graph's density may vary with position, and a skipped stretch could hold some
// of the medium.
Var<float> GraphVolumeMaterialInstance::DistanceToSkip(PlanBuilder &plan, Var<float3>, Var<float3>) const {
    return plan.Constant(0.0f);
}

void GraphVolumeMaterialInstance::FillClosure(PlanBuilder &plan, GlobalsRef sg) const {
    // There is no value to return, so without a root this call adds no steps to the plan.
    if (const VolumeNode *root = material->VolumeRoot()) root->FillClosure(plan, sg, material->Nodes());
}

} // namespace orvane
