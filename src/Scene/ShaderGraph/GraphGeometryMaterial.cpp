/*
 * Builds the hit-position offset of a displacement graph by passing the request to the graph's
 * root. An instance only points back at its material and looks the root up at each call, so a root
 * changed after CreateInstance counts from the next plan build.
 */
#include "Scene/ShaderGraph/GraphGeometryMaterial.h"

#include "Scene/ShaderGraph/GeometryMaterialInstance.h"
#include "Scene/ShaderGraph/GeometryNode.h"

namespace orvane {

class GraphGeometryMaterialInstance : public GeometryMaterialInstance {
public:
    explicit GraphGeometryMaterialInstance(const GraphGeometryMaterial *material);
    // The root's offset; (0, 0, 0) without a displacement root.
    Var<float3> PositionOffset(PlanBuilder &plan, GlobalsRef sg) const override;

private:
    // Not owned: the material must outlive the instances made from it.
    const GraphGeometryMaterial *material;
};

std::unique_ptr<GraphGeometryMaterial> GraphGeometryMaterial::Create(const std::string &name) {
    // The constructor is protected, so std::make_unique could not call it.
    return std::unique_ptr<GraphGeometryMaterial>{new GraphGeometryMaterial{name}};
}

GraphGeometryMaterial::GraphGeometryMaterial(std::string name_) : name{std::move(name_)} {}

GraphGeometryMaterial::~GraphGeometryMaterial() = default;

const GeometryNode *GraphGeometryMaterial::GeometryRoot() const {
    // A missing root and a root of another kind both give null, so callers need a single test.
    return dynamic_cast<const GeometryNode *>(RootNode().get());
}

bool GraphGeometryMaterial::Valid() const { return GeometryRoot() != nullptr; }

std::unique_ptr<GeometryMaterialInstance> GraphGeometryMaterial::CreateInstance(const DeviceResource *resource) const {
    return std::make_unique<GraphGeometryMaterialInstance>(this);
}

GraphGeometryMaterialInstance::GraphGeometryMaterialInstance(const GraphGeometryMaterial *material_)
    : material{material_} {}

Var<float3> GraphGeometryMaterialInstance::PositionOffset(PlanBuilder &plan, GlobalsRef sg) const {
    if (const GeometryNode *root = material->GeometryRoot()) return root->PositionOffset(plan, sg, material->Nodes());
    return plan.Constant(float3{});
}

} // namespace orvane
