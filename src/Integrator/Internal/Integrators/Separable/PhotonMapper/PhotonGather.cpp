/*
 * Evaluates the BSDF for one gathered photon, defined out of line because the header only
 * forward-declares the BSDF class.
 */
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonGather.h"

#include "Integrator/Internal/BSDF/BSDF.h"

namespace orvane {

SurfaceEvaluation EvaluatePhotonBSDF(const bsdf::BSDF *bsdf, const SurfaceClosure &closure,
                                     const compute::float3 &dir, const ShaderGlobals &sg) {
    if (bsdf == nullptr) return SurfaceEvaluation{};
    const SubsurfaceProfile profile{};
    // The ray runs toward the surface while dir points away from it; negating makes both
    // directions leave the point.
    const compute::float3 wo = -sg.rayDirection;
    return bsdf->EvaluateClosure(&closure, dir, wo, profile, &sg);
}

} // namespace orvane
