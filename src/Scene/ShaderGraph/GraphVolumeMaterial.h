#pragma once
// A volume material defined by a shader graph whose root is a VolumeNode; its
// graph name is the material name.

#include "Scene/ShaderGraph/ShaderGraph.h"
#include "Scene/ShaderGraph/VolumeMaterialInstance.h"
#include "Scene/ShaderGraph/VolumeNode.h"

#include <memory>
#include <string>

namespace orvane {

class GraphVolumeMaterial : public ShaderGraph {
public:
    static std::unique_ptr<GraphVolumeMaterial> Create(const std::string &name);
    ~GraphVolumeMaterial() override;

    const std::string &Name() const { return name; }
    virtual std::unique_ptr<VolumeMaterialInstance> CreateInstance(const DeviceResource *resource) const;
    // True when the root exists and is a VolumeNode.
    virtual bool Valid() const;

    const VolumeNode *VolumeRoot() const { return dynamic_cast<const VolumeNode *>(RootNode().get()); }

protected:
    explicit GraphVolumeMaterial(std::string name);

private:
    std::string name;
};

// Calls the root's operation of the same name; without a volume root each
// gives its default: not emissive, black emission, density and opacity scale
// 0, no closure. Graph volumes skip no distance.
class GraphVolumeMaterialInstance : public VolumeMaterialInstance {
public:
    GraphVolumeMaterialInstance(const GraphVolumeMaterial *material, const DeviceResource *resource);
    Var<bool> IsEmissive(PlanBuilder &plan) const override;
    Var<float3> Emission(PlanBuilder &plan, GlobalsRef sg) const override;
    Var<float> Density(PlanBuilder &plan, GlobalsRef sg) const override;
    Var<float> OpacityScale(PlanBuilder &plan) const override;
    Var<float> DistanceToSkip(PlanBuilder &plan, Var<float3> a, Var<float3> b) const override;
    void FillClosure(PlanBuilder &plan, GlobalsRef sg) const override;

private:
    const GraphVolumeMaterial *material;
    const DeviceResource *resource;
};

} // namespace orvane
