#include "Integrator/Internal/CameraModel/PhysicalCamera.h"

#include "Integrator/Internal/Sampler/SamplerState.h"

namespace orvane {

using namespace compute;

thread_local PhysicalCamera::PathRecord PhysicalCamera::threadRecord;

PhysicalCamera::~PhysicalCamera() {
    if (threadRecord.owner == this) threadRecord.owner = nullptr;
}

PhysicalCamera::PathRecord *PhysicalCamera::BeginPath() const noexcept {
    if (separateKernels) return nullptr;
    threadRecord = PathRecord{};
    threadRecord.owner = this;
    return &threadRecord;
}

PhysicalCamera::PathRecord *PhysicalCamera::Record() const noexcept {
    return !separateKernels && threadRecord.owner == this ? &threadRecord : nullptr;
}

void PhysicalCamera::HooksInSeparateKernels() { separateKernels = true; }

float PhysicalCamera::GenerateCameraRay(uint sampleIndex, uint2 resolution, const KernelCamera &camera,
                                        SamplerState &sampler, float2 filmPosition, float3 &origin,
                                        float3 &direction, float) const {
    const float2 film = filmPosition;
    return GenerateCameraRay(sampleIndex, resolution, camera, sampler, film, origin, direction);
}

float PhysicalCamera::GenerateCameraRay(uint, uint2 resolution, const KernelCamera &camera, SamplerState &sampler,
                                        float2 filmPosition, float3 &origin, float3 &direction) const {
    PathRecord *record = BeginPath();
    const float2 sensor = lens_camera::SensorPoint(camera, resolution, filmPosition);
    // The aim plane lies inside the glass: the front surface's thickness is
    // the distance to the rear surface.
    const float zAim = lens[0].thickness + camera.focusDistance;
    const lens_camera::LensSample s = lens_camera::SampleThroughLens(lens, sensor, zAim, lens[0].apertureDiameter * 0.5f,
                                                                     camera.focusDistance, sampler);
    const Onb frame = lens_camera::LensToWorld(camera);
    origin = camera.position[0] + frame.GetInverseTransform(s.origin);
    direction = frame.GetInverseTransform(s.direction);
    if (record != nullptr) {
        record->rayValid = s.valid;
        record->resolution = resolution;
    }
    return s.valid ? 1.0f : 0.0f;
}

float PhysicalCamera::AccumulationCoefficient() const {
    const PathRecord *record = Record();
    if (record == nullptr) return 1.0f; // no path of this camera here, or hooks in separate kernels
    return record->rayValid ? 1.0f : 0.0f;
}

} // namespace orvane
