/*
 * Compiles the closure, opacity and transmission plans of one material instance, each with its own
 * builder but all with the same diagnostics and device resource.
 */
#include "Integrator/Internal/MaterialHandler/MaterialInstance.h"

namespace orvane {

SurfacePlans BuildSurfacePlans(const MaterialInstance &instance, ShaderDiagnostics &diagnostics,
                               const DeviceResource *resource) {
    const std::string &name = diagnostics.MaterialName();
    SurfacePlans plans;
    {
        PlanBuilder plan{name + " closure", &diagnostics, resource};
        plan.SetResult(instance.FillClosure(plan, plan.SampleU(), plan.Globals()));
        plans.closure = plan.Finish();
    }
    {
        PlanBuilder plan{name + " opacity", &diagnostics, resource};
        plan.SetResult(instance.EvaluateOpacity(plan, plan.SampleU(), plan.Globals(), false));
        plans.opacity = plan.Finish();
    }
    {
        // The transmission fill returns nothing, so this plan gets no SetResult, unlike the two
        // above.
        PlanBuilder plan{name + " transmission", &diagnostics, resource};
        instance.FillTransmissionClosure(plan, plan.SampleU(), plan.Globals());
        plans.transmission = plan.Finish();
    }
    return plans;
}

} // namespace orvane
