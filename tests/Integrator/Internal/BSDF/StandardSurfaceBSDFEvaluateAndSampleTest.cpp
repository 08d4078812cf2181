// The combined evaluate-and-sample call of the standard surface (the path
// step's) against the separate EvaluateClosure and SampleClosure calls, bit
// for bit, on random closures, shading frames, directions and interiors: the
// combined call shares the per-shading-point work between its two halves and
// builds its results in place, and must not change a single bit or draw.

#include "Integrator/Internal/BSDF/StandardSurfaceBSDFTestCommon.h"

#include "Integrator/Internal/BSDF/StandardSurfaceBSDF.h"

#include <gtest/gtest.h>

#include <string>

using namespace orvane;
using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;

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
