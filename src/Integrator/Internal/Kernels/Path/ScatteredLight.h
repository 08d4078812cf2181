#pragma once
// Light that a traced segment reaches without meeting geometry (the
// environment, and lights the segment passes), weighted against light
// sampling by the pdf of the direction that produced the segment, and
// recorded through the radiance recorder. Used by the surface step (the
// segment just traced), the volume step (the segment up to a scatter point),
// the miss step (the escaping ray) and the background pass.

#include "Integrator/Internal/Kernels/Path/ComponentPathState.h"
#include "Internal/Records/ShaderGlobals.h"

#include <orvane/compute/Math.h>

namespace orvane {

struct PathContext;
struct PathState;

// The path values a scattered-light evaluation is weighted and typed with.
struct ScatterPathWeights {
    compute::float3 throughputDiffuse{1.0f};
    compute::float3 throughputSpecular{1.0f};
    bool indirect = false;
    float confidence = 1.0f;
    compute::uint diffuseType = 0;
    compute::uint specularType = 0;
    // Pdf of the direction that produced the segment (1e8 after a delta lobe).
    float lastPdf = 100000.0f;
    compute::uint lightingSet = 0;
    compute::uint shadowSet = 0;
    // How far the segment's origin lies beyond the vertex that sampled its
    // direction: the surfaces passed through on the way (PathState).
    float passedDistance = 0.0f;
    // The path's (PathState), for the clamps.
    float densityRatio = 1.0f;
    // The path's evaluator slot, which the surface evaluator tells of the
    // light found; null: the evaluator is not told.
    EvaluatorPathState *evaluator = nullptr;
};

// Evaluates the lights along (origin, direction, [0, length]) and returns the
// recorded (clamped, unweighted) radiance. The specular part counts only once
// the path is typed (a first bounce happened). Light-group contributions are
// recorded one by one, the others once as a sum. With `skip` the surface
// evaluator is not told (nor without the path's evaluator slot), and the
// light sampler leaves out the local lights;
// `cameraRay` is true for a camera ray. Nothing without lighting.
compute::float3 AccumulateScatteredLight(const PathContext &context, const ShaderGlobals &sg,
                                         const compute::float3 &origin, const compute::float3 &direction,
                                         float length, const ScatterPathWeights &path, float weight,
                                         compute::uint pixelIndex, bool skip, bool cameraRay);

// The same for the segment the path just traced, of the given length along
// its ray, with the path's own weights; the path's evaluator is told. Adds
// the result to the path's radiance and returns it.
compute::float3 AddSegmentLight(const PathContext &context, PathState &state, float length);

} // namespace orvane
