/*
 * Checks how a surface closure is prepared before its lobes are evaluated: the layer albedos, the
 * standard-surface and vray transforms that turn layer parameters into lobe weights, and the path
 * regularization that roughens or drops lobes. The albedo functions are first compared with direct
 * integrals of the lobes, and later tests build their expected weights from them. The transforms
 * work in place, so a field can hold an input parameter before the call and a lobe weight or color
 * after it. A closure that has been transformed is therefore no longer valid input, and
 * comparisons start from separate copies.
 */
#include "Integrator/Internal/BSDF/ClosureTransform.h"
#include "Integrator/Internal/BSDF/Coat.h"
#include "Integrator/Internal/BSDF/MicrofacetReflection.h"
#include "Integrator/Internal/BSDF/PathRegularization.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDFTestCommon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace orvane;
using namespace orvane::bsdf;
using orvane::compute::float3;
using orvane::compute::uint4;

namespace {

// An eps of 0 asks for exact equality, because EXPECT_NEAR accepts a difference of at most eps.
// The tests use it where a value must be copied, zeroed or left alone and not computed.
void ExpectNear3(const float3 &a, const float3 &b, float eps, const char *what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], eps) << what << " channel " << i;
}

// The ray runs along -z against a normal of +z, so the view cosine is 1. That is why the expected
// weights below take the layer albedos at a cosine of 1.
ShaderGlobals HeadOn() {
    ShaderGlobals sg;
    sg.normal = float3{0, 0, 1};
    sg.tangent = float3{1, 0, 0};
    sg.rayDirection = float3{0, 0, -1};
    return sg;
}

// A standard-surface closure as the node fills it: base 1, white base color,
// specular 1 of IOR 1.5, everything else off.
SurfaceClosure StandardInput() {
    SurfaceClosure c;
    c.weight = 1.0f;
    c.normal = float3{0, 0, 1};
    c.emission = float3{2.0f, 1.0f, 0.5f};
    c.baseColor = float3{1.0f};
    // On input x is the specular weight, y the base weight and z the subsurface weight. After a
    // transform all three channels hold the weight of the dielectric lobe.
    c.specularBaseSubsurface = float3{1.0f, 1.0f, 0.0f};
    // On input x, y and z are metalness, transmission and sheen; after a transform the field holds
    // the weight of the metal lobe per channel.
    c.metalnessTransmissionSheen = float3{0.0f};
    c.specularRoughness = 0.3f;
    c.specularColor = float3{1.0f};
    c.specularIOR = 1.5f;
    c.coatRoughness = 0.0f;
    c.transmissionColor = float3{1.0f};
    c.solid = true;
    c.subsurfaceColor = float3{1.0f};
    c.subsurfaceRadius = float3{1.0f};
    c.sheenColor = float3{1.0f};
    return c;
}

// A vray_mat closure: reflection 1 with Fresnel, diffuse 1, white colors.
SurfaceClosure VRayInput(bool fresnel) {
    SurfaceClosure c = StandardInput();
    c.specularColor = float3{1.0f}; // reflection color
    // For the vray transform x is the Fresnel switch on input. The transform then reuses the field
    // for the tint of the dielectric lobe, so the switch cannot be read back afterwards.
    c.reflectionColor = float3{fresnel ? 1.0f : 0.0f, 0.0f, 0.0f};
    c.baseColor = float3{0.5f, 0.6f, 0.7f};
    return c;
}

} // namespace

// The layer albedos are what the layers' own lobes reflect: against an
// independent integral of the white lobe's value over the hemisphere (the
// midpoint rule), at points between the table's entries, for indices up to
// the largest the core takes and either Fresnel form (the tables' bounds in
// LayerAlbedo.h: a lobe reflects at most 0.0066 more and 0.012 less than the
// table says at these views).
TEST(LayerAlbedo, TheTablesAreTheLobesAlbedos) {
    const float3 one{1.0f}, zero{0.0f};
    auto integral = [](const std::function<double(const float3 &)> &f) {
        const double pi = 3.14159265358979323846;
        const int nTheta = 512, nPhi = 512;
        double sum = 0.0;
        for (int i = 0; i < nTheta; ++i) {
            // Finer near the horizon, where grazing views reflect most.
            const double u = (i + 0.5) / nTheta, theta = 0.5 * pi * (1.0 - (1.0 - u) * (1.0 - u));
            // The derivative of the mapping above times the step in u: theta = pi/2 (1 - (1 -
            // u)^2) has the derivative pi (1 - u). At u = 0.5 theta is 67.5 degrees, so half of
            // the 512 rows lie in the last 22.5 degrees before the horizon.
            const double dTheta = 0.5 * pi * 2.0 * (1.0 - u) / nTheta;
            for (int j = 0; j < nPhi; ++j) {
                const double phi = (j + 0.5) / nPhi * 2.0 * pi;
                const float3 w{static_cast<float>(std::sin(theta) * std::cos(phi)),
                               static_cast<float>(std::sin(theta) * std::sin(phi)),
                               static_cast<float>(std::cos(theta))};
                sum += f(w) * std::sin(theta) * dTheta * (2.0 * pi / nPhi);
            }
        }
        return sum;
    };
    struct Case {
        float mu, ior, roughness;
        bool schlick;
        float below, above; // how much less and more the lobe may reflect than the table
    };
    for (const Case &k : {Case{0.93f, 1.5f, 0.3f, false, 4e-3f, 4e-3f}, Case{0.55f, 1.33f, 0.45f, false, 4e-3f, 4e-3f},
                          Case{0.2f, 1.8f, 0.6f, false, 4e-3f, 4e-3f}, Case{0.71f, 2.4f, 0.9f, false, 4e-3f, 4e-3f},
                          Case{0.35f, 1.45f, 0.22f, false, 4e-3f, 4e-3f},
                          // Beyond index 3 (F0 0.25), and Schlick's form.
                          Case{0.62f, 7.0f, 0.55f, false, 0.012f, 0.0066f}, Case{0.4f, 60.0f, 0.8f, false, 0.012f, 0.0066f},
                          Case{0.85f, 1.5f, 0.35f, true, 0.012f, 0.0066f}, Case{0.3f, 4.0f, 0.65f, true, 0.012f, 0.0066f},
                          Case{0.5f, 199.0f, 0.95f, true, 0.012f, 0.0066f}, Case{0.8f, 1000.0f, 0.4f, true, 0.012f, 0.0066f}}) {
        // A unit vector whose z is the view cosine. The lobes below are evaluated without
        // anisotropy, so placing it in the x-z plane loses no generality.
        const float3 wo{std::sqrt(1.0f - k.mu * k.mu), 0.0f, k.mu};
        const DielectricFresnel fresnel{k.ior, k.schlick};
        const double specular = integral([&](const float3 &wi) {
            float3 v;
            float p;
            // A metal weight of zero and a dielectric weight of one, with white colors, leave the
            // bare dielectric lobe. Its value does not include the cosine, which the return
            // statement multiplies in.
            EvaluateMicrofacet(wi, wo, k.roughness, zero, one, fresnel, one, one, one, 0.0f, 0.0f, v, p);
            return static_cast<double>(v.x) * wi.z;
        });
        const double table = SpecularLobeAlbedo(k.mu, fresnel, k.roughness);
        const std::string what = "specular at " + std::to_string(k.mu) + ", index " + std::to_string(k.ior) +
                                 (k.schlick ? " (Schlick's)" : "") + ", roughness " + std::to_string(k.roughness);
        // Two one-sided checks, because the bounds are not symmetric: at index 7 the lobe may
        // reflect 0.0066 more than the table but 0.012 less.
        EXPECT_LE(specular - table, k.above) << what << ": " << table << " against " << specular;
        EXPECT_LE(table - specular, k.below) << what << ": " << table << " against " << specular;
        if (k.schlick || k.ior > 3.0f) continue; // the coat's index is 1.5 whatever the layer's
        const double coat = integral([&](const float3 &wi) {
            float3 v;
            float p;
            EvaluateCoat(wi, wo, k.roughness, 1.0f, 1.5f, one, 0.0f, 0.0f, v, p);
            return static_cast<double>(v.x) * wi.z;
        });
        EXPECT_NEAR(CoatLobeAlbedo(k.mu, k.roughness), coat, 4e-3) << "coat at " << k.mu << ", roughness " << k.roughness;
    }
    // A smooth specular layer reflects the Fresnel reflectance; below index 1
    // and up to the largest index the albedo stays a finite share.
    EXPECT_FLOAT_EQ(SpecularLobeAlbedo(0.6f, 1.5f, 0.0f), FrDielectric(0.6f, 1.5f));
    for (bool schlick : {false, true})
        for (float ior : {0.7f, 1.0f, 5.0f, 1000.0f})
            for (float mu : {0.0f, 0.5f, 1.0f}) {
                const float e = SpecularLobeAlbedo(mu, DielectricFresnel{ior, schlick}, 0.4f);
                // Written as a range that must hold, so a NaN fails as well: both of its
                // comparisons would be false.
                EXPECT_TRUE(e >= 0.0f && e <= 1.0f) << ior << " " << mu << " " << e << " " << schlick;
            }
    EXPECT_EQ(SpecularLobeAlbedo(0.5f, 1.0f, 0.4f), 0.0f); // an index-matched interface reflects nothing
    // A view cosine that is not a number must stay visible in the result for both Fresnel forms,
    // and not turn into a plausible table entry.
    for (bool schlick : {false, true})
        EXPECT_TRUE(std::isnan(SpecularLobeAlbedo(std::nanf(""), DielectricFresnel{1.5f, schlick}, 0.4f))) << schlick;
}

TEST(ClosureHelpers, SchlickLerpAndShadowTerm) {
    // The result runs from the second argument at cosine 1 to the third at cosine 0, with the
    // weight (1 - cosine)^exponent. In the last line cosine 0.5 and exponent 2 give 0.5^2 = 0.25.
    EXPECT_FLOAT_EQ(SchlickLerp(1.0f, 0.2f, 0.9f, 5.0f), 0.2f);
    EXPECT_FLOAT_EQ(SchlickLerp(0.0f, 0.2f, 0.9f, 5.0f), 0.9f);
    EXPECT_FLOAT_EQ(SchlickLerp(-3.0f, 0.2f, 0.9f, 5.0f), 0.9f); // clamped
    EXPECT_NEAR(SchlickLerp(0.5f, 0.0f, 1.0f, 2.0f), 0.25f, 1e-6f);

    const float3 n{0, 0, 1};
    // With equal normals the ratio t described below is 1, and -t^3 + t^2 + t is then 1 too, so an
    // untilted shading normal does not darken anything.
    EXPECT_FLOAT_EQ(normal_g_term_vray(n, n, normalize(float3{0.4f, 0.1f, 0.7f})), 1.0f);
    // Grazing for the shading normal: zero denominator gives 1.
    EXPECT_FLOAT_EQ(normal_g_term_vray(n, float3{1, 0, 0}, float3{0, 0, 1}), 1.0f);
    // A tilted shading normal: t = |n_ref.w| / (|n_s.w| |n_ref.n_s|).
    const float3 ns = normalize(float3{0.5f, 0, 1});
    // A low direction on the side the shading normal leans to brings t to about 0.68 and the term
    // to about 0.83.
    const float3 w = normalize(float3{0.5f, 0, 0.3f});
    const float t = std::abs(dot(n, w)) / (std::abs(dot(ns, w)) * std::abs(dot(n, ns)));
    // The cubic is 1 at t = 1 as well, so only a smaller t tells the curve from a constant 1.
    ASSERT_LT(t, 1.0f);
    EXPECT_NEAR(normal_g_term_vray(n, ns, w), -t * t * t + t * t + t, 1e-6f);
}

TEST(SubsurfaceAlbedoRemap, AlphaBelowOneAndRadiusZero) {
    for (float g : {-0.9f, -0.5f, -0.2f, 0.0f, 0.3f, 0.6f}) {
        float3 sigma, alpha;
        SubsurfaceAlbedoRemap(float3{0.1f, 0.5f, 0.9f}, float3{0.0f, 1.0f, 2.0f}, g, sigma, alpha);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(alpha[i], 0.0f);
            // The bound is strict: an albedo of 1 would scatter for ever without absorbing
            // anything.
            EXPECT_LT(alpha[i], 1.0f);
        }
        // Sigma is 1 / (radius (1 - g)): radius 2 and g = -0.5 give 0.5 / 1.5, about 0.33. A
        // radius of 0 acts like 1e-16, which gives a huge but finite sigma where a plain division
        // would give infinity.
        EXPECT_FLOAT_EQ(sigma.x, 1e16f / (1.0f - g));
        EXPECT_FLOAT_EQ(sigma.y, 1.0f / (1.0f - g));
        EXPECT_FLOAT_EQ(sigma.z, 0.5f / (1.0f - g));
        // Brighter colors need a higher single-scattering albedo.
        EXPECT_LT(alpha.x, alpha.y) << g;
        EXPECT_LT(alpha.y, alpha.z) << g;
    }
}

TEST(StandardSurfaceTransform, CoatDimsEverythingBelow) {
    ShaderGlobals sg = HeadOn();
    SurfaceClosure none = StandardInput();
    // Transformed with no coat, this closure is the reference for the coated one; its emission
    // must come through exactly.
    TransformStandardSurfaceClosure(sg, none, false);
    ExpectNear3(none.emission, float3{2.0f, 1.0f, 0.5f}, 0.0f, "coat 0 emission");

    SurfaceClosure coated = StandardInput();
    coated.coat = 1.0f;
    TransformStandardSurfaceClosure(sg, coated, false);
    // A smooth coat seen head-on reflects about the Fresnel reflectance 0.04.
    const float t0 = 1.0f - CoatLobeAlbedo(1.0f, 0.0f);
    // The coat's index is 1.5, so its reflectance head-on is (0.5 / 2.5)^2 = 0.04, which leaves
    // 0.96 for what lies below.
    EXPECT_NEAR(t0, 0.96f, 2e-3f);
    ExpectNear3(coated.emission, float3{2.0f, 1.0f, 0.5f} * t0, 1e-6f, "coat 1 emission");
    ExpectNear3(coated.specularBaseSubsurface, float3{t0}, 1e-6f, "dielectric weight");
    // The reference's diffuse weight already carries the loss in the specular layer, so
    // multiplying it by t0 isolates what the coat adds.
    ExpectNear3(coated.baseColor, none.baseColor * t0, 1e-6f, "diffuse weight");
    EXPECT_FLOAT_EQ(coated.coat, 1.0f);
}

TEST(StandardSurfaceTransform, LayerWeights) {
    ShaderGlobals sg = HeadOn();
    SurfaceClosure c = StandardInput();
    c.specularColor = float3{0.8f, 0.9f, 1.0f};
    c.transmissionScatter = float3{0.1f, 0.2f, 0.3f};
    c.metalnessTransmissionSheen = float3{0.25f, 0.5f, 0.5f};
    // Each layer gets a fractional weight, so a missing factor or a swapped order changes at least
    // one of the expected values below.
    c.specularBaseSubsurface = float3{1.0f, 0.8f, 0.5f};
    c.extraRoughness = 0.9f;
    TransformStandardSurfaceClosure(sg, c, false);
    const float Es = SpecularLobeAlbedo(1.0f, 1.5f, 0.3f);
    const float3 tint{0.8f, 0.9f, 1.0f};
    ExpectNear3(c.metalnessTransmissionSheen, float3{0.25f}, 1e-6f, "metal weight");
    ExpectNear3(c.specularColor, float3{1.0f}, 0.0f, "metal colour = base colour");
    // The field changes its meaning here: the interior scatter given as input moves to
    // mediumScatter, and the specular color takes its place as the metal's edge tint. The move has
    // to come before the overwrite, or the medium would receive the tint.
    ExpectNear3(c.transmissionScatter, tint, 1e-6f, "metal edge tint");
    ExpectNear3(c.reflectionColor, tint, 1e-6f, "dielectric tint");
    ExpectNear3(c.specularBaseSubsurface, float3{0.75f}, 1e-6f, "dielectric weight");
    // What passes the specular layer: the 0.75 that metalness 0.25 leaves, times the part the
    // tinted dielectric lobe does not reflect, per channel. Transmission takes half of it.
    const float3 T2 = 0.75f * (float3{1.0f} - tint * Es);
    ExpectNear3(c.transmissionColor, T2 * 0.5f, 1e-6f, "transmission weight");
    ExpectNear3(c.mediumScatter, float3{0.1f, 0.2f, 0.3f}, 0.0f, "interior scatter");
    EXPECT_FLOAT_EQ(c.extraRoughness, 1.0f); // 0.3 + 0.9 clamped
    EXPECT_FLOAT_EQ(c.transmissionIOR, 1.5f);
    // The half that transmission leaves. Sheen takes its weight from T3 without reducing what the
    // layers below it get: subsurface has 0.5 of T3, and diffuse has the other 0.5 times the base
    // weight 0.8. The base weight does not scale the subsurface part.
    const float3 T3 = T2 * 0.5f;
    ExpectNear3(c.sheenColor, T3 * 0.5f, 1e-6f, "sheen weight");
    ExpectNear3(c.subsurfaceColor, T3 * 0.5f, 1e-6f, "subsurface weight");
    ExpectNear3(c.baseColor, T3 * 0.5f * 0.8f, 1e-6f, "diffuse weight");
}

TEST(StandardSurfaceTransform, MetalnessOneLeavesOnlyMetalAndDeepTransmission) {
    ShaderGlobals sg = HeadOn();
    SurfaceClosure c = StandardInput();
    c.metalnessTransmissionSheen = float3{1.0f, 1.0f, 1.0f};
    c.specularBaseSubsurface = float3{1.0f, 1.0f, 0.5f};
    c.transmissionColor = float3{0.2f, 0.4f, 0.6f};
    // Copied before either transform runs, because c is rewritten in place; the depth is then the
    // only difference between the two.
    SurfaceClosure deep = c;
    deep.transmissionDepth = 1.0f;
    TransformStandardSurfaceClosure(sg, c, false);
    TransformStandardSurfaceClosure(sg, deep, false);
    for (const SurfaceClosure *r : {&c, &deep}) {
        ExpectNear3(r->specularBaseSubsurface, float3{0.0f}, 0.0f, "dielectric");
        ExpectNear3(r->sheenColor, float3{0.0f}, 0.0f, "sheen");
        ExpectNear3(r->baseColor, float3{0.0f}, 0.0f, "diffuse");
        ExpectNear3(r->subsurfaceColor, float3{0.0f}, 0.0f, "subsurface");
        ExpectNear3(r->metalnessTransmissionSheen, float3{1.0f}, 0.0f, "metal");
    }
    // Full metalness leaves nothing for the layers below, and without a depth that includes
    // transmission. With a depth the transmission color comes through unreduced, at its weight of
    // 1.
    ExpectNear3(c.transmissionColor, float3{0.0f}, 0.0f, "transmission without depth");
    ExpectNear3(deep.transmissionColor, float3{0.2f, 0.4f, 0.6f}, 0.0f, "transmission with depth");
}

TEST(StandardSurfaceTransform, ZeroRadiusChannelBecomesDiffuse) {
    ShaderGlobals sg = HeadOn();
    SurfaceClosure c = StandardInput();
    // Without a specular layer nothing is lost above the base, so the expected weights are plain
    // shares of 1.
    c.specularBaseSubsurface = float3{0.0f, 1.0f, 0.5f};
    c.subsurfaceRadius = float3{0.0f, 1.0f, 1.0f};
    TransformStandardSurfaceClosure(sg, c, false);
    ExpectNear3(c.subsurfaceColor, float3{0.0f, 0.5f, 0.5f}, 1e-6f, "subsurface");
    // Red has a radius of 0, so its subsurface share of 0.5 joins the diffuse 0.5 and makes 1.
    // Green and blue keep the even split, and the two weights still sum to 1 in each channel.
    ExpectNear3(c.baseColor, float3{1.0f, 0.5f, 0.5f}, 1e-6f, "diffuse");
    EXPECT_FALSE(c.subsurfaceFlag);
}

TEST(StandardSurfaceTransform, CompensatedDiffuseSetting) {
    struct Case {
        float subsurface;
        float3 sssColor;
        bool compensated;
        float3 diffuse;
    };
    // With the setting the diffuse share is 1 - subsurface * color per channel, and without it 1 -
    // subsurface. A weight of 0.2 with a red color gives 0.8, 1, 1 against 0.8 throughout. With
    // white the two agree, as the first pair of rows shows.
    const Case cases[] = {
        {0.5f, float3{1.0f}, true, float3{0.5f}},
        {0.5f, float3{1.0f}, false, float3{0.5f}},
        {0.2f, float3{1.0f, 0.0f, 0.0f}, true, float3{0.8f, 1.0f, 1.0f}},
        {0.2f, float3{1.0f, 0.0f, 0.0f}, false, float3{0.8f}},
    };
    ShaderGlobals sg = HeadOn();
    for (const Case &k : cases) {
        SurfaceClosure c = StandardInput();
        c.specularBaseSubsurface = float3{0.0f, 1.0f, k.subsurface};
        c.subsurfaceColor = k.sssColor;
        TransformStandardSurfaceClosure(sg, c, k.compensated);
        ExpectNear3(c.baseColor, k.diffuse, 1e-6f, k.compensated ? "with setting" : "without setting");
    }
}

// A closure with nothing above its base takes the layers' results directly;
// every closure, of that kind or not, transforms to the layered transform's
// floats, bit for bit: lambert and base-only closures (with subsurface, with
// the compensated diffuse), closures one layer away from it (a coat, metal,
// specular tint, transmission or sheen of a little, or of -0, which is no
// layer), non-finite roughnesses and IORs, a NaN view, and anything. The
// transform ahead of any hit gives those floats wherever it applies and the
// view cosine is a number, and leaves every other closure as it was.
TEST(StandardSurfaceTransform, BaseOnlyClosuresTakeTheLayeredFloats) {
    using namespace orvane::bsdf::testing;
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Member pointers let one loop compare these fields by their bits. A field added to
    // SurfaceClosure is covered only if it is also listed here, among the scalars or in
    // expectSame.
    const float3 SurfaceClosure::*vectors[] = {
        &SurfaceClosure::emission, &SurfaceClosure::normal, &SurfaceClosure::baseColor,
        &SurfaceClosure::specularBaseSubsurface, &SurfaceClosure::metalnessTransmissionSheen,
        &SurfaceClosure::specularColor, &SurfaceClosure::transmissionScatter, &SurfaceClosure::reflectionColor,
        &SurfaceClosure::transmissionColor, &SurfaceClosure::mediumScatter, &SurfaceClosure::subsurfaceColor,
        &SurfaceClosure::subsurfaceRadius, &SurfaceClosure::sheenColor, &SurfaceClosure::subsurfaceTransmittance};
    const float SurfaceClosure::*scalars[] = {
        &SurfaceClosure::weight, &SurfaceClosure::diffuseRoughness, &SurfaceClosure::specularRoughness,
        &SurfaceClosure::specularIOR, &SurfaceClosure::specularAnisotropy, &SurfaceClosure::specularRotation,
        &SurfaceClosure::coat, &SurfaceClosure::coatRoughness, &SurfaceClosure::extraRoughness,
        &SurfaceClosure::transmissionIOR, &SurfaceClosure::dispersion, &SurfaceClosure::transmissionDepth,
        &SurfaceClosure::subsurfaceAnisotropy, &SurfaceClosure::sheenRoughness};
    ClosureDraw draw{41u};
    int direct = 0;
    const int cases = 6000;
    for (int i = 0; i < cases; ++i) {
        float3 wo;
        ShaderGlobals sg = draw.ShadingPoint(3u, wo);
        SurfaceClosure c = draw.Parameters(sg.normal);
        // Kinds 0 to 4 are stripped down to the base; kind 5, a sixth of the cases, stays exactly
        // as drawn.
        const int kind = i % 6;
        if (kind < 5) { // nothing above the base, then perhaps one thing
            c.coat = 0.0f;
            c.metalnessTransmissionSheen = float3{0.0f};
            c.specularBaseSubsurface.x = 0.0f;
            if (kind == 0) c.specularBaseSubsurface.z = 0.0f; // a lambert: no subsurface either
            // -0 compares equal to 0 and must count as no layer although its bits differ, while
            // 1e-3 is a thin but real layer.
            const float little = draw.Uniform() < 0.5f ? -0.0f : 1e-3f;
            // The draw is truncated to an integer: 0 to 8 each change one thing, and larger values
            // leave the closure with nothing above its base.
            switch (static_cast<int>(draw.Uniform(0.0f, 12.0f))) {
            case 0: c.coat = little; break;
            case 1: c.metalnessTransmissionSheen.x = little; break;
            case 2: c.metalnessTransmissionSheen.y = little; break;
            case 3: c.metalnessTransmissionSheen.z = little; break;
            case 4: c.specularBaseSubsurface.x = little; break;
            case 5: c.specularColor = float3{kInf}; break; // a tint of 0 x inf
            case 6: c.coatRoughness = draw.Uniform() < 0.5f ? kNaN : 2e3f; break;
            case 7: c.specularIOR = draw.Uniform() < 0.5f ? 0.0f : kInf; break;
            case 8: sg.rayDirection = float3{kNaN, 0.0f, 0.0f}; break;
            default: break;
            }
        }
        const bool compensated = draw.Uniform() < 0.3f;
        const float mu = LayerCosine(sg.rayDirection, sg.normal);
        // Asked before any transform runs, because the transforms overwrite the weights it looks
        // at. The tint is passed as a product, since a specular weight of 0 times an infinite
        // color is NaN and not 0.
        const bool baseOnly = IsBaseOnlyClosure(c, mu, c.specularBaseSubsurface.x * c.specularColor);
        direct += baseOnly ? 1 : 0;
        // Three copies of one input: for the transform that chooses its route, for the layered one
        // taken directly, and for the one ahead of a hit. The original c stays as the reference
        // for the untouched case.
        SurfaceClosure routed = c, layered = c, ahead = c;
        TransformStandardSurfaceClosure(sg, routed, compensated);
        TransformLayeredStandardSurfaceClosure(sg, layered, compensated);
        // It takes no ShaderGlobals, so it must work without the view or the normal; the result
        // tells whether it applied.
        const bool transformedAhead = TransformStandardSurfaceClosureAhead(ahead, compensated);
        const std::string what = "case " + std::to_string(i);
        // Bits are compared and not values, so that 0 differs from -0 and a NaN can match itself.
        // An ASSERT inside the lambda returns from the lambda only, so the outer loop goes on
        // after a mismatch.
        const auto expectSame = [&](const SurfaceClosure &a, const SurfaceClosure &b, const char *which) {
            for (const auto member : vectors) ASSERT_TRUE(SameBits(a.*member, b.*member)) << what << which;
            ASSERT_TRUE(SameBits(a.conductorIndex, b.conductorIndex)) << what << which;
            ASSERT_TRUE(SameBits(a.conductorExtinction, b.conductorExtinction)) << what << which;
            for (const auto member : scalars) ASSERT_EQ(Bits(a.*member), Bits(b.*member)) << what << which;
            ASSERT_EQ(a.backFacing, b.backFacing) << what << which;
            ASSERT_EQ(a.solid, b.solid) << what << which;
            ASSERT_EQ(a.subsurfaceFlag, b.subsurfaceFlag) << what << which;
        };
        expectSame(routed, layered, ", routed");
        // The transform ahead cannot know the view, so it is held to the routed result only where
        // the view cosine is a number.
        if (transformedAhead && !std::isnan(mu)) expectSame(ahead, routed, ", ahead");
        if (!transformedAhead) expectSame(ahead, c, ", not ahead: untouched");
        // Emission must stay as given on this route, whether or not the transform applied.
        ASSERT_TRUE(SameBits(ahead.emission, c.emission)) << what;
        // The implication runs one way: a closure may be transformed ahead without being
        // base-only.
        ASSERT_TRUE(transformedAhead || !baseOnly) << what << ": a base-only closure is transformed ahead";
    }
    // Both routes are taken often.
    EXPECT_GT(direct, cases / 4);
    // The limits are 1500 and 4500 of the 6000 cases, so a change in the draws that starves either
    // route fails here.
    EXPECT_LT(direct, 3 * cases / 4);
}

// Both transforms leave the metal lobe's complex index derived from the
// lobe's color and edge tint (a fixed one where the lobe weighs nothing), and
// the lobe evaluated with it is the lobe evaluated from the two colors, bit
// for bit.
TEST(LayerTransforms, KeepTheMetalsIndexForItsFresnelEvaluations) {
    using namespace orvane::bsdf::testing;
    ClosureDraw draw{43u};
    for (int i = 0; i < 2000; ++i) {
        float3 wo;
        const ShaderGlobals sg = draw.ShadingPoint(3u, wo);
        SurfaceClosure c = draw.Parameters(sg.normal);
        // Even cases take the vray transform and odd ones the layered standard-surface transform,
        // which is called directly so that the base-only shortcut plays no part.
        if (i % 2 == 0) {
            c.reflectionColor = float3{draw.Uniform()};
            TransformVRayClosure(sg, c);
        } else {
            TransformLayeredStandardSurfaceClosure(sg, c, false);
        }
        const std::string what = "case " + std::to_string(i);
        const float3 &metal = c.metalnessTransmissionSheen;
        // The stored index is compared only where the metal has weight in some channel. The
        // evaluations further down must agree in every case, as a lobe of weight zero adds nothing
        // whatever its index.
        if (metal.x != 0.0f || metal.y != 0.0f || metal.z != 0.0f) {
            const ConductorIndex expected = ConductorIndexOf(c.specularColor, c.transmissionScatter);
            ASSERT_TRUE(SameBits(c.conductorIndex, expected.n)) << what;
            ASSERT_TRUE(SameBits(c.conductorExtinction, expected.k)) << what;
        }
        const float3 wi = draw.Direction(), w = draw.Direction();
        // Taking the absolute z puts both directions on the upper side, where a reflection lobe
        // can be evaluated.
        const float3 wi_l{wi.x, wi.y, std::abs(wi.z)}, wo_l{w.x, w.y, std::abs(w.z)};
        float3 stored, derived;
        float storedPdf = 0.0f, derivedPdf = 0.0f;
        EvaluateMicrofacet(wi_l, wo_l, c.specularRoughness, c.metalnessTransmissionSheen, c.specularBaseSubsurface,
                           c.specularIOR, ClosureConductor(c), c.reflectionColor, c.specularAnisotropy,
                           c.specularRotation, stored, storedPdf);
        // This overload receives the metal's color and edge tint in place of the stored index,
        // which the call above gets through ClosureConductor.
        EvaluateMicrofacet(wi_l, wo_l, c.specularRoughness, c.metalnessTransmissionSheen, c.specularBaseSubsurface,
                           c.specularIOR, c.specularColor, c.reflectionColor, c.transmissionScatter,
                           c.specularAnisotropy, c.specularRotation, derived, derivedPdf);
        ASSERT_TRUE(SameBits(stored, derived)) << what;
        ASSERT_EQ(Bits(storedPdf), Bits(derivedPdf)) << what;
    }
}

TEST(VRayTransform, ReflectionSwitch) {
    ShaderGlobals sg = HeadOn();
    // Fresnel off, metalness 0, black reflection color: a conductor lobe of
    // weight a and color black; the base is attenuated by the coat alone.
    SurfaceClosure off = VRayInput(false);
    off.specularColor = float3{0.0f};
    off.coat = 1.0f;
    TransformVRayClosure(sg, off);
    // What a full smooth coat passes on head-on, about 0.96; it scales the conductor and the
    // diffuse lobe alike.
    const float a = 1.0f - CoatLobeAlbedo(1.0f, 0.0f);
    ExpectNear3(off.metalnessTransmissionSheen, float3{a}, 1e-6f, "conductor weight");
    ExpectNear3(off.specularColor, float3{0.0f}, 0.0f, "conductor colour");
    // With Fresnel off the reflection goes into the conductor lobe, so the dielectric one must be
    // empty.
    ExpectNear3(off.specularBaseSubsurface, float3{0.0f}, 0.0f, "no dielectric lobe");
    ExpectNear3(off.baseColor, float3{0.5f, 0.6f, 0.7f} * a, 1e-6f, "diffuse = Cd * A0");

    // Fresnel on, metalness 1: no dielectric and nothing below the metal.
    SurfaceClosure metal = VRayInput(true);
    metal.metalnessTransmissionSheen = float3{1.0f, 1.0f, 1.0f};
    TransformVRayClosure(sg, metal);
    ExpectNear3(metal.specularBaseSubsurface, float3{0.0f}, 0.0f, "dielectric weight");
    ExpectNear3(metal.specularColor, float3{0.5f, 0.6f, 0.7f}, 0.0f, "metal colour = diffuse colour");
    ExpectNear3(metal.metalnessTransmissionSheen, float3{1.0f}, 0.0f, "metal weight");
    for (const float3 &w : {metal.transmissionColor, metal.sheenColor, metal.baseColor, metal.subsurfaceColor})
        ExpectNear3(w, float3{0.0f}, 0.0f, "below the metal");
    EXPECT_TRUE(metal.solid);
    EXPECT_EQ(metal.dispersion, 0.0f);

    // A refraction depth keeps the color under a full coat and metal.
    SurfaceClosure deep = metal;
    deep = VRayInput(true);
    deep.metalnessTransmissionSheen = float3{1.0f, 0.5f, 0.0f};
    deep.coat = 1.0f;
    deep.transmissionDepth = 2.0f;
    deep.transmissionColor = float3{0.2f, 0.4f, 0.6f};
    TransformVRayClosure(sg, deep);
    // The refraction weight 0.5 times 0.2, 0.4, 0.6 gives 0.1, 0.2, 0.3: neither the full coat nor
    // metalness 1 reduces it once there is a depth.
    ExpectNear3(deep.transmissionColor, float3{0.1f, 0.2f, 0.3f}, 1e-6f, "deep refraction");
}

TEST(VRayTransform, FresnelLayerWeightsAndZeroRadius) {
    ShaderGlobals sg = HeadOn();
    SurfaceClosure c = VRayInput(true);
    c.specularColor = float3{0.5f};
    c.specularBaseSubsurface = float3{0.8f, 1.0f, 0.5f};
    c.metalnessTransmissionSheen = float3{0.0f, 0.0f, 0.0f};
    c.subsurfaceRadius = float3{0.0f, 1.0f, 1.0f};
    c.subsurfaceColor = float3{1.0f};
    c.extraRoughness = 1.5f;
    TransformVRayClosure(sg, c);
    const float Es = SpecularLobeAlbedo(1.0f, 1.5f, 0.3f);
    // The reflection color 0.5 times the weight 0.8 is the tint 0.4, so the layer passes on 1 -
    // 0.4 Es. As the weight is already inside the tint, the dielectric weight itself is expected
    // to be 1.
    const float A1 = 1.0f - 0.4f * Es;
    ExpectNear3(c.reflectionColor, float3{0.4f}, 1e-6f, "dielectric tint");
    ExpectNear3(c.specularBaseSubsurface, float3{1.0f}, 0.0f, "dielectric weight");
    // Half of what passes goes to subsurface with its white color, and the other half to diffuse
    // with the base color.
    const float3 S = float3{0.5f * A1};
    const float3 D = float3{0.5f, 0.6f, 0.7f} * 0.5f * A1;
    ExpectNear3(c.subsurfaceColor, float3{0.0f, S.y, S.z}, 1e-6f, "subsurface");
    // The red radius is 0, so the red subsurface weight moves into diffuse. It keeps the white
    // subsurface color on the way and is not multiplied by the base's 0.5.
    ExpectNear3(c.baseColor, D + float3{S.x, 0.0f, 0.0f}, 1e-6f, "diffuse");
    // The input of 1.5 is beyond the range and is held at 1.
    EXPECT_FLOAT_EQ(c.extraRoughness, 1.0f);
}

// Seen at grazing incidence a smooth coat or a near-mirror specular layer
// reflects nearly all the light; the layers beneath then get what is left,
// never a negative weight.
TEST(LayerTransforms, GrazingLayersPassNoNegativeWeight) {
    ShaderGlobals sg = HeadOn();
    // The view cosine is about 0.001: almost parallel to the surface, but still on its front side.
    sg.rayDirection = normalize(float3{1.0f, 0.0f, -0.001f});
    // Confirms that the coat takes most of the light here, so that little is left for the weights
    // checked below.
    ASSERT_GT(CoatLobeAlbedo(0.001f, 0.0f), 0.85f);
    struct Case {
        const char *name;
        bool vray;
        float coat;
        float specularRoughness;
    };
    for (const Case &k : {Case{"standard, full coat", false, 1.0f, 0.3f},
                          Case{"standard, near-mirror specular", false, 0.0f, 0.002f},
                          Case{"vray, full coat", true, 1.0f, 0.3f},
                          Case{"vray, near-mirror reflection", true, 0.0f, 0.002f}}) {
        SurfaceClosure c = k.vray ? VRayInput(true) : StandardInput();
        c.coat = k.coat;
        c.specularRoughness = k.specularRoughness;
        // Metalness 0 keeps the metal from emptying the layers below, and the halves give
        // transmission and sheen a weight of their own to check.
        c.metalnessTransmissionSheen = float3{0.0f, 0.5f, 0.5f};
        if (k.vray) TransformVRayClosure(sg, c);
        else TransformStandardSurfaceClosure(sg, c, false);
        // A NaN weight fails this check as well, because a comparison with NaN is false.
        for (const float3 &w : {c.specularBaseSubsurface, c.transmissionColor, c.sheenColor, c.baseColor})
            for (int i = 0; i < 3; ++i) EXPECT_GE(w[i], 0.0f) << k.name;
    }
}

TEST(PathRegularization, SpecularTransmissionAndSubsurface) {
    struct Case {
        bool vray;
        uint32_t depth;
        float x;
        float roughness;
        float expectRoughness; // < 0: specular removed
        // Whether the subsurface weight is added to diffuse and then cleared: 0.1 + 0.4 = 0.5. The
        // standard rows fold at each x they use; the vray rows fold at 0 and 0.5 but not at 0.9 or
        // 1.
        bool folded;
    };
    // The roughness is raised to an exponent that runs from a start value at x = 0 to 1 at x = 1.
    // The start is 0.25 at depth 1, so roughness 0.25 becomes 0.7071, and 0.125 at depth 2.
    // Halfway at depth 1 the exponent is 0.25 + 0.5 * 0.75 = 0.625. In the standard rows roughness
    // 0.1 is still kept, while 0.0999 loses its specular lobes.
    const Case cases[] = {
        {false, 1, 0.0f, 0.25f, 0.70710677f, true},
        {false, 1, 1.0f, 0.25f, 0.25f, true},
        {false, 2, 0.0f, 0.25f, std::pow(0.25f, 0.125f), true},
        {false, 1, 0.5f, 0.1f, std::pow(0.1f, 0.625f), true},
        {false, 1, 0.5f, 0.0999f, -1.0f, true},
        {true, 1, 1.0f, 0.3f, 0.3f, false},
        {true, 1, 0.0f, 0.3f, std::pow(0.3f, 0.25f), true},
        {true, 1, 0.9f, 0.3f, std::pow(0.3f, 0.25f + 0.9f * 0.75f), false},
        {true, 1, 0.5f, 0.05f, -1.0f, true},
    };
    for (const Case &k : cases) {
        SurfaceClosure c;
        c.solid = true;
        c.specularRoughness = k.roughness;
        c.specularBaseSubsurface = float3{0.3f};
        c.metalnessTransmissionSheen = float3{0.2f};
        c.transmissionColor = float3{0.5f};
        c.baseColor = float3{0.1f};
        c.subsurfaceColor = float3{0.4f};
        c.sheenColor = float3{0.6f};
        c.coat = 0.7f;
        // Depth 1 becomes 0x301, which would read as 769 bounces if the higher bits were not
        // masked off.
        const uint4 depth{k.depth | 0x300u, 5u, 0u, 0u}; // only the low 8 bits count
        if (k.vray) RegularizeVRayClosure(k.x, depth, c);
        else RegularizeStandardSurfaceClosure(k.x, depth, c);
        if (k.expectRoughness < 0.0f) {
            ExpectNear3(c.specularBaseSubsurface, float3{0.0f}, 0.0f, "dielectric removed");
            ExpectNear3(c.metalnessTransmissionSheen, float3{0.0f}, 0.0f, "metal removed");
        } else {
            EXPECT_NEAR(c.specularRoughness, k.expectRoughness, 1e-5f) << k.roughness << " x " << k.x;
            // A roughness between 0 and 1 raised to an exponent of at most 1 cannot get smaller,
            // so regularizing never sharpens a lobe.
            EXPECT_GE(c.specularRoughness, k.roughness);
        }
        // Transmission is dropped in each of these rows, whatever x and the roughness are.
        ExpectNear3(c.transmissionColor, float3{0.0f}, 0.0f, "transmission");
        ExpectNear3(c.baseColor, float3{k.folded ? 0.5f : 0.1f}, 1e-6f, "diffuse");
        ExpectNear3(c.subsurfaceColor, float3{k.folded ? 0.0f : 0.4f}, 0.0f, "subsurface");
        ExpectNear3(c.sheenColor, float3{0.6f}, 0.0f, "sheen untouched");
        EXPECT_EQ(c.coat, 0.7f);
    }
}

TEST(PathRegularization, NoRoughBounceChangesNothing) {
    for (bool vray : {false, true}) {
        SurfaceClosure c;
        // So low a roughness would cost the closure its specular lobes if a rough bounce were
        // counted, so an unchanged value shows that the count of 0 stops everything.
        c.specularRoughness = 0.01f;
        c.specularBaseSubsurface = float3{0.3f};
        c.transmissionColor = float3{0.5f};
        c.subsurfaceColor = float3{0.4f};
        // The other components are nonzero on purpose: neither they nor the higher bits of the
        // first may count as a rough bounce.
        const uint4 depth{0x100u, 3u, 2u, 1u}; // rough count 0 in the low byte
        if (vray) RegularizeVRayClosure(0.0f, depth, c);
        else RegularizeStandardSurfaceClosure(0.0f, depth, c);
        EXPECT_EQ(c.specularRoughness, 0.01f);
        ExpectNear3(c.specularBaseSubsurface, float3{0.3f}, 0.0f, "specular");
        ExpectNear3(c.transmissionColor, float3{0.5f}, 0.0f, "transmission");
        ExpectNear3(c.subsurfaceColor, float3{0.4f}, 0.0f, "subsurface");
    }
}
