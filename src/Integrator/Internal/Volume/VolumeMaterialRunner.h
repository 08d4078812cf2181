#pragma once
// Runs the volume materials of one device scene: the plans of every entry of
// DeviceGeometry::volumeMaterials (majorant, density, emission, whether it
// emits, scattering closure), built once when the integrator sets up its
// components, as the surface material handlers build theirs, and run per
// sample with the volume's record (ShadingPoint::volume) and, for the
// closure, the caller's VolumeClosure (ShadingPoint::volumeClosure).
//
// The medium walk and the volume light both go through it. A record's
// material is the low 16 bits of its materialIdx; a tag outside the table
// (and a plan that failed to build) answers 0: no majorant, no density, no
// emission, not emissive, the closure left as it was.
//
// Kernel-side operations are const and run on many threads at once; each
// run uses a workspace of the calling thread and allocates nothing once that
// has grown to the plans' size.

#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Records/VolumeClosure.h"
#include "Internal/Records/VolumeInstance.h"
#include "Scene/ShaderGraph/ShaderPlan.h"

#include <orvane/compute/Math.h>

#include <cstddef>
#include <vector>

namespace orvane {

class DeviceResource;

class VolumeMaterialRunner final : public VolumeLightEmission {
public:
    // Builds the plans of the resource's volume materials (none without a
    // resource or table). Parameter slots the plans take join the shader
    // nodes' block, which the caller uploads afterwards.
    explicit VolumeMaterialRunner(const DeviceResource *resource);

    // The material's majorant: an upper bound of its extinction.
    float OpacityScale(const VolumeInstance &volume) const;
    // The density at the point `sg` describes, as a fraction of the majorant
    // (not clamped).
    float Density(const VolumeInstance &volume, const ShaderGlobals &sg) const;
    bool IsEmissive(const VolumeInstance &volume) const;
    compute::float3 Emission(const VolumeInstance &volume, const ShaderGlobals &sg) const override;
    void FillClosure(const VolumeInstance &volume, const ShaderGlobals &sg, VolumeClosure &closure) const;

    size_t MaterialCount() const noexcept { return plans.size(); }

private:
    struct Plans {
        ShaderPlan opacityScale;
        ShaderPlan density;
        ShaderPlan isEmissive;
        ShaderPlan emission;
        ShaderPlan closure;
    };
    const Plans *PlansOf(const VolumeInstance &volume) const noexcept;
    compute::float4 Run(const ShaderPlan &plan, const VolumeInstance &volume, const ShaderGlobals &sg,
                        VolumeClosure *closure) const;

    const DeviceResource *resource;
    std::vector<Plans> plans;
    // The globals of the queries that take only the record.
    ShaderGlobals recordGlobals{SHADER_GLOBAL_VOLUME};
};

} // namespace orvane
