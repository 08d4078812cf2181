#pragma once
// The instance of a GraphMaterial: each operation calls its root surface node
// over the material graph's nodes, or gives the default of a material without
// one (result 0, opacity (1, 1, 1), no transmission).

#include "Integrator/Internal/MaterialHandler/MaterialInstance.h"

#include <memory>

namespace orvane {

class GraphMaterial;
class Material;

class GraphMaterialInstance : public MaterialInstance {
public:
    GraphMaterialInstance(const DeviceResource *resource, std::shared_ptr<const Material> material);

    // Sets the closure weight to 1, then lets the root fill the closure.
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg) const override;
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, bool flag) const override;
    void FillTransmissionClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg) const override;
    bool WriteCustomAOV() const override;

private:
    const DeviceResource *resource;
    std::shared_ptr<const Material> material;
    const GraphMaterial *graph; // the same object as `material`, or null
};

} // namespace orvane
