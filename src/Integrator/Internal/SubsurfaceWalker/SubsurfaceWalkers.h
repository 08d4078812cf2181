#pragma once
// The two subsurface walkers. Neither walks yet (see SubsurfaceWalker.h):
// both end the path at a subsurface entry. The guided walker will learn from
// RecordRadiance; until then it behaves as the uniform one.

#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"

namespace orvane {

class UniformSubsurfaceWalker : public SubsurfaceWalker {
public:
    UniformSubsurfaceWalker() = default;
};

class GuidedSubsurfaceWalker : public SubsurfaceWalker {
public:
    GuidedSubsurfaceWalker() = default;
};

} // namespace orvane
