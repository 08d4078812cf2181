#pragma once
// Straight rays: one closest-hit query over the device scene's accels, with
// the resource's curve basis. The default tracer.

#include "Integrator/Internal/RayTracer/RayTracer.h"

namespace orvane {

class LinearRayTracer : public RayTracer {
public:
    compute::CommittedHit Trace(const DeviceResource *resource, compute::Ray &ray, const uint32_t &skipInstance,
                                const uint32_t &skipPrimitive, const uint32_t &mask) const override;
    compute::CommittedHit TraceTemporal(const DeviceResource *resource, compute::Ray &ray,
                                        const uint32_t &skipInstance, const uint32_t &skipPrimitive,
                                        const uint32_t &mask, const float &time) const override;
    bool Occluded(const DeviceResource *resource, compute::Ray &ray, const uint32_t &skipInstance,
                  const uint32_t &skipPrimitive, const uint32_t &mask) const override;
    bool OccludedTemporal(const DeviceResource *resource, compute::Ray &ray, const uint32_t &skipInstance,
                          const uint32_t &skipPrimitive, const uint32_t &mask, const float &time) const override;
    // Traces, then walks the media along the segment to the hit, whatever
    // the path's depth.
    compute::CommittedHit TraceVolumetric(const DeviceResource *resource, compute::Ray &ray,
                                          const uint32_t &skipInstance, const uint32_t &skipPrimitive,
                                          const uint32_t &mask, const compute::uint4 &depthRecord,
                                          VolumeHandler *volumeHandler, RayVolumeState &volumeState,
                                          SamplerState &sampler, VolumeSample &sample) const override;
};

} // namespace orvane
