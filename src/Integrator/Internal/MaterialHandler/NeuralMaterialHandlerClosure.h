#pragma once
// The surface closure of a neural material hit, from its decoded
// standard-surface parameters: the shading normal rebuilt from the decoded
// tangent-space normal, the four colors, and the remaining parameters mapped
// as the standard-surface node maps its inputs.

#include "Internal/Records/SurfaceClosure.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialDecoder.h"
#include "Internal/Records/ShaderGlobals.h"

#include <cstdint>

namespace orvane::neural {

// The world-space normal of a decoded tangent-space normal (x, y): with the
// frame of the hit (N the shading normal, B = normalize(cross(N, tangent)),
// T = cross(N, B)), n = -y T - x B + z N with z = sqrt(max(0, 1 - x^2 - y^2)),
// normalized. When the hit has no tangent across N, or n is not a finite
// unit vector (a non-finite decoded value), the hit's shading normal is kept.
compute::float3 DecodeShadingNormal(const compute::float2 &tangentNormal, const ShaderGlobals &sg) noexcept;

// Fills the closure from the decoded parameters and returns the BSDF type
// (the standard-surface BSDF). Sets the closure weight to 1. The decoded
// specular IOR lies in [0, 1] and is taken as the normalized IOR
// (IOR = 1 + 2 * value); thin-walled surfaces are not solid.
uint32_t FillClosureFromParameters(const StandardMaterialParameters &p, const ShaderGlobals &sg,
                                   SurfaceClosure &closure) noexcept;

} // namespace orvane::neural
