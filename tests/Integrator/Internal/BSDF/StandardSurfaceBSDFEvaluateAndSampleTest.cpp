// The combined evaluate-and-sample call of the standard surface (the path
// step's) against the separate EvaluateClosure and SampleClosure calls, bit
// for bit, on random closures, shading frames, directions and interiors: the
// combined call shares the per-shading-point work between its two halves and
// builds its results in place, and must not change a single bit or draw.

#include "Integrator/Internal/BSDF/StandardSurfaceBSDFTestCommon.h"

#include "Integrator/Internal/BSDF/StandardSurfaceBSDF.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

using namespace orvane;
using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;

namespace {

uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

::testing::AssertionResult SameBits(const float3 &a, const float3 &b) {
    for (int k = 0; k < 3; ++k)
        if (Bits(a[k]) != Bits(b[k]))
            return ::testing::AssertionFailure() << "component " << k << ": " << a[k] << " against " << b[k];
    return ::testing::AssertionSuccess();
}

// Filled with a NaN pattern, so that a member the combined call leaves
// unwritten shows.
template <typename T> T Poisoned() {
    T t;
    std::memset(static_cast<void *>(&t), 0xFF, sizeof(T));
    return t;
}

void ExpectSameEvaluation(const SurfaceEvaluation &a, const SurfaceEvaluation &b, const std::string &what) {
    EXPECT_TRUE(SameBits(a.diffuse_value, b.diffuse_value)) << what << " evaluation diffuse value";
    EXPECT_TRUE(SameBits(a.glossy_value, b.glossy_value)) << what << " evaluation glossy value";
    EXPECT_EQ(a.diffuse_event, b.diffuse_event) << what;
    EXPECT_EQ(a.glossy_event, b.glossy_event) << what;
    EXPECT_EQ(Bits(a.pdf), Bits(b.pdf)) << what << " evaluation pdf " << a.pdf << " against " << b.pdf;
}

void ExpectSameSample(const SurfaceSample &a, const SurfaceSample &b, const std::string &what) {
    EXPECT_TRUE(SameBits(a.diffuse_value, b.diffuse_value)) << what << " sample diffuse value";
    EXPECT_TRUE(SameBits(a.glossy_value, b.glossy_value)) << what << " sample glossy value";
    EXPECT_EQ(a.diffuse_event, b.diffuse_event) << what;
    EXPECT_EQ(a.glossy_event, b.glossy_event) << what;
    EXPECT_TRUE(SameBits(a.wi, b.wi)) << what << " sample direction";
    EXPECT_EQ(Bits(a.pdf), Bits(b.pdf)) << what << " sample pdf " << a.pdf << " against " << b.pdf;
    EXPECT_EQ(a.delta, b.delta) << what;
    EXPECT_TRUE(SameBits(a.new_position, b.new_position)) << what << " new position";
    EXPECT_EQ(a.position_moved, b.position_moved) << what;
    EXPECT_EQ(a.unevaluated, b.unevaluated) << what;
}

void ExpectSameProfile(const SubsurfaceProfile &a, const SubsurfaceProfile &b, const std::string &what) {
    EXPECT_TRUE(SameBits(a.sigma_t, b.sigma_t)) << what << " profile extinction";
    EXPECT_TRUE(SameBits(a.albedo, b.albedo)) << what << " profile albedo";
    EXPECT_EQ(Bits(a.anisotropy), Bits(b.anisotropy)) << what;
    EXPECT_EQ(a.active, b.active) << what;
    EXPECT_EQ(a.mode, b.mode) << what;
    EXPECT_EQ(a.instance, b.instance) << what;
}

} // namespace

TEST(StandardSurfaceBSDFEvaluateAndSample, AgreesBitForBitWithSeparateCalls) {
    // Both diffuse rules: the compensated one changes the transform only, but
    // the two objects are the ones the renderer builds.
    for (const bool compensated : {false, true}) {
        const StandardSurfaceBSDF bsdf{compensated};
        ClosureDraw draw{compensated ? 91u : 17u};
        int sampled = 0, evaluated = 0;
        for (int i = 0; i < 3000; ++i) {
            const std::string what = std::string(compensated ? "compensated" : "plain") + " case " + std::to_string(i);
            const uint32_t instance = 5u;
            float3 wo;
            const ShaderGlobals sg = draw.ShadingPoint(instance, wo);
            const float3 n = sg.normal;
            SurfaceClosure c = draw.Parameters(n);
            c.backFacing = sg.backFacing;
            bsdf.TransformClosure(&sg, &c);
            // Towards the light: mostly above, sometimes below or grazing.
            float3 wi = draw.Direction();
            if (draw.Uniform() < 0.7f && dot(wi, n) < 0.0f) wi = -wi;
            const SubsurfaceProfile arrived = draw.Profile(instance);

            const uint32_t seed = 1000u + static_cast<uint32_t>(i);
            SamplerState combinedSampler = MakeSampler(seed), separateSampler = MakeSampler(seed);
            SamplerState unused = MakeSampler(seed + 7u);

            SubsurfaceProfile combinedProfile = arrived;
            SurfaceEvaluation combinedEvaluation = Poisoned<SurfaceEvaluation>();
            SurfaceSample combinedSample = Poisoned<SurfaceSample>();
            bsdf.EvaluateAndSample(combinedSampler, wi, wo, &c, &sg, combinedProfile, combinedEvaluation,
                                   combinedSample);

            SubsurfaceProfile separateProfile = arrived;
            const SurfaceEvaluation separateEvaluation = bsdf.EvaluateClosure(&c, wi, wo, separateProfile, &sg);
            const SurfaceSample separateSample =
                bsdf.SampleClosure(separateSampler, unused, wo, &c, &sg, separateProfile, false);

            ExpectSameEvaluation(combinedEvaluation, separateEvaluation, what);
            ExpectSameSample(combinedSample, separateSample, what);
            ExpectSameProfile(combinedProfile, separateProfile, what);
            // The same draws: both samplers continue with the same numbers.
            EXPECT_EQ(Bits(combinedSampler.get1D()), Bits(separateSampler.get1D())) << what;
            if (::testing::Test::HasFailure()) return;
            sampled += separateSample.pdf > 0.0f;
            evaluated += separateEvaluation.pdf > 0.0f;
        }
        // The cases reach both halves' work, not only their early exits.
        EXPECT_GT(sampled, 1500);
        EXPECT_GT(evaluated, 1000);
    }
}
