#pragma once
// Path regularization of the layered BSDFs: once a path has bounced off a
// rough surface, the light paths through near-mirror specular, refraction and
// subsurface scattering are the ones that are hard to sample, so a
// transformed closure is simplified in place: near-mirror specular is dropped
// or roughened, refraction dropped and a solid's subsurface folded into
// diffuse. Coat, sheen and a thin wall's diffuse transmission are left alone.
//
// x is the integrator's blend factor (1 keeps the specular roughness, 0
// applies the full roughening); depth is the packed depth record, of which
// only the rough-bounce count (low 8 bits of x) is read.

#include "Integrator/Internal/Kernels/Path/DepthRecord.h"
#include "Internal/Records/SurfaceClosure.h"

#include <orvane/compute/Math.h>

#include <cmath>

namespace orvane::bsdf {

namespace detail {
// The specular step shared by both BSDFs: below roughness 0.1 the lobe goes,
// otherwise roughness^e with e = lerp(1/(4d), 1, x).
inline void RegularizeSpecular(float x, uint32_t d, SurfaceClosure &closure) noexcept {
    if (closure.specularRoughness < 0.1f) {
        closure.specularBaseSubsurface = compute::float3{0.0f};
        closure.metalnessTransmissionSheen = compute::float3{0.0f};
    } else {
        const float e0 = 1.0f / (4.0f * static_cast<float>(d));
        const float e = e0 + x * (1.0f - e0);
        closure.specularRoughness = std::pow(std::max(closure.specularRoughness, 0.1f), e);
    }
}
} // namespace detail

// A solid's subsurface lobe folded into its diffuse one. A thin wall's
// subsurface lobe is its diffuse transmission, as easy to sample as the
// diffuse reflection: folded into it, the light that passes the wall was
// reflected back instead (a thin-walled white ball kept what entered it, and
// read 0.006 under the dome after a bounce).
inline void FoldSolidSubsurface(SurfaceClosure &closure) noexcept {
    if (!closure.solid) return;
    closure.baseColor += closure.subsurfaceColor;
    closure.subsurfaceColor = compute::float3{0.0f};
}

// Standard surface: a solid's subsurface is folded into diffuse on every
// rough path.
inline void RegularizeStandardSurfaceClosure(float x, const compute::uint4 &depth, SurfaceClosure &closure) noexcept {
    const uint32_t d = DepthRecord{depth}.rough_depth();
    if (d == 0) return;
    detail::RegularizeSpecular(x, d, closure);
    closure.transmissionColor = compute::float3{0.0f};
    FoldSolidSubsurface(closure);
}

// V-Ray style: subsurface is folded only for x < 0.8 on solid closures.
inline void RegularizeVRayClosure(float x, const compute::uint4 &depth, SurfaceClosure &closure) noexcept {
    const uint32_t d = DepthRecord{depth}.rough_depth();
    if (d == 0) return;
    detail::RegularizeSpecular(x, d, closure);
    closure.transmissionColor = compute::float3{0.0f};
    if (x < 0.8f) FoldSolidSubsurface(closure);
}

} // namespace orvane::bsdf
