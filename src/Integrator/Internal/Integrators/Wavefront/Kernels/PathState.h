#pragma once
// The records a wavefront path keeps between two stage kernels. A path never
// moves: the stages hand its slot index (the pixel index) through the
// queues and work on its records in place.
//
// Every stage runs the very step the mega-kernel runs (tracing, surface and
// miss steps), on the step's full state built on the stage's stack from the
// path's records (Kernels/PathRecord.h) and written back after it. The
// record holds only what a path carries from one stage to the next; the
// rest of the step's state is derivable (pixel and resolution from the
// slot, the pass's frame, kept once per pass), rebuilt by every step before
// it is read (the shading record of a hit outside media), or kept in
// arrays of its own that only scenes which need them have: the shading
// record in scenes with media (a volume bound's record keeps the frame of
// the hit before), the lobe records of the lobe-limited weights, the
// splats along the camera ray in scenes with splat objects, a subsurface
// profile once a path has entered a subsurface medium, and the kernel
// components' per-path records (the media the path is inside, the camera
// sample's, the walk's and the guide's records) when the components keep
// any.

#include "Integrator/Internal/Kernels/Path/DirectLighting.h"
#include "Integrator/Internal/Sampler/SamplerState.h"

#include <orvane/compute/Ray.h>
#include <orvane/compute/Vector.h>

#include <cstdint>

namespace orvane::wavefront {

struct PathState {
    // Sampler 0 (the LCG sampler) and sampler 1 (the path sampler).
    SamplerState sampler0{LCGGenerator{0u, {}}};
    SamplerState sampler1{LCGGenerator{0u, {}}};
    // The segment of this bounce, as the trace stage traced it (or the exit
    // ray of a subsurface walk).
    compute::Ray traced{};
    compute::CommittedHit hit{compute::miss_instance, compute::miss_instance, {0.0f, 0.0f}, compute::HitType::miss,
                              0.0f};
    compute::uint4 depthData{0u};
    // The next ray and its footprint cone (spread, width at the origin).
    float origin[3]{}, direction[3]{};
    float tMin = 0.0f, spread = 0.0f, width = 0.0f;
    float throughputDiffuse[3]{1.0f, 1.0f, 1.0f}, throughputSpecular[3]{1.0f, 1.0f, 1.0f}, radiance[3]{};
    float weight = 0.0f, time = 0.0f, lastPdf = 100000.0f, confidence = 1.0f;
    // How far the next ray's origin lies past the last shading point (clear
    // surfaces passed since): lights along the segment are weighed there.
    float passedDistance = 0.0f;
    float filterOffset[2]{};
    uint32_t pixelIndex = 0, visibilityMask = 1;
    uint32_t diffuseType = 0, specularType = 0, lastLightingSet = 0, lastShadowSet = 0;
    float densityRatio = 1.0f; // what the clamps undo of guided weights (orvane::PathState)
    // False once the path has ended; a path that ended at the hit which left
    // a light sample waiting for its shadow ray is finished by the shadow
    // stage, which completes its radiance first.
    bool alive = true;
    // The path's subsurface profile lies in the profile array (it has been
    // activated once); otherwise it is the inactive default.
    bool profileKept = false;
};
// Five cache lines, as the 304 bytes before densityRatio took.
static_assert(sizeof(PathState) == 320, "every stage reads the path record: keep it compact");

// One light sample waiting for its shadow ray, kept per path slot (a path
// leaves at most one per bounce): the shared surface step's deferred sample.
using ShadowPayload = orvane::DeferredShadow;

} // namespace orvane::wavefront
