#pragma once
// Light emitted by the surface a path hits: recorded with the full path
// throughput and no multiple-importance weight (neither the pdf of the
// direction that found it nor the light's sampling pdf enters). At a
// triangle hit the emission is scaled by the mesh light the instance belongs
// to and recorded under that light's group.

#include <orvane/compute/Math.h>

namespace orvane {

struct PathContext;
struct PathState;

// `emission` is the closure emission (no NaN, some component > 0).
void RecordSurfaceEmission(const PathContext &context, PathState &state, const compute::float3 &emission);

} // namespace orvane
