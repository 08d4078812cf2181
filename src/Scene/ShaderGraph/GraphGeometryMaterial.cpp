#include "Scene/ShaderGraph/GraphGeometryMaterial.h"

namespace orvane {

std::unique_ptr<GraphGeometryMaterial> GraphGeometryMaterial::Create(const std::string &name) {
    return std::unique_ptr<GraphGeometryMaterial>{new GraphGeometryMaterial{name}};
}

GraphGeometryMaterial::GraphGeometryMaterial(std::string name_) : name{std::move(name_)} {}

GraphGeometryMaterial::~GraphGeometryMaterial() = default;

bool GraphGeometryMaterial::Valid() const { return GeometryRoot() != nullptr; }

std::unique_ptr<GeometryMaterialInstance> GraphGeometryMaterial::CreateInstance(const DeviceResource *resource) const {
    return std::make_unique<GraphGeometryMaterialInstance>(this, resource);
}

GraphGeometryMaterialInstance::GraphGeometryMaterialInstance(const GraphGeometryMaterial *material_,
                                                             const DeviceResource *resource_)
    : material{material_}, resource{resource_} {}

Var<float3> GraphGeometryMaterialInstance::PositionOffset(PlanBuilder &plan, GlobalsRef sg) const {
    if (const GeometryNode *root = material->GeometryRoot()) return root->PositionOffset(plan, sg, material->Nodes());
    return plan.Constant(float3{});
}

} // namespace orvane
