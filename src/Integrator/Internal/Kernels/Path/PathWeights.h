#pragma once
// How a surface step turns the BSDF's sample and evaluation into the path's
// two shares, diffuse and specular.
//
// Default mode: the first bounce splits the path by the sample's own types;
// after it both parts of the sample and of the evaluation carry their sum,
// typed by the first bounce's classification.
//
// Lobe-limited mode ("ArnoldStyle"): every ordinary bounce is recorded as a
// vertex with its diffuse and specular weight, and at each vertex the path
// weight is rebuilt as the sum over all ways of classing the earlier
// vertices as diffuse or specular with at most one of each class. The share
// a contribution goes to is the class of the first recorded vertex (of this
// vertex, for the first one). Bounces entering a surface (refraction inward,
// subsurface entry) are not recorded; their weight is kept in a separate
// factor. A refraction inward after a recorded vertex stops the path at its
// next hit.

#include "Internal/Records/SurfaceClosure.h"
#include "Integrator/Internal/BSDF/SurfaceSample.h"

#include <orvane/compute/Math.h>

namespace orvane {

struct PathState;
struct LobeRecords;

// The largest number of earlier recorded vertices of each class.
inline constexpr compute::uint kLobeDiffuseLimit = 1u;
inline constexpr compute::uint kLobeSpecularLimit = 1u;

// Default mode, step by step as described above.
void MergeComponents(PathState &state, SurfaceSample &sample, SurfaceEvaluation &evaluation);

// The lobe-limited weights of one vertex: rewrites the sample's and the
// evaluation's parts (they then hold the whole path weight) and the types.
// `capacity` is the "depth" setting: recording stops once that many
// vertices are recorded.
void LobeLimitedWeights(PathState &state, const SurfaceClosure &closure, SurfaceSample &sample,
                        SurfaceEvaluation &evaluation, bool entering, compute::uint capacity);

// After the first rough bounce subsurface scattering is shaded as diffuse.
void FoldSubsurfaceIntoDiffuse(const PathState &state, SurfaceClosure &closure);

// The sum over the accepted classings of `n` recorded vertices and the
// current one (weights `current[0]` diffuse, `current[1]` specular), split by
// the class of the first vertex: out[0] diffuse share, out[1] specular.
// Vertices beyond the stored ones are never needed: with more than
// kLobeDiffuseLimit + kLobeSpecularLimit earlier vertices nothing is accepted.
void SumLobeClassings(const LobeRecords &lobes, compute::uint n, const compute::float3 current[2],
                      compute::float3 out[2]);

} // namespace orvane
