#pragma once
// The material handler for large material tables: every plain
// standard-surface material ("uber" material, see IsUberMaterial) is
// described by an UberMaterialData record and shaded by the one shared,
// parameter-driven closure fill of UberMaterialClosure.h; every other
// material keeps its own compiled closure plan, as with the JIT handler.
// Opacity and transmission always run each material's own graph plans (the
// records carry the opacity but the closure fill does not read it).
//
// Build prints "<tag> is not uber material!" on standard output for each
// material that keeps its own plan. Parameter value edits reach the records
// through RefreshParameters, without new plans.

#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Scene/ShaderGraph/MaterialInstance.h"
#include "Integrator/Internal/MaterialHandler/UberMaterialClosure.h"
#include "Integrator/Internal/MaterialHandler/UberMaterialData.h"

#include <orvane/compute/Buffer.h>

#include <memory>
#include <vector>

namespace orvane {

template <typename T>
class Polymorphic;

class UberMaterialHandler : public MaterialHandler {
public:
    using MaterialHandler::FillSurfaceClosure;

    UberMaterialHandler() = default;
    ~UberMaterialHandler() override;

    uint FillSurfaceClosure(float2 u, const ShaderGlobals &sg, const uint &materialIndex,
                            SurfaceClosure *closure) const override;
    // Sorts the table into uber and other materials, builds and uploads the
    // records, tile tables and Ptex bindings, and the plans. Starts from
    // scratch on every call.
    void Build(compute::Device &device, compute::Stream &stream, const DeviceResource *resource) override;
    void FillSurfaceClosures(uint materialIndex, const MaterialBatch &batch, PlanWorkspace &workspace) const override;
    float3 EvaluateOpacity(uint materialIndex, const ShaderGlobals &sg, float2 u, bool flag = false) const override;
    void FillTransmissionClosure(uint materialIndex, const ShaderGlobals &sg, float2 u,
                                 TransmissionClosure &transmission) const override;
    size_t MaterialCount() const override { return plans.size(); }
    bool ReadsLightSample() const override { return ClosureReadsLightSample(plans); }
    // Refreshes the parameter block, then re-reads and uploads the records.
    // False, with the records as they were, when the edit changed the texture
    // tables' sizes (a texture path edit): that needs a new Build.
    bool RefreshParameters(compute::Stream &stream) const override;

    // Tags that keep their own plan, ascending.
    const std::vector<int> &NonUberMaterials() const { return nonUberMaterials; }
    bool IsUber(uint materialIndex) const { return materialIndex < uber.size() && uber[materialIndex] != 0; }
    UberMaterialBuffers Buffers() const;

private:
    struct HostTables;
    HostTables ReadTables() const;
    void RunClosurePlan(const SurfacePlans &p, const MaterialBatch &batch, PlanWorkspace &workspace) const;

    std::vector<int> nonUberMaterials;
    compute::Buffer<UberMaterialData> materialDataBuffer;
    compute::Buffer<UberPrimvarBinding> ptexFaceIdBindingBuffer;
    compute::Buffer<UberPrimvarBinding> ptexUVBindingBuffer;
    compute::Buffer<int> textureIndexBuffer;
    // Per tag: 1 for an uber material.
    std::vector<uint8_t> uber;
    // Per tag: the closure plan of a non-uber material (empty for uber
    // ones), and the opacity and transmission plans of every material.
    std::vector<SurfacePlans> plans;
    std::shared_ptr<const Polymorphic<MaterialInstance>> builtTable;
};

} // namespace orvane
