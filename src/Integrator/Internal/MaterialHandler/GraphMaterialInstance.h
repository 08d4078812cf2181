#pragma once
// The instance of a GraphMaterial: each operation calls its root surface node
// over the material graph's nodes, or gives the default of a material without
// one (result 0 with the closure untouched, opacity (1, 1, 1), no
// transmission).
//
// Auto bump: when the attached displacement graph is valid, its root's
// "auto_bump" is exactly 1 and its "displacement" input is linked, the
// instance owns a private "bump" node ("temp_bump", in no graph) that reads
// the "out" output of the node feeding "displacement", with intensity
// clamp("scale", 0, 1). The closure fill then runs it on the normal the root
// wrote (published as the output "bias" of the node "closure") and replaces
// the closure's normal with the bumped one.
//
// Custom AOVs: when the material's AOV graph has an AOVOutputNode as its
// root, BuildCustomAOVPlan builds one plan of that node's OutputToAOVs over
// the material graph's nodes, and WriteCustomAOV runs it per shading point.

#include "Scene/ShaderGraph/MaterialInstance.h"

#include <memory>

namespace orvane {

class ExecutableNode;
class GraphMaterial;
class Material;

class GraphMaterialInstance : public MaterialInstance {
public:
    GraphMaterialInstance(const DeviceResource *resource, std::shared_ptr<const Material> material);
    ~GraphMaterialInstance() override;

    // Sets the closure weight to 1, then lets the root fill the closure.
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg) const override;
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, bool flag) const override;
    void FillTransmissionClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg) const override;
    bool WriteCustomAOV() const override;
    void BuildCustomAOVPlan(const DeviceResource *resource) override;
    void WriteCustomAOV(const ShaderGlobals &sg, int (&ids)[8], compute::float3 (&values)[8]) const override;

    // The material this instance was made from; null when it is not a
    // GraphMaterial.
    std::shared_ptr<const GraphMaterial> GetMaterial() const;
    // Whether construction set up an auto bump.
    bool HasAutoBump() const { return bumpNode != nullptr; }

private:
    std::shared_ptr<const Material> material;
    const DeviceResource *resource;
    const GraphMaterial *graph; // the same object as `material`, or null
    std::shared_ptr<ExecutableNode> bumpNode;
    ShaderPlan aovPlan;                          // invalid until built
    const DeviceResource *aovResource = nullptr; // the resource it was built for
};

} // namespace orvane
