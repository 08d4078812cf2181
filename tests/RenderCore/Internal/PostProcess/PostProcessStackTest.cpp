// The post-process stack on a synthetic AOV buffer, without the denoiser:
// conversions, the color-AOV rule, normalization, bloom, the look-up table,
// rebuilds and the override output.
#include "RenderCore/Internal/PostProcess/PostProcessStack.h"

#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Support/LogCapture.h"
#include "Internal/Support/TempFolder.h"
#include "Internal/Support/SyntheticAOVs.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using compute::float4;
using CS = COLOR_SPACE;

// Checks the stack's image steps on the CPU device with a 4 x 2 frame whose results can be worked
// out by hand. MakeFrame supplies the means, Run initializes, executes and reads back one AOV, and
// ExpectNear compares all four channels. Tests that care about rebuilds or the override call
// Initialize, Execute and OverrideOutput themselves, since the order of those calls is what they
// test. The library folder of the base class holds the settings file and the look-up tables.
class PostProcessStackTest : public LibraryFolderTest {
protected:
    void SetUp() override {
        LibraryFolderTest::SetUp();
        SharedKernels::Reset();
        SharedKernels::Manager()->Init(&device);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the kernels go first, while the device they were initialized
        // with is still there.
        SharedKernels::Reset();
        LibraryFolderTest::TearDown();
    }

    // The stack's output for one AOV.
    std::vector<float4> Run(PostProcessStack &stack, const SyntheticAOVs &frame, const PostProcessConfig &config,
                            const std::string &aov, CS source, CS target) {
        stack.Initialize(0, device, &frame.resource, frame.width, frame.height, config);
        stream << stack.Execute(&stream, &frame.resource, aov, 1u, source, target) << compute::synchronize();
        // Without an output image the result is empty, which the callers' size checks turn into a
        // clear failure instead of a null dereference.
        if (!stack.OutputHandle()) return {};
        return Texels(*stack.OutputHandle());
    }

    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
};

void ExpectNear(const float4 &got, const float4 &want, const std::string &what, float tolerance = 2e-5f) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << ", channel " << k;
}

// A 4 x 2 frame: pixel 0 has weight 0, the others weight 4 and the means
// below.
std::unique_ptr<SyntheticAOVs> MakeFrame() {
    // Only "diffuse direct" carries a light-path pattern; "normal" has none and stands for the
    // feature AOVs. The normal's negative channel would reveal a curve or a clamp, and the alpha
    // of 0.75 tells a kept alpha from one set to 1.
    auto made = std::make_unique<SyntheticAOVs>(4, 2, std::vector<std::pair<std::string, std::string>>{
                                                          {"normal", ""}, {"diffuse direct", "diffuse_d_*"}},
                                                4.0f);
    SyntheticAOVs &frame = *made;
    frame.Fill("beauty", {0.5f, 0.25f, 0.125f, 1.0f});
    frame.Fill("normal", {0.2f, -0.4f, 0.8f, 1.0f});
    frame.Fill("diffuse direct", {0.5f, 0.25f, 0.125f, 0.75f});
    // A weight of 0 stands for a pixel without samples, where dividing by the weight would not
    // give a usable number.
    frame.SetWeight(0, 0, 0.0f);
    return made;
}

TEST_F(PostProcessStackTest, ConvertsNormalizesAndBloomsByTheTable) {
    // One AOV and pair of color spaces with the value expected at pixel 1. In the bloom row red
    // gives 0.5 + 2 * (0.5 - 0.2) = 1.1, green 0.25 + 2 * 0.05 = 0.35, and blue stays at 0.125
    // because it is below the threshold.
    struct Row {
        const char *what;
        std::string aov;
        CS source, target;
        bool bloom;
        float4 pixel; // pixel 1; pixel 0 (weight 0) is expected at 0 where noted
    };
    const std::vector<Row> rows = {
        {"equal spaces: the normalised means, alpha too", "beauty", CS::LINEAR, CS::LINEAR, false,
         {0.5f, 0.25f, 0.125f, 1.0f}},
        {"beauty gets the sRGB curve", "beauty", CS::LINEAR, CS::SRGB, false, {0.735357f, 0.537099f, 0.388573f, 1.0f}},
        {"a feature AOV keeps its values and gets alpha 1", "normal", CS::LINEAR, CS::SRGB, false,
         {0.2f, -0.4f, 0.8f, 1.0f}},
        {"a light-path AOV is tone mapped", "diffuse direct", CS::ACESCG, CS::ACES_SRGB, false,
         {0.733207f, 0.424487f, 0.266340f, 1.0f}},
        {"a light-path AOV keeps its alpha between equal spaces", "diffuse direct", CS::LINEAR, CS::LINEAR, false,
         {0.5f, 0.25f, 0.125f, 0.75f}},
        {"the alpha view", "diffuse direct", CS::RAW, CS::ALPHA, false, {0.75f, 0.75f, 0.75f, 1.0f}},
        // Bloom scale 0: a radius of 1, unblurred; 2 x max(c - 0.2, 0) added.
        {"bloom adds the bright part", "beauty", CS::LINEAR, CS::LINEAR, true, {1.1f, 0.35f, 0.125f, 1.0f}},
    };
    const auto made = MakeFrame();
    const SyntheticAOVs &frame = *made;
    // The same stack serves all rows, so a change of AOV or color space must take effect without a
    // rebuild; only the last row's bloom switch changes the config.
    PostProcessStack stack{device};
    for (const Row &r : rows) {
        PostProcessConfig config;
        config.bloom = r.bloom;
        // The bloom values are set in every row, so the rows with bloom off also show that these
        // values alone do nothing.
        config.bloomScale = 0.0f;
        config.bloomIntensity = 2.0f;
        config.bloomThreshold = 0.2f;
        const std::vector<float4> out = Run(stack, frame, config, r.aov, r.source, r.target);
        ASSERT_EQ(out.size(), 8u) << r.what;
        ExpectNear(out[1], r.pixel, r.what);
        // Pixel 7 is the far corner, (3, 1), and checks that the last row and column are processed
        // too.
        ExpectNear(out[7], r.pixel, r.what);
        // Only equal spaces leave the empty pixel at 0 in all channels; a conversion would set its
        // alpha to 1.
        if (r.source == r.target) ExpectNear(out[0], float4{0.0f}, std::string(r.what) + " (weight 0)");
    }
}

// The beauty is not black, so falling back to it for an unknown name would fail the comparison.
TEST_F(PostProcessStackTest, AnAOVThatIsNotRenderedIsBlackAndSaysSo) {
    const auto made = MakeFrame();
    const SyntheticAOVs &frame = *made;
    PostProcessStack stack{device};
    LogCapture log;
    const std::vector<float4> out = Run(stack, frame, PostProcessConfig{}, "typo", CS::LINEAR, CS::LINEAR);
    ASSERT_EQ(out.size(), 8u);
    for (const float4 &p : out) ExpectNear(p, float4{0.0f}, "not the beauty");
    EXPECT_NE(log.Text().find("no AOV \"typo\""), std::string::npos) << log.Text();
}

// The camera serves as the probe: a rebuild puts back a default KernelCamera, so a camera set
// beforehand survives only if Initialize did nothing.
TEST_F(PostProcessStackTest, RebuildsOnlyWhenTheConfigurationOrSizeChanges) {
    const auto made = MakeFrame();
    const SyntheticAOVs &frame = *made;
    PostProcessStack stack{device};
    stream << stack.Execute(&stream, &frame.resource, "beauty", 1u, CS::LINEAR, CS::LINEAR);
    EXPECT_EQ(stack.OutputHandle(), nullptr) << "nothing before Initialize";

    PostProcessConfig config;
    stack.Initialize(0, device, &frame.resource, 4, 2, config);
    KernelCamera moved;
    // Has to differ from the default focal length, or the two states could not be told apart.
    moved.focalLength = 12.5f;
    stack.SetCamera(&moved);
    const auto cameraIs = [&](const KernelCamera &c) {
        return std::memcmp(stack.Camera(), &c, sizeof(KernelCamera)) == 0;
    };
    stack.Initialize(0, device, &frame.resource, 4, 2, config);
    EXPECT_TRUE(cameraIs(moved)) << "an equal configuration changes nothing";
    config.bloomIntensity = 3.0f;
    stack.Initialize(0, device, &frame.resource, 4, 2, config);
    EXPECT_TRUE(cameraIs(KernelCamera{})) << "a changed field rebuilds";
    stack.SetCamera(&moved);
    // 2 x 4 has as many pixels as 4 x 2, so comparing pixel counts alone would miss this change.
    stack.Initialize(0, device, &frame.resource, 2, 4, config);
    EXPECT_TRUE(cameraIs(KernelCamera{})) << "a changed size rebuilds";
}

TEST_F(PostProcessStackTest, LookUpTableStaysUntilAnotherLoads) {
    // A lattice of one color: whatever comes in leaves as the decoding of
    // ACEScct 0.5.
    std::string cube = "TITLE \"flat\"\nLUT_3D_SIZE 2\n";
    // A size of 2 means 2 * 2 * 2 = 8 lattice points, each needing its own line.
    for (int i = 0; i < 8; ++i) cube += "0.5 0.5 0.5\n";
    folder.Write("flat.cube", cube);
    // Decoding 0.5 gives 2^(0.5 * 17.52 - 9.72), about 0.514. That is close to the beauty's red of
    // 0.5 but well apart at a tolerance of 1e-5, so an ungraded image fails.
    const float graded = acescct::Decode(0.5f);
    const auto made = MakeFrame();
    const SyntheticAOVs &frame = *made;
    PostProcessStack stack{device};
    PostProcessConfig config;
    config.lut = true;
    WriteIni("LUT = " + folder.Path("flat.cube") + "\n");
    EXPECT_NEAR(Run(stack, frame, config, "beauty", CS::LINEAR, CS::LINEAR)[1].x, graded, 1e-5f);

    LogCapture log;
    WriteIni("LUT = " + folder.Path("missing.cube") + "\n");
    // Without a changed field Initialize would skip the rebuild, the missing file would not be
    // tried and the check below would prove nothing.
    config.bloomIntensity = 5.0f; // a rebuild that tries the missing file
    EXPECT_NEAR(Run(stack, frame, config, "beauty", CS::LINEAR, CS::LINEAR)[1].x, graded, 1e-5f)
        << "a file that cannot be read keeps the table in use";
    EXPECT_NE(log.Text().find("cannot open the given lut file!"), std::string::npos) << log.Text();
    // Switching the flag is itself a change of config, so this run rebuilds as well, yet must keep
    // the table.
    config.lut = false;
    EXPECT_NEAR(Run(stack, frame, config, "beauty", CS::LINEAR, CS::LINEAR)[1].x, graded, 1e-5f)
        << "a loaded table stays in use when the switch goes off";
}

TEST_F(PostProcessStackTest, OverrideShowsHostPixelsConvertedAndExecuteTakesOver) {
    const auto made = MakeFrame();
    const SyntheticAOVs &frame = *made;
    PostProcessStack stack{device};
    stack.Initialize(0, device, &frame.resource, 4, 2, PostProcessConfig{});
    // The host image is 3 wide and the stack's own is 4, so the width tells which of the two is
    // current.
    std::vector<float4> host(6, float4{0.5f, 0.5f, 0.5f, 0.25f});
    stack.OverrideOutput(device, &stream, host.data(), 3, 2, CS::LINEAR, CS::SRGB);
    ASSERT_NE(stack.OutputHandle(), nullptr);
    const compute::Image<float> *first = stack.OutputHandle();
    EXPECT_EQ(first->size().x, 3u);
    // Checks the last of the six pixels. The conversion replaces the host alpha of 0.25 with 1,
    // while the unconverted override further down keeps it.
    ExpectNear(first->read(compute::uint2{2u, 1u}), {0.735357f, 0.735357f, 0.735357f, 1.0f}, "converted override");
    // Run a second time at the same size with equal spaces; the pointer taken above stays usable
    // only because the image is reused.
    stack.OverrideOutput(device, &stream, host.data(), 3, 2, CS::LINEAR, CS::LINEAR);
    EXPECT_EQ(stack.OutputHandle(), first) << "the same size reuses the image";
    ExpectNear(first->read(compute::uint2{0u, 0u}), host[0], "unconverted override");
    stream << stack.Execute(&stream, &frame.resource, "beauty", 1u, CS::LINEAR, CS::LINEAR) << compute::synchronize();
    EXPECT_EQ(stack.OutputHandle()->size().x, 4u) << "Execute makes its own image current again";
}

} // namespace
} // namespace orvane::test
