// The GI-caching integrator's DLSS path on the "dx" backend, against the
// fake Streamline (whose evaluation is a bilinear upscale): the render
// size it picks, the second list of each sample as the images and calls
// show it, every AOV downloading at the display size, and the fallbacks
// when Streamline or the "depth" AOV is missing.

#include "Integrator/Internal/Integrators/AurenRT/AurenIntegrator.h"
#include "Integrator/Internal/Integrators/AurenRT/GIRender.h"
#include "Integrator/Internal/Support/RenderAgreement.h"

#include "Internal/Support/LogCapture.h"

#include <streamline/SlTestHooks.h>

#include <orvane/compute/Device.h>
#include <orvane/compute/Image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// Sizes compared as pairs (vector == gives a vector of bools).
std::pair<uint32_t, uint32_t> Size(compute::uint2 v) { return {v.x, v.y}; }

using compute::float2;
using compute::float3;
using compute::float4;
using compute::uint2;
using sl_test::Call;
using sl_test::Function;

// The error lines of a capture made with the pattern "%l %v", without their
// level: what failed (the integrator's information lines are left out).
std::string ErrorLines(const std::string &text) {
    std::istringstream in{text};
    std::string errors;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("error ", 0) == 0) errors += line.substr(6) + "\n";
    return errors;
}

size_t Count(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::vector<Call> CallsOf(Function f) {
    std::vector<Call> out;
    for (const Call &c : sl_test::Calls())
        if (c.function == f) out.push_back(c);
    return out;
}

// Leaves the Streamline layer as it found it.
struct FakeScope {
    explicit FakeScope(bool on) { sl_test::UseFake(on); }
    ~FakeScope() { sl_test::Reset(); }
};

// A quad at z = 2 fills the left half of the view (the camera's right is
// -x), lit by a small rect light; the right half sees nothing.
void BuildHalfQuad(MegaKernelRender &render) {
    render.AddMaterial("grey", SurfaceSpec{float3{0.5f}});
    render.AddQuad("half", {float3{0, -4, 2}, float3{4, -4, 2}, float3{4, 4, 2}, float3{0, 4, 2}},
                   float3{0, 0, -1}, "grey");
    render.AddRectLight("light", float3{0.5f, 0.0f, 0.5f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.5f,
                        0.5f, float3{3.0f});
    render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
}

// The distance to the quad along the ray of pixel (x, y) of a w x h render
// with the sample's jitter (the film is 1 high, fitted to the aspect).
float QuadDistance(uint32_t x, uint32_t y, uint32_t w, uint32_t h, float2 jitter) {
    const float sx = ((x + 0.5f + jitter.x) / w - 0.5f) * (float(w) / h);
    const float sy = ((y + 0.5f + jitter.y) / h - 0.5f);
    return 2.0f * std::sqrt(1.0f + sx * sx + sy * sy);
}

// The render size follows DLSS's answer rounded up to even, never past the
// display size; a failed answer renders at the display size.
TEST(AurenIntegratorDLSS, RenderSizeIsDLSSAnswerRoundedUpToEvenWithinTheDisplay) {
    const struct {
        uint2 output, optimal;
        sl::Result query;
        uint2 render;
    } cases[] = {
        {{1280, 720}, {853, 480}, sl::Result::eOk, {854, 480}},
        {{853, 480}, {853, 479}, sl::Result::eOk, {853, 480}}, // even would pass the display
        {{64, 48}, {100, 100}, sl::Result::eOk, {64, 48}},
        {{853, 480}, {640, 360}, sl::Result::eErrorNotSupported, {853, 480}},
    };
    compute::Device dx{"dx", compute::DeviceConfig{}};
    for (const auto &c : cases) {
        FakeScope fake{true};
        sl_test::SetOptimalRenderSize(c.optimal.x, c.optimal.y);
        sl_test::SetResult(Function::DLSSGetOptimalSettings, c.query);
        AurenIntegrator gi;
        LogCapture console("%l %v"); // the bridge reports its failures as errors
        gi.Resize(&dx, c.output, false);
        EXPECT_TRUE(gi.DLSSActive());
        EXPECT_EQ(Size(gi.RenderResolution()), Size(c.render)) << c.output.x << " x " << c.output.y;
        EXPECT_EQ(Size(gi.OutputResolution()), Size(c.output));
        EXPECT_EQ(ErrorLines(console.Text()), c.query == sl::Result::eOk ? "" : "failed to get DLSS settings with error 1\n");
    }
}

// Off "dx" Streamline is never called; on "dx" without the device handed
// over there is one warning and no DLSS, at the requested size.
TEST(AurenIntegratorDLSS, NoDLSSOffDxOrWithoutTheDevice) {
    const struct {
        const char *backend;
        bool deviceTaken;
        size_t calls, warnings;
    } cases[] = {{"cpu", true, 0, 0}, {"dx", false, 1, 1}};
    for (const auto &c : cases) {
        FakeScope fake{true};
        if (!c.deviceTaken) sl_test::SetResult(Function::SetD3DDevice, sl::Result::eErrorNotInitialized);
        compute::Device device{c.backend, compute::DeviceConfig{}};
        LogCapture log;
        AurenIntegrator gi;
        gi.Resize(&device, uint2{40, 30}, false);
        gi.Resize(&device, uint2{20, 10}, false);
        EXPECT_FALSE(gi.DLSSActive()) << c.backend;
        EXPECT_EQ(Size(gi.RenderResolution()), Size(uint2{20, 10})) << c.backend;
        EXPECT_EQ(sl_test::Calls().size(), c.calls) << c.backend << ": the device is handed over once";
        EXPECT_EQ(Count(log.Text(), "DLSS is off"), c.warnings) << c.backend << "\n" << log.Text();
    }
}

// Two samples at half the display size. What the fake saw and what the
// user downloads show the second list's order: the colour and depth images
// hold this sample's render when DLSS runs, the motion vectors are zero,
// "beauty" holds DLSS's output, and the other AOVs are resampled into the
// display layout (a render-size stride would shear lit pixels into the
// right half, which sees nothing).
TEST(AurenIntegratorDLSS, SamplesEndWithDLSSAndEveryAOVAtTheDisplaySize) {
    constexpr uint32_t W = 24, H = 16, w = 12, h = 8;
    FakeScope fake{true};
    sl_test::SetOptimalRenderSize(w, h);
    GIRender render{"dx"};
    BuildHalfQuad(render);
    LogCapture console("%l %v"); // the bridge reports its failures as errors
    ASSERT_TRUE(render.Render(W, H, 1, {"depth", "albedo", "diffuse_i_*", "specular_i_*"}));
    render.core->Sample(1, 2);
    const AurenIntegrator &gi = *GIRender::integrator;
    ASSERT_TRUE(gi.DLSSActive());
    EXPECT_EQ(Size(gi.RenderResolution()), Size(uint2{w, h}));
    EXPECT_EQ(ErrorLines(console.Text()), "") << "no Streamline call failed";

    const std::vector<Call> evaluations = CallsOf(Function::EvaluateFeature);
    EXPECT_EQ(evaluations.size(), 2u) << "one DLSS evaluation per sample";
    const std::vector<Call> tagCalls = CallsOf(Function::SetTag);
    ASSERT_EQ(tagCalls.size(), 2u);
    const std::vector<sl_test::SeenTag> &tags = tagCalls.back().tags;
    ASSERT_EQ(tags.size(), 4u);
    const auto image = [&](size_t i) { return static_cast<const compute::Image<float> *>(tags[i].native); };
    const compute::Image<float> &colour = *image(0), &output = *image(1), &depth = *image(2), &motion = *image(3);
    EXPECT_EQ(Size(colour.size()), Size(uint2{w, h}));
    EXPECT_EQ(Size(output.size()), Size(uint2{W, H}));
    const Call constants = CallsOf(Function::SetConstants).back();
    EXPECT_EQ(constants.constants.jitterOffset[0], gi.Jitter().x);
    EXPECT_EQ(constants.constants.jitterOffset[1], gi.Jitter().y);
    EXPECT_EQ(constants.constants.mvecScale[0], 1.0f / w);

    const float2 jitter = gi.Jitter();
    std::vector<float> renderDepth(w * h, 0.0f);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const bool lit = x < w / 2;
            if (lit) renderDepth[y * w + x] = QuadDistance(x, y, w, h, jitter);
            EXPECT_NEAR(depth.read({x, y}).x, renderDepth[y * w + x], 1e-3f) << x << "," << y;
            if (lit) EXPECT_GT(colour.read({x, y}).x, 0.0f) << x << "," << y;
            else EXPECT_EQ(colour.read({x, y}).x, 0.0f) << x << "," << y;
            for (int c = 0; c < 4; ++c) EXPECT_EQ(motion.read({x, y})[c], 0.0f) << x << "," << y;
        }

    const std::vector<float4> beauty = render.Download("beauty");
    ASSERT_EQ(beauty.size(), size_t{W} * H);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            EXPECT_NEAR(beauty[y * W + x].x, output.read({x, y}).x, 1e-5f * (1.0f + output.read({x, y}).x))
                << x << "," << y;

    // Display pixel X samples the render at X / 2 - 0.25: pixels up to 10
    // read only the quad, from 13 on only the empty half.
    const auto bilinearDepth = [&](uint32_t X, uint32_t Y) {
        const float u = std::clamp((X + 0.5f) * w / W - 0.5f, 0.0f, float(w - 1));
        const float v = std::clamp((Y + 0.5f) * h / H - 0.5f, 0.0f, float(h - 1));
        const uint32_t x0 = uint32_t(u), y0 = uint32_t(v);
        const uint32_t x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
        const float fx = u - x0, fy = v - y0;
        const auto d = [&](uint32_t x, uint32_t y) { return renderDepth[y * w + x]; };
        return (d(x0, y0) * (1 - fx) + d(x1, y0) * fx) * (1 - fy) + (d(x0, y1) * (1 - fx) + d(x1, y1) * fx) * fy;
    };
    const std::vector<float4> depthAOV = render.Download("depth");
    ASSERT_EQ(depthAOV.size(), size_t{W} * H);
    for (uint32_t Y = 0; Y < H; ++Y)
        for (uint32_t X = 0; X < W; ++X) {
            if (X <= 10) {
                EXPECT_NEAR(depthAOV[Y * W + X].x, bilinearDepth(X, Y), 1e-3f) << X << "," << Y;
            }
            if (X >= 13) {
                EXPECT_EQ(depthAOV[Y * W + X].x, 0.0f) << X << "," << Y;
                EXPECT_EQ(beauty[Y * W + X].x, 0.0f) << X << "," << Y;
            }
        }
    for (const char *aov : {"albedo", "diffuse_i_*", "specular_i_*"}) {
        const std::vector<float4> pixels = render.Download(aov);
        ASSERT_EQ(pixels.size(), size_t{W} * H) << aov;
        for (uint32_t Y = 0; Y < H; ++Y)
            for (uint32_t X = 0; X < W; ++X) {
                const float4 p = pixels[Y * W + X];
                for (int c = 0; c < 3; ++c) ASSERT_TRUE(std::isfinite(p[c])) << aov << " " << X << "," << Y;
                if (X >= 13) {
                    EXPECT_EQ(p.x, 0.0f) << aov << " " << X << "," << Y;
                }
            }
    }
}

// Without a "depth" AOV DLSS gets no depth: one warning, and the frame is
// rendered at the display size without Streamline.
TEST(AurenIntegratorDLSS, WithoutDepthAOVRendersAtTheDisplaySize) {
    constexpr uint32_t W = 24, H = 16;
    FakeScope fake{true};
    sl_test::SetOptimalRenderSize(12, 8);
    GIRender render{"dx"};
    BuildHalfQuad(render);
    LogCapture log;
    ASSERT_TRUE(render.Render(W, H, 1));
    render.core->Sample(1, 2);
    const AurenIntegrator &gi = *GIRender::integrator;
    EXPECT_FALSE(gi.DLSSActive());
    EXPECT_EQ(Size(gi.RenderResolution()), Size(uint2{W, H}));
    EXPECT_EQ(Count(log.Text(), "DLSS needs a \"depth\" AOV"), 1u) << log.Text();
    EXPECT_TRUE(CallsOf(Function::SetTag).empty());
    const std::vector<float4> beauty = render.Download("beauty");
    for (uint32_t Y = 0; Y < H; ++Y)
        for (uint32_t X = 0; X < W; ++X) {
            if (X < W / 2) EXPECT_GT(beauty[Y * W + X].x, 0.0f) << X << "," << Y;
            else EXPECT_EQ(beauty[Y * W + X].x, 0.0f) << X << "," << Y;
        }
}

// Without the fake, Streamline takes no device: a "dx" render is the
// "cpu" render (same size, analytic depth, the same mean light within
// the noise of eight samples).
TEST(AurenIntegratorDLSS, WithoutStreamlineADxRenderIsACpuRender) {
    constexpr uint32_t W = 16, H = 12, kSamples = 8;
    FakeScope fake{false};
    std::vector<double> means[2];
    const char *backends[] = {"dx", "cpu"};
    for (int b = 0; b < 2; ++b) {
        GIRender render{backends[b]};
        BuildHalfQuad(render);
        // A box filter of no width: every camera ray leaves through its
        // pixel's centre (without DLSS the pixel filter places the rays).
        render.Settings().filterSizeFloat = 0.0f;
        ASSERT_TRUE(render.Render(W, H, 1, {"depth"}));
        const AurenIntegrator &gi = *GIRender::integrator;
        EXPECT_FALSE(gi.DLSSActive()) << backends[b];
        EXPECT_EQ(Size(gi.RenderResolution()), Size(uint2{W, H})) << backends[b];
        for (const std::vector<float4> &pass : PassImages(render, kSamples))
            means[b].push_back(MegaKernelRender::Mean(pass).x);
        const std::vector<float4> depth = render.Download("depth");
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W / 2; ++x)
                EXPECT_NEAR(depth[y * W + x].x, QuadDistance(x, y, W, H, float2{0.0f, 0.0f}), 1e-3f) << backends[b];
    }
    const auto stats = [](const std::vector<double> &v) {
        double m = 0.0, var = 0.0;
        for (double x : v) m += x;
        m /= v.size();
        for (double x : v) var += (x - m) * (x - m);
        return std::pair{m, var / (v.size() - 1) / v.size()};
    };
    const auto [a, va] = stats(means[0]);
    const auto [c, vc] = stats(means[1]);
    EXPECT_GT(a, 0.0);
    EXPECT_NEAR(a, c, 4.0 * std::sqrt(va + vc) + 0.02 * c);
}

} // namespace
} // namespace orvane::test
