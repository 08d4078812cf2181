// On a backend whose downloads run the post-process stack (the renderer
// plug-in HdKsPlugin), "upscale" with "denoise" doubles the beauty, which
// Hydra's color buffer of the film's size cannot hold: the buffer shows the
// beauty without post-processing (under a dome, every pixel its radiance),
// and the delegate says so once, naming the setting, rather than leaving
// the buffer empty.

#include "Support/EndToEndScene.h"
#include "Support/HydraSession.h"
#include "Support/SaidOnce.h"

#include "Internal/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::test {
namespace {

using namespace hydra_scene;

class UpscaledBuffer : public HydraPopulationTest {};

TEST_P(UpscaledBuffer, ShowsTheBeautyWithoutPostProcessingAndSaysSoOnce) {
    const std::string stage = "#usda 1.0\n(\n    upAxis = \"Y\"\n)\ndef Xform \"World\"\n{\n"
                              "def DomeLight \"dome\"\n{\n    color3f inputs:color = (0.5, 0.7, 1.0)\n}\n" +
                              CameraText() + "}\n";
    LogCapture log("%l %v");
    HydraSession session(StageFromText(stage), GetParam(), "HdKsPlugin");
    session.Setting("sampleCount", PXR_NS::VtValue(1));
    auto &post = session.Core().GetRenderSettingInterface().postProcess;
    post.denoise = true;
    post.upscale = true;
    const std::vector<compute::float4> pixels = session.Render(8, 8);
    ASSERT_EQ(pixels.size(), 64u);
    for (const compute::float4 &p : pixels) {
        ASSERT_NEAR(p.x, 0.5f, 0.005f);
        ASSERT_NEAR(p.y, 0.7f, 0.007f);
        ASSERT_NEAR(p.z, 1.0f, 0.01f);
    }
    EXPECT_TRUE(SaidOnce(log.Text(), "warning HdOrvane: the render setting \"upscale\" doubles the denoised image"));
}

INSTANTIATE_TEST_SUITE_P(Population, UpscaledBuffer,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
