/*
 * Runs each eligible material's closure plan once against an empty shading record and keeps the
 * result under the material's index. A second copy is then put through the BSDF's ahead-of-hit
 * transform, and each Bake replaces the previous results.
 */
#include "Integrator/Internal/MaterialHandler/BakedClosures.h"

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/MaterialHandler/PlanBinding.h"
#include "Internal/Records/DeviceResource.h"

namespace orvane {

void BakedClosures::Bake(const std::vector<SurfacePlans> &plans, const DeviceResource *resource) {
    // Resetting every entry leaves skipped materials unbaked, and drops old transformedBy pointers
    // before the table that owns their objects is released.
    entries.assign(plans.size(), BakedClosure{});
    anyBaked = false;
    bsdfTable = resource != nullptr ? resource->shading.bsdfs : nullptr;
    const auto &parameters = ShaderNode::ParametersOf(resource).Data();
    for (size_t i = 0; i < plans.size(); ++i) {
        const ShaderPlan &plan = plans[i].closure;
        if (!plan.Valid() || !plan.FillsFrameOnlyClosure() ||
            plan.RequiredParameterBytes() > parameters.size())
            continue;
        // Any shading record will do: the members the plan reads of it are
        // the ones Fill copies from the hit.
        const ShaderGlobals sg{};
        BakedClosure &e = entries[i];
        e.closure.weight = 1.0f;
        ShadingPoint point;
        point.globals = &sg;
        point.closure = &e.closure;
        point.resource = resource;
        point.parameters = parameters.data();
        point.parameterBytes = parameters.size();
        e.bsdfType = ClosureResultBits(plan.Run(point));
        e.baked = true;
        anyBaked = true;
        const bsdf::BSDF *b = bsdfTable ? (*bsdfTable)[e.bsdfType] : nullptr;
        e.transformed = e.closure;
        // On failure transformedBy stays null, which BakedClosure::For matches with no BSDF, so
        // hits take the untransformed closure.
        if (b != nullptr && b->TransformClosureAhead(&e.transformed)) e.transformedBy = b;
    }
}

} // namespace orvane
