/*
 * Turns a film position into a world-space ray traced through the lens table and remembers whether
 * that ray got out. Both ray overloads end in the one without a time, which stores the outcome in
 * the path's camera slot; AccumulationCoefficient reads it back, so ray generation must run first
 * on the same path.
 */
#include "Integrator/Internal/CameraModel/PhysicalCamera.h"

#include "Integrator/Internal/Sampler/SamplerState.h"

namespace orvane {

using namespace compute;

float PhysicalCamera::GenerateCameraRay(uint sampleIndex, uint2 resolution, const KernelCamera &camera,
                                        SamplerState &sampler, float2 filmPosition, float3 &origin,
                                        float3 &direction, float, CameraPathState &path) const {
    const float2 film = filmPosition;
    return GenerateCameraRay(sampleIndex, resolution, camera, sampler, film, origin, direction, path);
}

float PhysicalCamera::GenerateCameraRay(uint, uint2 resolution, const KernelCamera &camera, SamplerState &sampler,
                                        float2 filmPosition, float3 &origin, float3 &direction,
                                        CameraPathState &path) const {
    LensPath &record = lensPaths.Start(path);
    // Film x of 0.5 lands on the axis, 0.75 a quarter of the fitted gate's width from it.
    const float2 sensor = lens_camera::SensorPoint(camera, resolution, filmPosition);
    // The aim plane lies inside the glass: the front surface's thickness is
    // the distance to the rear surface.
    const float zAim = lens[0].thickness + camera.focusDistance;
    // Each blocked attempt takes another get2D, so paths use between 1 and 16 draws.
    const lens_camera::LensSample s = lens_camera::SampleThroughLens(lens, sensor, zAim, lens[0].apertureDiameter * 0.5f,
                                                                     camera.focusDistance, sampler);
    const Onb frame = lens_camera::LensToWorld(camera);
    // Only the origin is shifted by the camera position; the direction is just rotated.
    origin = camera.position[0] + frame.GetInverseTransform(s.origin);
    direction = frame.GetInverseTransform(s.direction);
    record.rayValid = s.valid;
    record.resolution = resolution;
    return s.valid ? 1.0f : 0.0f;
}

float PhysicalCamera::AccumulationCoefficient(const CameraPathState &path) const {
    return lensPaths.Of(path).rayValid ? 1.0f : 0.0f;
}

} // namespace orvane
