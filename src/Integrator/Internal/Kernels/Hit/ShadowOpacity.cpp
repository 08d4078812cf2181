/*
 * Builds one opacity plan per transparent-shadow material up front, so that a shadow walk only
 * looks up and runs code. The constructor fills a dense table from material index to plan
 * position, and Evaluate follows it to the plan. The resource is kept as a plain pointer and read
 * again by Evaluate, so it must outlive this object.
 */
#include "Integrator/Internal/Kernels/Hit/ShadowOpacity.h"

#include "Scene/ShaderGraph/MaterialInstance.h"
#include "Integrator/Internal/MaterialHandler/PlanBinding.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/PlanBuilder.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace orvane {

ShadowOpacity::ShadowOpacity(const DeviceResource *res) : resource{res} {
    if (resource == nullptr || resource->shading.opacityMaterials.empty()) return;
    // The last index must be the largest, since it sizes the table: materials {2, 5} give six
    // slots, with slots[2] = 0, slots[5] = 1 and the rest kAbsent.
    const uint32_t largest = *resource->shading.opacityMaterials.rbegin();
    slots.assign(static_cast<size_t>(largest) + 1u, kAbsent);
    for (const uint32_t m : resource->shading.opacityMaterials) {
        // Taken before the push; each pass appends exactly one plan, null on failure, so positions
        // stay aligned.
        slots[m] = static_cast<uint32_t>(plans.size());
        const MaterialInstance *instance = resource->shading.materials ? (*resource->shading.materials)[m] : nullptr;
        if (instance == nullptr) {
            logger::warning("transparent-shadow material {} has no compiled instance; it blocks shadow rays", m);
            plans.emplace_back();
            continue;
        }
        const std::string name = "shadow opacity of material " + std::to_string(m);
        ShaderDiagnostics diagnostics{name};
        auto built = std::make_unique<ShaderPlan>(BuildOpacityPlan(*instance, diagnostics, resource, true, name));
        if (!built->Valid()) {
            logger::warning("the opacity of transparent-shadow material {} did not build; it blocks shadow rays", m);
            built.reset();
        }
        plans.push_back(std::move(built));
    }
    // Counts null plans too, so Empty() stays false even when no plan was built.
    materialCount = plans.size();
}

bool ShadowOpacity::Evaluate(uint32_t material, compute::float2 u, const ShaderGlobals &sg,
                             compute::float3 &opacity) const {
    if (!Contains(material)) return false;
    const ShaderPlan *plan = plans[slots[material]].get();
    if (plan == nullptr) {
        opacity = compute::float3{1.0f};
        return true;
    }
    // The parameter block the kernels read: the device copy when there is
    // one, else the host block.
    ShadingPoint point;
    point.globals = &sg;
    point.u = u;
    BindPlanParameters(resource, point);
    // Running the plan on a shorter block would read past its end, so the surface blocks instead.
    if (plan->RequiredParameterBytes() > point.parameterBytes) {
        opacity = compute::float3{1.0f};
        return true;
    }
    const compute::float4 o = plan->Run(point);
    // fmin/fmax return the number when one operand is NaN: NaN becomes 1.
    opacity = compute::float3{std::fmax(0.0f, std::fmin(1.0f, o.x)), std::fmax(0.0f, std::fmin(1.0f, o.y)),
                              std::fmax(0.0f, std::fmin(1.0f, o.z))};
    return true;
}

} // namespace orvane
