#pragma once
// The microfacet library of the surface BSDFs in one include: distribution,
// Fresnel terms, coat, reflection, transmission and normal-mapped lobes.

#include "Integrator/Internal/BSDF/Coat.h"
#include "Integrator/Internal/BSDF/Fresnel.h"
#include "Integrator/Internal/BSDF/MicrofacetDistribution.h"
#include "Integrator/Internal/BSDF/MicrofacetReflection.h"
#include "Integrator/Internal/BSDF/MicrofacetTransmission.h"
#include "Integrator/Internal/BSDF/NormalMappedMicrofacet.h"
