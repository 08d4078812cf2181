#pragma once
// The kernel-side form of a surface material: builds the steps that fill the
// surface closure of a hit (its value is the BSDF_TYPE to shade with), that
// give the shadow opacity, and that fill the transmission closure. The
// material handlers build one plan per operation and material and dispatch
// over them by material index.

#include "Scene/ShaderGraph/PlanBuilder.h"

#include <cstdint>
#include <vector>

namespace orvane {

struct ShaderGlobals;

class MaterialInstance {
public:
    virtual ~MaterialInstance() = default;
    virtual Var<uint> FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg) const = 0;
    virtual Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, bool flag) const = 0;
    virtual void FillTransmissionClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg) const = 0;
    // Whether the material writes custom AOVs.
    virtual bool WriteCustomAOV() const { return false; }
    // Host side, while the kernels of a preparation are built (after the
    // parameter block was reset, before it is uploaded): prepares what
    // WriteCustomAOV below runs, for the AOVs that `resource` registers now.
    // Must not be called while WriteCustomAOV may run.
    virtual void BuildCustomAOVPlan(const DeviceResource *resource) { (void)resource; }
    // Kernel side: for each custom AOV the material's AOV graph outputs at the
    // shading point, the AOV's aovBuffer offset in an entry of `ids` and its
    // value in the same entry of `values`; untouched entries keep their
    // contents (callers fill ids with -1). A material without an AOV graph,
    // or whose AOV plan was not built, writes nothing.
    virtual void WriteCustomAOV(const ShaderGlobals &sg, int (&ids)[8], compute::float3 (&values)[8]) const {
        (void)sg, (void)ids, (void)values;
    }

    // Hash of the material's name (MurmurHash3 x86-32, seed 0); 0 until the
    // concrete instance sets it.
    uint32_t nameHash = 0;
};

// The three plans of one surface material. Run `closure` with a zeroed
// SurfaceClosure in ShadingPoint::closure (the result's x holds the
// BSDF_TYPE bits), `opacity` for the float3 opacity, `transmission` with a
// zeroed TransmissionClosure.
struct SurfacePlans {
    ShaderPlan closure;
    ShaderPlan opacity;
    ShaderPlan transmission;
};

// Whether some closure plan of the table reads the shading record's light
// sample.
inline bool ClosureReadsLightSample(const std::vector<SurfacePlans> &plans) {
    for (const SurfacePlans &p : plans)
        if (p.closure.ReadsLightSample()) return true;
    return false;
}

// The optional parts of the shading record that some plan of the table reads
// (ShaderPlan::RecordReads), over all three plans of every material.
inline unsigned PlansRecordReads(const std::vector<SurfacePlans> &plans) {
    unsigned parts = 0;
    for (const SurfacePlans &p : plans)
        parts |= p.closure.RecordReads() | p.opacity.RecordReads() | p.transmission.RecordReads();
    return parts;
}

// Builds the three plans (closure, opacity, transmission, in this order);
// problems go to `diagnostics`, one record for the whole material.
SurfacePlans BuildSurfacePlans(const MaterialInstance &instance, ShaderDiagnostics &diagnostics,
                               const DeviceResource *resource = nullptr);
// The opacity and transmission plans only (the closure plan left empty), for
// handlers that fill closures another way.
SurfacePlans BuildOpacityAndTransmissionPlans(const MaterialInstance &instance, ShaderDiagnostics &diagnostics,
                                              const DeviceResource *resource = nullptr);

// The single plans. Plans are labelled with the diagnostics' material name
// and the operation; `label` replaces the opacity plan's label when given.
// shadowRay is the opacity flag of shadow rays.
ShaderPlan BuildClosurePlan(const MaterialInstance &instance, ShaderDiagnostics &diagnostics,
                            const DeviceResource *resource = nullptr);
ShaderPlan BuildOpacityPlan(const MaterialInstance &instance, ShaderDiagnostics &diagnostics,
                            const DeviceResource *resource, bool shadowRay, const std::string &label = {});
ShaderPlan BuildTransmissionPlan(const MaterialInstance &instance, ShaderDiagnostics &diagnostics,
                                 const DeviceResource *resource = nullptr);

} // namespace orvane
