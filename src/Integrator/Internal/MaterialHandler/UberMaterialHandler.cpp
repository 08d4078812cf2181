/*
 * Serves each material of the table in one of two ways: uber materials get their surface closure
 * from a flat record, the others from a compiled closure plan. Build must run first, as it
 * classifies the materials, builds the plans and uploads the records; the evaluation methods then
 * choose the path by the per-material flag. Opacity and transmission go through plans on both
 * paths. After parameter edits, RefreshParameters rewrites the existing buffers in place and asks
 * for a new Build when their sizes no longer fit.
 */
#include "Integrator/Internal/MaterialHandler/UberMaterialHandler.h"

#include "Integrator/Internal/MaterialHandler/GraphMaterialInstance.h"
#include "Integrator/Internal/MaterialHandler/PlanBinding.h"
#include "Integrator/Internal/MaterialHandler/UberMaterialBuild.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/ShaderDiagnostics.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace orvane {

namespace {

// Replaces the buffer with one of exactly the host list's size. It waits for the copy to finish,
// so the host list may be destroyed as soon as this returns.
template <typename T>
void Upload(const compute::Device &device, compute::Stream &stream, compute::Buffer<T> &buffer,
            const std::vector<T> &host) {
    buffer = device.create_buffer<T>(host.size());
    stream << buffer.copy_from(host.data()) << compute::synchronize();
}

} // namespace

// The host lists Build uploads; the three texture lists are padded to one
// entry so that no buffer is empty.
struct UberMaterialHandler::HostTables {
    // Holds one record for each table entry, including those that are not uber, so that a material
    // index is also its record index.
    std::vector<UberMaterialData> records;
    std::vector<int> textureIndices;
    std::vector<UberPrimvarBinding> faceIdBindings;
    std::vector<UberPrimvarBinding> uvBindings;
};

UberMaterialHandler::~UberMaterialHandler() = default;

// Reads the graphs in index order using the flags, table and resource that Build stored. Build and
// RefreshParameters both rely on it, so unchanged bindings land at the same offsets each time.
UberMaterialHandler::HostTables UberMaterialHandler::ReadTables() const {
    HostTables t;
    t.records.resize(uber.size());
    for (uint32_t i = 0; i < uber.size(); ++i) {
        if (!uber[i]) continue;
        const auto *instance = dynamic_cast<const GraphMaterialInstance *>((*builtTable)[i]);
        if (instance)
            t.records[i] = GetUberMaterialData(resource, *instance, t.textureIndices, t.faceIdBindings, t.uvBindings);
    }
    // The padding cannot be mistaken for data: -1 reads as a tile that is not loaded, and a
    // default binding covers the empty instance range [0, 0).
    if (t.textureIndices.empty()) t.textureIndices.push_back(-1);
    if (t.faceIdBindings.empty()) t.faceIdBindings.push_back({});
    if (t.uvBindings.empty()) t.uvBindings.push_back({});
    return t;
}

void UberMaterialHandler::Build(compute::Device &device, compute::Stream &stream, const DeviceResource *resource_) {
    resource = resource_;
    nonUberMaterials.clear();
    uber.clear();
    plans.clear();
    // Only the pointer to the table is kept, so the table must stay alive while parameters are
    // refreshed. A null table is treated as one with no materials.
    builtTable = resource ? resource->shading.materials : nullptr;
    const size_t n = builtTable ? builtTable->size() : 0;
    uber.assign(n, 0);
    // The lists were cleared above, so every entry starts as an empty plan and nothing remains
    // from an earlier build.
    plans.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        const MaterialInstance *instance = (*builtTable)[i];
        if (instance && IsUberMaterial(*instance)) {
            uber[i] = 1;
            ShaderDiagnostics diagnostics{MaterialNameOf(*resource, i)};
            // No closure plan is needed here, because the fill methods take the record for a
            // flagged material.
            plans[i] = BuildOpacityAndTransmissionPlans(*instance, diagnostics, resource);
            continue;
        }
        logger::message("{} is not uber material!", i);
        // A null instance is listed here too; it gets no plans and therefore evaluates to the
        // defaults.
        nonUberMaterials.push_back(static_cast<int>(i));
        if (instance) {
            ShaderDiagnostics diagnostics{MaterialNameOf(*resource, i)};
            plans[i] = BuildSurfacePlans(*instance, diagnostics, resource);
        }
    }

    // Must follow the loop, since it reads the flags set there.
    const HostTables t = ReadTables();
    // The record list is the one list without padding, so a table without materials drops the old
    // buffer instead of creating an empty one.
    if (n > 0) Upload(device, stream, materialDataBuffer, t.records);
    else materialDataBuffer = {};
    Upload(device, stream, textureIndexBuffer, t.textureIndices);
    Upload(device, stream, ptexFaceIdBindingBuffer, t.faceIdBindings);
    Upload(device, stream, ptexUVBindingBuffer, t.uvBindings);
}

// Reads the graphs again but keeps the classification from the last Build. False means that the
// new values were not all taken over.
bool UberMaterialHandler::RefreshParameters(compute::Stream &stream) const {
    if (!MaterialHandler::RefreshParameters(stream)) return false;
    if (!builtTable) return true;
    const HostTables t = ReadTables();
    // The copies below go into buffers of fixed size, so every list must have kept its length.
    // Switching a plain texture to a UDIM one, for example, appends a tile table and ends here
    // before any record is written.
    if (t.records.size() != materialDataBuffer.size() || t.textureIndices.size() != textureIndexBuffer.size() ||
        t.faceIdBindings.size() != ptexFaceIdBindingBuffer.size() ||
        t.uvBindings.size() != ptexUVBindingBuffer.size()) {
        logger::warning("the uber material records changed shape (a texture binding was edited); "
                        "the material handler must be built again");
        return false;
    }
    if (!t.records.empty()) stream << materialDataBuffer.copy_from(t.records.data());
    // The wait at the end is required, because the copies read from vectors that die with this
    // function. These three lists are never empty, thanks to their padding.
    stream << textureIndexBuffer.copy_from(t.textureIndices.data())
           << ptexFaceIdBindingBuffer.copy_from(t.faceIdBindings.data())
           << ptexUVBindingBuffer.copy_from(t.uvBindings.data()) << compute::synchronize();
    return true;
}

// Returns views that own nothing. Build replaces the buffers behind them, so they must be fetched
// again after it.
UberMaterialBuffers UberMaterialHandler::Buffers() const {
    return {materialDataBuffer.view(), textureIndexBuffer.view(), ptexFaceIdBindingBuffer.view(),
            ptexUVBindingBuffer.view()};
}

uint UberMaterialHandler::FillSurfaceClosure(float2 u, const ShaderGlobals &sg, const uint &materialIndex,
                                             SurfaceClosure *closure) const {
    // A tag outside the table takes the safe default: closure untouched, type 0.
    if (!closure || materialIndex >= plans.size()) return 0u;
    if (uber[materialIndex]) {
        // The standard-surface closure fill returns type 0 on the graph path too.
        FillClosureWithUberData(resource, Buffers(), materialIndex, sg, closure);
        return 0u;
    }
    // An entry without a usable closure plan, such as that of a null instance, leaves the closure
    // untouched and reports type 0.
    const ShaderPlan &plan = plans[materialIndex].closure;
    if (!plan.Valid()) return 0u;
    ShadingPoint point;
    point.globals = &sg;
    point.u = u;
    point.closure = closure;
    BindPlanParameters(resource, point);
    return ClosureResultBits(plan.Run(point));
}

// Runs the plan over the batch in pieces of at most kMaxLanes hits. A batch of two full pieces and
// three more hits takes three runs, the last with a count of 3. The caller has checked the plan
// and the batch's pointers.
void UberMaterialHandler::RunClosurePlan(const SurfacePlans &p, const MaterialBatch &batch,
                                         PlanWorkspace &workspace) const {
    std::array<float4, ShaderPlan::kMaxLanes> results;
    ShadingBatch run;
    BindPlanParameters(resource, run);
    // Every piece writes into this same array, so the types must be copied out before the next
    // run.
    run.results = results.data();
    for (uint32_t first = 0; first < batch.count; first += ShaderPlan::kMaxLanes) {
        const uint32_t count = std::min<uint32_t>(ShaderPlan::kMaxLanes, batch.count - first);
        run.count = count;
        run.globals = batch.globals + first;
        // The random numbers are optional, and a null pointer has to stay null instead of being
        // advanced.
        run.u = batch.u ? batch.u + first : nullptr;
        run.closures = batch.closures + first;
        p.closure.Run(run, workspace);
        if (batch.bsdfTypes)
            for (uint32_t i = 0; i < count; ++i) batch.bsdfTypes[first + i] = ClosureResultBits(results[i]);
    }
}

void UberMaterialHandler::FillSurfaceClosures(uint materialIndex, const MaterialBatch &batch,
                                              PlanWorkspace &workspace) const {
    // The index check comes first in each condition below, so the flag is never read out of range;
    // Build gives both lists the same length.
    const bool served = materialIndex < plans.size() && batch.closures && batch.globals;
    if (served && !uber[materialIndex] && plans[materialIndex].closure.Valid()) {
        RunClosurePlan(plans[materialIndex], batch, workspace);
        return;
    }
    if (served && uber[materialIndex]) {
        // Fetched once for the batch, as the views are the same for every hit.
        const UberMaterialBuffers buffers = Buffers();
        for (uint32_t i = 0; i < batch.count; ++i)
            FillClosureWithUberData(resource, buffers, materialIndex, *batch.globals[i], batch.closures[i]);
    }
    // Reached by uber materials, whose type is 0 as in the single-hit method, and by batches that
    // could not be served. The types are thus written on every path when the caller asked for
    // them.
    if (batch.bsdfTypes) std::fill(batch.bsdfTypes, batch.bsdfTypes + batch.count, 0u);
}

// Falls back to fully opaque when the index is out of range or the plan yields no value.
float3 UberMaterialHandler::EvaluateOpacity(uint materialIndex, const ShaderGlobals &sg, float2 u, bool) const {
    if (materialIndex >= plans.size()) return float3{1.0f, 1.0f, 1.0f};
    const ShaderPlan &plan = plans[materialIndex].opacity;
    if (!plan.Valid() || !plan.HasResult()) return float3{1.0f, 1.0f, 1.0f};
    ShadingPoint point;
    point.globals = &sg;
    point.u = u;
    BindPlanParameters(resource, point);
    const float4 o = plan.Run(point);
    return float3{o.x, o.y, o.z};
}

// The plan delivers its result by writing through point.transmission, so its return value is
// dropped. An index outside the table leaves the caller's closure as it was.
void UberMaterialHandler::FillTransmissionClosure(uint materialIndex, const ShaderGlobals &sg, float2 u,
                                                  TransmissionClosure &transmission) const {
    if (materialIndex >= plans.size()) return;
    ShadingPoint point;
    point.globals = &sg;
    point.u = u;
    point.transmission = &transmission;
    BindPlanParameters(resource, point);
    plans[materialIndex].transmission.Run(point);
}

} // namespace orvane
