#pragma once
// The pixel alpha of a path, settled once at its first opaque hit: the hit
// records alpha unless its object is a holdout (flag 128); a shadow-matte
// object (flag 256) records alpha only where the sampled light is in front
// of the shading normal and fully blocked, and is never shaded itself. Splats
// in front of that hit take the pixel instead of it.

#include "Internal/Records/LightSample.h"

#include <orvane/compute/Math.h>

namespace orvane {

struct PathState;
enum class StepOutcome;

inline constexpr compute::uint kHoldoutFlag = 128u;
inline constexpr compute::uint kShadowMatteFlag = 256u;

// Sets the alpha-determined flag and possibly the record-alpha flag; EndPath
// for a shadow matte and for a hit that records no alpha, else Proceed.
// `light` holds the hit's light sample after its shadow ray. With `splats`
// (the path gathered splats along its camera ray) a splat nearer than the
// hit ends the path there, to be shown over the background, and one behind
// it is hidden; `cameraPosition` measures the hit's distance.
StepOutcome AlphaStep(PathState &state, const LightSample &light, bool splats,
                      const compute::float3 &cameraPosition);

} // namespace orvane
