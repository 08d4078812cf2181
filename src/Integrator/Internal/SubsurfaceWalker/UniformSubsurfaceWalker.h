#pragma once
// The uniform (unguided) subsurface walk: free flights drawn from the chosen
// channel's exponential, Henyey-Greenstein scattering inside the object and
// probe rays (visibility mask 2) against the scene to find where the walk
// leaves.
//
// Two modes, by the profile's `mode`:
// - full (any value but 0): up to 256 steps; a probe ray ends at the drawn
//   distance, so a hit means the surface lies nearer than the next scattering
//   point. A hit on another object moves the walk onto it (plus 1e-4 on each
//   coordinate) and goes on in the same direction; a hit on the walked object
//   is the exit.
// - short (0): up to 4 steps with unbounded probe rays (the exit is decided by
//   comparing distances), and one next-event estimate along the first chord
//   (SubsurfaceNEE).
// A walk that uses up its steps returns its last probe ray's record as it
// is. The walker has no state; it is its virtual table.

#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"
#include "Internal/Records/LightShape.h"

namespace orvane {

class UniformSubsurfaceWalker : public SubsurfaceWalker {
public:
    explicit UniformSubsurfaceWalker(compute::Device &) {}

protected:
    compute::CommittedHit Walk(const float *time, const SubsurfaceWalkContext &context, SamplerState &sampler,
                               SubsurfaceProfile &profile, compute::float3 &origin, compute::float3 &direction,
                               const compute::float3 &throughput, compute::float3 &weight,
                               compute::float3 &emission, WalkerPathState &path) const override;
};

} // namespace orvane

// A one-sample estimate of the single-scattered light arriving along the
// segment [position, position + distance * direction] inside a medium of
// `profile`: a light chosen uniformly among the light sampler's table (its
// LightCount entries, which the sampler's indices name), a distance drawn
// from the exponential of the channels' mean extinction truncated to the
// segment (or, for rect and disk lights, equiangularly toward the light), the
// light sampled from there, its shadow ray, the phase function and the
// albedo. Zero without lights.
orvane::compute::float3 SubsurfaceNEE(const orvane::DeviceResource *resource,
                                      const orvane::LightSampler *lightSampler, orvane::SamplerState &sampler,
                                      const orvane::RayTracer *rayTracer,
                                      const orvane::VisibilityTester *visibilityTester,
                                      const orvane::compute::float3 &position,
                                      const orvane::compute::float3 &direction, float distance,
                                      const orvane::SubsurfaceProfile &profile);

// The interval of distances s along origin + s * direction (unit direction)
// at which the point lies inside the cone of half angle `angle` degrees
// (never below 1) around `axis` from `apex`, clipped to [0, maxDistance];
// (0, maxDistance) when the ray never meets the cone's surface.
orvane::compute::float2 QuadraticAngleRange(const orvane::compute::float3 &origin,
                                            const orvane::compute::float3 &direction,
                                            const orvane::compute::float3 &apex,
                                            const orvane::compute::float3 &axis, float angle, float maxDistance);

// The equiangular distance on [0, distance] of the segment toward a rect
// (type 2) or disk (type 4) light of `closure`, with its density, drawn with
// u; for a spread below 60 degrees the interval is first narrowed to where
// the segment lies inside the light's cone (QuadraticAngleRange from its
// corners, or from the disk's rim). Returns t and writes the density.
float EquiangularDistance(const orvane::LightShapeClosure &closure, uint32_t type,
                          const orvane::compute::float3 &position, const orvane::compute::float3 &direction,
                          float distance, float u, float &pdf);
