// The DLSS bridge against the fake Streamline: what it asks Streamline for
// and in which order, the values it sets, and how each failure is reported
// and survived.

#include "Integrator/Internal/Integrators/AurenRT/AurenStreamlinePlugins.h"

#include "Internal/Support/LogCapture.h"

#include <streamline/SlTestHooks.h>

#include <orvane/compute/Device.h>
#include <orvane/compute/Image.h>

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// Sizes compared as pairs (vector == gives a vector of bools).
std::pair<uint32_t, uint32_t> Size(compute::uint2 v) { return {v.x, v.y}; }

using compute::float4;
using compute::uint2;
using sl_test::Call;
using sl_test::Function;

// The fake on for the test, off and forgotten afterwards.
class StreamlineFake : public ::testing::Test {
protected:
    StreamlineFake() { sl_test::UseFake(true); }
    ~StreamlineFake() override { sl_test::Reset(); }

    static std::vector<Function> Functions() {
        std::vector<Function> out;
        for (const Call &c : sl_test::Calls()) out.push_back(c.function);
        return out;
    }
    static std::vector<Call> CallsOf(Function f) {
        std::vector<Call> out;
        for (const Call &c : sl_test::Calls())
            if (c.function == f) out.push_back(c);
        return out;
    }

    compute::Device device{"dx", compute::DeviceConfig{}};
};

compute::Image<float> MakeImage(uint2 size) { return compute::Image<float>{compute::PixelStorage::FLOAT4, size, 1u}; }

TEST_F(StreamlineFake, HandsTheDeviceOverAndLogsTheOutcome) {
    const struct {
        sl::Result result;
        const char *logged;
    } cases[] = {{sl::Result::eOk, "D3DDevice set"}, {sl::Result::eErrorNotInitialized, "failed to set D3DDevice"}};
    for (const auto &c : cases) {
        sl_test::UseFake(true);
        sl_test::SetResult(Function::SetD3DDevice, c.result);
        LogCapture log;
        const AurenStreamlinePlugins bridge{device};
        const std::vector<Call> calls = sl_test::Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].function, Function::SetD3DDevice);
        EXPECT_EQ(calls[0].device, static_cast<void *>(&device)) << "the device object stands for the native one";
        EXPECT_EQ(bridge.DeviceSet(), c.result == sl::Result::eOk);
        EXPECT_EQ(log.Text(), std::string(c.logged) + "\n");
        EXPECT_EQ(bridge.Viewport().value, 0xFFFFFFFFu) << "the default viewport";
    }
}

// The size query asks at maximum quality for the display size and answers
// Streamline's optimal size; the function is looked up once per process.
TEST_F(StreamlineFake, SizeQueryAsksForMaximumQualityAndCachesTheFunction) {
    AurenStreamlinePlugins bridge{device};
    sl_test::ClearCalls();
    sl_test::SetOptimalRenderSize(2560, 1440);
    LogCapture console; // the bridge reports through the logger
    EXPECT_EQ(Size(bridge.GetDLSSInputResolution(uint2{3840, 2160})), Size(uint2{2560, 1440}));
    EXPECT_EQ(Size(bridge.GetDLSSInputResolution(uint2{1920, 1080})), Size(uint2{2560, 1440}));
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(Functions(), (std::vector<Function>{Function::GetFeatureFunction, Function::DLSSGetOptimalSettings,
                                                  Function::DLSSGetOptimalSettings}));
    const Call lookup = sl_test::Calls()[0];
    EXPECT_EQ(lookup.feature, sl::kFeatureDLSS);
    EXPECT_EQ(lookup.name, "slDLSSGetOptimalSettings");
    const sl::DLSSOptions asked = sl_test::Calls()[1].options;
    EXPECT_EQ(asked.mode, sl::DLSSMode::eMaxQuality);
    EXPECT_EQ(asked.outputWidth, 3840u);
    EXPECT_EQ(asked.outputHeight, 2160u);
    EXPECT_EQ(asked.colorBuffersHDR, sl::Boolean::eTrue);
    EXPECT_EQ(asked.useAutoExposure, sl::Boolean::eTrue);
    EXPECT_EQ(asked.alphaUpscalingEnabled, sl::Boolean::eTrue);
    EXPECT_EQ(asked.sharpness, 0.0f);
    EXPECT_EQ(asked.preExposure, 1.0f);
    EXPECT_EQ(asked.exposureScale, 1.0f);
    EXPECT_EQ(sl_test::Calls()[2].options.outputWidth, 1920u);
}

// Either failure gives the display size back and one line per call; a
// failed lookup is tried again by the next query.
TEST_F(StreamlineFake, SizeQueryFailuresAnswerTheDisplaySize) {
    const struct {
        Function failing;
        sl::Result code;
        size_t lookups; // over two queries
    } cases[] = {{Function::GetFeatureFunction, sl::Result::eErrorNotInitialized, 2},
                 {Function::DLSSGetOptimalSettings, sl::Result::eErrorInvalidParameter, 1}};
    for (const auto &c : cases) {
        sl_test::UseFake(true);
        sl_test::SetOptimalRenderSize(640, 360);
        sl_test::SetResult(c.failing, c.code);
        AurenStreamlinePlugins bridge{device};
        LogCapture console; // the bridge reports through the logger
        EXPECT_EQ(Size(bridge.GetDLSSInputResolution(uint2{853, 480})), Size(uint2{853, 480}));
        EXPECT_EQ(Size(bridge.GetDLSSInputResolution(uint2{853, 480})), Size(uint2{853, 480}));
        const std::string line = "failed to get DLSS settings with error " + std::to_string(int(c.code)) + "\n";
        EXPECT_EQ(console.Text(), line + line);
        EXPECT_EQ(CallsOf(Function::GetFeatureFunction).size(), c.lookups);
    }
}

// Jitter passes through in pixels, the motion-vector scale is one over the
// colour size, everything else stays unset; the options take the output
// image's size; the usages declare the inputs readable and the output
// writable.
TEST_F(StreamlineFake, SuperSamplingSetsConstantsOptionsAndUsages) {
    AurenStreamlinePlugins bridge{device};
    compute::Image<float> colour = MakeImage({1920, 1080}), output = MakeImage({3840, 2160}),
                          motion = MakeImage({1920, 1080}), depth = MakeImage({1920, 1080});
    const auto command = bridge.SuperSampling(compute::float2{0.125f, -0.25f}, colour, output, motion, depth);
    const sl::Constants &k = command->Constants();
    EXPECT_EQ(k.jitterOffset[0], 0.125f);
    EXPECT_EQ(k.jitterOffset[1], -0.25f);
    EXPECT_EQ(k.mvecScale[0], 1.0f / 1920.0f);
    EXPECT_EQ(k.mvecScale[1], 1.0f / 1080.0f);
    for (float v : k.cameraViewToClip.m) EXPECT_EQ(v, sl::kInvalidFloat);
    EXPECT_EQ(k.cameraNear, sl::kInvalidFloat);
    for (sl::Boolean b : {k.depthInverted, k.cameraMotionIncluded, k.motionVectors3D, k.reset})
        EXPECT_EQ(b, sl::Boolean::eInvalid);
    EXPECT_EQ(bridge.Options().outputWidth, 3840u);
    EXPECT_EQ(bridge.Options().outputHeight, 2160u);
    const auto &usages = command->get_resource_usages();
    ASSERT_EQ(usages.size(), 4u);
    const std::pair<const compute::Image<float> *, uint32_t> expected[] = {
        {&colour, 0x40}, {&motion, 0x40}, {&depth, 0x40}, {&output, 0x8}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(usages[i].image, expected[i].first) << i;
        EXPECT_EQ(usages[i].state, expected[i].second) << i;
    }
}

// A command tags the four images, sets the options, takes a frame token,
// sets the constants and evaluates, in that order; the options it sets are
// the bridge's when it runs, and the fake's evaluation leaves the colour
// upscaled in the output.
TEST_F(StreamlineFake, ExecuteTagsSetsAndEvaluatesInOrder) {
    AurenStreamlinePlugins bridge{device};
    sl_test::SetOptimalRenderSize(2, 2);
    compute::Image<float> colour = MakeImage({2, 2}), output = MakeImage({4, 4}), motion = MakeImage({2, 2}),
                          depth = MakeImage({2, 2});
    // A linear ramp, which bilinear upscaling reproduces between the texel
    // centres: value 1 + x + 2y at colour texel (x, y).
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x) colour.write({x, y}, float4{1.0f + x + 2.0f * y});
    compute::Command run = bridge.StreamCommand(bridge.SuperSampling({0.0f, 0.0f}, colour, output, motion, depth));
    (void)bridge.GetDLSSInputResolution(uint2{8, 8}); // changes the options before the command runs
    sl_test::ClearCalls();
    LogCapture console; // the bridge reports through the logger
    run.execute();
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(Functions(), (std::vector<Function>{Function::SetTag, Function::GetFeatureFunction,
                                                  Function::DLSSSetOptions, Function::GetNewFrameToken,
                                                  Function::SetConstants, Function::EvaluateFeature}));
    const std::vector<Call> calls = sl_test::Calls();
    const std::vector<sl_test::SeenTag> &tags = calls[0].tags;
    ASSERT_EQ(tags.size(), 4u);
    const struct {
        const compute::Image<float> *image;
        sl::BufferType type;
        uint32_t state;
    } expected[] = {{&colour, 3, 0x40}, {&output, 4, 0x8}, {&depth, 0, 0x40}, {&motion, 1, 0x40}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tags[i].native, expected[i].image) << i;
        EXPECT_EQ(tags[i].type, expected[i].type) << i;
        EXPECT_EQ(tags[i].state, expected[i].state) << i;
        EXPECT_EQ(tags[i].resourceType, sl::ResourceType::eTex2d) << i;
        EXPECT_EQ(tags[i].lifecycle, sl::ResourceLifecycle::eValidUntilEvaluate) << i;
        EXPECT_FALSE(tags[i].extent) << i;
    }
    EXPECT_EQ(calls[1].name, "slDLSSSetOptions");
    EXPECT_EQ(calls[2].options.outputWidth, 8u) << "the options in force when the command runs";
    EXPECT_EQ(calls[4].frame, calls[3].frame);
    EXPECT_EQ(calls[5].frame, calls[3].frame);
    EXPECT_EQ(calls[5].feature, sl::kFeatureDLSS);
    EXPECT_EQ(calls[5].inputViewports, std::vector<uint32_t>{0xFFFFFFFFu});
    EXPECT_EQ(calls[5].commandList, calls[0].commandList);
    // Output texel (1..2, 1..2) centres fall between the colour centres.
    for (uint32_t y = 1; y < 3; ++y)
        for (uint32_t x = 1; x < 3; ++x) {
            const float u = (x + 0.5f) / 2.0f - 0.5f, v = (y + 0.5f) / 2.0f - 0.5f;
            EXPECT_NEAR(output.read({x, y}).x, 1.0f + u + 2.0f * v, 1e-5f) << x << "," << y;
        }
    // Run again: the set-options function is not looked up a second time.
    sl_test::ClearCalls();
    run.execute();
    EXPECT_EQ(CallsOf(Function::GetFeatureFunction).size(), 0u);
}

// A failed tag ends the command; the other failures are reported and the
// command goes on to the evaluation.
TEST_F(StreamlineFake, ExecuteReportsFailuresAndSkipsOnlyAfterAFailedTag) {
    const struct {
        Function failing;
        sl::Result code;
        const char *printed;
        size_t evaluations;
    } cases[] = {
        {Function::SetTag, sl::Result::eErrorInvalidParameter, "set tag failed with code 3\n", 0},
        {Function::GetFeatureFunction, sl::Result::eErrorNotSupported, "set options failed\n", 1},
        {Function::DLSSSetOptions, sl::Result::eErrorInvalidParameter, "set options failed\n", 1},
        {Function::SetConstants, sl::Result::eErrorInvalidParameter, "set constants failed\n", 1},
        {Function::EvaluateFeature, sl::Result::eErrorNotSupported, "DLSS evaluation failed with reason code 1\n", 1},
        // No frame token: constants and evaluation still go out, with a
        // default token, rather than dereference nothing.
        {Function::GetNewFrameToken, sl::Result::eErrorNotInitialized, "", 1},
    };
    compute::Image<float> colour = MakeImage({2, 2}), output = MakeImage({4, 4}), motion = MakeImage({2, 2}),
                          depth = MakeImage({2, 2});
    for (const auto &c : cases) {
        sl_test::UseFake(true);
        sl_test::SetResult(c.failing, c.code);
        AurenStreamlinePlugins bridge{device};
        compute::Command run =
            bridge.StreamCommand(bridge.SuperSampling({0.0f, 0.0f}, colour, output, motion, depth));
        sl_test::ClearCalls();
        LogCapture console; // the bridge reports through the logger
        run.execute();
        EXPECT_EQ(console.Text(), c.printed) << int(c.failing);
        EXPECT_EQ(CallsOf(Function::EvaluateFeature).size(), c.evaluations) << int(c.failing);
        if (c.evaluations == 0) EXPECT_EQ(Functions(), std::vector<Function>{Function::SetTag}) << int(c.failing);
        else EXPECT_EQ(CallsOf(Function::SetConstants).size(), 1u) << int(c.failing);
    }
}

// Without the fake every call answers "not initialized": the bridge says
// so and the command ends after the tag, crashing nothing.
TEST(AurenStreamlinePlugins, WithoutStreamlineEveryCallFailsQuietly) {
    sl_test::Reset();
    compute::Device device{"dx", compute::DeviceConfig{}};
    LogCapture log;
    AurenStreamlinePlugins bridge{device};
    EXPECT_FALSE(bridge.DeviceSet());
    EXPECT_EQ(log.Text(), "failed to set D3DDevice\n");
    compute::Image<float> colour = MakeImage({2, 2}), output = MakeImage({4, 4}), motion = MakeImage({2, 2}),
                          depth = MakeImage({2, 2});
    LogCapture console; // the bridge reports through the logger
    EXPECT_EQ(Size(bridge.GetDLSSInputResolution(uint2{64, 32})), Size(uint2{64, 32}));
    bridge.StreamCommand(bridge.SuperSampling({0.0f, 0.0f}, colour, output, motion, depth)).execute();
    EXPECT_EQ(console.Text(), "failed to get DLSS settings with error 2\nset tag failed with code 2\n");
}

} // namespace
} // namespace orvane::test
