// The lean kernels against the general one, seen in renders: a scene whose
// paths need fewer stages than the general kernel runs (no medium, no AOV
// beyond the beauty, one light) renders through a kernel built without them,
// and "leanPaths" off forces the general kernel on the same scene.
// - Where the lean kernel computes the same estimate (stages left out that
//   would change nothing), the images are the same bit for bit, with one
//   thread and a fixed seed, under the mega-kernel and the wavefront.
// - Where it samples a lone light directly instead of resampling it, the
//   image is the same within noise: block means of many short renders.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Integrator/Internal/Support/RenderAgreement.h"
#include "Support/PathBudget.h"

#include <orvane/compute/Tasks.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <functional>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

constexpr uint32_t kSide = 16;

struct ThreadLimit {
    explicit ThreadLimit(int threads) { compute::set_thread_limit(threads); }
    ~ThreadLimit() { compute::set_thread_limit(0); }
    ThreadLimit(const ThreadLimit &) = delete;
    ThreadLimit &operator=(const ThreadLimit &) = delete;
};

// The lamp-lit box with a second lamp beside the first: the light sampler's
// choice is kept.
void TwoLampBox(MegaKernelRender &render) {
    LampLitBox(render, 0, true);
    render.AddRectLight("second", float3{0.5f, 0.0f, 0.95f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f},
                        0.3f, 0.3f, float3{2.0f, 3.0f, 4.0f});
}

struct IdentityCase {
    const char *name;
    std::function<void(MegaKernelRender &)> build;
    std::vector<std::string> aovs;
};

// The images (beauty, then each AOV) of one render, with one thread and a
// fixed seed; `lean` false forces the general kernel.
std::vector<std::vector<float4>> RenderImages(INTEGRATOR_TYPE integrator, const IdentityCase &c, bool lean) {
    const ThreadLimit oneThread{1};
    MegaKernelRender render{integrator};
    render.Settings().setInt("seed", static_cast<int>(ShiftedSeed(11u)));
    render.Settings().setBool("leanPaths", lean);
    render.Settings().depth = 6;
    c.build(render);
    std::vector<std::vector<float4>> images;
    if (!render.Render(kSide, kSide, 4, c.aovs)) return images;
    images.push_back(render.Download("beauty"));
    for (const std::string &aov : c.aovs) images.push_back(render.Download(aov));
    return images;
}

// Stages left out that change no float: no medium, no AOV, or both, and the
// scene with media, which keeps the medium stages, against the general
// kernel.
TEST(PathShapeRender, LeavingOutStagesThatChangeNothingChangesNoPixel) {
    const std::vector<IdentityCase> cases{
        {"no medium, no AOV", TwoLampBox, {}},
        {"no medium, AOVs", TwoLampBox, {"albedo", "normal", "depth"}},
        {"a medium, no AOV",
         [](MegaKernelRender &r) {
             TwoLampBox(r);
             AddVolumeMaterial(r, "haze", float3{0.8f}, 0.6f, 0.3f);
             AddVolumeBox(r, "fog", float3{-0.6f}, float3{0.6f}, "haze");
         },
         {}},
    };
    for (const INTEGRATOR_TYPE integrator : {INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT})
        for (const IdentityCase &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", integrator " << integrator);
            const auto lean = RenderImages(integrator, c, true);
            const auto general = RenderImages(integrator, c, false);
            ASSERT_EQ(lean.size(), c.aovs.size() + 1);
            ASSERT_EQ(general.size(), lean.size());
            double sum = 0.0;
            for (size_t k = 0; k < lean.size(); ++k) {
                ASSERT_EQ(lean[k].size(), size_t{kSide} * kSide);
                ASSERT_EQ(general[k].size(), lean[k].size());
                for (size_t i = 0; i < lean[k].size(); ++i) {
                    sum += std::abs(lean[k][i].x);
                    ASSERT_EQ(std::memcmp(&lean[k][i], &general[k][i], 3 * sizeof(float)), 0)
                        << (k == 0 ? std::string{"beauty"} : c.aovs[k - 1]) << " pixel " << i;
                }
            }
            EXPECT_GT(sum, 0.0) << "a lit image";
        }
}

// One lamp: the lean kernel samples it by its own density where the
// general kernel resamples candidates on it; the images agree within noise
// in every 4 x 4 block and channel (48 renders of 8 samples: a lit block's
// mean to 0.2 %, the whole image's to 0.2-0.4 % a channel), and they differ
// (the lean kernel was taken).
TEST(PathShapeRender, ALoneLightSampledDirectlyAgreesWithItsResampling) {
    const uint32_t renders = static_cast<uint32_t>(DividedSamples(48) < 8 ? 8 : DividedSamples(48));
    for (const INTEGRATOR_TYPE integrator : {INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT}) {
        SCOPED_TRACE(testing::Message() << "integrator " << integrator);
        BlockSeries series[2];
        for (int lean = 0; lean < 2; ++lean) {
            const RenderSetup setup = MakeSetup(
                integrator,
                [lean](MegaKernelRender &r) {
                    r.Settings().setBool("leanPaths", lean != 0);
                    r.Settings().depth = 6;
                    LampLitBox(r, 0, true);
                },
                kSide, 8);
            series[lean] = RenderBlockSeries(setup, 4, renders);
            ASSERT_FALSE(series[lean].empty());
        }
        ExpectBlockSeriesAgreeAtRate(series[0], series[1], "lone light", 1e-5);
        // The whole image, its blocks' means pooled: within 4 standard errors
        // of the difference.
        for (int ch = 0; ch < 3; ++ch) {
            double mean[2] = {0.0, 0.0}, variance[2] = {0.0, 0.0};
            for (int lean = 0; lean < 2; ++lean)
                for (const auto &block : series[lean]) {
                    const BlockMean m = MeanOf(block, ch);
                    mean[lean] += m.mean / double(series[lean].size());
                    variance[lean] += m.variance / double(series[lean].size() * series[lean].size());
                }
            EXPECT_LE(std::abs(mean[1] - mean[0]), 4.0 * std::sqrt(variance[0] + variance[1]))
                << "channel " << ch << ": " << mean[1] << " against " << mean[0];
        }
    }
    // A fixed seed on one thread: the lean image is another image.
    const IdentityCase one{"one lamp", [](MegaKernelRender &r) { LampLitBox(r, 0, true); }, {}};
    const auto lean = RenderImages(INTEGRATOR_MEGA_KERNEL, one, true);
    const auto general = RenderImages(INTEGRATOR_MEGA_KERNEL, one, false);
    ASSERT_EQ(lean.size(), 1u);
    ASSERT_EQ(general.size(), 1u);
    EXPECT_NE(std::memcmp(lean[0].data(), general[0].data(), lean[0].size() * sizeof(float4)), 0);
}

// The form factor of a point to a parallel rectangle whose corner lies above
// it at height 1, with sides x and y (Siegel and Howell).
double CornerFormFactor(double x, double y) {
    const double a = std::sqrt(1.0 + x * x), b = std::sqrt(1.0 + y * y);
    return (x / a * std::atan(y / a) + y / b * std::atan(x / b)) / (2.0 * std::numbers::pi);
}

// A lambert floor under a square lamp, seen straight down below the lamp's
// centre at one bounce: albedo x L x F, F the point's form factor to the
// lamp, through the lone light's direct sample and through its resampling,
// under both kernels. 4 x 4 pixels of 4,096 samples hold the mean to about
// 0.1 %: a bound of 0.5 % sees an estimate 1 % off.
TEST(PathShapeRender, ALoneLightSampledDirectlyMeetsTheClosedForm) {
    const float albedo = 0.6f, half = 0.75f;
    const float3 radiance{2.0f, 1.0f, 0.5f};
    const double f = 4.0 * CornerFormFactor(half, half);
    const int samples = DividedSamples(4096);
    for (const INTEGRATOR_TYPE integrator : {INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT})
        for (const bool lean : {true, false}) {
            SCOPED_TRACE(testing::Message() << "integrator " << integrator << (lean ? ", lean" : ", general"));
            MegaKernelRender render{integrator};
            render.Settings().setBool("leanPaths", lean);
            render.Settings().depth = 1;
            render.AddLambert("floor", float3{albedo});
            render.AddSquareZ("floor", 0.0f, 5.0f, float3{0.0f, 0.0f, 1.0f}, "floor");
            render.AddRectLight("lamp", float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f},
                                2.0f * half, 2.0f * half, radiance);
            render.SetCamera(float3{0.0f, 0.0f, 0.5f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.02f);
            ASSERT_TRUE(render.Render(4, 4, static_cast<uint32_t>(samples)));
            const float4 mean = MegaKernelRender::Mean(render.Download("beauty"));
            const double bound = 0.005 * NoiseWidening(4096);
            for (int ch = 0; ch < 3; ++ch) {
                const double expected = double(radiance[ch]) * albedo * f;
                EXPECT_NEAR(mean[ch] / expected, 1.0, bound) << "channel " << ch;
            }
        }
}

} // namespace
} // namespace orvane::test
