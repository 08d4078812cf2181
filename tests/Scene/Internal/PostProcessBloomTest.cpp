// The bloom node: its parameters, and what it does to "beauty" in place.
#include "Scene/Internal/PostProcessBloom.h"

#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Support/SyntheticAOVs.h"
#include "Scene/Camera.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float4;

// Checks the bloom node first as a bare object, through its inputs, outputs and defaults, and then
// by running it on constant images on the CPU device. A constant image stays constant under the
// blur, so the expected red follows from arithmetic alone. The second test binds the process-wide
// shared kernels to its own device and releases them at the end.
TEST(PostProcessBloomTest, Parameters) {
    PostProcessBloom bloom{"bloom"};
    EXPECT_EQ(bloom.Type(), POST_PROCESS_BLOOM);
    std::vector<std::string> names;
    for (const auto &[name, param] : bloom.Inputs()) names.push_back(name);
    // The comparison includes the order of iteration, which is alphabetical here, so a new input
    // has to be inserted at its sorted place.
    EXPECT_EQ(names, (std::vector<std::string>{"in", "intensity", "scale", "threshold"}));
    ASSERT_EQ(bloom.Outputs().size(), 1u);
    EXPECT_EQ(bloom.Outputs().at("out").type, GRAPH_DATA_IMAGE);
    EXPECT_EQ(bloom.ValueType("intensity"), GRAPH_DATA_FLOAT);
    EXPECT_EQ(bloom.ValueType("in"), GRAPH_DATA_IMAGE);
    EXPECT_EQ(bloom.Inputs().at("intensity").floatValue, 1.0f);
    EXPECT_EQ(bloom.Inputs().at("threshold").floatValue, 0.0f);
    EXPECT_EQ(bloom.Inputs().at("scale").floatValue, 1.0f);
    EXPECT_EQ(bloom.Output(), nullptr);

    bloom.SetValue("threshold", 0.5f, false);
    EXPECT_EQ(bloom.Inputs().at("threshold").floatValue, 0.5f);
    // An int offered to a float input is ignored: the value stays 0.5 and the type stays float.
    bloom.SetValue("threshold", 1, false);
    EXPECT_EQ(bloom.Inputs().at("threshold").floatValue, 0.5f);
    EXPECT_EQ(bloom.ValueType("threshold"), GRAPH_DATA_FLOAT);
}

TEST(PostProcessBloomTest, ConstantBeautyGrowsByTheBlursClosedForm) {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    SharedKernels::Reset();
    SharedKernels::Manager()->Init(&device);
    // 64 x 64 has 5 levels; scale 1 (radius 256) descends 4 and comes back
    // with (4 + 1) / (4 - 1) of the bright part.
    struct Row {
        const char *what;
        float intensity, threshold, scale;
        float red; // of a beauty (0.5, 0.25, 2, 0.5)
    };
    // In the second row the bright part of red is 0.5 - 0.25 = 0.25; times 5/3 and intensity 2
    // that adds 0.8333, for 1.3333 in all. In the last row the bright part is added once, without
    // the 5/3 gain.
    const std::vector<Row> rows = {
        {"defaults", 1.0f, 0.0f, 1.0f, 0.5f + 5.0f / 3.0f * 0.5f},
        {"intensity 2, threshold 0.25", 2.0f, 0.25f, 1.0f, 0.5f + 2.0f * 5.0f / 3.0f * 0.25f},
        {"threshold above every channel", 1.0f, 4.0f, 1.0f, 0.5f},
        {"intensity 0", 0.0f, 0.0f, 1.0f, 0.5f},
        {"scale below 1/8: unblurred", 1.0f, 0.25f, 0.1f, 0.5f + 0.25f},
    };
    for (const Row &r : rows) {
        // The node writes its result back into "beauty", so every row needs a newly filled frame.
        test::SyntheticAOVs frame{64, 64, {}};
        frame.Fill("beauty", {0.5f, 0.25f, 2.0f, 0.5f});
        PostProcessBloom bloom{"bloom"};
        bloom.SetValue("intensity", r.intensity, false);
        bloom.SetValue("threshold", r.threshold, false);
        bloom.SetValue("scale", r.scale, false);
        bloom.Initialize(device, &frame.resource, 64, 64, NodeMap{});
        bloom.Execute(KernelCamera{}, 0, stream, 1);
        stream.synchronize();
        // Two opposite corners and an interior pixel: a blur that lost weight at the border would
        // darken the corners first.
        for (const auto &[x, y] : {std::pair{0u, 0u}, std::pair{31u, 17u}, std::pair{63u, 63u}}) {
            const float4 p = frame.Sum("beauty", x, y);
            EXPECT_NEAR(p.x, r.red, 1e-5f) << r.what;
            EXPECT_EQ(p.w, 0.5f) << r.what << ": alpha is never changed";
        }
    }
    // Runs while the local device still exists. The checks in the loop are all EXPECT, so a failed
    // one does not skip this.
    SharedKernels::Reset();
}

} // namespace
} // namespace orvane
