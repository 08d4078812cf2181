#include "Integrator/Internal/Volume/VolumeHandler.h"

#include "Internal/Records/VolumeInstance.h"
#include "Internal/Records/DeviceResource.h"

namespace orvane {
namespace {

bool HasVolumes(const DeviceResource &resource) {
    // The volume build keeps its accel only when it placed some volume.
    if (resource.volumeAccel) return true;
    return resource.volumeInstances && resource.volumeInstances->size() > 0;
}

} // namespace

std::unique_ptr<VolumeHandler> VolumeHandler::CreateVolumeHandler(const DeviceResource *resource) {
    if (!resource || !HasVolumes(*resource)) return nullptr;
    return std::make_unique<VolumeHandler>(resource);
}

VolumeHandler::VolumeHandler(const DeviceResource *resource_) : resource{resource_} {}

void VolumeHandler::Initialize() const {}

VolumeSample VolumeHandler::TraversePath(compute::Ray, const compute::CommittedHit &, const compute::uint4 &,
                                         SamplerState &) const {
    // A clear medium: the segment passes with its throughput unchanged.
    VolumeSample sample;
    sample.weight = compute::float3{1.0f, 1.0f, 1.0f};
    return sample;
}

LightSample VolumeHandler::SampleVolumeLighting(const DeviceResource *, SamplerState &, const LightSampler *,
                                                const compute::float3 &, const compute::float3 &,
                                                const VolumeClosure &, bool) const {
    // No scattering, so nothing to light: pdf 0 adds nothing.
    return LightSample{};
}

compute::float3 VolumeHandler::Visibility(const compute::float3 &, const compute::float3 &, ShaderGlobals &, float,
                                          SamplerState &) const {
    return compute::float3{1.0f, 1.0f, 1.0f};
}

} // namespace orvane
