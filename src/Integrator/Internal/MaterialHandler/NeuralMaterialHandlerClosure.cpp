/*
 * Turns decoded network parameters into the closure of one hit. FillClosureFromParameters copies
 * or remaps the parameters and takes its normal from DecodeShadingNormal, which falls back to the
 * hit's shading normal when the decoded one is unusable. Neither function keeps state between
 * calls.
 */
#include "Integrator/Internal/MaterialHandler/NeuralMaterialHandlerClosure.h"

#include "Internal/Records/BSDFType.h"
#include "Internal/Utility/Onb.h"

#include <cmath>

namespace orvane::neural {

using compute::float3;

namespace {
bool Finite(const float3 &v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

float3 DecodeShadingNormal(const compute::float2 &tangentNormal, const ShaderGlobals &sg) noexcept {
    const float x = tangentNormal.x, y = tangentNormal.y;
    // A NaN fails the comparison below and gives z = 0, but it still reaches n through x or y and
    // is caught by the Finite test. For (0.6, 0), z is about 0.8; for (1, 1), zz is -1, z becomes
    // 0 and the division by len restores unit length.
    const float zz = (1.0f - x * x) - y * y;
    const float z = std::sqrt(zz > 0.0f ? zz : 0.0f);
    // The decoded normal is relative to the hit's tangent; without one (a
    // tangent along the normal or missing) the frame's own fallback axes
    // would tilt it in an arbitrary direction, so the shading normal stays.
    const float3 across = compute::cross(sg.normal, sg.tangent);
    const float across2 = compute::dot(across, across);
    // The negated comparison also rejects NaN, which a plain <= 0 test would let through.
    if (!(across2 > 0.0f) || !std::isfinite(across2)) return sg.normal;
    Onb frame;
    frame.Construct(sg.normal, sg.tangent);
    const float3 n = frame.GetInverseTransform(float3{-y, -x, z});
    const float len = compute::length(n);
    if (!Finite(n) || !(len > 0.0f) || !std::isfinite(len)) return sg.normal;
    const float3 unit = n / len;
    return Finite(unit) ? unit : sg.normal;
}

uint32_t FillClosureFromParameters(const StandardMaterialParameters &p, const ShaderGlobals &sg,
                                   SurfaceClosure &c) noexcept {
    c.weight = 1.0f;
    c.backFacing = sg.backFacing;
    c.normal = DecodeShadingNormal(p.tangentNormal, sg);
    c.baseColor = p.baseColor;
    c.subsurfaceColor = p.subsurfaceColor;
    c.specularColor = p.specularColor;
    c.transmissionColor = p.transmissionColor;

    // Packed by position: x specular, y base, z subsurface. The sheen channel of the next vector
    // is always 0.
    c.specularBaseSubsurface = float3{p.specularWeight, p.baseWeight, p.subsurfaceWeight};
    c.metalnessTransmissionSheen = float3{p.metalness, p.transmissionWeight, 0.0f};
    c.coat = p.coat;
    c.diffuseRoughness = p.diffuseRoughness;
    c.coatRoughness = p.coatRoughness;
    c.specularRoughness = p.specularRoughness;
    // A decoded 0.25 gives an IOR of 1.5, and 1 gives 3.
    c.specularIOR = 1.0f + 2.0f * p.specularIOR;
    c.transmissionDepth = p.transmissionDepth;
    c.transmissionScatter = p.transmissionScatter;
    c.extraRoughness = p.extraRoughness;
    c.dispersion = p.dispersion;
    c.solid = !p.thinWalled;
    c.specularAnisotropy = p.specularAnisotropy;
    c.specularRotation = p.specularRotation;
    c.subsurfaceRadius = p.subsurfaceRadius;
    c.subsurfaceAnisotropy = p.subsurfaceAnisotropy;
    return BSDF_STANDARD_SURFACE;
}

} // namespace orvane::neural
