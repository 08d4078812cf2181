/*
 * Checks how an integrator is sized, compiled, reset and sampled, and which integrator and camera
 * the settings and the factory yield. The fixture replaces the mega-kernel with a cheap CPU loop
 * through a static factory hook, so its tests can predict pixel sums and inspect the frame vectors
 * passed to the kernel. Control runs from Resize to CompileShaders, which asks the hook for a
 * kernel, and then through Reset and Sample into the AOV buffer, pixel weights and convergence
 * mask that the checks read. The tests outside the fixture leave the hook alone and go through the
 * built-in components.
 */
#include "Integrator/Internal/IntegratorImpl.h"

#include "Integrator/IntegratorOptions.h"
#include "Integrator/Internal/IntegratorTestSupport.h"
#include "Integrator/Internal/CameraModel/AreaRestirThinLensCamera.h"
#include "Integrator/Internal/CameraModel/GuidedPhysicalCamera.h"
#include "Integrator/Internal/CameraModel/ProgressiveThinLensCamera.h"
#include "Integrator/Internal/CameraModel/ThinLensCamera.h"
#include "Integrator/Internal/Integrators/AurenRT/AurenIntegrator.h"
#include "Integrator/Internal/Integrators/Separable/SeparableIntegrator.h"
#include "Integrator/Internal/Integrators/Wavefront/WavefrontIntegrator.h"
#include "Internal/Support/LogCapture.h"
#include "Internal/Support/TempFolder.h"
#include "Internal/RenderSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace orvane {
namespace {

using compute::float4;
using compute::uint2;
using compute::uint4;

// What the stand-in path tracer adds to a pixel per pass.
using PixelValue = std::function<compute::float3(uint4 frame, uint32_t x, uint32_t y)>;

// Stands in for the mega-kernel: adds a value and weight 1 to "beauty" and
// the pixel weight of every pixel that has not converged, and records every
// frame vector it was run with.
class StandInMegaKernel final : public MegaKernel {
public:
    // The adaptive flag and the resolution are copied here, so the integrator must have both
    // before the factory is called. The integrator, resource and frame list are only borrowed and
    // have to outlive the kernel; a null frame list turns recording off.
    StandInMegaKernel(const IntegratorImpl &integrator, const DeviceResource *resource, PixelValue value,
                      std::vector<uint4> *frames)
        : integrator(integrator), resource(resource), value(std::move(value)), frames(frames),
          adaptive(integrator.UseAdaptiveSampling()), resolution(integrator.Resolution()) {}

    void Run(compute::Stream &, uint4 frame, const KernelCamera &) override {
        if (frames) frames->push_back(frame);
        const uint64_t beauty = resource->film.aovs.at("beauty").offset;
        for (uint32_t y = 0; y < resolution.y; ++y)
            for (uint32_t x = 0; x < resolution.x; ++x) {
                // One row-major index serves the mask, the weights and the AOV, which requires
                // "beauty" to have the image's own resolution.
                const size_t i = size_t{y} * resolution.x + x;
                // Skipping before both additions keeps colour sum and weight in step, so a
                // converged pixel's weight tells how many frames it really took.
                if (adaptive && integrator.ConvergenceMask().read(i) == 1) continue;
                float4 &b = resource->film.aovBuffer->view()[beauty + i];
                b = b + float4{value(frame, x, y), 1.0f};
                resource->film.pixelWeights->view()[i] += 1.0f;
            }
    }

private:
    const IntegratorImpl &integrator;
    const DeviceResource *resource;
    PixelValue value;
    std::vector<uint4> *frames;
    bool adaptive;
    uint2 resolution;
};

// Gives the integrator's seed pair to tests that compare two integrators.
class SeededIntegrator : public IntegratorImpl {
public:
    // The base gets no device here; Prepare hands one over through Resize.
    SeededIntegrator() : IntegratorImpl(nullptr) {}
    void SetSeedPair(uint2 seeds) { seedPair = seeds; }
    // Reads a protected member, so a test can see whether the auxiliary kernel was built without
    // running it.
    bool HasAuxAOVKernel() const { return aovShader != nullptr; }
};

class IntegratorImplTest : public ::testing::Test {
protected:
    void SetUp() override {
        IntegratorImpl::OverrideMegaKernelFactory(
            [this](const IntegratorImpl &integrator, compute::Device &, const DeviceResource *resource,
                   const IntegratorOptions &) {
                // The value function is copied into the kernel at this point, so a test that wants
                // another one must assign it before Prepare. The frame list is passed by address
                // and stays shared.
                return std::make_unique<StandInMegaKernel>(integrator, resource, value, &frames);
            });
    }
    void TearDown() override { IntegratorImpl::OverrideMegaKernelFactory(nullptr); }

    void Prepare(IntegratorImpl &integrator, test::AOVLayout &layout, const RenderSettings &settings,
                 bool variance = false) {
        integrator.Resize(&device(), uint2{layout.width, layout.height}, variance);
        integrator.CompileShaders(device(), layout.resource.get(), IntegratorOptions::From(settings));
    }
    compute::Device &device() { return test::IntegratorTestDevice(); }

    // With frame (2, 123, 4000, 64), pixel (1, 2) gets 0.5 + 1 = 1.5, 26 + 2 = 28 and 84 + 64 =
    // 148. The remainders keep the terms small, and quarters and small integers add without
    // rounding, so tests can compare sums exactly.
    PixelValue value = [](uint4 f, uint32_t x, uint32_t y) {
        // Depends on every component of the frame vector and on the pixel.
        return compute::float3{static_cast<float>(f.x) * 0.25f + static_cast<float>(x),
                               static_cast<float>(f.y % 97u) + static_cast<float>(y),
                               static_cast<float>(f.z % 89u + f.w)};
    };
    std::vector<uint4> frames;
    KernelCamera camera;
    compute::Stream stream;
};

// Seven calls of one pass must leave the same film as one call of seven passes. Both integrators
// need equal seeds, since the pixel value depends on them.
TEST_F(IntegratorImplTest, OnePassAtATimeAccumulatesLikeAllPassesAtOnce) {
    constexpr uint32_t kPasses = 7, kTarget = 64;
    test::AOVLayout layoutA(5, 3), layoutB(5, 3);
    for (test::AOVLayout *layout : {&layoutA, &layoutB}) {
        layout->Register("beauty");
        layout->Finish();
    }
    RenderSettings settings;
    SeededIntegrator a, b;
    Prepare(a, layoutA, settings);
    Prepare(b, layoutB, settings);
    // The pair is fixed before Reset, and the frame checks below would fail if Reset or Sample
    // drew a new one.
    a.SetSeedPair(uint2{123u, 4000u});
    b.SetSeedPair(uint2{123u, 4000u});
    a.Reset(stream, layoutA.resource.get());
    b.Reset(stream, layoutB.resource.get());
    for (uint32_t f = 0; f < kPasses; ++f) a.Sample(f, &camera, device(), stream, 1, kTarget, nullptr);
    // Drops the seven frames recorded for the first integrator, so the count below belongs to the
    // second alone.
    frames.clear();
    b.Sample(0, &camera, device(), stream, kPasses, kTarget, nullptr);
    ASSERT_EQ(frames.size(), kPasses);
    for (uint32_t p = 0; p < kPasses; ++p) {
        EXPECT_EQ(frames[p].x, p);
        EXPECT_EQ(frames[p].y, 123u);
        EXPECT_EQ(frames[p].z, 4000u);
        EXPECT_EQ(frames[p].w, kTarget);
    }
    for (size_t i = 0; i < 15; ++i) {
        const float4 va = layoutA.At("beauty", i), vb = layoutB.At("beauty", i);
        EXPECT_EQ(va.x, vb.x) << i;
        EXPECT_EQ(va.y, vb.y) << i;
        EXPECT_EQ(va.z, vb.z) << i;
        EXPECT_EQ(va.w, vb.w) << i;
        EXPECT_EQ(layoutA.Weight(i), static_cast<float>(kPasses));
        EXPECT_EQ(layoutB.Weight(i), static_cast<float>(kPasses));
    }
}

TEST_F(IntegratorImplTest, SampleRunsFramesFromTheGivenIndexAndCountZeroRunsNothing) {
    test::AOVLayout layout(2, 2);
    layout.Register("beauty");
    layout.Finish();
    IntegratorImpl integrator{&device()};
    EXPECT_FALSE(integrator.Compiled());
    Prepare(integrator, layout, RenderSettings{});
    EXPECT_TRUE(integrator.Compiled());
    const uint2 seeds = integrator.SeedPair();
    EXPECT_LT(seeds.x, 4096u);
    EXPECT_LT(seeds.y, 4096u);
    // A pass count of zero must not reach the kernel at all, even with a valid start index and
    // target.
    integrator.Sample(10, &camera, device(), stream, 0, 5, nullptr);
    EXPECT_TRUE(frames.empty());
    // Start 10 and count 3 give frames 10, 11 and 12; the target 5 travels unchanged in w.
    integrator.Sample(10, &camera, device(), stream, 3, 5, nullptr);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].x, 10u);
    EXPECT_EQ(frames[2].x, 12u);
    EXPECT_EQ(frames[2].w, 5u);
}

TEST_F(IntegratorImplTest, ResetClearsWeightsEveryAOVAndTheMask) {
    // "big" has its own resolution, larger than the 4 x 2 image.
    test::AOVLayout layout(4, 2);
    layout.Register("beauty");
    layout.RegisterStatistic("beauty", 1);
    // 5 x 3 is 15 elements against 8 image pixels, so a Reset that cleared just one image's worth
    // per AOV would leave 7 of them at 3.
    layout.Register("big", 5, 3);
    layout.Finish();
    RenderSettings settings;
    settings.setBool("adaptiveSampling", true);
    IntegratorImpl integrator{&device()};
    Prepare(integrator, layout, settings, true);
    ASSERT_EQ(integrator.ConvergenceMask().size(), 8u);
    // Dirties all 39 elements: 8 for "beauty", 8 each for its variance and the companion, and 15
    // for "big".
    for (size_t i = 0; i < layout.elements; ++i) layout.resource->film.aovBuffer->write(i, float4{3.0f});
    for (size_t i = 0; i < 8; ++i) {
        layout.Weight(i) = 2.0f;
        integrator.ConvergenceMask().write(i, 1);
    }
    integrator.Reset(stream, layout.resource.get());
    for (size_t i = 0; i < layout.elements; ++i) {
        const float4 v = layout.resource->film.aovBuffer->read(i);
        EXPECT_TRUE(v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && v.w == 0.0f) << i;
    }
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(layout.Weight(i), 0.0f);
        EXPECT_EQ(integrator.ConvergenceMask().read(i), 0);
    }
}

TEST_F(IntegratorImplTest, ConstantImageStopsSamplingAtTheMinimumSample) {
    // Two 32 x 32 tiles; the second has one noisy pixel.
    test::AOVLayout layout(64, 32);
    layout.Register("beauty");
    layout.RegisterStatistic("beauty", 1);
    layout.Register("debugAdaptive");
    layout.Finish();
    // Pixel x = 40, y = 20, index 1320, which lies in the second tile because its x is above 31.
    constexpr size_t noisy = size_t{20} * 64 + 40;
    // Alternating 0 and 50 keeps the variance of this pixel high however many frames run. The
    // assignment has to precede Prepare, which copies the function into the kernel.
    value = [](uint4 f, uint32_t x, uint32_t y) {
        const bool odd = (f.x & 1u) != 0u;
        if (size_t{y} * 64 + x == noisy) return compute::float3{odd ? 50.0f : 0.0f};
        return compute::float3{0.5f};
    };
    RenderSettings settings;
    settings.setBool("adaptiveSampling", true);
    settings.setInt("minimumSample", 8);
    IntegratorImpl integrator{&device()};
    Prepare(integrator, layout, settings);
    integrator.Reset(stream, layout.resource.get());
    // Frames 0 to 7 reach the minimum of 8 samples, yet the mask is still clear afterwards; frame
    // 8 is the first that may set it.
    integrator.Sample(0, &camera, device(), stream, 8, 64, nullptr);
    EXPECT_EQ(integrator.ConvergenceMask().read(0), 0);
    integrator.Sample(8, &camera, device(), stream, 1, 64, nullptr);
    EXPECT_EQ(integrator.ConvergenceMask().read(0), 1);
    // Index 2015 is the bottom right corner of the first tile, so together with index 0 it shows
    // that the whole tile converged.
    EXPECT_EQ(integrator.ConvergenceMask().read(size_t{31} * 64 + 31), 1);
    // This pixel is constant itself and stays unconverged only because it shares a tile with the
    // noisy one: the decision is taken per tile.
    EXPECT_EQ(integrator.ConvergenceMask().read(32), 0); // the noisy pixel's tile
    EXPECT_EQ(integrator.ConvergenceMask().read(noisy), 0);
    // Frames 9 to 16 bring the total to 17. The first tile keeps weight 9, as frame 8 was still
    // sampled before the mask was set.
    integrator.Sample(9, &camera, device(), stream, 8, 64, nullptr);
    EXPECT_EQ(layout.Weight(0), 9.0f);   // no more samples after frame 8
    EXPECT_EQ(layout.Weight(32), 17.0f); // still sampling
    EXPECT_EQ(layout.At("debugAdaptive", 0).x, 16.0f);
    EXPECT_EQ(layout.At("debugAdaptive", 32).x, 0.0f);
}

TEST_F(IntegratorImplTest, ResizeKeepsOrReplacesTheMaskOnlyWithAdaptiveSampling) {
    test::AOVLayout layout(4, 4);
    layout.Register("beauty");
    layout.RegisterStatistic("beauty", 1);
    layout.Finish();
    IntegratorImpl plain{&device()};
    Prepare(plain, layout, RenderSettings{});
    plain.Resize(&device(), uint2{8, 8}, false);
    EXPECT_FALSE(plain.ConvergenceMask());

    RenderSettings settings;
    settings.setBool("adaptiveSampling", true);
    IntegratorImpl adaptive{&device()};
    Prepare(adaptive, layout, settings);
    // The address identifies the buffer: an equal address after a resize to the same 4 x 4 means
    // that the mask was kept and not allocated again.
    const int32_t *first = adaptive.ConvergenceMask().data();
    adaptive.Resize(&device(), uint2{4, 4}, true);
    EXPECT_EQ(adaptive.ConvergenceMask().data(), first);
    // A changed resolution needs a new mask with one entry per pixel, 8 x 4 = 32.
    adaptive.Resize(&device(), uint2{8, 4}, true);
    EXPECT_EQ(adaptive.ConvergenceMask().size(), 32u);
}

TEST_F(IntegratorImplTest, AuxiliaryKernelExistsOnlyForAOVsThatNeedIt) {
    struct Case {
        const char *name;
        bool needed;
    };
    for (const Case c : {Case{"normal", false}, Case{"depth", false}, Case{"ao", true}, Case{"crypto_mat", true},
                         Case{"motion_vector", true}, Case{"my_custom", true}}) {
        test::AOVLayout layout(2, 2);
        layout.Register("beauty");
        layout.Register("albedo");
        // Register returns the stored record, so the flag is set in the layout itself, before the
        // shaders are compiled from it.
        layout.Register(c.name).isCustom = std::string(c.name) == "my_custom";
        layout.Finish();
        SeededIntegrator integrator;
        Prepare(integrator, layout, RenderSettings{});
        EXPECT_EQ(integrator.HasAuxAOVKernel(), c.needed) << c.name;
        // The pass runs before the mega-kernel in every frame.
        integrator.Sample(0, &camera, device(), stream, 1, 1, nullptr);
    }
}

TEST_F(IntegratorImplTest, AFailedCompilationLeavesTheIntegratorNotCompiled) {
    test::AOVLayout layout(2, 2);
    layout.Register("beauty");
    layout.Finish();
    IntegratorImpl integrator{&device()};
    Prepare(integrator, layout, RenderSettings{});
    ASSERT_TRUE(integrator.Compiled());
    // Replaces the fixture's hook after a successful compilation, so the test covers the fall from
    // compiled to not compiled. TearDown clears this hook as well.
    IntegratorImpl::OverrideMegaKernelFactory(
        [](const IntegratorImpl &, compute::Device &, const DeviceResource *, const IntegratorOptions &)
            -> std::unique_ptr<MegaKernel> { throw std::runtime_error("recording failed"); });
    EXPECT_THROW(integrator.CompileShaders(device(), layout.resource.get(), IntegratorOptions::From(RenderSettings{})),
                 std::runtime_error);
    EXPECT_FALSE(integrator.Compiled());
}

// An empty scene is sampled as any other: every camera ray misses, so each
// pixel takes its samples' weight and, without a light camera rays see,
// stays black.
TEST(IntegratorCompileTest, WithoutASceneTheMegaKernelSamplesBlack) {
    // No fixture is used, so no hook is installed and CompileShaders builds the built-in
    // mega-kernel.
    test::AOVLayout layout(3, 2);
    layout.Register("beauty");
    layout.Finish();
    IntegratorImpl integrator{&test::IntegratorTestDevice()};
    integrator.Resize(&test::IntegratorTestDevice(), uint2{3, 2}, false);
    integrator.CompileShaders(test::IntegratorTestDevice(), layout.resource.get(),
                              IntegratorOptions::From(RenderSettings{}));
    ASSERT_TRUE(integrator.Compiled());
    EXPECT_NE(integrator.GetCameraModel(), nullptr);
    EXPECT_NE(integrator.GetMaterialHandler(), nullptr);
    EXPECT_NE(integrator.GetVisibilityTester(), nullptr);
    EXPECT_EQ(integrator.GetVolumeHandler(), nullptr);
    compute::Stream stream;
    KernelCamera camera;
    integrator.Reset(stream, layout.resource.get());
    integrator.Sample(0, &camera, test::IntegratorTestDevice(), stream, 2, 2, nullptr);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(layout.Weight(i), 2.0f);
        const compute::float4 beauty = layout.At("beauty", i);
        EXPECT_EQ(beauty.x + beauty.y + beauty.z, 0.0f);
        EXPECT_EQ(beauty.w, 0.0f);
    }
}

// A component the settings choose wins over the one "renderer.ini" names;
// without one in the settings the file's choice holds.
using IntegratorComponentChoice = test::LibraryFolderTest;
TEST_F(IntegratorComponentChoice, SettingsWinOverRendererIni) {
    test::AOVLayout layout(2, 2);
    layout.Register("beauty");
    layout.Finish();
    // Each call writes the file before it creates the options and a fresh integrator, so no choice
    // carries over from the previous call. A null setting leaves the key unset.
    const auto camera = [&](const char *ini, const char *setting) -> std::string {
        WriteIni(ini);
        RenderSettings settings;
        if (setting) settings.setString("CameraType", setting);
        IntegratorImpl integrator{&test::IntegratorTestDevice()};
        integrator.Resize(&test::IntegratorTestDevice(), uint2{2, 2}, false);
        integrator.CompileShaders(test::IntegratorTestDevice(), layout.resource.get(), IntegratorOptions::From(settings));
        const CameraModel &model = *integrator.GetCameraModel();
        // typeid on the reference compares the exact dynamic type, so a class derived from a
        // listed camera is not taken for it. An unlisted type returns its own name, which then
        // shows in the failure message.
        return typeid(model) == typeid(ProgressiveThinLensCamera)  ? "progressive"
               : typeid(model) == typeid(AreaRestirThinLensCamera) ? "area-restir"
               : typeid(model) == typeid(GuidedPhysicalCamera)     ? "guided physical"
               : typeid(model) == typeid(ThinLensCamera)           ? "thin lens"
                                                                   : typeid(model).name();
    };
    EXPECT_EQ(camera("", nullptr), "thin lens");
    EXPECT_EQ(camera("CameraType = Progressive\n", nullptr), "progressive");
    // The only call where both sources name a camera, and so the one that proves the precedence.
    EXPECT_EQ(camera("CameraType = Progressive\n", "AreaRestir"), "area-restir");
    EXPECT_EQ(camera("", "Progressive"), "progressive");
    EXPECT_EQ(camera("CameraType = Physical\n", nullptr), "guided physical");
}

// Type 1 is the wavefront integrator, type 3 the separable photon-mapping
// integrator, type 4 the GI-caching one; every other value the mega-kernel
// one. None falls back with a warning.
TEST(IntegratorFactoryTest, EveryTypeYieldsAnIntegrator) {
    struct Case {
        int32_t type;
        bool wavefront = false;
        bool separable = false;
        bool giCaching = false;
    };
    for (const Case c : {Case{0}, Case{1, true}, Case{2}, Case{3, false, true}, Case{4, false, false, true}, Case{5},
                         Case{-1}}) {
        // The capture has to exist before the integrator is created, or a fallback warning would
        // be missed.
        test::LogCapture log;
        std::unique_ptr<Integrator> integrator =
            Integrator::CreateIntegrator(&test::IntegratorTestDevice(), static_cast<INTEGRATOR_TYPE>(c.type));
        ASSERT_NE(integrator, nullptr) << c.type;
        EXPECT_EQ(dynamic_cast<AurenIntegrator *>(integrator.get()) != nullptr, c.giCaching) << c.type;
        // The GI-caching integrator need not derive from IntegratorImpl, while the wavefront and
        // separable ones must, besides being their own type.
        if (!c.giCaching) {
            ASSERT_NE(dynamic_cast<IntegratorImpl *>(integrator.get()), nullptr) << c.type;
        }
        EXPECT_EQ(dynamic_cast<WavefrontIntegrator *>(integrator.get()) != nullptr, c.wavefront) << c.type;
        EXPECT_EQ(dynamic_cast<SeparableIntegrator *>(integrator.get()) != nullptr, c.separable) << c.type;
        EXPECT_FALSE(integrator->Compiled());
        EXPECT_EQ(log.Text().find("mega-kernel integrator"), std::string::npos) << c.type;
    }
}

TEST(IntegratorFactoryTest, OverrideStillReplacesTheBuiltInIntegrators) {
    // The hook returns null on purpose: CreateIntegrator must pass that on and not fall back to a
    // built-in integrator.
    Integrator::OverrideFactory([](compute::Device *, INTEGRATOR_TYPE) { return std::unique_ptr<Integrator>{}; });
    EXPECT_EQ(Integrator::CreateIntegrator(&test::IntegratorTestDevice(), INTEGRATOR_MEGA_KERNEL), nullptr);
    // Clearing the static hook brings the built-in integrators back, both for the next check and
    // for later tests in the process.
    Integrator::OverrideFactory(nullptr);
    EXPECT_NE(Integrator::CreateIntegrator(&test::IntegratorTestDevice(), INTEGRATOR_MEGA_KERNEL), nullptr);
}

} // namespace
} // namespace orvane
