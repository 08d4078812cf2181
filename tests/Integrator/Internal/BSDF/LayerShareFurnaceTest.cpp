// The shares that the layers of the layered BSDFs pass down, seen in a white
// furnace (the mean sample weight of a closure: what it scatters of the
// light arriving from a view direction): a white base under a dielectric
// specular layer of any index the core takes, with the exact Fresnel or
// Schlick's, smooth to fully rough, alone or under a coat, keeps no more
// than the layers above it leave and loses no more than the tables' error;
// a coat or a sheen over a base that reflects nothing reflects its own
// albedo, as a glossy event.

#include "Integrator/Internal/BSDF/StandardSurfaceBSDFTestCommon.h"

#include "Integrator/Internal/BSDF/LayerAlbedo.h"
#include "Integrator/Internal/BSDF/SheenAlbedo.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDF.h"
#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Integrator/Internal/BSDF/VRayMtlBSDF.h"
#include "Support/PathBudget.h"
#include "Support/TestSeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace orvane;
using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;

namespace {

// A white diffuse base under a white dielectric specular layer of the given
// index, roughness and Fresnel form, as each BSDF's node fills its closure:
// the standard surface (specular, base), or the V-Ray material (reflection
// with Fresnel reflections on, diffuse).
SurfaceClosure WhiteUnderSpecular(bool vray, float ior, float roughness, bool schlick, bool coated) {
    SurfaceClosure c;
    c.weight = 1.0f;
    c.normal = float3{0, 0, 1};
    c.baseColor = float3{1.0f};
    c.specularBaseSubsurface = float3{1.0f, 1.0f, 0.0f};
    c.specularColor = float3{1.0f};
    c.specularIOR = ior;
    c.specularRoughness = roughness;
    c.specularSchlick = schlick;
    c.reflectionColor = float3{vray ? 1.0f : 0.0f, 0.0f, 0.0f};
    c.transmissionColor = float3{1.0f};
    c.transmissionIOR = 1.5f;
    c.solid = true;
    c.subsurfaceColor = float3{1.0f};
    c.subsurfaceRadius = float3{1.0f};
    c.sheenColor = float3{1.0f};
    c.coat = coated ? 1.0f : 0.0f;
    c.coatRoughness = roughness;
    return c;
}

// Indices from nearly index-matched to the largest the core takes, and
// roughnesses from a mirror to fully rough.
const float kIndices[] = {1.01f, 1.5f, 2.0f, 3.0f, 5.0f, 10.0f, 100.0f, 1000.0f};
const float kRoughnesses[] = {0.0f, 0.3f, 0.6f, 1.0f};
// Head-on and at 70 degrees.
const float kAngles[] = {0.0f, 70.0f};

// How far below 1 a white base under the layers may fall: the tables'
// largest loss at these views (the lobes reflect up to 0.012 less than the
// tables say, LayerAlbedo.h). Under a coat, the specular lobe's Fresnel is
// scaled by the share the coat passes, and its multiple-scattering term,
// quadratic in the Fresnel, then reflects less than that share of the
// lobe's albedo, which is what the layer passes down: at F0 near 1 and
// roughness 1 some 3.5 per cent is lost (light lost, never created).
constexpr float kTableLoss = 0.012f;
constexpr float kScaledLobeLoss = 0.035f;

} // namespace

TEST(LayerShare, AWhiteBaseKeepsWhatItsLayersLeaveAtEveryIndex) {
    const StandardSurfaceBSDF standard;
    const VRayMtlBSDF vray;
    // Four standard errors stay near 1 per cent even in the noisiest case (a
    // smooth layer of a low index, drawn half the time while it reflects a
    // few per cent, which makes the sample weights 0 or 2), and are a few
    // tenths of one where the layer reflects much; fewer under the
    // sanitizers.
    const int kSamples = orvane::test::DividedSamples(100000);
    float highest = 0.0f, lowest = 2.0f;
    for (const bool isVRay : {false, true})
        for (const bool schlick : {false, true})
            for (const bool coated : {false, true})
                for (float ior : kIndices)
                    for (float r : kRoughnesses)
                        for (float theta : kAngles) {
                            // The coat is seen at 70 degrees, where its share
                            // moves most; the V-Ray material (whose node gives
                            // the exact Fresnel) at 70 degrees without a coat,
                            // its transform's rule being the standard surface's.
                            if ((coated && theta == 0.0f) || (isVRay && (schlick || coated || theta == 0.0f))) continue;
                            const BSDF &bsdf = isVRay ? static_cast<const BSDF &>(vray) : standard;
                            const float3 wo = LocalDirection(theta, 30.0f);
                            ShaderGlobals sg = MakeShadingPoint(wo);
                            SurfaceClosure c = WhiteUnderSpecular(isVRay, ior, r, schlick, coated);
                            bsdf.TransformClosure(&sg, &c);
                            const Furnace f = WhiteFurnace(bsdf, c, sg, wo, kSamples, orvane::test::NextTestSeed());
                            const std::string what = std::string(isVRay ? "vray" : "standard") +
                                                     (schlick ? ", Schlick's Fresnel" : ", exact Fresnel") +
                                                     (coated ? ", under a coat" : "") + ", index " +
                                                     std::to_string(ior) + ", roughness " + std::to_string(r) +
                                                     ", at " + std::to_string(int(theta)) + " degrees";
                            const float noise = 4.0f * f.standardError.x + 1e-4f;
                            EXPECT_LE(f.mean.x, 1.0f + noise) << what;
                            EXPECT_GE(f.mean.x, 1.0f - kTableLoss - (coated ? kScaledLobeLoss : 0.0f) - noise) << what;
                            if (!coated) {
                                // No less than the specular lobe alone reflects
                                // (its tabulated albedo, within the table's error).
                                const float mu = std::cos(theta * 3.14159265f / 180.0f);
                                const float lobe = SpecularLobeAlbedo(mu, DielectricFresnel{ior, schlick}, r);
                                EXPECT_GE(f.mean.x, lobe - kTableLoss - noise) << what;
                            }
                            EXPECT_LT(4.0f * f.standardError.x, 0.013f * float(orvane::test::NoiseWidening(100000)))
                                << what << ": too noisy to show 1 per cent";
                            highest = std::max(highest, f.mean.x);
                            lowest = std::min(lowest, f.mean.x);
                        }
    std::printf("statistic: a white base under a specular layer reads %.4f to %.4f\n", lowest, highest);
}

// A coat (or a sheen) of weight 1 over a base that reflects nothing else (a
// black standard surface without specular layer) reflects its own albedo,
// 0.04 head-on for a smooth coat as for a dielectric of index 1.5, and every
// sample and evaluation that carries it is a glossy event: the integrators
// carry no share whose event is none, and such a coat rendered black. Over
// a white base it keeps the furnace at most 1.
TEST(LayerShare, ACoatOrSheenOverBlackReflectsItsAlbedo) {
    const StandardSurfaceBSDF standard;
    const int kSamples = orvane::test::DividedSamples(20000);
    float highest = 0.0f;
    for (const bool sheen : {false, true})
        for (float r : kRoughnesses)
            for (float theta : kAngles) {
                const float3 wo = LocalDirection(theta, 30.0f);
                ShaderGlobals sg = MakeShadingPoint(wo);
                // The coat or the sheen of roughness r, without specular
                // layer, over a base of that colour, transformed.
                const auto layered = [&](const float3 &base) {
                    SurfaceClosure c = WhiteUnderSpecular(false, 1.5f, 0.3f, false, !sheen);
                    c.baseColor = base;
                    c.specularBaseSubsurface.x = 0.0f;
                    c.coatRoughness = r;
                    c.metalnessTransmissionSheen.z = sheen ? 1.0f : 0.0f;
                    c.sheenRoughness = r;
                    standard.TransformClosure(&sg, &c);
                    return c;
                };
                const SurfaceClosure c = layered(float3{0.0f});
                const float mu = std::cos(theta * 3.14159265f / 180.0f);
                const float albedo = sheen ? SheenAlbedo(mu, r) : CoatLobeAlbedo(mu, r);
                const std::string what = std::string(sheen ? "sheen" : "coat") + ", roughness " + std::to_string(r) +
                                         ", at " + std::to_string(int(theta)) + " degrees";
                SamplerState sampler = MakeSampler(orvane::test::NextTestSeed());
                double sum = 0.0, sum2 = 0.0;
                int untyped = 0;
                for (int i = 0; i < kSamples; ++i) {
                    SubsurfaceProfile profile;
                    const SurfaceSample s = standard.SampleClosure(sampler, sampler, wo, &c, &sg, profile, false);
                    if (!(s.pdf > 0.0f)) continue;
                    const double w = (s.diffuse_value.x + s.glossy_value.x) / s.pdf;
                    sum += w;
                    sum2 += w * w;
                    if (s.glossy_value.x > 0.0f && s.glossy_event == LIGHT_PATH_NONE) ++untyped;
                    const SurfaceEvaluation e = standard.EvaluateClosure(&c, s.wi, wo, profile, &sg);
                    if (e.glossy_value.x > 0.0f && e.glossy_event == LIGHT_PATH_NONE) ++untyped;
                }
                const double mean = sum / kSamples;
                const double error = std::sqrt(std::max(0.0, sum2 / kSamples - mean * mean) / kSamples);
                EXPECT_EQ(untyped, 0) << what << ": samples or evaluations of no event carry a share";
                // Within its noise and the table's error (LayerAlbedo.h,
                // SheenAlbedo.h).
                EXPECT_NEAR(mean, albedo, 4.0 * error + 0.01 * albedo + 1e-4) << what;
                if (!sheen && r == 0.0f && theta == 0.0f) {
                    EXPECT_NEAR(mean, 0.04, 4.0 * error + 4e-4) << what;
                    std::printf("statistic: a smooth coat over black reads %.5f (+- %.5f) head-on\n", mean, error);
                }
                // Over white, the layer and the base it passes the rest to add
                // up to at most the light received (the coat's share now
                // reaching the integrators as well).
                const Furnace white =
                    WhiteFurnace(standard, layered(float3{1.0f}), sg, wo, kSamples, orvane::test::NextTestSeed());
                EXPECT_LE(white.mean.x, 1.0f + 4.0f * white.standardError.x + 1e-4f) << what << " over white";
                EXPECT_GE(white.mean.x, 1.0f - kTableLoss - 4.0f * white.standardError.x) << what << " over white";
                highest = std::max(highest, white.mean.x);
            }
    std::printf("statistic: a coat or a sheen over white reads at most %.4f\n", highest);
}
