// The preparation and the frame loop of a render core, driven by an
// integrator that writes known values: readiness, accumulation, restarts,
// downloads and the failure paths of a preparation.
#include "RenderCore/Support/RenderCoreFixture.h"

#include "Internal/AOVNames.h"
#include "Scene/Textures/TextureCompression.h"
#include "Scene/Light.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace orvane::test {
namespace {

using compute::float4;

// Compares channel by channel with a tolerance of a few float steps. The checks are EXPECT, not
// ASSERT, so one call reports all the channels that differ, and `what` names the pixel in the
// failure text.
void ExpectPixel(const float4 &v, const float4 &e, const std::string &what) {
    EXPECT_FLOAT_EQ(v.x, e.x) << what;
    EXPECT_FLOAT_EQ(v.y, e.y) << what;
    EXPECT_FLOAT_EQ(v.z, e.z) << what;
    EXPECT_FLOAT_EQ(v.w, e.w) << what;
}

// The first 8 x 4 of the pixels are the post-process stack's output image,
// texel by texel.
void ExpectTheStacksUpscaledImage(const std::vector<float4> &pixels, const RenderCore &core) {
    // The output is handed out as an untyped pointer, so the cast has to name the type the stack
    // really stores. A failed ASSERT leaves just this helper; the calling test carries on.
    const auto *output = static_cast<const compute::Image<float> *>(core.PostProcessOutput());
    ASSERT_NE(output, nullptr);
    // The width has to be 8, because the loop below turns (x, y) into index y * 8 + x. Texel (3,
    // 2), for example, is compared with pixels[19].
    ASSERT_EQ(output->size().x, 8u);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            ExpectPixel(pixels[y * 8 + x], output->read(compute::uint2{x, y}), "the stack's texel");
}

// Brings a core to the state in which Sample accumulates. It takes two calls: the first finds
// something to prepare, does so before returning and still reports false; the second finds nothing
// left to do. Passing true keeps the work inside the call, so no waiting is needed between them.
void Prepare(RenderCore &core) {
    ASSERT_FALSE(core.IsSamplingReady(true)); // the call that prepares reports false
    ASSERT_TRUE(core.IsSamplingReady(true));
}

// Compares bits rather than values: 0.0 and -0.0 count as different and identical NaN patterns as
// equal, which a float comparison would judge the other way round.
bool SameBytes(const std::vector<float4> &a, const std::vector<float4> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float4)) == 0;
}

// The expected numbers follow from what the integrator writes: x is the sample's index, y the
// pixel's index, z and w are 1. Samples 0 to 3 therefore average to x = (0 + 1 + 2 + 3) / 4 = 1.5,
// and pixel 0 has weight 0, so it reads as zero.
TEST_F(RenderCoreTest, AccumulatesDownloadsRepeatExactlyAndSamplingContinues) {
    RenderCore &core = MakeCore();
    // "beauty" is not requested here and can still be downloaded below. "beauty_mse" brings a
    // companion, "beauty_mse_aux", which is not requested either.
    core.SetAOVs({"albedo", "crypto_mat", "beauty_mse"});
    core.Resize(8, 8);
    Prepare(core);
    EXPECT_EQ(factory.log->resolution.x, 8u);
    EXPECT_TRUE(factory.log->varianceNeeded); // "beauty_mse"

    // The first number is how many samples to add now, the second the total being aimed at. The
    // log below shows both arriving at the integrator, with the index of the first new sample.
    core.Sample(4, 16);
    EXPECT_EQ(core.AccumulatedSamples(), 4u);
    EXPECT_EQ(factory.log->lastFirstSample, 0u);
    EXPECT_EQ(factory.log->lastCount, 4u);
    EXPECT_EQ(factory.log->lastTarget, 16u);

    const auto beauty = Download(core, "beauty");
    ASSERT_EQ(beauty.size(), 64u);
    ExpectPixel(beauty[0], float4{0.0f}, "pixel of weight 0");
    for (size_t i = 1; i < beauty.size(); ++i)
        ExpectPixel(beauty[i], float4{1.5f, static_cast<float>(i), 1.0f, 1.0f}, "beauty " + std::to_string(i));
    // A download has to normalise a copy. If it divided the accumulated sums in place, the second
    // download would be divided twice and differ.
    EXPECT_TRUE(SameBytes(beauty, Download(core, "beauty"))) << "a second download differs";

    // Statistic (own weight) and its companion (stored as is).
    const auto mse = Download(core, "beauty_mse");
    ExpectPixel(mse[0], float4{0.0f}, "own weight 0 stays as stored");
    // This AOV is divided by its own w, not by the film's pixel weight, and w itself is kept.
    // After 4 samples w is 2; after 8, further down, it is 4 while x, y and z stay the same, since
    // sums and weight grow together.
    ExpectPixel(mse[5], float4{2.0f, 4.0f, 6.0f, 2.0f}, "own weight");
    ExpectPixel(Download(core, "beauty_mse_aux")[3], float4{7.0f}, "no normalisation");

    // Cryptomatte layer: ids untouched, coverages averaged; weight-0 pixel kept.
    const auto layer = Download(core, "crypto_mat01");
    // A layer holds two pairs of id and coverage, in xy and zw. The coverages are divided by the
    // pixel's weight: 2.0 / 4 = 0.5 and 1.0 / 4 = 0.25, as the raw download below confirms. The
    // ids must pass through unchanged, because a scaled id would name something else.
    ExpectPixel(layer[9], float4{CryptoId(9), 0.5f, CryptoId(9), 0.25f}, "cryptomatte layer");
    std::vector<float4> raw(64);
    core.DownloadCryptomattePixels(raw.data(), AOV_CRYPTO_MAT, 1);
    ExpectPixel(raw[9], float4{CryptoId(9), 2.0f, CryptoId(9), 1.0f}, "raw cryptomatte layer");
    // The fill value is one the integrator never produces here, so a pixel that still holds it was
    // not written.
    std::vector<float4> untouched(64, float4{-3.0f});
    core.DownloadCryptomattePixels(untouched.data(), AOV_CRYPTO_MAT, 3);
    ExpectPixel(untouched[0], float4{-3.0f}, "rank 3 does not exist");

    // Downloads did not disturb the sums: four more samples continue them.
    core.Sample(4, 16);
    // Sampling goes on at index 4, not 0. With samples 0 to 7 the mean of x becomes 28 / 8 = 3.5;
    // sums altered by the downloads above would give another value.
    EXPECT_EQ(factory.log->lastFirstSample, 4u);
    const auto eight = Download(core, "beauty");
    ExpectPixel(eight[10], float4{3.5f, 10.0f, 1.0f, 1.0f}, "mean of samples 0..7");
    ExpectPixel(Download(core, "beauty_mse")[5], float4{2.0f, 4.0f, 6.0f, 4.0f}, "own weight after 8");
}

// One AOV answers to several names: "diffuse_d_*" is also found as "diffuse direct", and what
// follows "@" in a request is a size factor that is not part of the name. "albedo@2" on a 4 x 2
// frame is stored as 8 x 4.
TEST_F(RenderCoreTest, NamesResolveThroughTheCutAndTheDisplayName) {
    RenderCore &core = MakeCore();
    core.SetAOVs({"diffuse_d_*", "albedo@2"});
    core.Resize(4, 2);
    Prepare(core);
    core.Sample(2, 2);
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(core.GetAOVResolution("diffuse_d_*", w, h));
    EXPECT_EQ(w, 4u);
    ASSERT_TRUE(core.GetAOVResolution("albedo@7", w, h)); // the factor of the query is ignored
    EXPECT_EQ(w, 8u);
    EXPECT_EQ(h, 4u);
    EXPECT_FALSE(core.GetAOVResolution("nothing", w, h));
    EXPECT_EQ(Download(core, "diffuse direct")[1].y, 1.0f);
    // Index 31 is the last pixel of the 8 x 4 image. It lies beyond the 8 pixel weights of the 4 x
    // 2 frame, so an AOV of its own size has to be normalised by the weight it carries itself.
    EXPECT_EQ(Download(core, "albedo")[31].y, 4.0f); // own size: own weight

    std::vector<float4> pixels(8, float4{-2.0f});
    core.DownloadPixels(pixels.data(), "nothing");
    ExpectPixel(pixels[0], float4{-2.0f}, "unknown names write nothing");

    std::vector<std::string> names;
    core.GetAOVNames(names);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "beauty");
    // Three names for two requests: the beauty is added by the core and comes first.
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(RenderCoreTest, CameraChangesAndZeroCountsRestartAccumulation) {
    RenderCore &core = MakeCore();
    core.Resize(4, 4);
    Prepare(core);
    core.Sample(4, 4);
    const int resets = factory.log->resets;
    KernelCamera parameters;
    parameters.focalLength = 0.035f;
    // The new camera is not announced in any other way; the next Sample call has to act on it.
    core.SetCamera(&parameters);
    core.Sample(0, 4);
    // The changed camera and the count of 0 in the same call lead to one reset, not two. A count
    // of 0 restarts the accumulation and adds nothing.
    EXPECT_EQ(factory.log->resets, resets + 1);
    EXPECT_EQ(core.AccumulatedSamples(), 0u);
    core.Sample(2, 4);
    EXPECT_EQ(factory.log->lastFirstSample, 0u);
    // Samples 0 and 1 average to 0.5. Had the four earlier samples been kept, the mean would be
    // another one.
    ExpectPixel(Download(core, "beauty")[3], float4{0.5f, 3.0f, 1.0f, 1.0f}, "restarted sums");
}

TEST_F(RenderCoreTest, AnEmptyDeviceSceneIsNotSampled) {
    RenderCore &core = MakeCore();
    // Without an acceleration structure there is nothing for rays to hit. The core is deliberately
    // not prepared first, so the compile count shows whether Sample started a preparation itself.
    core.GetDeviceResource()->geometry.accels.clear();
    core.Resize(4, 4);
    core.Sample(4, 4);
    EXPECT_EQ(factory.log->compiles, 0) << "no preparation was started";
    EXPECT_EQ(core.AccumulatedSamples(), 0u);
}

// A device scene without an instance is prepared and sampled when camera
// rays see a light of its table (a light whose multipliers' w is above 0
// and that emits, a dome only while "domeLightVisible" is on), and
// otherwise not even prepared.
TEST_F(RenderCoreTest, ASceneWithoutGeometryIsSampledWhereCameraRaysSeeALight) {
    const struct {
        const char *what;
        int32_t type;
        float w, intensity;
        bool domeLightVisible, sampled;
    } cases[] = {
        {"a dome", Light::DOME, 1.0f, 1.0f, true, true},
        {"a rect light seen by camera rays", Light::RECT, 1.0f, 1.0f, true, true},
        {"a dome that domeLightVisible hides", Light::DOME, 1.0f, 1.0f, false, false},
        {"a dome unseen by camera rays", Light::DOME, 0.0f, 1.0f, true, false},
        {"a dome that emits nothing", Light::DOME, 1.0f, 0.0f, true, false},
    };
    // Each case differs from a sampled one in a single condition, so a wrong result points to the
    // condition that was misjudged.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RenderCore &core = MakeCore();
        core.GetDeviceResource()->geometry.accels.clear();
        std::shared_ptr<Light> light = Light::CreateLight("light");
        light->type = c.type;
        light->multipliers.w = c.w;
        light->intensity = c.intensity;
        // Replaces the whole light table, which leaves this light as the one thing that can make
        // the scene worth sampling.
        core.GetDeviceResource()->lighting.lights = {light};
        core.GetRenderSettingInterface().setBool("domeLightVisible", c.domeLightVisible);
        core.Resize(4, 4);
        EXPECT_FALSE(core.HoldsDeviceGeometry());
        EXPECT_EQ(core.CameraSeesALight(), c.sampled);
        // The log goes on counting across the cores of this loop, so a case compares with the
        // count at its own start instead of with 0.
        const int compiles = factory.log->compiles;
        // Preparation is asked for just in the cases that expect sampling; in the others its
        // second check would fail, as such a core is never reported ready.
        if (c.sampled) Prepare(core);
        EXPECT_EQ(core.Sample(4, 4), c.sampled);
        EXPECT_EQ(core.AccumulatedSamples(), c.sampled ? 4u : 0u);
        if (!c.sampled) {
            EXPECT_EQ(factory.log->compiles, compiles) << "no preparation was started";
        }
    }
}

// The core has to cope with a null integrator: it is never ready, Sample adds nothing, and a full
// rebuild still reports success instead of failing on the absent integrator.
TEST_F(RenderCoreTest, WithoutAnIntegratorNothingIsSampled) {
    // A factory that has no integrator to give, as for a type a build lacks.
    Integrator::OverrideFactory([](compute::Device *, INTEGRATOR_TYPE) { return std::unique_ptr<Integrator>{}; });
    RenderCore &core = MakeCore();
    core.Resize(4, 4);
    EXPECT_FALSE(core.IsSamplingReady(true));
    core.Sample(2, 2);
    EXPECT_EQ(core.AccumulatedSamples(), 0u);
    EXPECT_TRUE(core.FullyRebuild().success);
}

// A change to a setting costs one call that prepares and reports false, after which the core is
// ready again. An editing guard on the scene has the same effect for as long as it lives, even if
// nothing is edited.
TEST_F(RenderCoreTest, ReadinessFollowsSettingsAndEditing) {
    RenderCore &core = MakeCore();
    core.Resize(4, 4);
    Prepare(core);
    EXPECT_EQ(factory.log->compiles, 1);

    core.GetRenderSettingInterface().depth = 5;
    EXPECT_FALSE(core.IsSamplingReady(true));
    EXPECT_EQ(factory.log->lastDepth, 5);
    EXPECT_TRUE(core.IsSamplingReady(true));

    core.GetRenderSettingInterface().setBool("motionBlur", true);
    EXPECT_FALSE(core.IsSamplingReady(true));
    EXPECT_TRUE(core.IsSamplingReady(true));

    {
        // The guard ends with this block. The call after it must already find the core ready, so
        // the end of editing alone does not ask for another preparation.
        auto guard = core.GetScene()->BeginEditing();
        EXPECT_FALSE(core.IsSamplingReady(true));
        EXPECT_FALSE(core.IsSamplingReady(true)) << "every idle call prepares while a guard lives";
    }
    EXPECT_TRUE(core.IsSamplingReady(true));
    // The five compilations: the first preparation, the depth, the motion blur, and two calls
    // under the editing guard.
    EXPECT_EQ(factory.log->compiles, 5);
    EXPECT_FALSE(core.GetScene()->SceneLocked());
}

// An integrator whose compilation waits until the test lets it go.
struct Gate {
    // The mutex guards both flags, and one condition variable serves both directions. Neither flag
    // is ever set back, so a gate works once: after Open, later calls of Pass go straight through.
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false, open = false;
    // Runs on the compiling thread. It announces its arrival, then sleeps; the wait gives up the
    // mutex, without which neither WaitEntered nor Open could get in.
    void Pass() {
        std::unique_lock lock{mutex};
        entered = true;
        cv.notify_all();
        // Testing the flag, rather than relying on the notification, covers spurious wake-ups and
        // an Open that came before this wait.
        cv.wait(lock, [this] { return open; });
    }
    // Returns at once if the compilation has already arrived, so it does not matter which thread
    // gets there first.
    void WaitEntered() {
        std::unique_lock lock{mutex};
        cv.wait(lock, [this] { return entered; });
    }
    void Open() {
        std::lock_guard lock{mutex};
        open = true;
        cv.notify_all();
    }
};

// Polls with a limit: after 5000 sleeps of at least 1 ms each, about five seconds or more, a
// preparation that hangs fails the test instead of blocking it for good.
void WaitIdle(RenderCore &core) {
    for (int i = 0; i < 5000 && core.Busy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(core.Busy());
}

TEST_F(RenderCoreTest, ThreadedPreparationKeepsASettingsChangeMadeMeanwhile) {
    RenderCore &core = MakeCore();
    core.Resize(4, 4);
    // Shared ownership, because the compile callback uses the gate from the preparing thread while
    // this test uses it from its own.
    auto gate = std::make_shared<Gate>();
    factory.log->onCompile = [gate](const IntegratorOptions &) { gate->Pass(); };

    // This has to be the threaded form. A synchronous call would compile on this thread and wait
    // in Pass for an Open that comes further down.
    EXPECT_FALSE(core.IsSamplingReady(false));
    // From here on the compilation is known to be stopped inside the gate, so the checks on the
    // busy state and the scene lock do not depend on timing.
    gate->WaitEntered();
    EXPECT_TRUE(core.Busy());
    EXPECT_TRUE(core.GetScene()->SceneLocked());
    EXPECT_FALSE(core.IsSamplingReady(false)) << "busy";
    core.Sample(1, 1); // does nothing while preparing
    EXPECT_EQ(factory.log->samples, 0);
    core.GetRenderSettingInterface().depth = 9; // changed while the old settings compile
    EXPECT_FALSE(core.IsSamplingReady(false));
    factory.log->onCompile = nullptr;
    gate->Open();
    WaitIdle(core);
    EXPECT_FALSE(core.GetScene()->SceneLocked());

    // The compilation that was held at the gate had started with the earlier depth. Finishing it
    // must not mark the depth of 9 as prepared, so this call prepares once more and reports false;
    // the one after it is ready at once.
    EXPECT_FALSE(core.IsSamplingReady(true)) << "the change made during the preparation is prepared now";
    EXPECT_EQ(factory.log->lastDepth, 9);
    EXPECT_TRUE(core.IsSamplingReady(false));
}

TEST_F(RenderCoreTest, AFailingPreparationIsLoggedUnlocksAndCanBeRetried) {
    // Both ways of preparing have to treat an exception alike: on the calling thread it must not
    // escape to the host, and on a thread of its own it must not end the process.
    for (const bool synchronous : {true, false}) {
        RenderCore &core = MakeCore();
        core.Resize(4, 4);
        const int before = factory.log->compiles;
        factory.log->onCompile = [](const IntegratorOptions &) { throw std::runtime_error("kernel recording failed"); };
        LogCapture log;
        EXPECT_FALSE(core.IsSamplingReady(synchronous));
        WaitIdle(core);
        EXPECT_NE(log.Text().find("kernel recording failed"), std::string::npos) << log.Text();
        EXPECT_FALSE(core.GetScene()->SceneLocked());
        EXPECT_FALSE(core.IsSamplingReady(true)) << "not ready after a failure";
        // The failed attempt counts as one compilation and the call just above adds none. Without
        // this rule a host that asks in every frame would compile and fail in every frame.
        EXPECT_EQ(factory.log->compiles, before + 1) << "no retry until something changes";

        factory.log->onCompile = nullptr;
        // A changed setting is what allows a new attempt. The callback has been cleared, so this
        // one succeeds: false from the call that prepares, then true.
        core.GetRenderSettingInterface().depth = synchronous ? 6 : 7;
        EXPECT_FALSE(core.IsSamplingReady(true));
        EXPECT_TRUE(core.IsSamplingReady(true));
        core.Sample(1, 1);
        EXPECT_EQ(core.AccumulatedSamples(), 1u);
    }
}

TEST_F(RenderCoreTest, SettingsFileIsReadToleratingBadLines) {
    // Capturing starts before the core is made, since the settings file is read, and complained
    // about, while it is being made.
    LogCapture log;
    // The number in the second line, about 1e20, exceeds the range of a 64-bit integer. The valid
    // lines before and after it must still take effect, so reading goes on past the bad one.
    RenderCore &core = MakeCore("cuda", "jit = true\nminimumSample = 99999999999999999999\nerrorThreshold = 0.5\n");
    EXPECT_TRUE(core.GetRenderSettingInterface().jit());
    EXPECT_FLOAT_EQ(core.GetRenderSettingInterface().getFloat("errorThreshold", 0.0f), 0.5f);
    EXPECT_NE(log.Text().find("renderer.ini"), std::string::npos) << log.Text();
}

TEST_F(RenderCoreTest, PostProcessedDownloadHasTheReportedSize) {
    // On "cuda" (a name served by the CPU device) beauty and light-path AOVs
    // go through the post-process stack when denoise or bloom is on; with
    // upscale its output doubles, and the reported size follows.
    RenderCore &core = MakeCore("cuda");
    core.SetAOVs({"albedo", "diffuse_d_*"});
    core.Resize(4, 2);
    Prepare(core);
    core.Sample(2, 2);
    // Switched on after sampling: the reported size follows the current settings at once, without
    // a new preparation or new samples.
    auto &post = core.GetRenderSettingInterface().postProcess;
    post.denoise = true;
    post.upscale = true;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(core.GetAOVResolution("beauty", w, h));
    EXPECT_EQ(w, 8u);
    EXPECT_EQ(h, 4u);
    ASSERT_TRUE(core.GetAOVResolution("albedo", w, h));
    EXPECT_EQ(w, 4u) << "feature AOVs are never post-processed";

    // One pixel more than the 8 x 4 = 32 of the reported size. Index 32 is a sentinel that shows
    // an overrun.
    std::vector<float4> pixels(8 * 4 + 1, float4{-5.0f});
    core.DownloadPixels(pixels.data(), "diffuse direct");
    ExpectPixel(pixels[32], float4{-5.0f}, "nothing written past the reported size");
    // The download is the stack's denoised, upscaled image. (Without a
    // denoiser each pixel repeats 2 x 2: PostProcessStackWithoutOptixTest.)
    ExpectTheStacksUpscaledImage(pixels, core);
}

// A download through the post-process stack that makes no image reports
// failure and writes nothing, rather than handing out the host's own buffer
// (or the stack's previous image) as the AOV.
TEST_F(RenderCoreTest, APostProcessedDownloadWithoutAnImageFailsAndWritesNothing) {
    RenderCore &core = MakeCore("cuda");
    core.Resize(4, 2);
    Prepare(core);
    core.Sample(2, 2);
    core.GetRenderSettingInterface().postProcess.bloom = true;
    // Bloom alone keeps the render's size, so 4 x 2 = 8 pixels are enough here.
    std::vector<float4> pixels(8, float4{-5.0f});
    ASSERT_TRUE(core.DownloadPixels(pixels.data(), "beauty")) << "the stack made its image";

    // Weights that no longer cover the frame: the stack refuses to run.
    core.GetDeviceResource()->film.pixelWeights =
        std::make_unique<compute::Buffer<float>>(compute::Buffer<float>{2});
    // The first download has filled the buffer, so it is reset; otherwise its old pixels could not
    // be told from newly written ones.
    std::fill(pixels.begin(), pixels.end(), float4{-5.0f});
    LogCapture log;
    EXPECT_FALSE(core.DownloadPixels(pixels.data(), "beauty"));
    for (const float4 &p : pixels) ExpectPixel(p, float4{-5.0f}, "nothing written");
    EXPECT_NE(log.Text().find("produced no image of AOV \"beauty\""), std::string::npos) << log.Text();
}

TEST_F(RenderCoreTest, FallbackDownloadsBeautyFromTheBufferEvenWithDenoise) {
    RenderCore &core = MakeCore("fallback");
    core.Resize(4, 2);
    core.GetRenderSettingInterface().postProcess.denoise = true;
    core.GetRenderSettingInterface().postProcess.upscale = true;
    Prepare(core);
    core.Sample(2, 2);
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(core.GetAOVResolution("beauty", w, h));
    // The width stays 4 although upscale is on, because on this backend DownloadPixels does not go
    // through the stack. A host sizes its buffer from this answer, so it has to match what the
    // download writes.
    EXPECT_EQ(w, 4u);
    ExpectPixel(Download(core, "beauty")[5], float4{0.5f, 5.0f, 1.0f, 1.0f}, "normalised beauty");
    uint32_t aw = 0, ah = 0;
    EXPECT_TRUE(core.GetAOVResolution("albedo", aw, ah)) << "denoising registers its guides";
}

// Whatever the backend, a host chooses: the beauty as ExportExr writes it
// (normalized, the render's size), or the post-process stack's image of it
// (here denoised and upscaled); only colour AOVs go through the stack.
TEST_F(RenderCoreTest, DownloadsWithAndWithoutTheStackWhateverTheBackend) {
    for (const char *backend : {"cuda", "fallback"}) {
        SCOPED_TRACE(backend);
        RenderCore &core = MakeCore(backend);
        core.Resize(4, 2);
        auto &post = core.GetRenderSettingInterface().postProcess;
        post.denoise = true;
        post.upscale = true;
        Prepare(core);
        core.Sample(2, 2);
        // Each buffer has one sentinel pixel at its end: index 8 for the 4 x 2 render, index 32
        // for the stack's 8 x 4 image.
        std::vector<float4> unprocessed(4 * 2 + 1, float4{-5.0f});
        ASSERT_TRUE(core.DownloadUnprocessedPixels(unprocessed.data(), "beauty"));
        ExpectPixel(unprocessed[5], float4{0.5f, 5.0f, 1.0f, 1.0f}, "normalised beauty");
        ExpectPixel(unprocessed[8], float4{-5.0f}, "nothing written past the render size");

        std::vector<float4> processed(8 * 4 + 1, float4{-5.0f});
        ASSERT_TRUE(core.DownloadPostProcessedPixels(processed.data(), "beauty"));
        ExpectPixel(processed[32], float4{-5.0f}, "nothing written past the stack's size");
        ExpectTheStacksUpscaledImage(processed, core);

        LogCapture log;
        std::fill(processed.begin(), processed.end(), float4{-5.0f});
        // A feature AOV is refused by name and the buffer is left alone, rather than receiving
        // unprocessed pixels under a call that promises processed ones.
        EXPECT_FALSE(core.DownloadPostProcessedPixels(processed.data(), "albedo"));
        ExpectPixel(processed[0], float4{-5.0f}, "nothing written");
        EXPECT_NE(log.Text().find("\"albedo\" is neither the beauty nor a light-path AOV"), std::string::npos)
            << log.Text();
        // Destroys the core that `core` and `post` refer to, so neither may be used after this
        // line.
        cores.clear(); // before the next backend replaces the device
    }
}

TEST_F(RenderCoreTest, OverrideOutputShowsHostPixels) {
    RenderCore &core = MakeCore();
    std::vector<float4> host(6);
    for (size_t i = 0; i < host.size(); ++i) host[i] = float4{static_cast<float>(i), 0.25f, 0.5f, 1.0f};
    core.OverrideOutput(host.data(), 3, 2, COLOR_SPACE::LINEAR);
    auto *image = static_cast<compute::Image<float> *>(core.PostProcessOutput());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->size().x, 3u);
    // Rows are 3 wide, so texel (2, 1) is host pixel 1 * 3 + 2 = 5.
    ExpectPixel(image->read(compute::uint2{2u, 1u}), host[5], "override texel");
}

TEST_F(RenderCoreTest, BadAOVRequestKeepsThePreviousTable) {
    RenderCore &core = MakeCore();
    core.SetAOVs({"albedo"});
    core.Resize(4, 4);
    // Accepted without complaint: the factor "x" is not parsed until the table is built, which is
    // why the exception comes from Resize.
    core.SetAOVs({"albedo@x"});
    EXPECT_THROW(core.Resize(8, 8), std::invalid_argument);
    // The request is parsed before anything is replaced, so a failed Resize leaves the size and
    // the table as they were, at 4 x 4.
    EXPECT_EQ(core.Width(), 4u);
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(core.GetAOVResolution("albedo", w, h));
    EXPECT_EQ(w, 4u);
    // The readiness test resizes too; it logs instead of throwing.
    LogCapture log;
    EXPECT_FALSE(core.IsSamplingReady(true));
    // The failed attempt must not leave the core marked as preparing, or it would refuse to work
    // from then on.
    EXPECT_FALSE(core.Busy());
    EXPECT_NE(log.Text().find("stoul"), std::string::npos) << log.Text();
}

TEST_F(RenderCoreTest, ProcessWidePointersFollowTheLiveCores) {
    RenderCore &first = MakeCore("cuda", "jit = true\n");
    // Rewritten between the two constructions, so the cores differ in `jit` and the shared
    // settings show which core they belong to.
    folder.Write("renderer.ini", "jit = false\n");
    // Held by the test itself so that it can be destroyed on its own, while `first` lives on.
    auto second = std::make_unique<RenderCore>(INTEGRATOR_MEGA_KERNEL);
    EXPECT_FALSE(ShaderNode::Settings().jit) << "the newest core's settings";
    scenes.push_back(std::make_unique<OneInstanceScene>());
    scenes.back()->InstallInto(*first.GetDeviceResource());
    first.Resize(2, 2);
    Prepare(first);
    EXPECT_TRUE(ShaderNode::Settings().jit) << "a preparation points the shader nodes at its own core";

    {
        // The block gives the mutex back before the second core is destroyed, so its destructor
        // does not run while this thread still holds it.
        std::lock_guard lock{compression::textureMutex};
        EXPECT_NE(compression::stream, nullptr);
    }
    second.reset();
    std::lock_guard lock{compression::textureMutex};
    // `first` is still alive, yet the pointer is null: it is cleared, not handed back to an older
    // core.
    EXPECT_EQ(compression::stream, nullptr) << "a destroyed core's stream must not stay published";
}

} // namespace
} // namespace orvane::test
