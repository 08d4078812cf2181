#pragma once
// The opacity code of the transparent-shadow materials, taken when a shadow
// query's owner is built: for every material index in
// DeviceShading::opacityMaterials, the plan of its MaterialInstance's
// EvaluateOpacity (the shadow-ray form). Shadow walks run it on the shading
// record of each surface they reach; every other material blocks.
//
// Build it again when the resource's materials change (the integrator's
// re-preparation does). Evaluate is kernel-side: const, any thread.

#include "Internal/Records/ShaderGlobals.h"
#include "Scene/ShaderGraph/ShaderPlan.h"

#include <orvane/compute/Math.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

class DeviceResource;

class ShadowOpacity {
public:
    // No transparent-shadow material: every surface blocks.
    ShadowOpacity() = default;
    explicit ShadowOpacity(const DeviceResource *resource);
    ShadowOpacity(ShadowOpacity &&) noexcept = default;
    ShadowOpacity &operator=(ShadowOpacity &&) noexcept = default;

    // Whether the transparent-shadow set was empty when this was built.
    bool Empty() const noexcept { return materialCount == 0; }
    size_t MaterialCount() const noexcept { return materialCount; }
    // Whether `material` is in the set (has a case of its own).
    bool Contains(uint32_t material) const noexcept {
        return material < slots.size() && slots[material] != kAbsent;
    }

    // The opacity of `material` at the shading point, clamped to [0, 1] per
    // channel (NaN counts as opaque). False, and `opacity` untouched, for a
    // material outside the set. A material whose plan failed to build, or
    // that has no instance, is opaque (1, 1, 1).
    bool Evaluate(uint32_t material, compute::float2 u, const ShaderGlobals &sg, compute::float3 &opacity) const;

private:
    static constexpr uint32_t kAbsent = 0xFFFFFFFFu;
    const DeviceResource *resource = nullptr;
    // Material index to position in `plans`, or kAbsent.
    std::vector<uint32_t> slots;
    // Null: opaque (no instance or an invalid plan).
    std::vector<std::unique_ptr<ShaderPlan>> plans;
    size_t materialCount = 0;
};

} // namespace orvane
