#pragma once
// The participating media of a render as the path tracers see them: the walk
// through the media along a traced segment, light sampling from a point
// inside a medium, and the transmittance of a shadow segment.
//
// This handler treats every medium as clear: a walk passes through unchanged
// (no scattering, no absorption, no emission), the transmittance of every
// segment is 1, and light sampling in a medium yields no sample. Media with
// density, scattering and emission grow from here.
//
// Kernel-side operations are const and run on many threads at once; a path
// runs on one thread from Initialize to its end, so per-path nested-volume
// state is kept per thread.

#include "Internal/Records/LightSample.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Integrator/Internal/Volume/VolumeSample.h"
#include "Internal/Records/VolumeClosure.h"

#include <orvane/compute/Math.h>
#include <orvane/compute/Ray.h>

#include <memory>

namespace orvane {

class DeviceResource;
class LightSampler;

class VolumeHandler {
public:
    // The handler for `resource`, or empty when the resource holds no volume
    // data (no volume accel and no volume instance): the path tracers then
    // trace without walking media.
    static std::unique_ptr<VolumeHandler> CreateVolumeHandler(const DeviceResource *resource);

    explicit VolumeHandler(const DeviceResource *resource);
    virtual ~VolumeHandler() = default;

    // Per-path start: resets the nested-volume state of the calling thread.
    virtual void Initialize() const;

    // Walks the media along `ray` towards `hit` (a miss: to the ray's t_max);
    // the walk either passes through or stops at a scattering event.
    virtual VolumeSample TraversePath(compute::Ray ray, const compute::CommittedHit &hit,
                                      const compute::uint4 &depthRecord, SamplerState &sampler) const;
    VolumeSample TraversePath(compute::Ray ray, const compute::CommittedHit &hit, const compute::uint4 &depthRecord,
                              SamplerState *sampler) const {
        return TraversePath(ray, hit, depthRecord, *sampler);
    }

    // A light sample for next-event estimation from `position` inside a
    // medium whose closure is `closure`, looking along `direction`. A sample
    // with pdf 0 adds nothing.
    virtual LightSample SampleVolumeLighting(const DeviceResource *resource, SamplerState &sampler,
                                             const LightSampler *lightSampler, const compute::float3 &position,
                                             const compute::float3 &direction, const VolumeClosure &closure,
                                             bool flag) const;

    // Transmittance of the media from `origin` along `direction` over
    // `distance`. May move sg.position; callers save and restore it.
    virtual compute::float3 Visibility(const compute::float3 &origin, const compute::float3 &direction,
                                       ShaderGlobals &sg, float distance, SamplerState &sampler) const;

    const DeviceResource *Resource() const { return resource; }

protected:
    const DeviceResource *resource;
};

} // namespace orvane
