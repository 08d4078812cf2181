#pragma once
// A displacement shader graph whose root is a GeometryNode. Its graph name
// stays empty, so its nodes carry an empty graph name.

#include "Scene/ShaderGraph/GeometryMaterialInstance.h"
#include "Scene/ShaderGraph/GeometryNode.h"
#include "Scene/ShaderGraph/ShaderGraph.h"

#include <memory>
#include <string>

namespace orvane {

class GraphGeometryMaterial : public ShaderGraph {
public:
    static std::unique_ptr<GraphGeometryMaterial> Create(const std::string &name);
    ~GraphGeometryMaterial() override;

    const std::string &Name() const { return name; }
    // True when the root exists and is a GeometryNode.
    virtual bool Valid() const;
    virtual std::unique_ptr<GeometryMaterialInstance> CreateInstance(const DeviceResource *resource) const;

    const GeometryNode *GeometryRoot() const { return dynamic_cast<const GeometryNode *>(RootNode().get()); }

protected:
    explicit GraphGeometryMaterial(std::string name);

private:
    std::string name;
};

class GraphGeometryMaterialInstance : public GeometryMaterialInstance {
public:
    GraphGeometryMaterialInstance(const GraphGeometryMaterial *material, const DeviceResource *resource);
    // The root's offset; (0, 0, 0) without a displacement root.
    Var<float3> PositionOffset(PlanBuilder &plan, GlobalsRef sg) const override;

private:
    const GraphGeometryMaterial *material;
    const DeviceResource *resource;
};

} // namespace orvane
