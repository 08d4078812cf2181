// The guided photon mapper and its pieces as a user relies on them:
// - guided emission is unbiased for every light type: the mean of
//   power / pdf is the light's power (distant lights: over the scene disk)
//   with the guiding fraction 0 and 0.9, for a mixture far from uniform,
//   and so is the power sent where a caster-started mixture aims;
// - through the separable integrator, light by light, the power a pass's
//   photons deposit on the receivers is the plain mapper's, with either
//   start;
// - the k-means initializer finds separated clusters of first hits, and
//   writes every light's block with raw width 0 and weights 1/32 (zeros
//   after the last whole block; all seeds photon 0 when n < 32);
// - through the separable integrator the mapper starts from the initial
//   blocks, replaces them by the casters' scene Gaussians or the
//   clustering after the first gathering pass, and the guiding scale maps
//   the scene's largest extent to 40;
//   "debug" shows where the mixtures point from the camera;
// - training: the hand-written gradient of the photon loss agrees with
//   finite differences, clamps included; one step moves the mixture
//   towards a cluster of used photons; the learning-rate schedule.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/KMeansGuidingInitializer.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MixtureEmission.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MixtureTraining.h"
#include "Integrator/Internal/Integrators/Separable/MirrorMaterial.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapperSeam.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/EmissionFixture.h"
#include "Integrator/Internal/Integrators/Separable/SeparableIntegrator.h"
#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Scene/Geometry.h"
#include "Support/PathBudget.h"
#include "Support/StatisticReport.h"
#include "Support/TestSeeds.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>
#include <orvane/compute/Tasks.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::uint2;

constexpr float kPi = 3.14159265f;
constexpr uint32_t kDraws = 200000;

struct Estimate {
    double mean = 0.0, error = 0.0;
};

LightShapeClosure Closure(float3 position, float3 direction, float3 up, float3 size, int32_t map = -1) {
    LightShapeClosure c{};
    c.position = position;
    c.direction = direction;
    c.up = up;
    c.size = size;
    c.dataIndex = map;
    return c;
}

using test::Emitters;

TEST(GuidedPhotonMapper, GuidedEmissionIsUnbiasedForEveryLightType) {
    Emitters e;
    const Distribution2D domeMap{e.bindless.view(), 0u};
    const SceneDisk disk{float3{1.0f, 2.0f, 3.0f}, 4.0f};
    const float scale = 40.0f / 8.0f;
    const float3 z{0.0f, 0.0f, 1.0f}, y{0.0f, 1.0f, 0.0f};
    const float rw = 2.0f, rh = 0.5f, radius = 0.7f;
    const double diskArea = kPi * 16.0;
    const struct {
        const char *name;
        uint32_t shape;
        LightShapeClosure closure;
        const Distribution2D *map;
        double power; // for unit emission
    } cases[] = {
        {"point", LIGHT_POINT, Closure(float3{0.5f, 0.0f, 1.0f}, z, y, float3{0.0f}), nullptr, 4.0 * kPi},
        {"sphere", LIGHT_POINT, Closure(float3{1.0f}, z, y, float3{radius, 0.0f, 0.0f}), nullptr,
         kPi * 4.0 * kPi * radius * radius},
        {"rectangle", LIGHT_RECT, Closure(float3{0.0f, 1.0f, 2.0f}, z, y, float3{rw, rh, 0.0f}), nullptr,
         kPi * rw * rh},
        {"sharp directional", LIGHT_DIRECTIONAL, Closure(float3{0.0f}, normalize(float3{1.0f, -1.0f, 0.5f}), y, float3{0.0f}),
         nullptr, diskArea},
        {"directional cone", LIGHT_DIRECTIONAL, Closure(float3{0.0f}, z, y, float3{20.0f, 0.0f, 0.0f}), nullptr,
         diskArea},
        {"dome", LIGHT_DOME, Closure(float3{0.0f}, z, y, float3{0.0f}), nullptr, 4.0 * kPi * diskArea},
        {"dome with a map", LIGHT_DOME, Closure(float3{0.0f}, z, y, float3{0.0f}, 0), &domeMap, 4.0 * kPi * diskArea},
    };
    for (const auto &t : cases)
        for (float w : {0.0f, 0.9f}) {
            SCOPED_TRACE(testing::Message() << t.name << ", w = " << w);
            std::mt19937 rng{test::ShiftedSeed(11u)};
            std::uniform_real_distribution<float> u{0.0f, 1.0f};
            double sum = 0.0;
            uint32_t counted = 0;
            const EmissionMixture skewed = test::SkewedEmissionMixture();
            for (uint32_t i = 0; i < kDraws; ++i) {
                // The mixture's own draws move with the sweep's offset too
                // (their sample index; 5 at offset 0): they hold most of
                // the guided estimate's noise.
                SamplerState draws = e.sampler->init(uint2{i % 1024u, i / 1024u}, test::ShiftedSeed(5u), 0u);
                const float2 uPos{u(rng), u(rng)}, uDir{u(rng), u(rng)};
                EmissionMixture m = skewed;
                const PhotonSample s = SampleMixtureEmission(test::ShapeStart(t.shape, t.closure, uPos, t.map), m, w,
                                                             scale, uDir, draws, disk);
                if (!(s.pdf > 0.0f)) continue;
                if (t.shape == LIGHT_DIRECTIONAL || t.shape == LIGHT_DOME) {
                    // Only starts whose line crosses the scene disk count.
                    if (length(s.position + s.direction * disk.radius - disk.centre) > disk.radius) continue;
                }
                ASSERT_TRUE(std::isfinite(s.power.x / s.pdf)) << "draw " << i;
                sum += static_cast<double>(s.power.x) / s.pdf;
                ++counted;
            }
            EXPECT_GT(counted, kDraws / 20);
            EXPECT_NEAR(sum / kDraws, t.power, 0.03 * t.power);
            test::ReportStatistic(std::string{t.name} + " w " + std::to_string(w), std::abs(sum / kDraws - t.power),
                                  0.03 * t.power);
        }
    EmissionMixture m = test::SkewedEmissionMixture();
    SamplerState draws = e.sampler->init(uint2{0u, 0u}, 0u, 0u);
    EXPECT_EQ(SampleMixtureEmission(test::ShapeStart(kLightShapeCount, cases[0].closure, float2{0.5f}), m, 0.9f, scale,
                                    float2{0.5f}, draws, disk)
                  .pdf,
              0.0f)
        << "a type without a shape gives no photon";
}

// Where a mixture started from a caster aims (32 components of the widest
// width on one point, as a flat mirror's single scene Gaussian gives), the
// power sent into a small ball around that point is the same with the
// guiding fraction 0.9 as with the light's own strategy: guided emission
// is unbiased direction by direction, not only in total.
TEST(GuidedPhotonMapper, GuidedEmissionIntoWhereTheMixtureAimsIsUnbiased) {
    Emitters e;
    const SceneDisk disk{float3{0.0f}, 2.0f};
    const float scale = 20.0f, ball = 0.05f;
    const float3 target{0.0f, -0.5f, 0.0f};
    std::vector<float> block(EmissionMixture::kParameterCount, 0.0f);
    for (unsigned k = 0; k < 32; ++k) {
        for (unsigned a = 0; a < 3; ++a) block[4 * k + a] = target[a] * scale;
        block[4 * k + 3] = std::log(0.996f / 0.004f);
        block[128 + k] = 0.03125f;
    }
    EmissionMixture mixture;
    mixture.fill_parameters(block.data(), 0.25f);
    const LightShapeClosure light = Closure(float3{0.0f, 0.98f, 0.0f}, float3{0.0f, -1.0f, 0.0f},
                                            float3{0.0f, 0.0f, 1.0f}, float3{0.5f, 0.5f, 0.0f});
    Estimate into[2];
    for (int guided = 0; guided < 2; ++guided) {
        std::mt19937 rng{test::ShiftedSeed(11u)};
        std::uniform_real_distribution<float> u{0.0f, 1.0f};
        double sum = 0.0, sum2 = 0.0;
        const uint32_t draws = guided ? 400000u : 2000000u;
        for (uint32_t i = 0; i < draws; ++i) {
            SamplerState st = e.sampler->init(uint2{i % 1024u, i / 1024u}, test::ShiftedSeed(7u), 0u);
            const float2 uPos{u(rng), u(rng)}, uDir{u(rng), u(rng)};
            EmissionMixture m = mixture;
            const PhotonSample s = SampleMixtureEmission(test::ShapeStart(LIGHT_RECT, light, uPos), m,
                                                         guided ? 0.9f : 0.0f, scale, uDir, st, disk);
            if (!(s.pdf > 0.0f)) continue;
            const float3 d = target - s.position;
            const float t = dot(d, s.direction);
            if (t <= 0.0f || length(d - s.direction * t) > ball) continue;
            const double v = static_cast<double>(s.power.x) / s.pdf;
            sum += v;
            sum2 += v * v;
        }
        into[guided].mean = sum / draws;
        into[guided].error = std::sqrt((sum2 / draws - into[guided].mean * into[guided].mean) / draws);
    }
    // A ball of radius 0.05 at distance 1.48 below the light's centre
    // takes the light's area (0.25) times its solid angle (pi 0.05^2 /
    // 1.48^2), less about 2.4 % for the light's off-axis points.
    const double closedForm = 0.25 * kPi * 0.0025 / (1.48 * 1.48) * 0.976;
    const double guidedBound = 4.0 * std::hypot(into[0].error, into[1].error);
    EXPECT_NEAR(into[0].mean, closedForm, 0.00006);
    EXPECT_NEAR(into[1].mean, into[0].mean, guidedBound);
    test::ReportStatistic("own_against_closed_form", std::abs(into[0].mean - closedForm), 0.00006);
    test::ReportStatistic("guided_against_own", std::abs(into[1].mean - into[0].mean), guidedBound);
    std::printf("into the ball: %.6f +- %.6f own, %.6f +- %.6f guided\n", into[0].mean, into[0].error,
                into[1].mean, into[1].error);
}

TEST(GuidedPhotonMapper, KMeansFindsTheClustersOfFirstHits) {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    const uint32_t capacity = 4096;
    PhotonStore store{capacity};
    // 32 tight clusters on a line, photons interleaved so the seeds (every
    // 128th photon) land one in each cluster; guiding scale 2.
    const float scale = 2.0f;
    std::mt19937 rng{3u};
    std::normal_distribution<float> jitter{0.0f, 0.01f};
    for (uint32_t i = 0; i < capacity; ++i) {
        const float c = static_cast<float>((i / 128u) % 32u);
        Photon p{};
        p.initialPos = float3{c + jitter(rng), 1.0f + jitter(rng), -2.0f + jitter(rng)};
        store.Write(i, p);
    }
    KMeansGuidingInitializer init{device, capacity, store, 0.25f, scale, float3{7.0f, 8.0f, 9.0f}};
    // Two whole blocks and 17 floats more.
    compute::Buffer<float> params = device.create_buffer<float>(2 * 160 + 17);
    std::fill(params.data(), params.data() + params.size(), 5.0f);
    ASSERT_TRUE(init.Initialize(stream, capacity, params));
    for (uint32_t k = 0; k < 32; ++k) {
        EXPECT_NEAR(init.Centres()[k].x, 2.0f * static_cast<float>(k), 0.01f) << k;
        EXPECT_NEAR(init.Centres()[k].y, 2.0f, 0.01f);
        EXPECT_NEAR(init.Centres()[k].z, -4.0f, 0.01f);
    }
    for (uint32_t b = 0; b < 2; ++b)
        for (uint32_t k = 0; k < 32; ++k) {
            const float *block = params.data() + 160 * b;
            EXPECT_EQ(block[4 * k], init.Centres()[k].x);
            EXPECT_EQ(block[4 * k + 3], 0.0f);
            EXPECT_EQ(block[128 + k], 0.03125f);
        }
    for (uint32_t i = 320; i < params.size(); ++i) EXPECT_EQ(params.data()[i], 0.0f) << i;
    // The blocks' sums add in block order: the same centres, bit for bit, at
    // one thread or four.
    const std::vector<float3> centres(init.Centres(), init.Centres() + 32);
    for (const int threads : {1, 4}) {
        compute::set_thread_limit(threads);
        ASSERT_TRUE(init.Initialize(stream, capacity, params));
        compute::set_thread_limit(0);
        for (uint32_t k = 0; k < 32; ++k) {
            EXPECT_EQ(init.Centres()[k].x, centres[k].x) << threads << " threads, cluster " << k;
            EXPECT_EQ(init.Centres()[k].y, centres[k].y) << threads << " threads, cluster " << k;
            EXPECT_EQ(init.Centres()[k].z, centres[k].z) << threads << " threads, cluster " << k;
        }
    }

    // Fewer photons than clusters: every seed is photon 0, and all photons
    // join cluster 0 in the first iteration; the rest end at the origin.
    ASSERT_TRUE(init.Initialize(stream, 20, params));
    const float3 first = store.InitialPos(0) * scale;
    float3 mean{0.0f};
    for (uint32_t i = 0; i < 20; ++i) mean = mean + store.InitialPos(i) * (scale / 20.0f);
    EXPECT_NEAR(init.Centres()[0].x, mean.x, 1e-4f);
    EXPECT_NEAR(init.Centres()[0].y, mean.y, 1e-4f);
    EXPECT_NE(first.y, 0.0f);
    for (uint32_t k = 1; k < 32; ++k) EXPECT_EQ(length(init.Centres()[k]), 0.0f) << k;
}

TEST(GuidedPhotonMapper, GuidingScaleMapsTheLargestExtentTo40) {
    const struct {
        float3 lower, upper;
        float scale;
    } cases[] = {
        {float3{-20.0f, 0.0f, 0.0f}, float3{20.0f, 1.0f, 1.0f}, 1.0f},
        {float3{0.0f}, float3{3.0f, 400.0f, 5.0f}, 0.1f},
        {float3{1.0f}, float3{1.0f}, 40.0f / GuidedPhotonMapper::kMinSceneExtent}, // a point: clamped
    };
    for (const auto &c : cases) EXPECT_FLOAT_EQ(GuidingScaleOf(c.lower, c.upper), c.scale);
    EXPECT_NEAR(GuidedPhotonMapper::DecodeSigma(1.0f), 0.18276f, 1e-5f);
    EXPECT_EQ(GuidedPhotonMapper::GuidingFraction(0), 0.0f);
    EXPECT_FLOAT_EQ(GuidedPhotonMapper::GuidingFraction(30), 0.3f);
    EXPECT_EQ(GuidedPhotonMapper::GuidingFraction(75), 0.75f);
    EXPECT_EQ(GuidedPhotonMapper::GuidingFraction(500), 0.75f);
}

// The floor, the upright mirror caster and two lights, one frame rendered
// through the guided mapper, which `mapper` points to.
std::unique_ptr<test::MegaKernelRender> RenderMirrorFloor(GuidedPhotonMapper *&mapper, GuidedPhotonMapper::Start start) {
    auto render = test::RenderWithMapper(
        mapper, [start](compute::Device &device) { return std::make_unique<GuidedPhotonMapper>(device, start); });
    test::MegaKernelRender &r = *render;
    test::AddCausticScene(r, true);
    EXPECT_TRUE(r.Render(32, 32, 1, {"debug"}));
    return render;
}

void ExpectStartsFromTheInitialBlocksAndThenTheInitializer(bool caster) {
    GuidedPhotonMapper *mapper = nullptr;
    std::unique_ptr<test::MegaKernelRender> render =
        RenderMirrorFloor(mapper, caster ? GuidedPhotonMapper::Start::Casters : GuidedPhotonMapper::Start::KMeans);
    test::MegaKernelRender &r = *render;
    ASSERT_NE(mapper, nullptr);
    ASSERT_EQ(mapper->MixtureParameters().size(), 2u * 160u);
    // The initial mixtures sit at the origin, which the camera sees at the
    // frame's centre: "debug" peaks there and is 0 at the corners.
    {
        const std::vector<compute::float4> debug = r.Download("debug");
        size_t peak = 0;
        for (size_t i = 0; i < debug.size(); ++i)
            if (debug[i].x > debug[peak].x) peak = i;
        EXPECT_GT(debug[peak].x, 0.0f);
        EXPECT_NEAR(static_cast<float>(peak % 32), 15.5f, 1.0f);
        EXPECT_NEAR(static_cast<float>(peak / 32), 15.5f, 1.0f);
        for (size_t corner : {size_t{0}, size_t{31}, size_t{32 * 31}, size_t{32 * 32 - 1}}) EXPECT_EQ(debug[corner].x, 0.0f);
    }
    // The floor's 8 units are the scene box's largest extent.
    EXPECT_NEAR(mapper->GuidingScale(), 5.0f, 1e-3f);
    const float *p = mapper->MixtureParameters().data();
    for (uint32_t l = 0; l < 2; ++l)
        for (uint32_t k = 0; k < 32; ++k) {
            EXPECT_EQ(p[160 * l + 4 * k], 0.0f);
            EXPECT_EQ(p[160 * l + 4 * k + 3], 1.0f);
            EXPECT_EQ(p[160 * l + 128 + k], 0.03125f);
        }
    EXPECT_TRUE(mapper->HasInitializer());
    EXPECT_EQ(mapper->Prefitted(), caster);
    // The gathering pass runs the initializer: first hits lie in the scene.
    ASSERT_TRUE(r.core->Sample(1, 2));
    EXPECT_FALSE(mapper->HasInitializer());
    // The same pass trained once: one Adam step moves a parameter by at
    // most about the learning rate.
    const float step = 1.1f * GuidedPhotonMapper::LearningRate(1);
    if (caster) {
        // The mirror spans x = 1, |y| <= 0.5, 0 <= z <= 1.5; its half
        // diagonal (0.9 units, 4.5 in guiding space) asks for the widest
        // width, 0.249: code ln(0.996 / 0.004).
        const float widest = std::log(0.996f / 0.004f);
        for (uint32_t l = 0; l < 2; ++l)
            for (uint32_t k = 0; k < 32; ++k) {
                const float *c = p + 160 * l + 4 * k;
                EXPECT_NEAR(c[0], 5.0f, step) << l << " " << k;
                EXPECT_NEAR(c[1], 0.0f, step);
                EXPECT_NEAR(c[2], 0.75f * 5.0f, step);
                EXPECT_NEAR(c[3], widest, step);
                EXPECT_NEAR(p[160 * l + 128 + k], 0.03125f, step);
            }
        EXPECT_NEAR(GuidedPhotonMapper::DecodeSigma(widest), 0.249f, 1e-6f);
        return;
    }
    float spread = 0.0f;
    for (uint32_t k = 0; k < 32; ++k) {
        EXPECT_NEAR(p[4 * k + 3], 0.0f, step);
        EXPECT_NEAR(p[4 * k], p[160 + 4 * k], 2.0f * step) << "every light starts from the same clustering";
        EXPECT_LE(std::abs(p[4 * k + 2]), 2.0f * 5.0f + 1e-3f);
        spread += std::abs(p[4 * k]) + std::abs(p[4 * k + 1]);
    }
    EXPECT_GT(spread, 0.0f);
}

// Started from the casters, the mixtures start from the mirror's scene
// Gaussian (a quad's four vertices make one, centred on the quad, as wide
// as allowed); else from the k-means of the first hits.
TEST(GuidedPhotonMapper, StartsFromTheInitialBlocksAndThenTheInitializers) {
    for (const bool caster : {false, true}) {
        SCOPED_TRACE(caster ? "prefitted on the mirror" : "k-means of the first hits");
        ExpectStartsFromTheInitialBlocksAndThenTheInitializer(caster);
    }
}

TEST(GuidedPhotonMapper, TrainingPullsTheMixtureTowardsUsedPhotons) {
    GuidedPhotonMapper *mapper = nullptr;
    std::unique_ptr<test::MegaKernelRender> render = RenderMirrorFloor(mapper, GuidedPhotonMapper::Start::KMeans);
    ASSERT_TRUE(render->core->Sample(1, 2));
    const float *p = mapper->MixtureParameters().data();
    // Training on photons used at one point near component 0 pulls that
    // component towards it and raises the mixture's density there.
    const float3 target = float3{p[0], p[1], p[2]} + float3{0.3f, 0.2f, 0.0f};
    const auto density = [&] {
        EmissionMixture m;
        m.fill_parameters(p, GuidedPhotonMapper::kMaxSigma);
        float sum = 0.0f;
        for (uint32_t k = 0; k < 32; ++k) sum += m.weights[k] * m.gaussians[k].pdf(target);
        return sum;
    };
    const float densityBefore = density();
    const float distanceBefore = length(float3{p[0], p[1], p[2]} - target);
    const uint32_t n = 256;
    for (uint32_t i = 0; i < n; ++i) {
        Photon photon{};
        photon.initialPos = target / mapper->GuidingScale();
        photon.pdf = 1.0f;
        photon.lightIdx = 0;
        mapper->Photons().Write(i, photon);
        mapper->PhotonUseCounts().write(i, 2u);
    }
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    for (int i = 0; i < 20; ++i) mapper->Train(stream, n);
    stream << compute::synchronize();
    EXPECT_LT(length(float3{p[0], p[1], p[2]} - target), distanceBefore - 0.05f);
    EXPECT_GT(density(), 2.0f * densityBefore);
}

TEST(GuidedPhotonMapper, LossGradientAgreesWithFiniteDifferences) {
    std::mt19937 rng{5u};
    std::uniform_real_distribution<float> u{-1.0f, 1.0f};
    const auto block = [&](float spread) {
        std::vector<float> t(160);
        for (unsigned k = 0; k < 32; ++k) {
            for (unsigned c = 0; c < 3; ++c) t[4 * k + c] = spread * u(rng);
            t[4 * k + 3] = u(rng);
            t[128 + k] = 2.0f * u(rng);
        }
        return t;
    };
    const float3 P{0.05f, -0.03f, 0.02f};
    struct Case {
        const char *name;
        std::vector<float> theta;
        float3 point;
        float weight;
    };
    std::vector<Case> cases = {{"among the components", block(0.3f), P, 1.0f}};
    cases.push_back({"a logit beyond the softmax clamp", block(0.3f), P, 1.0f});
    cases.back().theta[128] = 35.0f;
    cases.back().theta[129] = -34.0f;
    // -55 also makes the width's cube underflow: that component adds 0.
    cases.push_back({"a width code beyond the sigmoid clamp", block(0.3f), P, 1.0f});
    cases.back().theta[3] = 60.0f;
    cases.back().theta[7] = -55.0f;
    // About 0.001 of density: the floor matters.
    cases.push_back({"near the density floor", block(0.1f), float3{0.9f, 0.0f, 0.0f}, 1.0f});
    cases.push_back({"past the gradient clamp", block(0.3f), P, 2e4f});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        float grad[160];
        const float loss = MixtureNLLGradient(c.theta.data(), c.point, c.weight, 0.5f, 0.25f, grad);
        ASSERT_TRUE(std::isfinite(loss));
        EXPECT_FLOAT_EQ(loss, MixtureNLL(c.theta.data(), c.point, c.weight, 0.5f, 0.25f));
        uint32_t clamped = 0;
        for (unsigned j = 0; j < 160; ++j) {
            // The loss is linear in the weight: differences of the unit
            // weight's loss, scaled, keep float's rounding out of the way.
            const float h = 1e-3f;
            std::vector<float> plus = c.theta, minus = c.theta;
            plus[j] += h;
            minus[j] -= h;
            const double fd = (static_cast<double>(MixtureNLL(plus.data(), c.point, 1.0f, 0.5f, 0.25f)) -
                               MixtureNLL(minus.data(), c.point, 1.0f, 0.5f, 0.25f)) /
                              (2.0 * h) * c.weight;
            const double expected = std::clamp(fd, -50.0, 50.0);
            if (std::abs(fd) > 50.0) ++clamped;
            if (c.weight > 1.0f) {
                // The scaled differences carry the unit loss's rounding
                // times the weight: only the clamp's side is exact.
                if (std::abs(fd) > 55.0) {
                    EXPECT_EQ(grad[j], static_cast<float>(expected)) << "parameter " << j;
                } else if (std::abs(fd) < 45.0) {
                    EXPECT_NEAR(grad[j], expected, 0.1 * std::abs(expected) + 0.5) << "parameter " << j;
                }
                continue;
            }
            EXPECT_NEAR(grad[j], expected, 1e-3 + 3e-3 * std::abs(expected)) << "parameter " << j;
        }
        if (c.weight > 1.0f) {
            EXPECT_GT(clamped, 0u) << "some derivatives reach the clamp";
        }
    }
    EXPECT_EQ(cases[1].theta[128], 35.0f);
    float grad[160];
    MixtureNLLGradient(cases[1].theta.data(), P, 1.0f, 0.5f, 0.25f, grad);
    EXPECT_EQ(grad[128], 0.0f);
    EXPECT_EQ(grad[129], 0.0f);
    MixtureNLLGradient(cases[2].theta.data(), P, 1.0f, 0.5f, 0.25f, grad);
    EXPECT_EQ(grad[3], 0.0f);
    EXPECT_EQ(grad[7], 0.0f);
}

TEST(GuidedPhotonMapper, LearningRateAndGuidingFractionSchedules) {
    const struct {
        uint32_t pass;
        float lr, w, prefittedW;
    } cases[] = {
        {0, 0.01f, 0.0f, 0.0f}, {1, 0.00979f, 0.01f, 0.9f}, {30, 0.0015f + 0.0085f * std::exp(-0.75f), 0.3f, 0.9f},
        {100, 0.0022f, 0.75f, 0.9f}, {512, 0.0015f, 0.75f, 0.9f},
    };
    for (const auto &c : cases) {
        EXPECT_NEAR(GuidedPhotonMapper::LearningRate(c.pass), c.lr, 1e-5f) << c.pass;
        EXPECT_NEAR(GuidedPhotonMapper::GuidingFraction(c.pass), c.w, 1e-6f) << c.pass;
        EXPECT_EQ(GuidedPhotonMapper::GuidingFraction(c.pass, true), c.prefittedW) << c.pass;
    }
}

// The power each light's photons deposit on the receivers per emission
// pass, as mean and standard error over `emissions` passes of the mapper
// that `make` builds (the mirror and floor under the two lights).
struct DepositedPower {
    Estimate light[2];
    double photons = 0.0; // stored per pass
};
DepositedPower MeasureDepositedPower(const SeparableIntegrator::PhotonMapperFactory &make, uint32_t emissions) {
    PhotonMapper *mapper = nullptr;
    auto render = test::RenderWithMapper(mapper, make);
    test::MegaKernelRender &r = *render;
    test::AddCausticScene(r, true);
    // The default photons per pass (2^20), fewer under the path divisor.
    if (test::PathDivisor() > 1) r.Settings().setInt("photonsPerPass", test::DividedSamples(1 << 20));
    DepositedPower out;
    std::vector<double> perPass[2];
    // Frame 0 emits; every even frame after it emits again.
    for (uint32_t frame = 0; frame < 2 * emissions; frame += 2) {
        if (frame == 0) {
            if (!r.Render(16, 16, 1)) return out;
        } else {
            EXPECT_TRUE(r.core->Sample(2, frame + 1));
        }
        if (mapper == nullptr) return out;
        const PhotonStore &store = mapper->Photons();
        const uint32_t n = std::min(mapper->PhotonCount(), store.Capacity());
        double power[2] = {0.0, 0.0};
        for (uint32_t i = 0; i < n; ++i) {
            const float3 radiance = store.Radiance(i);
            const uint32_t light = store.LightIdx(i);
            if (light < 2u) power[light] += (radiance.x + radiance.y + radiance.z) / 3.0;
        }
        for (uint32_t l = 0; l < 2; ++l) perPass[l].push_back(power[l] / static_cast<double>(mapper->PhotonsPerPass()));
        out.photons += static_cast<double>(n) / static_cast<double>(emissions);
    }
    for (uint32_t l = 0; l < 2; ++l) {
        const std::vector<double> &v = perPass[l];
        double mean = 0.0, var = 0.0;
        for (double x : v) mean += x / static_cast<double>(v.size());
        for (double x : v) var += (x - mean) * (x - mean) / static_cast<double>(v.size() - 1);
        out.light[l] = Estimate{mean, std::sqrt(var / static_cast<double>(v.size()))};
    }
    return out;
}

// Guided emission changes where photons go, not the power they bring:
// light by light, the power the photons of a pass deposit on the
// receivers is that of the light's own strategy with uniform light choice
// (the plain mapper), whichever way the mixtures start, while the guided
// passes store several times the photons. This holds whatever gather
// reads the photons, so it tells a fault of emission or storage (a density
// that is not the draw's, a photon lost or counted twice) from the noise
// and the bias of the four-nearest gather.
TEST(GuidedPhotonMapper, GuidedPhotonsDepositThePowerOfTheLightsOwnStrategy) {
    constexpr uint32_t kEmissions = 12;
    const DepositedPower plain = MeasureDepositedPower(
        [](compute::Device &device) { return std::make_unique<PhotonMapper>(device); }, kEmissions);
    for (const auto start : {GuidedPhotonMapper::Start::Casters, GuidedPhotonMapper::Start::KMeans}) {
        const bool casters = start == GuidedPhotonMapper::Start::Casters;
        SCOPED_TRACE(casters ? "started from the casters" : "started from the k-means");
        const DepositedPower guided = MeasureDepositedPower(
            [start](compute::Device &device) { return std::make_unique<GuidedPhotonMapper>(device, start); },
            kEmissions);
        for (uint32_t l = 0; l < 2; ++l) {
            const Estimate &a = plain.light[l], &b = guided.light[l];
            EXPECT_GT(a.mean, 0.0) << "light " << l;
            // A pass's error grows with the square root of the photons it
            // lost under the path divisor.
            EXPECT_LT(b.error, 0.03 * test::NoiseWidening(1 << 20) * a.mean)
                << "light " << l << ": the comparison is sharp";
            EXPECT_NEAR(b.mean, a.mean, 4.0 * std::hypot(a.error, b.error)) << "light " << l;
            std::printf("light %u: %.6f +- %.6f plain, %.6f +- %.6f guided\n", l, a.mean, a.error, b.mean, b.error);
        }
        // From the casters, 0.9 of the photons aim at the mirror from pass
        // 1 on; the k-means start guides at most 0.11 of them by pass 11.
        EXPECT_GT(guided.photons, (casters ? 4.0 : 1.1) * plain.photons);
    }
}

// No lights: no parameters or grid, and the passes still render; a dome
// without casters emits photons that no caster scatters.
TEST(GuidedPhotonMapper, RendersWithoutLightsOrCasters) {
    for (bool lights : {false, true}) {
        SCOPED_TRACE(lights ? "dome, no caster" : "no lights");
        SeparableIntegrator::OverridePhotonMapperFactory(
            [](compute::Device &device) { return std::make_unique<GuidedPhotonMapper>(device); });
        test::MegaKernelRender r{INTEGRATOR_SEPARABLE};
        SeparableIntegrator::OverridePhotonMapperFactory({});
        r.AddMaterial("grey", test::SurfaceSpec{float3{0.5f}, float3{0.3f}});
        r.AddQuad("plane", {float3{-2.0f, -2.0f, 0.0f}, float3{2.0f, -2.0f, 0.0f}, float3{2.0f, 2.0f, 0.0f},
                            float3{-2.0f, 2.0f, 0.0f}},
                  float3{0.0f, 0.0f, 1.0f}, "grey", GEOMETRY_FLAG_CAUSTIC_RECEIVER);
        if (lights) r.AddDomeLight("dome", float3{0.4f});
        r.SetCamera(float3{0.0f, 0.0f, 3.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.5f);
        ASSERT_TRUE(r.Render(16, 16, 4));
        const compute::float4 mean = test::MegaKernelRender::Mean(r.Download("beauty"));
        EXPECT_NEAR(mean.x, lights ? 0.5f : 0.3f, lights ? 0.03f : 1e-4f);
        EXPECT_NEAR(mean.w, 1.0f, 1e-5f);
    }
}

} // namespace
} // namespace orvane
