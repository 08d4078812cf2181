// The von Mises-Fisher photon mapper and its pieces as a user relies on
// them:
// - the learned share of emission and the learning rate follow their
//   schedules;
// - emission is unbiased for every light type: the mean of power / pdf is
//   the light's power (distant lights: over the scene disk) with no
//   learned share and with 0.75 of it, for a mixture far from uniform;
//   with no learned share it is the light's own emission;
// - the hand-written gradient of the photon loss agrees with finite
//   differences, clamp included;
// - through the separable integrator: the parameters start uniform in
//   [-1, 1), emission passes leave them, gathering passes train them and
//   read the gather counter back; "debug" is the equal-area map of the
//   learned densities (it integrates to the number of lights); training on
//   photons used from one direction moves the mixture towards it.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/VMFEmission.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/VMFTraining.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/vmfPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/MirrorMaterial.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapperSeam.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/EmissionFixture.h"
#include "Integrator/Internal/Integrators/Separable/SeparableIntegrator.h"
#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Scene/Geometry.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::float4;
using compute::uint2;

constexpr float kPi = 3.14159265f;

LightShapeClosure Closure(float3 position, float3 direction, float3 up, float3 size, int32_t map = -1) {
    LightShapeClosure c{};
    c.position = position;
    c.direction = direction;
    c.up = up;
    c.size = size;
    c.dataIndex = map;
    return c;
}

TEST(vmfPhotonMapper, Schedules) {
    const struct {
        uint32_t pass;
        float alpha, lr;
    } cases[] = {
        {0, 0.0f, 0.2f},
        {1, 0.01f, 0.15f * std::exp(-0.025f) + 0.05f},
        {30, 0.3f, 0.15f * std::exp(-0.75f) + 0.05f},
        {40, 0.4f, 0.15f / 2.7182818f + 0.05f},
        {75, 0.75f, 0.15f * std::exp(-1.875f) + 0.05f},
        {1000, 0.75f, 0.05f},
    };
    for (const auto &c : cases) {
        EXPECT_NEAR(VMFGuidingFraction(c.pass), c.alpha, 1e-6f) << c.pass;
        EXPECT_NEAR(VMFLearningRate(c.pass), c.lr, 1e-5f) << c.pass;
    }
}

using test::Emitters;

TEST(vmfPhotonMapper, EmissionIsUnbiasedForEveryLightType) {
    Emitters e;
    const Distribution2D domeMap{e.bindless.view(), 0u};
    const SceneDisk disk{float3{1.0f, 2.0f, 3.0f}, 4.0f};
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
        {"parallel", LIGHT_DIRECTIONAL,
         Closure(float3{0.0f}, normalize(float3{1.0f, -1.0f, 0.5f}), y, float3{0.0f}), nullptr, diskArea},
        {"directional cone", LIGHT_DIRECTIONAL, Closure(float3{0.0f}, z, y, float3{20.0f, 0.0f, 0.0f}), nullptr,
         diskArea},
        {"dome", LIGHT_DOME, Closure(float3{0.0f}, z, y, float3{0.0f}), nullptr, 4.0 * kPi * diskArea},
        {"dome with a map", LIGHT_DOME, Closure(float3{0.0f}, z, y, float3{0.0f}, 0), &domeMap, 4.0 * kPi * diskArea},
    };
    const std::vector<float> block = test::SkewedVMFBlock();
    const VMFMixture skewed = DecodeVMFMixture(block.data());
    constexpr uint32_t draws = 200000;
    for (const auto &t : cases)
        for (float alpha : {0.0f, 0.75f}) {
            SCOPED_TRACE(testing::Message() << t.name << ", alpha = " << alpha);
            std::mt19937 rng{11u};
            std::uniform_real_distribution<float> u{0.0f, 1.0f};
            double sum = 0.0, sum2 = 0.0;
            uint32_t counted = 0;
            const VMFEmissionGuide guide{skewed, alpha};
            for (uint32_t i = 0; i < draws; ++i) {
                SamplerState s = e.sampler->init(uint2{i % 1024u, i / 1024u}, 5u, 0u);
                const float2 uPos{u(rng), u(rng)}, uDir{u(rng), u(rng)};
                VMFEmissionGuide g = guide;
                const LightEmitter start = test::ShapeStart(t.shape, t.closure, uPos, t.map);
                const PhotonSample p = SampleGuidedLightEmission(start, g, uDir, s, disk);
                if (alpha == 0.0f && i < 1000u) {
                    // No learned share: the light's own emission, up to the
                    // order of the factors.
                    const PhotonSample b = SampleLightShapeEmission(start, uDir, disk);
                    ASSERT_FLOAT_EQ(p.pdf, b.pdf) << "draw " << i;
                    for (int k = 0; k < 3; ++k) {
                        ASSERT_FLOAT_EQ(p.position[k], b.position[k]) << "draw " << i;
                        ASSERT_FLOAT_EQ(p.direction[k], b.direction[k]) << "draw " << i;
                        ASSERT_FLOAT_EQ(p.power[k], b.power[k]) << "draw " << i;
                    }
                }
                if (!(p.pdf > 0.0f)) continue;
                if (t.shape == LIGHT_DIRECTIONAL || t.shape == LIGHT_DOME) {
                    // Only starts whose line crosses the scene disk count.
                    if (length(p.position + p.direction * disk.radius - disk.centre) > disk.radius) continue;
                }
                const double x = static_cast<double>(p.power.x) / p.pdf;
                ASSERT_TRUE(std::isfinite(x)) << "draw " << i;
                sum += x;
                sum2 += x * x;
                ++counted;
            }
            EXPECT_GT(counted, draws / 20);
            const double mean = sum / draws;
            const double error = std::sqrt(std::max(0.0, sum2 / draws - mean * mean) / draws);
            EXPECT_NEAR(mean, t.power, std::max(5.0 * error, 0.01 * t.power)) << "+- " << error;
        }
}

TEST(vmfPhotonMapper, LossGradientAgreesWithFiniteDifferences) {
    std::mt19937 rng{5u};
    std::uniform_real_distribution<float> u{-1.0f, 1.0f};
    const auto block = [&](float kappaCode) {
        std::vector<float> t(VMF_PARAMETERS_PER_LIGHT);
        for (uint32_t j = 0; j < VMF_LOBE_COUNT; ++j) {
            for (uint32_t c = 0; c < 3; ++c) t[4 * j + c] = 1.5f * u(rng);
            t[4 * j + 3] = kappaCode + u(rng);
            t[128 + j] = 2.0f * u(rng);
        }
        return t;
    };
    const float3 w = normalize(float3{0.3f, 0.8f, -0.5f});
    struct Case {
        const char *name;
        std::vector<float> theta;
        float3 w;
        float uses;
    };
    std::vector<Case> cases = {{"broad lobes", block(0.0f), w, 1.0f}, {"sharp lobes", block(2.5f), w, 1.0f}};
    // Lobe 3 right on w, sharp: it dominates.
    cases.push_back({"a sharp lobe at the direction", block(0.5f), w, 1.0f});
    {
        // The axis of (y, b1, b2) codes: y = w.y, phi from (w.z, w.x).
        const auto code = [](float v) { return std::log((1.0f + v) / (1.0f - v)); };
        const float rxz = std::sqrt(w.x * w.x + w.z * w.z);
        cases.back().theta[12] = code(w.y);
        cases.back().theta[13] = code(0.9f * w.z / rxz);
        cases.back().theta[14] = code(0.9f * w.x / rxz);
        cases.back().theta[15] = 3.0f;
        cases.back().theta[128 + 3] = 3.0f;
    }
    // Every lobe sharp and pointing away: about 0.001 of density.
    cases.push_back({"near the density floor", block(3.0f), w, 1.0f});
    for (uint32_t j = 0; j < VMF_LOBE_COUNT; ++j) cases.back().theta[4 * j] = -4.0f; // axes near -y
    cases.push_back({"past the gradient clamp", block(1.0f), w, 2000.0f});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        float grad[VMF_PARAMETERS_PER_LIGHT];
        const float loss = VMFNLLGradient(c.theta.data(), c.w, c.uses, 0.5f, grad);
        ASSERT_TRUE(std::isfinite(loss));
        EXPECT_FLOAT_EQ(loss, VMFNLL(c.theta.data(), c.w, c.uses, 0.5f));
        uint32_t clamped = 0;
        double largest = 0.0;
        for (uint32_t j = 0; j < VMF_PARAMETERS_PER_LIGHT; ++j) {
            // The loss is linear in the use weight: differences of the unit
            // loss, scaled, keep float's rounding out of the way.
            const float h = 1e-3f;
            std::vector<float> plus = c.theta, minus = c.theta;
            plus[j] += h;
            minus[j] -= h;
            const double fd = (static_cast<double>(VMFNLL(plus.data(), c.w, 1.0f, 0.5f)) -
                               VMFNLL(minus.data(), c.w, 1.0f, 0.5f)) /
                              (2.0 * h) * c.uses;
            largest = std::max(largest, std::abs(fd));
            if (c.uses > 1.0f) {
                // Only the clamp's side is exact for the scaled differences.
                if (std::abs(fd) > 55.0) {
                    ++clamped;
                    EXPECT_EQ(std::abs(grad[j]), 50.0f) << "parameter " << j;
                    EXPECT_EQ(grad[j] > 0.0f, fd > 0.0) << "parameter " << j;
                } else if (std::abs(fd) < 45.0) {
                    EXPECT_NEAR(grad[j], fd, 0.1 * std::abs(fd) + 0.5) << "parameter " << j;
                }
                continue;
            }
            EXPECT_NEAR(grad[j], fd, 2e-3 * std::max(1.0, largest) + 5e-3 * std::abs(fd)) << "parameter " << j;
        }
        EXPECT_GT(largest, 1e-3) << "the case moves the loss";
        if (c.uses > 1.0f) {
            EXPECT_GT(clamped, 0u) << "some derivatives reach the clamp";
        }
    }
}

TEST(vmfPhotonMapper, TrainsOnGatheringPassesAndShowsItsDensities) {
    vmfPhotonMapper *mapper = nullptr;
    auto render = test::RenderWithMapper(
        mapper, [](compute::Device &device) { return std::make_unique<vmfPhotonMapper>(device); });
    test::MegaKernelRender &r = *render;
    test::AddCausticScene(r, true);
    constexpr uint32_t side = 48;
    ASSERT_TRUE(r.Render(side, side, 1, {"debug"}));
    ASSERT_NE(mapper, nullptr);
    const compute::Buffer<float> &params = mapper->Parameters();
    ASSERT_EQ(params.size(), 2u * VMF_PARAMETERS_PER_LIGHT);
    const std::vector<float> initial(params.data(), params.data() + params.size());
    float lowest = 1.0f, highest = -1.0f;
    for (float x : initial) {
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
    }
    EXPECT_GE(lowest, -1.0f);
    EXPECT_LT(highest, 1.0f);
    EXPECT_LT(lowest, -0.8f) << "uniform over [-1, 1)";
    EXPECT_GT(highest, 0.8f);
    EXPECT_NE(initial[0], initial[VMF_PARAMETERS_PER_LIGHT]) << "each light its own start";

    // "debug": equal-area pixels of solid angle 4 pi / side^2 each, so the
    // summed densities of two lights integrate to 2; pixel (0, 0) looks
    // straight down.
    {
        const std::vector<float4> debug = r.Download("debug");
        double integral = 0.0;
        for (const float4 &p : debug) integral += p.x * 4.0 * kPi / (side * side);
        EXPECT_NEAR(integral, 2.0, 0.05);
        float down = 0.0f;
        for (uint32_t l = 0; l < 2; ++l)
            down += DecodeVMFMixture(params.data() + l * VMF_PARAMETERS_PER_LIGHT).pdf(float3{0.0f, -1.0f, 0.0f});
        EXPECT_NEAR(debug[0].x, down, 1e-4f * std::max(1.0f, down));
    }
    // Pass 0 emitted: nothing trained.
    EXPECT_FALSE(mapper->PhotonsEmitted());
    for (size_t i = 0; i < initial.size(); ++i) ASSERT_EQ(params.data()[i], initial[i]) << i;
    // Pass 1 gathered: the counter came back and the mixtures moved.
    ASSERT_TRUE(r.core->Sample(1, 2));
    EXPECT_GT(mapper->GatherCount(), 0u);
    float moved = 0.0f;
    for (size_t i = 0; i < initial.size(); ++i) moved = std::max(moved, std::abs(params.data()[i] - initial[i]));
    EXPECT_GT(moved, 0.0f);
    EXPECT_LT(moved, 1.1f * VMFLearningRate(1)) << "one Adam step moves a parameter by about the learning rate";

    // Photons used from one direction of light 0 (the rect, at (0, 0, 2))
    // pull its mixture there.
    const float3 target = normalize(float3{0.6f, -0.3f, -1.0f});
    const auto density = [&] { return DecodeVMFMixture(params.data()).pdf(target); };
    const auto meanCosine = [&] {
        const VMFMixture m = DecodeVMFMixture(params.data());
        float sum = 0.0f;
        for (uint32_t j = 0; j < VMF_LOBE_COUNT; ++j) sum += m.weights[j] * compute::dot(m.lobes[j].axis, target);
        return sum;
    };
    const float densityBefore = density(), cosineBefore = meanCosine();
    const uint32_t n = 512;
    for (uint32_t i = 0; i < n; ++i) {
        Photon photon{};
        photon.initialPos = float3{0.0f, 0.0f, 2.0f} + target * (1.0f + 0.002f * static_cast<float>(i));
        photon.lightIdx = 0;
        mapper->Photons().Write(i, photon);
        mapper->PhotonUseCounts().write(i, 4u);
    }
    compute::Stream stream = compute::Context{"."}.create_device("cpu").create_stream();
    for (int i = 0; i < 30; ++i) mapper->Train(stream, n);
    stream.synchronize();
    EXPECT_GT(density(), 3.0f * densityBefore) << "from " << densityBefore;
    EXPECT_GT(meanCosine(), cosineBefore + 0.1f) << "from " << cosineBefore;
}

// No lights: no parameters or grid, and the passes still render.
TEST(vmfPhotonMapper, RendersWithoutLights) {
    vmfPhotonMapper *mapper = nullptr;
    auto render = test::RenderWithMapper(
        mapper, [](compute::Device &device) { return std::make_unique<vmfPhotonMapper>(device); });
    test::MegaKernelRender &r = *render;
    r.AddMaterial("grey", test::SurfaceSpec{float3{0.5f}, float3{0.3f}});
    r.AddQuad("plane", {float3{-2.0f, -2.0f, 0.0f}, float3{2.0f, -2.0f, 0.0f}, float3{2.0f, 2.0f, 0.0f},
                        float3{-2.0f, 2.0f, 0.0f}},
              float3{0.0f, 0.0f, 1.0f}, "grey", GEOMETRY_FLAG_CAUSTIC_RECEIVER);
    r.SetCamera(float3{0.0f, 0.0f, 3.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.5f);
    ASSERT_TRUE(r.Render(16, 16, 4, {"debug"}));
    ASSERT_NE(mapper, nullptr);
    EXPECT_EQ(mapper->Parameters().size(), 0u);
    const float4 mean = test::MegaKernelRender::Mean(r.Download("beauty"));
    EXPECT_NEAR(mean.x, 0.3f, 1e-4f);
    EXPECT_EQ(test::MegaKernelRender::Mean(r.Download("debug")).x, 0.0f);
}

} // namespace
} // namespace orvane
