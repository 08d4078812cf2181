// The hair BSDF: a clear fibre keeps its energy, sampling agrees with
// evaluation (the pdf of every sample is the pdf evaluation gives for it,
// the sampled albedo is the integral of the evaluated value, the sampled
// directions follow the evaluated density), in the near and the far field
// and in both branches of the diffuse mix; and the path regularization.

#include "Integrator/Internal/BSDF/StandardSurfaceBSDFTestCommon.h"

#include "Integrator/Internal/BSDF/BSDFFactory.h"
#include "Integrator/Internal/BSDF/Hair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace orvane;
using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Fibre {
    float roughness;
    float melanin = 0.0f, pheomelanin = 0.0f;
    float3 baseColor{1.0f};
    float diffuseWeight = 0.0f;
    float shift = 0.0f;
    float3 r{1.0f}, tt{1.0f}, trt{1.0f}; // lobe tints
};

SurfaceClosure HairClosure(const Fibre &f) {
    SurfaceClosure c;
    c.weight = 1.0f;
    c.normal = float3{0, 0, 1};
    const HairClosureAccessor hair{c};
    hair.SetBaseColor(f.baseColor);
    hair.SetDiffuseColor(float3{0.9f, 0.7f, 0.5f});
    hair.SetDiffuseWeight(f.diffuseWeight);
    hair.SetMelanin(f.melanin);
    hair.SetPheomelanin(f.pheomelanin);
    hair.SetRoughnessX(f.roughness);
    hair.SetRoughnessY(f.roughness);
    hair.SetIOR(1.55f);
    hair.SetShift(f.shift);
    hair.SetTints(f.trt, f.tt, f.r);
    return c;
}

// A fibre along x lying on the z = 0 plane, hit at `offset` across its
// width; far field when asked.
ShaderGlobals FibrePoint(const float3 &wo, float offset, bool far) {
    ShaderGlobals sg = MakeShadingPoint(wo);
    sg.barycentrics = float2{offset, 0.3f};
    sg.far_field = far ? 1.0f : 0.0f;
    return sg;
}

// A direction in the fibre's angles: theta from the plane across the fibre,
// phi around it (0 along the binormal y, pi / 2 along the normal).
float3 FibreDirection(double theta, double phi) {
    return float3{static_cast<float>(std::sin(theta)), static_cast<float>(std::cos(theta) * std::cos(phi)),
                  static_cast<float>(std::cos(theta) * std::sin(phi))};
}

// The integral over the sphere of the evaluated value (both parts, with the
// cosine factor), in the fibre's angles, where the lobes are aligned with the
// grid.
float3 EvaluatedAlbedo(const BSDF &hair, const SurfaceClosure &c, const ShaderGlobals &sg, const float3 &wo,
                       int nTheta, int nPhi) {
    double sum[3] = {0, 0, 0};
    const double dt = kPi / nTheta, dp = 2 * kPi / nPhi;
    const SubsurfaceProfile profile;
    for (int i = 0; i < nTheta; ++i) {
        const double theta = -kPi / 2 + (i + 0.5) * dt;
        const double w = std::cos(theta) * dt * dp;
        for (int j = 0; j < nPhi; ++j) {
            const float3 wi = FibreDirection(theta, -kPi + (j + 0.5) * dp);
            const SurfaceEvaluation e = hair.EvaluateClosure(&c, wi, wo, profile, &sg);
            for (int k = 0; k < 3; ++k) sum[k] += (e.diffuse_value[k] + e.glossy_value[k]) * w;
        }
    }
    return float3{static_cast<float>(sum[0]), static_cast<float>(sum[1]), static_cast<float>(sum[2])};
}

std::string Describe(float roughness, float thetaO, float offset, bool far) {
    return "roughness " + std::to_string(roughness) + ", view " + std::to_string(thetaO) +
           (far ? ", far field" : ", offset " + std::to_string(offset));
}

const float3 kViews[] = {FibreDirection(0.15, 1.2), FibreDirection(-0.9, 0.4)};

} // namespace

// A clear white fibre (no melanin, white base colour, no diffuse part, no
// tilt) scatters what it receives, up to what the nine-term Bessel series
// leaves out of the longitudinal term (under half a per cent).
TEST(HairBSDF, AClearFibreKeepsItsEnergy) {
    const std::shared_ptr<BSDF> hair = CreateBSDF(BSDF_HAIR);
    ASSERT_TRUE(dynamic_cast<const HairBSDF *>(hair.get()));
    for (float roughness : {0.1f, 0.3f, 0.6f, 1.0f})
        for (const float3 &wo : kViews)
            for (float offset : {0.5f, 0.85f, -1.0f}) {
                const bool far = offset < 0.0f;
                const ShaderGlobals sg = FibrePoint(wo, far ? 0.5f : offset, far);
                const SurfaceClosure c = HairClosure(Fibre{roughness});
                const float3 albedo =
                    far ? EvaluatedAlbedo(*hair, c, sg, wo, 128, 256) : EvaluatedAlbedo(*hair, c, sg, wo, 384, 768);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_LE(albedo[k], 1.002f) << Describe(roughness, std::asin(wo.x), offset, far);
                    EXPECT_GE(albedo[k], 0.99f) << Describe(roughness, std::asin(wo.x), offset, far);
                }
            }
}

// For absorbing, tinted and tilted fibres with and without a diffuse part:
// every sample's pdf and values are those evaluation gives for its
// direction, and the mean sample weight is the integral of the evaluated
// value over the sphere (which holds only if the sampler draws directions
// with the density it reports).
TEST(HairBSDF, SamplingAgreesWithEvaluation) {
    const HairBSDF hair;
    struct Case {
        Fibre fibre;
        bool far;
    } cases[] = {
        {{0.3f, 0.3f, 0.2f, {0.8f, 0.5f, 0.3f}, 0.0f, 2.0f}, false},
        {{0.5f, 0.6f, 0.5f, float3{1.0f}, 0.4f, -3.0f, {1.0f, 0.8f, 0.6f}, {0.5f, 0.7f, 0.9f}, {0.9f, 0.9f, 0.4f}},
         false},
        {{0.3f, 0.3f, 0.2f, {0.8f, 0.5f, 0.3f}, 0.0f, 2.0f}, true},
        {{0.7f, 0.1f, 0.9f, {0.6f, 0.6f, 0.9f}, 0.5f, 4.0f}, true},
    };
    uint32_t seed = 31;
    for (const Case &c : cases) {
        for (const float3 &wo : kViews) {
            const std::string what = Describe(c.fibre.roughness, std::asin(wo.x), 0.3f, c.far) + ", diffuse " +
                                     std::to_string(c.fibre.diffuseWeight);
            const ShaderGlobals sg = FibrePoint(wo, 0.3f, c.far);
            const SurfaceClosure closure = HairClosure(c.fibre);
            SamplerState sampler = MakeSampler(seed), second = MakeSampler(seed + 1);
            seed += 2;
            const int kSamples = c.far ? 4000 : 20000;
            double sum[3] = {0, 0, 0}, sum2[3] = {0, 0, 0};
            int below = 0;
            for (int i = 0; i < kSamples; ++i) {
                SubsurfaceProfile profile;
                profile.active = true;
                const SurfaceSample s = hair.SampleClosure(sampler, second, wo, &closure, &sg, profile, false);
                ASSERT_FALSE(s.delta);
                ASSERT_FALSE(profile.active);
                ASSERT_EQ(s.glossy_event, 3u);
                ASSERT_GT(s.pdf, 0.0f) << what;
                if (s.wi.z < 0.0f) ++below;
                const SurfaceEvaluation e = hair.EvaluateClosure(&closure, s.wi, wo, SubsurfaceProfile{}, &sg);
                ASSERT_NEAR(e.pdf, s.pdf, 1e-4f * s.pdf) << what << ", sample " << i;
                for (int k = 0; k < 3; ++k) {
                    ASSERT_NEAR(e.glossy_value[k], s.glossy_value[k], 1e-4f * s.glossy_value[k] + 1e-9f) << what;
                    ASSERT_NEAR(e.diffuse_value[k], s.diffuse_value[k], 1e-5f * s.diffuse_value[k] + 1e-9f) << what;
                    const double w = (s.diffuse_value[k] + s.glossy_value[k]) / s.pdf;
                    sum[k] += w;
                    sum2[k] += w * w;
                }
            }
            EXPECT_GT(below, 0) << what << ": a fibre transmits";
            const float3 albedo = c.far ? EvaluatedAlbedo(hair, closure, sg, wo, 128, 256)
                                        : EvaluatedAlbedo(hair, closure, sg, wo, 256, 512);
            for (int k = 0; k < 3; ++k) {
                const double mean = sum[k] / kSamples;
                const double error = std::sqrt(std::max(0.0, sum2[k] / kSamples - mean * mean) / kSamples);
                EXPECT_NEAR(mean, albedo[k], 4.0 * error + 0.005 * albedo[k]) << what << " channel " << k;
            }
        }
    }
}

// The diffuse term reflects only towards a viewer on its side of the fibre
// (the closure normal's): seen from behind, evaluation gives it no value and
// sampling draws nothing from it, so every sample's value and density are
// evaluation's; seen from the front it takes its share of the samples.
TEST(HairBSDF, TheDiffuseTermFacesTheViewer) {
    const HairBSDF hair;
    const SurfaceClosure closure = HairClosure({0.5f, 0.3f, 0.2f, {0.8f, 0.5f, 0.3f}, 0.5f, 2.0f});
    uint32_t seed = 71;
    for (const bool far : {false, true})
        for (const float3 &wo : {FibreDirection(0.4, -0.7), FibreDirection(-0.2, -1.9), FibreDirection(0.4, 0.7)}) {
            const ShaderGlobals sg = FibrePoint(wo, 0.3f, far);
            SamplerState sampler = MakeSampler(seed), second = MakeSampler(seed + 1);
            seed += 2;
            int diffuse = 0;
            for (int i = 0; i < 2000; ++i) {
                SubsurfaceProfile profile;
                const SurfaceSample s = hair.SampleClosure(sampler, second, wo, &closure, &sg, profile, false);
                ASSERT_GT(s.pdf, 0.0f);
                const SurfaceEvaluation e = hair.EvaluateClosure(&closure, s.wi, wo, SubsurfaceProfile{}, &sg);
                ASSERT_NEAR(e.pdf, s.pdf, 1e-4f * s.pdf) << "view z " << wo.z << ", sample " << i;
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(e.diffuse_value[k], s.diffuse_value[k], 1e-5f * s.diffuse_value[k] + 1e-9f)
                        << "view z " << wo.z << ", sample " << i;
                diffuse += s.diffuse_value.x > 0.0f;
            }
            if (wo.z < 0.0f) EXPECT_EQ(diffuse, 0) << "view z " << wo.z;
            else EXPECT_GT(diffuse, 500) << "view z " << wo.z;
        }
}

// The sampled directions of the near field against the evaluated density.
// The longitudinal term's nine-term Bessel series runs a few per cent short
// where a narrow lobe (variance at most 0.1) meets arguments near 12; there
// the evaluated pdf integrates to about 0.99 while the sampler draws the
// exact term, which a chi-square of this size resolves. Fibres rough enough
// that every lobe is wide test the sampler itself.
TEST(HairBSDF, SampledDirectionsFollowTheEvaluatedDensity) {
    const HairBSDF hair;
    const Fibre fibres[] = {{0.6f, 0.2f, 0.3f, {0.8f, 0.6f, 0.4f}, 0.0f, 2.0f},
                            {0.8f, 0.5f, 0.5f, float3{1.0f}, 0.5f, -2.0f}};
    uint32_t seed = 61;
    for (const Fibre &f : fibres)
        for (const float3 &wo : kViews) {
            const ShaderGlobals sg = FibrePoint(wo, 0.7f, false);
            const SurfaceClosure closure = HairClosure(f);
            // Every direction, reflected or transmitted, is covered by the
            // evaluated density.
            SamplerState sampler = MakeSampler(seed), second = MakeSampler(seed + 1);
            auto sample = [&](const float2 &, float3 &w) {
                SubsurfaceProfile profile;
                w = hair.SampleClosure(sampler, second, wo, &closure, &sg, profile, false).wi;
                return true;
            };
            auto pdf = [&](const float3 &wi) {
                return static_cast<double>(hair.EvaluateClosure(&closure, wi, wo, SubsurfaceProfile{}, &sg).pdf);
            };
            const ChiSquareResult r = ChiSquareTest(sample, pdf, 100000, seed);
            seed += 2;
            EXPECT_TRUE(r.passed) << Describe(f.roughness, std::asin(wo.x), 0.7f, false) << ": " << r.describe();
        }
}

// After any bounce the azimuthal roughness widens to
// max(r, 0.1)^(1 / (6 depth)); nothing happens on the camera ray and the
// longitudinal roughness is kept.
TEST(HairBSDF, PathRegularizationWidensTheAzimuthalRoughness) {
    const HairBSDF hair;
    struct Case {
        compute::uint4 depth;
        float roughness, expected;
    } cases[] = {
        {{0, 0, 0, 0}, 0.3f, 0.3f},
        {{1, 0, 0, 0}, 0.3f, 0.81818f},
        {{0, 0, 1, 0}, 0.3f, 0.81818f},
        {{1, 0, 0, 0}, 0.05f, 0.68129f},
        {{1, 1, 0, 0}, 0.3f, std::pow(0.3f, 1.0f / 12.0f)},
        {{0x10000u, 0x10000u, 0, 0}, 0.3f, 0.3f},
    };
    for (const Case &c : cases) {
        Fibre f{c.roughness};
        SurfaceClosure closure = HairClosure(f);
        const ConstHairClosureAccessor read{closure};
        closure.extraRoughness = 0.25f; // roughness x
        hair.PathRegularization(0.0f, c.depth, &closure);
        EXPECT_NEAR(read.RoughnessY(), c.expected, 1e-5f) << c.depth.x << " " << c.depth.y << " " << c.depth.z;
        EXPECT_EQ(read.RoughnessX(), 0.25f);
    }
}
