#pragma once
// The feature AOVs of a path's first opaque hit ("depth", "albedo",
// "tangent", "uv", "bary", "rayDir", "facing", "p", "roughness", "normal"),
// each multiplied by the sample weight and added with that weight. AOVs of
// their own resolution are addressed by the film position of the sample.

#include "Internal/Records/SurfaceClosure.h"

#include <orvane/compute/Math.h>

namespace orvane {

struct PathContext;
struct PathState;
struct KernelCamera;

void WriteFirstHitAOVs(const PathContext &context, const PathState &state, const SurfaceClosure &closure,
                       const KernelCamera &camera);

// The closure's albedo estimate: emission + diffuse + subsurface +
// transmission colors + metal color x metal weight + dielectric tint x
// dielectric weight x (1 - |cos view|)^5.
compute::float3 ClosureAlbedo(const SurfaceClosure &closure, const compute::float3 &viewDirection,
                              const compute::float3 &normal);

} // namespace orvane
