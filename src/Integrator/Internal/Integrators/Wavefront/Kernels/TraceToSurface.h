#pragma once
// Trace to surface: traces the loaded path of slot p and returns the tag of
// what comes next for it: 0 for a miss or a path that ended, 1 + k for a
// surface hit that surface kernel k shades
// (by the BSDF of its material). The segment is traced with the shared
// tracing step; a path inside a transmissive interior is walked to its exit
// here. In a scene with media the slot is tagged for the volume stage
// instead, which traces the segment through them. A path that comes back
// from the subsurface stage is not traced: its hit is the walk's exit. A
// path past its bounce bound is ended instead (tag 0). A camera segment ends
// on the camera's far plane (ClippingRange.h).

#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Scene/Camera.h"

#include <cstdint>

namespace orvane::wavefront {

struct StageContext;

uint32_t TraceToSurface(const StageContext &stage, orvane::PathState &state, uint32_t p, const KernelCamera &camera);

} // namespace orvane::wavefront
