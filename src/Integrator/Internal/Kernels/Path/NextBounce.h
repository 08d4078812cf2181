#pragma once
// The end of a surface step: the path goes on along the sampled direction.
// Ends the path on a vanishing sampling pdf; otherwise updates the two
// throughputs, the pdf of the new direction (1e8 for a delta lobe or a lobe
// that evaluation leaves out), the lighting set and the confidence, the
// visibility class of the first bounce, the bounce counters, and moves the
// ray record (with its cone) to the new segment.

#include "Internal/Records/SurfaceClosure.h"
#include "Integrator/Internal/BSDF/SurfaceSample.h"

#include <orvane/compute/Math.h>

namespace orvane {

struct PathContext;
struct PathState;
enum class StepOutcome;

// Below or at this pdf a sampled direction ends the path.
inline constexpr float kMinimumSamplePdf = 1e-5f;
// The pdf that marks a delta lobe for the light evaluation along the next
// segment.
inline constexpr float kDeltaPdf = 1e8f;

// Ray visibility classes of the first bounce.
inline constexpr compute::uint kVisibilityNonDelta = 4u;
inline constexpr compute::uint kVisibilityDeltaSpecular = 8u;
inline constexpr compute::uint kVisibilityDeltaOther = 16u;

// `entering`: the sample refracts into the surface. `bsdfTag` 2 (hair)
// counts as a transmission bounce. `assignWeights`: the sample's weights
// already hold the whole path weight (lobe-limited mode), so they are
// assigned instead of multiplied in.
StepOutcome NextBounce(const PathContext &context, PathState &state, const SurfaceClosure &closure,
                       const SurfaceSample &sample, compute::uint bsdfTag, bool entering, bool assignWeights);

} // namespace orvane
