#pragma once
// The pending interior of a path: BSDF sampling fills it when a path enters a
// subsurface medium or a transmissive interior, and the integrator's
// subsurface walk and interior tracking read it. A kernel record: the field
// order is fixed; a fresh record has every member zero (`active` false).
// Its first four members have the types and order of SubsurfaceClosure
// (vector, vector, anisotropy, pending flag); the sampling BSDFs store the
// medium's coefficients in the two vectors.

#include <orvane/compute/Math.h>

namespace orvane {

struct SubsurfaceProfile {
    compute::float3 sigma_t{}; // extinction coefficient of the medium
    compute::float3 albedo{};  // single-scattering albedo
    float anisotropy = 0.0f;   // Henyey-Greenstein g
    bool active = false;       // the path is inside the medium
    compute::uint mode = 0;    // 0 transmissive interior, 1 subsurface walk
    compute::uint instance = 0; // the instance whose interior it is
};

} // namespace orvane
