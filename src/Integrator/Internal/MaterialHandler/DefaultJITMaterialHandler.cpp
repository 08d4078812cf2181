/*
 * Build turns the material table into one set of plans per index and bakes the closures that allow
 * it. The per-hit methods look up a material's plans, point a shading record at the inputs and
 * outputs, bind the parameter block and run one plan. They modify no member, while Build and
 * RefreshParameters refill the baked closures those hits may read, so neither may overlap with
 * shading.
 */
#include "Integrator/Internal/MaterialHandler/DefaultJITMaterialHandler.h"

#include "Integrator/Internal/MaterialHandler/PlanBinding.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/ShaderDiagnostics.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace orvane {
void DefaultJITMaterialHandler::Build(compute::Device &, compute::Stream &, const DeviceResource *resource_) {
    resource = resource_;
    std::shared_ptr<const Polymorphic<MaterialInstance>> table = resource ? resource->shading.materials : nullptr;
    // The same table keeps its plans, but the closures are baked again because the parameter
    // values may have changed since.
    if (table && table == builtTable && plans.size() == table->size()) {
        baked.Bake(plans, resource);
        return;
    }
    // Plans go before the table reference that keeps their instances alive is replaced.
    plans.clear();
    builtTable = std::move(table);
    // Baking the empty list discards the previous table's closures, which matters when there is no
    // new table and the method returns next.
    baked.Bake(plans, resource);
    if (!builtTable) return;
    const Polymorphic<MaterialInstance> *const materials = builtTable.get();
    plans.reserve(materials->size());
    for (uint32_t i = 0; i < materials->size(); ++i) {
        const MaterialInstance *instance = (*materials)[i];
        if (!instance) {
            // Invalid plans: no closure (type 0), opaque, no transmission.
            plans.emplace_back();
            continue;
        }
        ShaderDiagnostics diagnostics{MaterialNameOf(*resource, i)};
        plans.push_back(BuildSurfacePlans(*instance, diagnostics, resource));
    }
    baked.Bake(plans, resource);
}

bool DefaultJITMaterialHandler::RefreshParameters(compute::Stream &stream) const {
    const bool uploaded = MaterialHandler::RefreshParameters(stream);
    // Baking comes after the base refresh, so that it reads the refreshed values.
    baked.Bake(plans, resource);
    return uploaded;
}

const SurfacePlans *DefaultJITMaterialHandler::Plans(uint materialIndex) const {
    if (plans.size() == 1) return &plans.front();
    return materialIndex < plans.size() ? &plans[materialIndex] : nullptr;
}

void DefaultJITMaterialHandler::BindParameters(ShadingPoint &point) const { BindPlanParameters(resource, point); }

void DefaultJITMaterialHandler::BindParameters(ShadingBatch &batch) const { BindPlanParameters(resource, batch); }

uint DefaultJITMaterialHandler::FillSurfaceClosure(float2 u, const ShaderGlobals &sg, const uint &materialIndex,
                                                   SurfaceClosure *closure) const {
    const SurfacePlans *p = Plans(materialIndex);
    if (!p || !closure) return 0u;
    ShadingPoint point;
    point.globals = &sg;
    point.u = u;
    point.closure = closure;
    BindParameters(point);
    return ClosureResultBits(p->closure.Run(point));
}

void DefaultJITMaterialHandler::FillSurfaceClosures(uint materialIndex, const MaterialBatch &batch,
                                                    PlanWorkspace &workspace) const {
    const SurfacePlans *p = Plans(materialIndex);
    if (!p || !batch.closures || !batch.globals) {
        // Types of 0 tell the caller that no closure was filled, instead of leaving stale values
        // in its array.
        if (batch.bsdfTypes) std::fill(batch.bsdfTypes, batch.bsdfTypes + batch.count, 0u);
        return;
    }
    std::array<float4, ShaderPlan::kMaxLanes> results;
    ShadingBatch run;
    BindParameters(run);
    run.results = results.data();
    // A run takes at most kMaxLanes hits: a count of 2 * kMaxLanes + 3 gives two full runs and one
    // of 3. The results array is reused, so each run's types are copied out before the next.
    for (uint32_t first = 0; first < batch.count; first += ShaderPlan::kMaxLanes) {
        const uint32_t count = std::min<uint32_t>(ShaderPlan::kMaxLanes, batch.count - first);
        run.count = count;
        run.globals = batch.globals + first;
        run.u = batch.u ? batch.u + first : nullptr;
        run.closures = batch.closures + first;
        p->closure.Run(run, workspace);
        if (batch.bsdfTypes)
            for (uint32_t i = 0; i < count; ++i) batch.bsdfTypes[first + i] = ClosureResultBits(results[i]);
    }
}

float3 DefaultJITMaterialHandler::EvaluateOpacity(uint materialIndex, const ShaderGlobals &sg, float2 u,
                                                  bool) const {
    const SurfacePlans *p = Plans(materialIndex);
    // Without an opacity result the surface is fully opaque.
    if (!p || !p->opacity.Valid() || !p->opacity.HasResult()) return float3{1.0f, 1.0f, 1.0f};
    ShadingPoint point;
    point.globals = &sg;
    point.u = u;
    BindParameters(point);
    const float4 o = p->opacity.Run(point);
    return float3{o.x, o.y, o.z};
}

void DefaultJITMaterialHandler::FillTransmissionClosure(uint materialIndex, const ShaderGlobals &sg, float2 u,
                                                        TransmissionClosure &transmission) const {
    const SurfacePlans *p = Plans(materialIndex);
    // With no plans for the index, the caller's transmission record is left as it was.
    if (!p) return;
    ShadingPoint point;
    point.globals = &sg;
    point.u = u;
    point.transmission = &transmission;
    BindParameters(point);
    p->transmission.Run(point);
}

} // namespace orvane
