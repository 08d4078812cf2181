#pragma once
// Subsurface walk of the path in slot p: a path whose BSDF sample entered a
// subsurface medium, with the medium in its record and the walk's start in its
// ray. The shared walk step carries it to the point where it leaves the medium
// (recording the light it gathered and scaling the throughputs by the walk's
// weight); a path that leaves goes on the continuation queue with that exit as
// its hit, which the next bounce shades without tracing, and a walk without
// exit finishes the path in its pixel.

#include "Integrator/Internal/BSDF/SubsurfaceProfile.h"
#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceMedium.h"

#include <cstdint>

#include "StageForward.h"

namespace orvane::wavefront {

// The medium record of an entered walk profile, and the profile a walk
// rebuilds from it (the medium keeps the scattering distance, 1 / sigma_t).
SubsurfaceMedium MediumOf(const SubsurfaceProfile &profile) noexcept;
SubsurfaceProfile WalkProfileOf(const SubsurfaceMedium &medium) noexcept;

void WalkSubsurfaceOf(const StageContext &stage, uint32_t p, const KernelCamera &camera, QueueBatch &out);

} // namespace orvane::wavefront
