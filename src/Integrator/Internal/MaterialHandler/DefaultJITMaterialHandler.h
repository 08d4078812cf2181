#pragma once
// The material handler that gives every material of the table its own
// compiled plans: the closure, opacity and transmission plans of each
// material instance are built once by Build, and a hit runs the plans of its
// material index. A table of one material shades every hit with that
// material, whatever index the hit carries.

#include "Integrator/Internal/MaterialHandler/BakedClosures.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Scene/ShaderGraph/MaterialInstance.h"

#include <memory>
#include <vector>

namespace orvane {

template <typename T>
class Polymorphic;

class DefaultJITMaterialHandler : public MaterialHandler {
public:
    using MaterialHandler::FillSurfaceClosure;

    DefaultJITMaterialHandler() = default;

    uint FillSurfaceClosure(float2 u, const ShaderGlobals &sg, const uint &materialIndex,
                            SurfaceClosure *closure) const override;
    // Builds the plans of every material of resource->shading.materials (with the
    // shader settings and parameter block in force). Building again for the
    // same table keeps the plans it has.
    void Build(compute::Device &device, compute::Stream &stream, const DeviceResource *resource) override;
    void FillSurfaceClosures(uint materialIndex, const MaterialBatch &batch, PlanWorkspace &workspace) const override;
    float3 EvaluateOpacity(uint materialIndex, const ShaderGlobals &sg, float2 u, bool flag = false) const override;
    void FillTransmissionClosure(uint materialIndex, const ShaderGlobals &sg, float2 u,
                                 TransmissionClosure &transmission) const override;
    size_t MaterialCount() const override { return plans.size(); }
    bool ReadsLightSample() const override { return ClosureReadsLightSample(plans); }
    // Only what the plans' steps read: every read of this handler is a plan's.
    unsigned RecordReads() const override { return PlansRecordReads(plans); }
    // The materials whose plan fills one closure for every hit, filled at
    // Build and at every parameter refresh.
    const BakedClosures *Baked() const override { return &baked; }
    bool RefreshParameters(compute::Stream &stream) const override;

    // The plans of a material, or null for an index the handler does not serve.
    const SurfacePlans *Plans(uint materialIndex) const;

private:
    // Where the plans read their parameters: the resource's device block, or
    // the process-wide host block when the resource has none.
    void BindParameters(ShadingPoint &point) const;
    void BindParameters(ShadingBatch &batch) const;

    std::vector<SurfacePlans> plans;
    // The table the plans were built from, kept alive with its instances (and
    // so the graph inputs the parameter block refreshes from) while the plans
    // are in use.
    std::shared_ptr<const Polymorphic<MaterialInstance>> builtTable;
    // Refilled from the parameter block when the parameters are refreshed.
    mutable BakedClosures baked;
};

} // namespace orvane
