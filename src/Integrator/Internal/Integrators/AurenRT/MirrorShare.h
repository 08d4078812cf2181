#pragma once
// How GI shading shares the direct light of a primary hit's near-mirror
// lobes between its four light samples and its mirror ray. Light samples
// count nothing of a mirror (a delta lobe has no density to meet) and
// almost nothing of a lobe of roughness 0.1, whose directions make up a few
// ten-thousandths of those a dome's samples spread over: the estimate is
// unbiased, but its rare large samples leave most pixels dark (alone, they
// give a white metal under a white dome 0.88 or 1.11 by the seed, at 64
// samples a pixel).
// The mirror ray, one deterministic direction, sees the lights of such a
// lobe as the lobe does, while the lights vary little across it; over a
// wider lobe it would show them sharper than they reflect. So the mirror
// ray carries all of a lobe up to kMirrorShareFull, nothing from
// kMirrorShareNone, and a smooth blend between; the light samples evaluate
// the closure less that share (bsdf::SpecularShare), so every direction's
// light is counted once. From kMirrorShareNone up the light samples have
// the whole lobe.

#include "Integrator/Internal/BSDF/MicrofacetDistribution.h"
#include "Integrator/Internal/BSDF/SpecularShare.h"
#include "Internal/Records/SurfaceClosure.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane {

inline constexpr float kMirrorShareFull = 0.1f;
inline constexpr float kMirrorShareNone = 0.3f;

// The mirror ray's share of a lobe of the given roughness: 1 up to
// kMirrorShareFull, 0 from kMirrorShareNone, smoothstep between. A NaN
// roughness counts as smooth, as the BSDFs count it.
inline float MirrorShare(float roughness) noexcept {
    if (!(roughness > kMirrorShareFull)) return 1.0f;
    return compute::smoothstep(kMirrorShareNone, kMirrorShareFull, roughness);
}

// The roughness by which a lobe of this roughness and anisotropy is shared:
// that of its narrow width. Light samples meet a grained lobe no better than
// an isotropic one as narrow as its grain (at anisotropy 1 a lobe of
// roughness 0.3 is a mirror across the grain, and its light samples left a
// white metal under a white dome at 0.66 to 0.85 by the seed).
inline float MirrorShareRoughness(float roughness, float anisotropy) noexcept {
    if (anisotropy == 0.0f) return roughness;
    const bsdf::MicrofacetWidths alpha = bsdf::MicrofacetAlpha(roughness, anisotropy);
    return std::sqrt(std::min(alpha.x, alpha.y));
}

// The mirror ray's shares of a transformed layered closure's specular and
// coat lobes (none of a lobe the closure does not have).
inline bsdf::SpecularShare MirrorShareOf(const SurfaceClosure &closure) noexcept {
    return bsdf::PresentShare(
        closure, {MirrorShare(MirrorShareRoughness(closure.specularRoughness, closure.specularAnisotropy)),
                  MirrorShare(closure.coatRoughness)});
}

} // namespace orvane
