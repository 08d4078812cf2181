#pragma once
// The layer transforms of the two layered BSDFs and the helpers they share.
//
// A surface node fills the SurfaceClosure with material parameters (layer
// amounts, colors, roughnesses, IORs); a transform rewrites the same members
// in place into per-lobe weights, layer by layer from the top (coat, metal /
// reflection, dielectric specular, transmission, sheen, diffuse and
// subsurface). Each layer takes its share of the throughput that reaches it
// and passes the rest down. Every step reads a copy of the entry values,
// because several members carry one quantity on entry and another after the
// transform (the entry record is copied first).
//
// Member roles of the flat record (entry -> after the transform):
//   specularBaseSubsurface      (specular, base, subsurface) -> dielectric lobe weight
//   metalnessTransmissionSheen  (metalness, transmission, sheen) -> metal lobe weight
//   specularColor               specular color -> metal lobe color
//   transmissionScatter         transmission scatter -> metal lobe edge tint
//   reflectionColor             (unused / V-Ray Fresnel switch) -> dielectric lobe tint
//   extraRoughness              extra / refraction roughness -> transmission roughness
//   transmissionColor           transmission color -> transmission lobe weight
//   mediumScatter               (unused) -> interior scattering color
//   baseColor, subsurfaceColor, sheenColor -> diffuse, subsurface, sheen lobe weights

#include "Integrator/Internal/BSDF/Fresnel.h"
#include "Integrator/Internal/BSDF/LayerAlbedo.h"
#include "Integrator/Internal/BSDF/MicrofacetDistribution.h"
#include "Integrator/Internal/BSDF/SheenAlbedo.h"
#include "Internal/Records/SurfaceClosure.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Math.h>

#include <cmath>

namespace orvane::bsdf {

using compute::float3;

// The cosine that the layer albedos take: |dot(a, b)| held to [0, 1] (a
// NaN stays NaN). The transforms compute it once for all their layers.
inline float LayerCosine(const float3 &a, const float3 &b) noexcept {
    return compute::clamp(std::abs(compute::dot(a, b)), 0.0f, 1.0f);
}

// The layers pass down what their own lobes do not reflect: the albedos of
// LayerAlbedo.h, the specular layer's SpecularLobeAlbedo (a smooth layer
// reflects the Fresnel reflectance of the view direction) and the coat's
// CoatLobeAlbedo. (The analytic fit of the environment BRDF that they
// replace passed down 1 per cent less than a specular lobe of roughness 0.3
// leaves near normal incidence and up to 7 per cent more at grazing views,
// so a rough white glass lost light at every interface, and it exceeded 1
// at grazing views of a smooth coat.)
//
// True when the layer albedos at (n, ior, roughness) are certainly finite
// numbers >= 0: n is not NaN, the IOR lies in (0, 1e3] and the roughness
// within +-1e3. A layer weight of +-0 times such an albedo is that same
// zero, so a layer without weight need not compute its albedo.
inline bool LayerAlbedoIsFinite(float n, float ior, float roughness) noexcept {
    return !std::isnan(n) && ior > 0.0f && ior <= 1e3f && std::abs(roughness) <= 1e3f;
}

// Schlick-style blend from a (at x = 1) to b (at x = 0) with exponent p.
inline float SchlickLerp(float x, float a, float b, float p) noexcept {
    return a + (b - a) * std::pow(1.0f - compute::clamp(x, 0.0f, 1.0f), p);
}

// Smooth shadow-terminator term for a shading normal n_shade that differs
// from the reference normal n_ref, for the world direction w. 1 when the
// normals agree; a zero denominator (t infinite or NaN) also gives 1.
inline float normal_g_term_vray(const float3 &n_ref, const float3 &n_shade, const float3 &w) noexcept {
    const float t = std::abs(compute::dot(n_ref, w)) /
                    (std::abs(compute::dot(n_shade, w)) * std::abs(compute::dot(n_ref, n_shade)));
    return t < 1.0f ? (-t * t * t + t * t + t) : 1.0f;
}

namespace detail {
// k0 + k1 g + ... + k7 g^7 (Horner).
inline float Poly7(float g, const float (&k)[8]) noexcept {
    float r = k[7];
    for (int i = 6; i >= 0; --i) r = r * g + k[i];
    return r;
}
} // namespace detail

// The share of the light that a sheen layer of the given amount passes to
// the layers beneath: what its lobe does not reflect from the view
// direction. Without sheen exactly 1, whatever the other parameters.
// mu is the view cosine (LayerCosine).
inline float3 SheenTransmittanceOf(float mu, const float3 &sheenColor, float sheenRoughness, float amount) noexcept {
    if (amount == 0.0f) return float3{1.0f};
    return float3{1.0f} - sheenColor * (amount * SheenAlbedo(mu, sheenRoughness));
}
inline float3 SheenTransmittance(float mu, const SurfaceClosure &in, float amount) noexcept {
    return SheenTransmittanceOf(mu, in.sheenColor, in.sheenRoughness, amount);
}

// The last step of both transforms: a channel with zero radius scatters as
// diffuse (its subsurface weight moves to `diffuse`), and the closure keeps
// the share `passed` that the layers above pass to the subsurface lobe in
// each channel where the lobe keeps a weight.
inline void SplitZeroRadiusSubsurface(const float3 &radius, const float3 &passed, float3 &sss, float3 &diffuse,
                                      SurfaceClosure &closure) noexcept {
    for (int i = 0; i < 3; ++i) {
        if (radius[i] == 0.0f) {
            diffuse[i] += sss[i];
            sss[i] = 0.0f;
        }
        closure.subsurfaceTransmittance[i] = sss[i] != 0.0f ? passed[i] : 0.0f;
    }
}

// The walk of a subsurface lobe entered through the layers above it: the
// share of the light the layers pass in, and the undimmed color that the
// walk scatters with (the lobe weight over that share). The layers dim the
// light entering the walk by the share; folding it into the color instead
// would dim it only as much as the random walk's albedo fit lets the color
// darken what comes back out, which depends on the object's size: a small
// white sphere under a specular layer returned all the light it took in
// besides what the specular layer reflected.
inline float3 SubsurfaceWalkColor(const SurfaceClosure &c) noexcept {
    float3 color{0.0f};
    for (int i = 0; i < 3; ++i) {
        const float t = c.subsurfaceTransmittance[i];
        color[i] = t > 0.0f ? c.subsurfaceColor[i] / t : 0.0f;
    }
    return color;
}

// Random-walk parameters from the subsurface color, radius and phase
// anisotropy g (a fit over g of the single-scattering albedo that reproduces
// the color as multiple-scattering albedo). alpha stays below 1; a radius
// component of 0 gives sigma_t = 1e16 / (1 - g) there.
//
// The fit holds for g in [0, 1): below 0 its polynomials run away (alpha
// fell to 0 at g = -0.5, and a white ball of g = -0.2 returned 27 % of its
// light). A backward lobe takes the isotropic fit's albedo a0 as the reduced
// albedo alpha (1 - g) / (1 - alpha g) of the walk, the similarity relation
// that sigma_t's division by 1 - g rests on: alpha = a0 / (1 - g (1 - a0)).
inline void SubsurfaceAlbedoRemap(const float3 &albedo, const float3 &radius, float g, float3 &sigma_t,
                                  float3 &alpha) noexcept {
    const bool backward = g < 0.0f;
    const float fit = backward ? 0.0f : g;
    static constexpr float kA[8] = {1.8260524f, -1.2845106f, -1.7990463f, 9.1939325f,
                                    -22.821558f, 32.023487f, -23.626480f, 7.2106700f};
    static constexpr float kB[8] = {0.0f, 31.149158f, -201.84702f, 841.57599f,
                                    -2018.0929f, 2731.7156f, -1935.4142f, 559.00903f};
    static constexpr float kC[8] = {1.0968610f, -0.39470407f, 1.0525812f, -8.8396368f,
                                    28.864323f, -46.880291f, 38.540283f, -12.718104f};
    static constexpr float kD[8] = {0.49631020f, 0.36014658f, -2.1513932f, 17.889690f,
                                    -55.298401f, 82.065979f, -58.510601f, 15.847830f};
    static constexpr float kE[8] = {0.0f, 76.731628f, -594.35675f, 2448.8833f,
                                    -5576.6851f, 7116.6016f, -4763.5449f, 1303.5319f};
    static constexpr float kF[8] = {2.4060299f, -2.5181484f, 9.1849489f, -79.219170f,
                                    259.08286f, -403.61380f, 302.85712f, -87.437050f};
    const float A = detail::Poly7(fit, kA);
    const float B = 4.9851117f + 0.12735596f * std::exp(detail::Poly7(fit, kB));
    const float C = detail::Poly7(fit, kC);
    const float D = detail::Poly7(fit, kD);
    const float E = 4.2319031f + 0.0031060395f * std::exp(detail::Poly7(fit, kE));
    const float F = detail::Poly7(fit, kF);
    for (int i = 0; i < 3; ++i) {
        const float x = albedo[i];
        const float blend = std::pow(x, 0.25f);
        float a = (1.0f - blend) * A * std::pow(std::atan(B * x), C) + blend * D * std::pow(std::atan(E * x), F);
        a = compute::clamp(a, 0.0f, 0.999999f);
        alpha[i] = backward ? a / (1.0f - g * (1.0f - a)) : a;
        sigma_t[i] = (1.0f / std::max(radius[i], 1e-16f)) / (1.0f - g);
    }
}

// The layer amounts of an entry closure, from its two packed vectors.
struct LayerAmounts {
    float specular, base, subsurface, metalness, transmission, sheen;
};
inline LayerAmounts LayerAmountsOf(const float3 &specularBaseSubsurface,
                                   const float3 &metalnessTransmissionSheen) noexcept {
    return {specularBaseSubsurface.x,     specularBaseSubsurface.y,     specularBaseSubsurface.z,
            metalnessTransmissionSheen.x, metalnessTransmissionSheen.y, metalnessTransmissionSheen.z};
}

// The metal lobe's complex index of a transformed closure, and its setting
// from the lobe's color and edge tint (specularColor, transmissionScatter)
// once the transform has written them: derived once for the closure, not in
// each of its Fresnel evaluations. Where the metal lobe weighs nothing (its
// weight metalnessTransmissionSheen is zero) its Fresnel term is multiplied
// by that zero, so any index whose term is finite gives the lobe the same
// value: that of a dielectric of IOR 1.5 (finite at every cosine) is kept
// there instead of deriving one.
// The dielectric Fresnel of a closure's specular layer.
inline DielectricFresnel SpecularFresnel(const SurfaceClosure &c) noexcept {
    return DielectricFresnel{c.specularIOR, c.specularSchlick};
}

// The colour weight of a transformed closure's specular lobe: its
// dielectric part's reflection colour (times `dielectricAlbedo`, the share of
// the light that part reflects where the caller knows it) and its metal
// part's colour, each by its weight. Always inlined: left to itself g++ took
// the V-Ray-style BSDF's sampling 0.6 % longer through it (callgrind,
// instructions per call; it stopped inlining the lobe's rotation), for the
// same floats.
[[gnu::always_inline]] inline float3 SpecularLobeWeight(const SurfaceClosure &c,
                                                       float dielectricAlbedo = 1.0f) noexcept {
    return c.specularBaseSubsurface * c.reflectionColor * dielectricAlbedo +
           c.metalnessTransmissionSheen * c.specularColor;
}

inline ConductorIndex ClosureConductor(const SurfaceClosure &c) noexcept {
    return {c.conductorIndex, c.conductorExtinction};
}
inline void SetClosureConductor(SurfaceClosure &c) noexcept {
    const float3 &w = c.metalnessTransmissionSheen;
    if (w.x == 0.0f && w.y == 0.0f && w.z == 0.0f) {
        c.conductorIndex = float3{1.5f};
        c.conductorExtinction = float3{0.0f};
        return;
    }
    const ConductorIndex index = ConductorIndexOf(c.specularColor, c.transmissionScatter);
    c.conductorIndex = index.n;
    c.conductorExtinction = index.k;
}

// The standard-surface layer transform (see the file comment for the member
// roles), every layer computed. With compensatedDiffuse (the "QVM_COMP"
// render setting, fixed when the kernel is built) the diffuse color is
// min(base_color * base, 1 - S) instead of base_color * (1 - subsurface) *
// base. TransformStandardSurfaceClosure below gives the same floats.
inline void TransformLayeredStandardSurfaceClosure(const ShaderGlobals &sg, SurfaceClosure &closure,
                                                   bool compensatedDiffuse) noexcept {
    // The entry values that the steps read, taken before any is overwritten:
    // these, not a copy of the whole record, which the surface node has just
    // written member by member (a block copy of it waits for those stores).
    struct EntryValues {
        float3 specularBaseSubsurface, metalnessTransmissionSheen, emission, baseColor, specularColor,
            transmissionScatter, transmissionColor, sheenColor, subsurfaceColor, subsurfaceRadius;
        float coat, coatRoughness, specularIOR, specularRoughness, extraRoughness, transmissionDepth, sheenRoughness;
    };
    const EntryValues in{closure.specularBaseSubsurface,
                         closure.metalnessTransmissionSheen,
                         closure.emission,
                         closure.baseColor,
                         closure.specularColor,
                         closure.transmissionScatter,
                         closure.transmissionColor,
                         closure.sheenColor,
                         closure.subsurfaceColor,
                         closure.subsurfaceRadius,
                         closure.coat,
                         closure.coatRoughness,
                         closure.specularIOR,
                         closure.specularRoughness,
                         closure.extraRoughness,
                         closure.transmissionDepth,
                         closure.sheenRoughness};
    const auto [specular, base, subsurface, metalness, transmission, sheen] =
        LayerAmountsOf(in.specularBaseSubsurface, in.metalnessTransmissionSheen);
    const float3 one{1.0f};
    const float mu = LayerCosine(sg.rayDirection, sg.normal);

    // Coat.
    const float coatShare = in.coat == 0.0f && LayerAlbedoIsFinite(mu, 1.5f, in.coatRoughness)
                                ? in.coat
                                : in.coat * CoatLobeAlbedo(mu, in.coatRoughness);
    // A coat of weight above 1 (or an out-of-range input) passes nothing
    // down rather than a negative share (here and below).
    const float c = std::max(0.0f, 1.0f - coatShare);
    const float3 T0{c};
    closure.emission = in.emission * T0;

    // Metal.
    closure.metalnessTransmissionSheen = metalness * T0;
    closure.specularColor = in.baseColor;
    const float3 specTint = specular * in.specularColor;
    closure.transmissionScatter = specTint;
    const float3 T1 = T0 * (1.0f - metalness);

    // Dielectric specular.
    const bool noSpecular = specTint.x == 0.0f && specTint.y == 0.0f && specTint.z == 0.0f &&
                            LayerAlbedoIsFinite(mu, in.specularIOR, in.specularRoughness);
    const float3 specShare =
        noSpecular ? specTint : specTint * SpecularLobeAlbedo(mu, SpecularFresnel(closure), in.specularRoughness);
    closure.reflectionColor = specTint;
    closure.specularBaseSubsurface = T1;
    const float3 T2 = T1 * compute::max(one - specShare, 0.0f);

    // Transmission. With a depth the color describes the interior medium and
    // is not dimmed by the layers above; a thin-walled surface has no
    // interior, and its color tints what passes through it.
    closure.mediumScatter = in.transmissionScatter;
    closure.extraRoughness = compute::clamp(in.specularRoughness + in.extraRoughness, 0.0f, 1.0f);
    closure.transmissionIOR = in.specularIOR;
    closure.transmissionColor = in.transmissionDepth > 0.0f && closure.solid
                                    ? in.transmissionColor * transmission
                                    : in.transmissionColor * T2 * transmission;
    const float3 T3 = T2 * (1.0f - transmission);

    // Sheen; it reflects its albedo and passes the rest down.
    closure.sheenColor = in.sheenColor * T3 * sheen;
    const float3 T4 = SheenTransmittanceOf(mu, in.sheenColor, in.sheenRoughness, sheen) * T3;

    // Diffuse and subsurface; a channel with zero radius scatters as diffuse.
    const float3 S = in.subsurfaceColor * subsurface;
    const float3 D = compensatedDiffuse ? compute::min(in.baseColor * base, one - S)
                                        : in.baseColor * (1.0f - subsurface) * base;
    float3 sss = S * T4;
    float3 diffuse = D * T4;
    SplitZeroRadiusSubsurface(in.subsurfaceRadius, T4, sss, diffuse, closure);
    closure.subsurfaceColor = sss;
    closure.subsurfaceFlag = false;
    closure.baseColor = diffuse;
    SetClosureConductor(closure);
}

// Whether the standard surface's entry closure has nothing above its base (a
// lambert): no coat, metal, dielectric specular (zero specular tint),
// transmission or sheen, and layer albedos that would be finite, so that
// every layer above the base passes all of the light down (each share is 1,
// exactly, as the layered transform computes it). mu is LayerCosine of the
// view and the shading normal.
inline bool IsBaseOnlyClosure(const SurfaceClosure &c, float mu, const float3 &specTint) noexcept {
    return c.coat == 0.0f && c.metalnessTransmissionSheen.x == 0.0f && c.metalnessTransmissionSheen.y == 0.0f &&
           c.metalnessTransmissionSheen.z == 0.0f && specTint.x == 0.0f && specTint.y == 0.0f &&
           specTint.z == 0.0f && LayerAlbedoIsFinite(mu, 1.5f, c.coatRoughness) &&
           LayerAlbedoIsFinite(mu, c.specularIOR, c.specularRoughness);
}

// The standard-surface transform of a closure with nothing above its base
// (IsBaseOnlyClosure, the common lambert; specTint is its specular tint):
// with every share above the base 1, each member is its entry value times 1
// (the same value) or the base's own product, the floats the layered
// transform writes, without its albedo tests and share products. It reads
// nothing of the hit: its floats are the same at every hit.
inline void TransformBaseOnlyClosure(SurfaceClosure &closure, const float3 &specTint,
                                     bool compensatedDiffuse) noexcept {
    const auto [specular, base, subsurface, metalness, transmission, sheen] =
        LayerAmountsOf(closure.specularBaseSubsurface, closure.metalnessTransmissionSheen);
    (void)specular; // its tint is specTint
    const float3 one{1.0f};
    const float3 baseColor = closure.baseColor;
    const float3 subsurfaceColor = closure.subsurfaceColor;
    // The emission passes the coat's share of 1 unchanged.
    closure.metalnessTransmissionSheen = float3{metalness};
    closure.specularColor = baseColor;
    closure.mediumScatter = closure.transmissionScatter;
    closure.transmissionScatter = specTint;
    closure.reflectionColor = specTint;
    closure.specularBaseSubsurface = one;
    closure.extraRoughness = compute::clamp(closure.specularRoughness + closure.extraRoughness, 0.0f, 1.0f);
    closure.transmissionIOR = closure.specularIOR;
    closure.transmissionColor = closure.transmissionColor * transmission;
    closure.sheenColor = closure.sheenColor * sheen;
    const float3 S = subsurfaceColor * subsurface;
    const float3 D = compensatedDiffuse ? compute::min(baseColor * base, one - S) : baseColor * (1.0f - subsurface) * base;
    float3 sss = S;
    float3 diffuse = D;
    SplitZeroRadiusSubsurface(closure.subsurfaceRadius, one, sss, diffuse, closure);
    closure.subsurfaceColor = sss;
    closure.subsurfaceFlag = false;
    closure.baseColor = diffuse;
    SetClosureConductor(closure); // no metal lobe: the index of no weight
}

// The standard-surface layer transform: TransformBaseOnlyClosure for a
// closure with nothing above its base, the layered transform otherwise.
inline void TransformStandardSurfaceClosure(const ShaderGlobals &sg, SurfaceClosure &closure,
                                            bool compensatedDiffuse) noexcept {
    const float mu = LayerCosine(sg.rayDirection, sg.normal);
    const float3 specTint = closure.specularBaseSubsurface.x * closure.specularColor;
    if (!IsBaseOnlyClosure(closure, mu, specTint)) {
        TransformLayeredStandardSurfaceClosure(sg, closure, compensatedDiffuse);
        return;
    }
    TransformBaseOnlyClosure(closure, specTint, compensatedDiffuse);
}

// TransformStandardSurfaceClosure ahead of any hit: true, the closure
// transformed, where the transform gives these floats at every hit whose
// view cosine (LayerCosine of the ray direction and the shading normal) is a
// number, because IsBaseOnlyClosure reads that cosine only through whether
// it is NaN. False, the closure as it was, for any other closure.
inline bool TransformStandardSurfaceClosureAhead(SurfaceClosure &closure, bool compensatedDiffuse) noexcept {
    const float3 specTint = closure.specularBaseSubsurface.x * closure.specularColor;
    if (!IsBaseOnlyClosure(closure, 0.0f, specTint)) return false;
    TransformBaseOnlyClosure(closure, specTint, compensatedDiffuse);
    return true;
}

// The V-Ray-style layer transform. Entry convention of the vray_mat node:
// specularBaseSubsurface = (reflection, diffuse, subsurface) amounts,
// metalnessTransmissionSheen = (metalness, transmission, sheen) amounts,
// specularColor = reflection color, transmissionScatter = transmission
// scatter, reflectionColor.x > 0.5 = Fresnel reflections on, extraRoughness =
// refraction roughness. With Fresnel reflections off the reflection layer is a
// plain conductor-like lobe of color lerp(Cr * wr, Cd * wr, metalness)
// (VRayPlainReflectionColor of the reflection color Cr, the diffuse color
// Cd and the reflection amount wr), which reflects that color at normal
// incidence. (The switch is read against kVRayFresnelSwitch where it is
// needed, and the helper takes values: through a function of the closure
// g++ compiled the transform into other, longer code.)
inline constexpr float kVRayFresnelSwitch = 0.5f;
inline float3 VRayPlainReflectionColor(float3 Cr, float3 Cd, float wr, float metalness) noexcept {
    return compute::lerp(Cr * wr, Cd * wr, metalness);
}

inline void TransformVRayClosure(const ShaderGlobals &sg, SurfaceClosure &closure) noexcept {
    const SurfaceClosure in = closure;
    const float wr = in.specularBaseSubsurface.x;
    const float wd = in.specularBaseSubsurface.y;
    const float ws = in.specularBaseSubsurface.z;
    const float m = in.metalnessTransmissionSheen.x;
    const float wt = in.metalnessTransmissionSheen.y;
    const float wsh = in.metalnessTransmissionSheen.z;
    const bool fresnel = in.reflectionColor.x > kVRayFresnelSwitch;
    const float3 Cd = in.baseColor;
    const float3 Cr = in.specularColor;
    const float3 zero{0.0f}, one{1.0f};
    const float mu = LayerCosine(sg.rayDirection, sg.normal);

    // Coat (IOR 1.5, no color).
    const float Ec = CoatLobeAlbedo(mu, in.coatRoughness);
    // A coat of weight above 1 (or an out-of-range input) passes nothing
    // down rather than a negative share (here and below).
    const float a = std::max(0.0f, 1.0f - in.coat * Ec);
    const float3 A0{a};
    closure.emission = in.emission * A0;

    // Reflection: metal part (Fresnel on) or conductor-style lobe (off).
    if (fresnel) {
        closure.specularColor = Cd;
        closure.transmissionScatter = Cr * wr;
        closure.metalnessTransmissionSheen = m * A0;
    } else {
        closure.specularColor = VRayPlainReflectionColor(Cr, Cd, wr, m);
        closure.transmissionScatter = zero;
        closure.metalnessTransmissionSheen = A0;
    }

    // Dielectric reflection.
    const float Es = SpecularLobeAlbedo(mu, SpecularFresnel(in), in.specularRoughness);
    const float t = fresnel ? Es : 1.0f;
    closure.reflectionColor = fresnel ? Cr * wr : zero;
    closure.specularBaseSubsurface = fresnel ? A0 * (1.0f - m) : zero;
    const float3 T = fresnel ? (Cr * wr) * t : Cr * wr;
    const float3 A1 = A0 * (1.0f - m) * compute::max(one - T, 0.0f);

    // Refraction; with a depth the color is the interior absorption color.
    closure.mediumScatter = in.transmissionScatter;
    closure.dispersion = 0.0f;
    closure.extraRoughness = compute::clamp(in.extraRoughness, 0.0f, 1.0f);
    closure.solid = true;
    closure.transmissionColor = in.transmissionDepth > 0.0f ? in.transmissionColor * wt
                                                             : in.transmissionColor * A1 * wt;
    const float3 A2 = A1 * (1.0f - wt);

    // Sheen; it reflects its albedo and passes the rest down.
    closure.sheenColor = in.sheenColor * A2 * wsh;
    const float3 A3 = SheenTransmittance(mu, in, wsh) * A2;

    // Diffuse and subsurface; a zero-radius channel scatters as diffuse.
    const float3 S = in.subsurfaceColor * ws * A3;
    const float3 D = Cd * (1.0f - ws) * wd * A3;
    float3 diffuse = D, sss = S;
    SplitZeroRadiusSubsurface(in.subsurfaceRadius, A3, sss, diffuse, closure);
    closure.baseColor = diffuse;
    closure.subsurfaceColor = sss;
    closure.subsurfaceFlag = false;
    SetClosureConductor(closure);
}

} // namespace orvane::bsdf
