/*
 * Turns the table of volume materials into shader plans once, in the constructor, and afterwards
 * answers each query by running one of them. A query finds its plans through the material tag in
 * the volume's record, and Run then packs record, globals and closure into a ShadingPoint. Nothing
 * here changes the plans after construction, so the const queries share them.
 */
#include "Integrator/Internal/Volume/VolumeMaterialRunner.h"

#include "Integrator/Internal/MaterialHandler/PlanBinding.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/PlanBuilder.h"
#include "Scene/ShaderGraph/ShaderDiagnostics.h"
#include "Scene/ShaderGraph/VolumeMaterialInstance.h"

#include <cstring>
#include <string>

namespace orvane {

namespace {

// Runs `build` at once, before Finish, so the callers' lambdas may capture the loop's locals by
// reference.
template <typename Build>
ShaderPlan BuildPlan(const std::string &name, ShaderDiagnostics &diagnostics, const DeviceResource *resource,
                     Build &&build) {
    PlanBuilder plan{name, &diagnostics, resource};
    build(plan);
    return plan.Finish();
}

} // namespace

VolumeMaterialRunner::VolumeMaterialRunner(const DeviceResource *resource_) : resource{resource_} {
    const Polymorphic<VolumeMaterialInstance> *table = resource ? resource->geometry.volumeMaterials.get() : nullptr;
    if (!table) return;
    // Sized before the loop, so that a plan's index equals its material's tag and the reference
    // `p` is not moved by growth. A null entry keeps its place, or later tags would select the
    // wrong material.
    plans.resize(table->size());
    for (uint32_t tag = 0; tag < table->size(); ++tag) {
        const VolumeMaterialInstance *material = (*table)[tag];
        if (!material) continue; // invalid plans: every query answers 0
        const std::string name = "volume material " + std::to_string(tag);
        ShaderDiagnostics diagnostics{name};
        Plans &p = plans[tag];
        p.opacityScale = BuildPlan(name + " opacity scale", diagnostics, resource,
                                   [&](PlanBuilder &plan) { plan.SetResult(material->OpacityScale(plan)); });
        p.density = BuildPlan(name + " density", diagnostics, resource,
                              [&](PlanBuilder &plan) { plan.SetResult(material->Density(plan, plan.Globals())); });
        p.isEmissive = BuildPlan(name + " emissive", diagnostics, resource,
                                 [&](PlanBuilder &plan) { plan.SetResult(material->IsEmissive(plan)); });
        p.emission = BuildPlan(name + " emission", diagnostics, resource,
                               [&](PlanBuilder &plan) { plan.SetResult(material->Emission(plan, plan.Globals())); });
        p.closure = BuildPlan(name + " closure", diagnostics, resource,
                              [&](PlanBuilder &plan) { material->FillClosure(plan, plan.Globals()); });
    }
}

const VolumeMaterialRunner::Plans *VolumeMaterialRunner::PlansOf(const VolumeInstance &volume) const noexcept {
    // Only the tag bits select a material: a materialIdx of 0x00030002 gives tag 2, which needs at
    // least three table entries. Null sends the callers to their zero answer.
    const uint32_t tag = volume.materialIdx & kVolumeMaterialTagMask;
    return tag < plans.size() ? &plans[tag] : nullptr;
}

compute::float4 VolumeMaterialRunner::Run(const ShaderPlan &plan, const VolumeInstance &volume,
                                          const ShaderGlobals &sg, VolumeClosure *closure) const {
    // The point only borrows the caller's objects and lives for this one run. Parameters are bound
    // before the plan reads them.
    ShadingPoint point;
    point.globals = &sg;
    point.volume = &volume;
    point.volumeClosure = closure;
    BindPlanParameters(resource, point);
    return plan.Run(point);
}

float VolumeMaterialRunner::OpacityScale(const VolumeInstance &volume) const {
    const Plans *p = PlansOf(volume);
    return p ? Run(p->opacityScale, volume, recordGlobals, nullptr).x : 0.0f;
}

float VolumeMaterialRunner::Density(const VolumeInstance &volume, const ShaderGlobals &sg) const {
    const Plans *p = PlansOf(volume);
    return p ? Run(p->density, volume, sg, nullptr).x : 0.0f;
}

bool VolumeMaterialRunner::IsEmissive(const VolumeInstance &volume) const {
    const Plans *p = PlansOf(volume);
    if (!p) return false;
    const compute::float4 r = Run(p->isEmissive, volume, recordGlobals, nullptr);
    // The answer is a bit pattern, not a number: an integer 1 read as a float is about 1.4e-45,
    // which a float comparison may flush to zero. Copying the bytes keeps it true.
    uint32_t bits;
    std::memcpy(&bits, &r.x, sizeof bits);
    return bits != 0u;
}

compute::float3 VolumeMaterialRunner::Emission(const VolumeInstance &volume, const ShaderGlobals &sg) const {
    const Plans *p = PlansOf(volume);
    if (!p) return compute::float3{0.0f, 0.0f, 0.0f};
    return Run(p->emission, volume, sg, nullptr).xyz();
}

void VolumeMaterialRunner::FillClosure(const VolumeInstance &volume, const ShaderGlobals &sg,
                                       VolumeClosure &closure) const {
    if (const Plans *p = PlansOf(volume)) Run(p->closure, volume, sg, &closure);
}

} // namespace orvane
