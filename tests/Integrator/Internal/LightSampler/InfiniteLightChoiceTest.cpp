// The choice among infinite lights by power, under a sun (a disc of 0.53
// degrees) and a constant sky dome together: the powers against their closed
// forms (the sun's irradiance, pi times the sky's radiance, each by
// luminance) and the probabilities made of them (the constant sky by the
// uniform part alone); under every sampler that
// chooses infinite lights (uniform, BVH, BVH with RIS), the share of samples
// each light receives against the probability the sample carries and the
// one the sampler reports for the light; each light's irradiance on a
// plane, next-event samples and cosine-sampled scattered rays weighted
// against each other, against its closed form; and for every sampled
// direction, the light density a scattered ray along it is weighted with is
// the density the sample reports (the power heuristic of the two is exactly
// one half) wherever that ray finds the light.

#include "Integrator/Internal/LightSampler/LightBVHSampler.h"
#include "Integrator/Internal/LightSampler/LightIrradianceEstimates.h"
#include "Integrator/Internal/LightSampler/LightSamplerTestScene.h"
#include "Integrator/Internal/LightSampler/LightUniformSampler.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/ShadingMath.h"
#include "Internal/Utility/Warp.h"
#include "Support/PathBudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>

namespace orvane {
namespace {

using compute::float3;

constexpr double kPi = std::numbers::pi;
constexpr float kSunAngle = 0.53f;                   // degrees
constexpr double kSunZenith = 50.0 * kPi / 180.0;    // from the plane's normal
const float3 kSunIrradiance{3.2f, 3.0f, 2.7f};
const float3 kSkyRadiance{0.22f, 0.3f, 0.45f};
constexpr uint32_t kSun = 0, kSky = 1; // their light groups (and table order)

// A sun and a sky over a plane of normal +y, optionally beside a point light
// (a positional light the tree samplers choose apart).
std::unique_ptr<test::LightScene> Courtyard(bool withLamp) {
    std::vector<std::shared_ptr<Light>> lights;
    if (withLamp) lights.push_back(test::MakeTestLight("lamp", Light::POINT, {0, 2, 0}));
    auto sun = test::MakeTestLight("sun", Light::DIRECTIONAL, {0, 0, 0},
                                   float3{-static_cast<float>(std::sin(kSunZenith)),
                                          -static_cast<float>(std::cos(kSunZenith)), 0.0f},
                                   {kSunAngle, 0, 0});
    sun->color = compute::float4{kSunIrradiance.x, kSunIrradiance.y, kSunIrradiance.z, 0.0f};
    sun->group = "sun";
    auto sky = test::MakeTestLight("sky", Light::DOME, {0, 0, 0});
    sky->color = compute::float4{kSkyRadiance.x, kSkyRadiance.y, kSkyRadiance.z, 0.0f};
    sky->group = "sky";
    lights.push_back(sun);
    lights.push_back(sky);
    auto scene = std::make_unique<test::LightScene>(lights, float3{-10, 0, -10}, float3{10, 5, 10});
    scene->resource.lighting.lightGroups = {{"sun", kSun}, {"sky", kSky}};
    if (withLamp) scene->resource.lighting.lightGroups.emplace("default", 2u);
    return scene;
}

const InfiniteLightChoice &ChoiceOf(const LightSampler &sampler) {
    return dynamic_cast<const LightUniformSampler &>(sampler).InfiniteChoice();
}

TEST(InfiniteLightChoice, PowersAreWhatAFacingSurfaceReceives) {
    const auto scene = Courtyard(false);
    const auto sampler = scene->Sampler(LIGHT_SAMPLER_UNIFORM);
    const InfiniteLightChoice &choice = ChoiceOf(*sampler);
    ASSERT_EQ(choice.Count(), 2u);
    const double sun = kernel_math::luminance(kSunIrradiance), sky = kPi * kernel_math::luminance(kSkyRadiance);
    EXPECT_NEAR(choice.Powers()[0], sun, 1e-5 * sun);
    EXPECT_NEAR(choice.Powers()[1], sky, 1e-5 * sky);
    // The constant sky takes no share by power (scattered rays find it as
    // well as its own uniform samples do): only the uniform twentieth.
    EXPECT_NEAR(choice.Probability(0), 0.95, 1e-6);
    EXPECT_NEAR(choice.Probability(1), 0.05, 1e-6);
}

// Next-event samples and cosine-sampled scattered rays at a point of the
// plane, per light group: each light's irradiance with the two weighted
// against each other, how often each light was sampled, and whether every
// sample's density is the one its light is weighted with along its
// direction.
struct PerLight {
    double irradiance[2] = {0.0, 0.0};
    int samples[2] = {0, 0};
    int densityMismatches = 0;
    // Sampled directions along which a scattered ray does not find the
    // light: the sun's disc is sampled by the cosine of the angle from its
    // axis, and a cosine drawn within a few float steps of the rim's
    // (1 - cos of 0.265 degrees is 1.1e-5, the step 6e-8) may evaluate just
    // outside it.
    int unseen = 0;
    // The spread of one sample pair's estimate of the whole irradiance (red
    // channel), over its mean.
    double relativeSpread = 0.0;
};

PerLight Estimate(const LightSampler &sampler, int count, uint32_t seed,
                  const std::function<float(uint32_t)> &reportedSelection) {
    const float3 n{0, 1, 0};
    const ShaderGlobals g = test::SurfacePoint({0.5f, 0.0f, -0.5f}, n);
    test::SamplerPair s(seed);
    std::mt19937 rng(test::ShiftedSeed(seed)); // as the pair's seed
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    kernel_math::Onb frame;
    frame.Construct(n);
    PerLight r;
    double sum = 0.0, squares = 0.0;
    for (int i = 0; i < count; ++i) {
        const double before = r.irradiance[0] + r.irradiance[1];
        const auto tally = [&] {
            const double x = r.irradiance[0] + r.irradiance[1] - before;
            sum += x;
            squares += x * x;
        };
        LightSample l;
        sampler.SampleLightEmission(nullptr, l, g, s.s1, s.s2);
        if (l.pdf > 0.0f && l.selectionPdf > 0.0f && l.lightGroup < 2u) {
            ++r.samples[l.lightGroup];
            EXPECT_FLOAT_EQ(l.selectionPdf, reportedSelection(l.lightIndex)) << "light " << l.lightIndex;
            const float cosL = compute::dot(l.direction, n);
            if (cosL > 0.0f) {
                const float bsdfPdf = cosL / static_cast<float>(kPi);
                const double w = l.useMis ? kernel_math::PowerHeuristic(l.pdf, bsdfPdf) : 1.0;
                r.irradiance[l.lightGroup] += w * l.radiance.x * cosL / (l.pdf * l.selectionPdf);
            }
            // A scattered ray along the sample's direction drawn with the
            // light's own density: weighted one half exactly when the light's
            // density there is that density.
            double full = 0.0, half = 0.0;
            const auto addFull = [&](const float3 &d, const float3 &, compute::uint group) {
                if (group == l.lightGroup) full += d.x;
            };
            const auto addHalf = [&](const float3 &d, const float3 &, compute::uint group) {
                if (group == l.lightGroup) half += d.x;
            };
            if (l.useMis) {
                sampler.EvaluateScatterLight(g, nullptr, g.position, l.direction, 1e9f, 2e7f, addFull, 0u, 0u, false,
                                             false);
                sampler.EvaluateScatterLight(g, nullptr, g.position, l.direction, 1e9f, l.pdf, addHalf, 0u, 0u,
                                             false, false);
                if (!(full > 0.0)) ++r.unseen;
                else if (std::abs(half / full - 0.5) > 1e-6) ++r.densityMismatches;
            }
        }
        // A cosine-distributed scattered ray that leaves the scene.
        const float u1 = uni(rng), u2 = uni(rng);
        const float3 w = test::CosineDirection(frame, u1, u2);
        const float cosB = compute::dot(w, n);
        if (!(cosB > 0.0f)) {
            tally();
            continue;
        }
        const float bsdfPdf = cosB / static_cast<float>(kPi);
        sampler.EvaluateScatterLight(g, nullptr, g.position, w, 1e9f, bsdfPdf,
                                     [&](const float3 &d, const float3 &, compute::uint group) {
                                         if (group < 2u) r.irradiance[group] += d.x * cosB / bsdfPdf;
                                     },
                                     0u, 0u, false, false);
        tally();
    }
    r.irradiance[0] /= count;
    r.irradiance[1] /= count;
    const double mean = sum / count;
    r.relativeSpread = std::sqrt(std::max(0.0, squares / count - mean * mean)) / mean;
    return r;
}

TEST(InfiniteLightChoice, EverySamplerSamplesAndWeighsTheLightsByIt) {
    const double halfAngle = 0.5 * kSunAngle * kPi / 180.0;
    const double want[2] = {kSunIrradiance.x * std::cos(kSunZenith) * 0.5 * (1.0 + std::cos(halfAngle)),
                            kPi * kSkyRadiance.x};
    // The sky's estimate has the larger spread, about 0.55 times its mean
    // per sample pair; five standard errors of it.
    const int count = test::DividedSamples(200000);
    const double bound = 5.0 * 0.55 / std::sqrt(static_cast<double>(count));
    const auto scene = Courtyard(false);
    for (const int type : {LIGHT_SAMPLER_UNIFORM, LIGHT_SAMPLER_BVH, LIGHT_SAMPLER_BVH_RIS}) {
        const auto sampler = scene->Sampler(type);
        const InfiniteLightChoice &choice = ChoiceOf(*sampler);
        const auto *uniform = dynamic_cast<const LightUniformSampler *>(sampler.get());
        const auto *bvh = dynamic_cast<const LightBVHSampler *>(sampler.get());
        const ShaderGlobals g = test::SurfacePoint({0.5f, 0.0f, -0.5f}, {0, 1, 0});
        // What the sampler reports for a light: its own selection probability
        // where it has one, else the choice's (the resampling sampler takes
        // infinite lights by the choice alone when nothing else competes).
        const auto reported = [&](uint32_t light) {
            if (type == LIGHT_SAMPLER_BVH) return bvh->SelectionPdf(g, light);
            if (type == LIGHT_SAMPLER_UNIFORM) return uniform->SelectionPdf(light);
            return choice.Probability(light);
        };
        const PerLight r = Estimate(*sampler, count, 17u + static_cast<uint32_t>(type), reported);
        const std::string what = "sampler type " + std::to_string(type);
        for (const uint32_t light : {kSun, kSky}) {
            const double p = choice.Probability(light), share = static_cast<double>(r.samples[light]) / count;
            EXPECT_NEAR(share, p, 5.0 * std::sqrt(p * (1.0 - p) / count)) << what << ", light " << light;
            EXPECT_NEAR(r.irradiance[light], want[light], bound * want[light]) << what << ", light " << light;
        }
        EXPECT_EQ(r.densityMismatches, 0) << what;
        // Unshadowed, the sun's samples carry no noise of their own but that
        // of its choice, 0.95: the whole estimate spreads by 0.17 of its
        // mean under each sampler. With the sun chosen by power (0.74)
        // beside samples of the sky weighed as if always drawn, it spread by
        // 0.38.
        EXPECT_LT(r.relativeSpread, 0.25) << what;
        EXPECT_LT(r.unseen, r.samples[kSun] / 200 + 1) << what;
    }
}

// With a positional light beside them, the uniform and BVH samplers' own
// selection probabilities are those their choice draws with, and sum to 1.
TEST(InfiniteLightChoice, SelectionProbabilitiesBesideAPositionalLight) {
    const auto scene = Courtyard(true);
    const ShaderGlobals g = test::SurfacePoint({0.5f, 0.0f, -0.5f}, {0, 1, 0});
    for (const int type : {LIGHT_SAMPLER_UNIFORM, LIGHT_SAMPLER_BVH}) {
        const auto sampler = scene->Sampler(type);
        const auto *uniform = dynamic_cast<const LightUniformSampler *>(sampler.get());
        const auto *bvh = dynamic_cast<const LightBVHSampler *>(sampler.get());
        const auto reported = [&](uint32_t light) {
            return type == LIGHT_SAMPLER_BVH ? bvh->SelectionPdf(g, light) : uniform->SelectionPdf(light);
        };
        double sum = 0.0;
        for (uint32_t light = 0; light < 3u; ++light) sum += reported(light);
        EXPECT_NEAR(sum, 1.0, 1e-6) << type;
        test::SamplerPair s(29u);
        const int n = test::DividedSamples(60000);
        int hits[3] = {0, 0, 0};
        for (int k = 0; k < n; ++k) {
            float pdf = -1.0f;
            const uint32_t light = sampler->SampleLightIndex(g, s.s2, s.s1, pdf);
            ASSERT_LT(light, 3u);
            ASSERT_FLOAT_EQ(pdf, reported(light)) << type;
            ++hits[light];
        }
        for (uint32_t light = 0; light < 3u; ++light) {
            const double p = reported(light);
            EXPECT_NEAR(static_cast<double>(hits[light]) / n, p, 5.0 * std::sqrt(p * (1.0 - p) / n))
                << type << ", light " << light;
        }
    }
}

} // namespace
} // namespace orvane
