#pragma once
// The mapping from BSDF_TYPE to the BSDF class that serves it:
//   0 StandardSurfaceBSDF, 1 MicrofacetSlab, 2 HairBSDF, 3 GemBSDF,
//   4 VRayMtlBSDF, 5 MultiscatteringDielectric.
// Each class registers its creator from its own source file at start-up, so
// the mapping does not depend on which BSDF sources a build holds:
//
//   static const bsdf::BSDFRegistration<StandardSurfaceBSDF> registration{BSDF_STANDARD_SURFACE};
//
// Integrators answer Integrator::CreateBSDF with CreateBSDF.

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Internal/Records/BSDFType.h"

#include <memory>

namespace orvane::bsdf {

using BSDFCreator = std::shared_ptr<BSDF> (*)();

// Largest BSDF_TYPE value that names a class.
inline constexpr uint32_t kLastBSDFType = BSDF_MULTISCATTER_DIELECTRIC;

// Records the creator of `type`'s class. Refused (false, with an error
// logged) for a type outside 0..kLastBSDFType, a null creator, or a type that
// already has one; the existing mapping is then unchanged.
bool RegisterBSDF(BSDF_TYPE type, BSDFCreator creator);

// A new object of `type`'s class. Empty for a value outside 0..kLastBSDFType
// (reported nothing), and empty with an error logged for a type whose class
// this build does not hold.
std::shared_ptr<BSDF> CreateBSDF(BSDF_TYPE type);

template <typename T>
struct BSDFRegistration {
    explicit BSDFRegistration(BSDF_TYPE type) {
        RegisterBSDF(type, [] { return std::shared_ptr<BSDF>(std::make_shared<T>()); });
    }
};

} // namespace orvane::bsdf
