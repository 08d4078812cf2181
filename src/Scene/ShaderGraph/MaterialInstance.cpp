/*
 * Builds finished plans from a material instance. Each single-plan function opens a labelled
 * PlanBuilder, lets the instance emit its steps with the builder's sample and globals, sets a
 * result if the operation has one, and finishes. The grouped builders call these in a fixed order
 * with one shared diagnostics record.
 */
#include "Scene/ShaderGraph/MaterialInstance.h"

namespace orvane {

ShaderPlan BuildClosurePlan(const MaterialInstance &instance, ShaderDiagnostics &diagnostics,
                            const DeviceResource *resource) {
    // A material named "Glass" gets the label "Glass closure".
    PlanBuilder plan{diagnostics.MaterialName() + " closure", &diagnostics, resource};
    plan.SetResult(instance.FillClosure(plan, plan.SampleU(), plan.Globals()));
    return plan.Finish();
}

ShaderPlan BuildOpacityPlan(const MaterialInstance &instance, ShaderDiagnostics &diagnostics,
                            const DeviceResource *resource, bool shadowRay, const std::string &label) {
    // An empty label selects the default; a caller that builds opacity plans for both values of
    // `shadowRay` can pass a label to tell them apart.
    PlanBuilder plan{label.empty() ? diagnostics.MaterialName() + " opacity" : label, &diagnostics, resource};
    plan.SetResult(instance.EvaluateOpacity(plan, plan.SampleU(), plan.Globals(), shadowRay));
    return plan.Finish();
}

ShaderPlan BuildTransmissionPlan(const MaterialInstance &instance, ShaderDiagnostics &diagnostics,
                                 const DeviceResource *resource) {
    PlanBuilder plan{diagnostics.MaterialName() + " transmission", &diagnostics, resource};
    // No SetResult here: the steps fill the transmission closure and the operation returns no
    // value.
    instance.FillTransmissionClosure(plan, plan.SampleU(), plan.Globals());
    return plan.Finish();
}

SurfacePlans BuildSurfacePlans(const MaterialInstance &instance, ShaderDiagnostics &diagnostics,
                               const DeviceResource *resource) {
    // In this order: with "jit" off each plan appends its parameter slots.
    SurfacePlans plans;
    plans.closure = BuildClosurePlan(instance, diagnostics, resource);
    // This is the opacity with the shadow-ray flag off; a plan with it on needs its own
    // BuildOpacityPlan call.
    plans.opacity = BuildOpacityPlan(instance, diagnostics, resource, false);
    plans.transmission = BuildTransmissionPlan(instance, diagnostics, resource);
    return plans;
}

SurfacePlans BuildOpacityAndTransmissionPlans(const MaterialInstance &instance, ShaderDiagnostics &diagnostics,
                                              const DeviceResource *resource) {
    SurfacePlans plans;
    // Opacity comes before transmission as in BuildSurfacePlans, which keeps the relative order of
    // the parameter slots they append.
    plans.opacity = BuildOpacityPlan(instance, diagnostics, resource, false);
    plans.transmission = BuildTransmissionPlan(instance, diagnostics, resource);
    return plans;
}

} // namespace orvane
