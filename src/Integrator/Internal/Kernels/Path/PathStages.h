#pragma once
// The stages a mega-kernel path is split into when its time is measured:
// every moment of a path's body belongs to exactly one of them, so their sums
// add up to the kernel's time.
//   camera          the pixel's start: samplers, filter, camera ray
//   trace           the next segment: the ray query, media and subsurface walks
//   hit evaluation  scattered light along the segment, the shading record,
//                   stochastic opacity and the bounce limits
//   light choice    the light sample and the light sampler's learning from it
//   BSDF            the closure, its evaluation and sampling, and the next ray
//   shadow          the shadow ray towards the light sample
//   recording       alpha, emission, direct light and miss radiance into the
//                   path and the film, the path's end
//
// Whether a kernel is split is decided when it is built: EnterStage of a
// kernel built without the split is nothing at all.

#include "Integrator/Internal/Kernels/Path/PathContext.h"
#include "Internal/InKernelProfiler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

enum class PathStage : uint32_t { Camera, Trace, HitEvaluation, LightChoice, BSDF, Shadow, Recording, Count };

// The section names, in PathStage order (slot = stage).
inline const std::vector<std::string> &PathStageNames() {
    static const std::vector<std::string> names{"camera", "trace",  "hit evaluation", "light choice",
                                                "BSDF",   "shadow", "recording"};
    return names;
}

template <bool kProfiled>
inline void EnterStage(const PathContext &context, PathStage stage) {
    if constexpr (kProfiled) context.stageProfiler->Switch(static_cast<uint32_t>(stage));
}

} // namespace orvane
