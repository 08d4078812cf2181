// A diffuse plane lit by a splat object: the irradiance that next-event
// estimation finds through the splat light's lobe mixture agrees with the
// irradiance that cosine-distributed (BSDF-sampled) rays gather from the
// same splats, at a few points of the plane. Both read the splats'
// radiance through the light's splat objects.

#include "Integrator/Internal/LightSampler/Lights/GaussianSplatLight.h"

#include "Integrator/Internal/GaussianSplattingIntegrator/GaussianSplatObjectSet.h"
#include "Internal/Records/ShaderGlobals.h"
#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "RenderCore/Internal/DeviceBuild/SplatUpload.h"
#include "Scene/GaussianSplatLightMixture.h"
#include "Scene/GaussianSplatting.h"
#include "Scene/Light.h"
#include "Support/StatisticReport.h"
#include "Support/TestSeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace orvane::test {
namespace {

// One random stream, seeded through ShiftedSeed, serves the light and BSDF estimates at every
// point of the plane. Its state carries over from call to call, so adding a draw or reordering the
// estimates changes all later numbers.
struct RandomSampler {
    std::mt19937 rng{ShiftedSeed(7u)};
    // The upper limit is the largest float below 1, so a draw that rounds up to the limit still
    // stays under 1.
    std::uniform_real_distribution<float> uni{0.0f, 0.99999994f};
    float get1D() { return uni(rng); }
    float2 get2D() {
        const float a = get1D();
        return float2{a, get1D()};
    }
};

// The error is the standard error of the mean, not the spread of single samples.
struct Estimate {
    double mean = 0.0, error = 0.0;
};

template <typename F>
Estimate Average(int n, F &&sample) {
    double sum = 0.0, sum2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const double v = sample();
        sum += v;
        sum2 += v * v;
    }
    const double mean = sum / n;
    // The variance is the mean square less the squared mean, divided by n for the mean: samples 1
    // and 3 give 5 - 4 = 1, then sqrt(1 / 2) = 0.71. Rounding can push the difference slightly
    // below zero when samples hardly vary, and the clamp keeps the root from giving NaN. n must be
    // positive.
    return Estimate{mean, std::sqrt(std::max(0.0, sum2 / n - mean * mean) / n)};
}

class SplatLitPlane : public ::testing::Test, public GeometryFixture {};

TEST_F(SplatLitPlane, LightSampledAndBsdfSampledIrradianceAgree) {
    // A loose cluster of bright splats above the plane y = 0.
    auto set = std::make_shared<GaussianSplatting>("cluster");
    // The placement seed is fixed, so a shifted test seed changes the samples but not the cluster
    // being lit.
    std::mt19937 placement{3};
    std::uniform_real_distribution<float> spread{-0.8f, 0.8f};
    for (int i = 0; i < 24; ++i) {
        SplatGaussian s;
        // Heights run from 1.6 to 2.4, which keeps the centres above the plane.
        s.position = float3{spread(placement), 2.0f + 0.5f * spread(placement), spread(placement)};
        s.scale = float3{0.25f, 0.15f, 0.3f};
        const float4 q{0.2f * spread(placement), 0.3f, 0.1f, 0.9f};
        const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        // Dividing by the length gives a unit quaternion, which a pure rotation needs.
        s.quat = float4{q.x / l, q.y / l, q.z / l, q.w / l};
        s.radiance = float4{12.0f, 9.0f, 6.0f, 0.7f};
        set->splats.push_back(s);
    }
    scene.AddGaussianSplatting(set);
    GeometryBuildTarget target = Target();
    RebuildGaussianSplats(target);
    std::shared_ptr<Light> light = Light::CreateLight("gsLight_0");
    light->type = Light::GAUSSIAN_SPLAT;
    light->sourceId = set->id;
    GeneratePDFForGSLight(*set, *light, resource, TestDevice(), stream);

    LightTableEntry entry;
    entry.light = light;
    entry.type = LIGHT_GAUSSIAN_SPLAT;
    ASSERT_TRUE(GaussianSplatLightShape::Snapshot(entry, &resource));
    ASSERT_NE(GaussianSplatLightShape::LobeTable(entry), nullptr);
    const GaussianSplatObjectSet objects{&resource};
    const GaussianSplatObjects table = objects.ForLights();
    LightShapeContext context;
    context.splatObjects = table.objects;
    context.splatObjectCount = table.count;

    const float3 n{0.0f, 1.0f, 0.0f};
    RandomSampler sampler;
    WorstBound worst;
    for (const float3 &p : {float3{0.0f, 0.0f, 0.0f}, float3{1.5f, 0.0f, -0.5f}, float3{-2.5f, 0.0f, 2.0f}}) {
        ShaderGlobals globals{};
        globals.position = p;
        const Estimate light = Average(40000, [&] {
            LightSample s{};
            GaussianSplatLightShape::Sample(entry, context, s, globals, float2{}, sampler);
            const float c = compute::dot(s.direction, n);
            // A rejected sample returns zero but still counts in n; leaving it out would bias the
            // mean upwards.
            if (!(s.pdf > 0.0f) || !(c > 0.0f)) return 0.0;
            return static_cast<double>(s.radiance.x) * c / s.pdf;
        });
        const Estimate bsdf = Average(40000, [&] {
            // Cosine-distributed about the normal: the estimate of E is pi L.
            const float2 u = sampler.get2D();
            const float r = std::sqrt(u.x), phi = compute::two_pi * u.y;
            // The direction has unit length by construction: u.x = 0.36 gives radius 0.6 and
            // height 0.8.
            const float3 w{r * std::cos(phi), std::sqrt(std::max(0.0f, 1.0f - u.x)), r * std::sin(phi)};
            LightEvaluation e{};
            GaussianSplatLightShape::Evaluate(entry, context, e, p, w, 1e9f);
            return static_cast<double>(e.radiance.x) * compute::pi;
        });
        // Two estimates of zero would agree perfectly, so agreement only means something once
        // light arrives.
        EXPECT_GT(bsdf.mean, 0.01) << "the splats light the point";
        // The two estimates use separate draws, so their errors add in squares: 0.003 and 0.004
        // combine to 0.005, a tolerance of 0.02.
        const double tolerance = 4.0 * std::sqrt(light.error * light.error + bsdf.error * bsdf.error);
        EXPECT_NEAR(light.mean, bsdf.mean, tolerance)
            << "at (" << p.x << ", " << p.z << "): light " << light.mean << " +- " << light.error << ", BSDF "
            << bsdf.mean << " +- " << bsdf.error;
        worst.Add(std::abs(light.mean - bsdf.mean), tolerance);
    }
    worst.Report("light_against_bsdf");

    // Without splat objects the light delivers no radiance at all.
    LightSample none{};
    ShaderGlobals globals{};
    // The entry still has its lobe table here; only the context lacks objects, which shows that
    // the lobes alone supply no radiance.
    GaussianSplatLightShape::Sample(entry, LightShapeContext{}, none, globals, float2{}, sampler);
    EXPECT_EQ(none.radiance.x, 0.0f);
}

} // namespace
} // namespace orvane::test
