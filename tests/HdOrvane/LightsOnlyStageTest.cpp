// A stage of lights alone renders what camera rays see of them: under a dome
// they see, every pixel is the dome's radiance (its colour times its
// intensity), whether the stage never held geometry or its last mesh was
// removed. A stage in which they see nothing (a camera alone, a hidden dome,
// a dome the render setting "domeLightVisible" hides) converges on an empty
// picture, and the delegate warns once that it holds nothing to render.

#include "Support/EndToEndScene.h"
#include "Support/HydraSession.h"
#include "Support/SaidOnce.h"

#include "Internal/Support/LogCapture.h"

#include <pxr/usd/sdf/path.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using namespace hydra_scene;

class LightsOnlyStage : public HydraPopulationTest {};

// Bounded so that a render that never converges fails here instead of
// hanging the suite.
constexpr uint32_t kExecutions = 20000;

// The dome of colour (0.5, 0.7, 1.0) at intensity 0.8, with `extra` in its
// definition, and its radiance.
std::string DomeText(const std::string &extra = {}) {
    return "def DomeLight \"dome\"\n{\n    color3f inputs:color = (0.5, 0.7, 1.0)\n    float inputs:intensity = 0.8\n" +
           extra + "}\n";
}
const float kRadiance[3] = {0.4f, 0.56f, 0.8f};

std::string StageOf(const std::string &prims) {
    return "#usda 1.0\n(\n    upAxis = \"Y\"\n)\ndef Xform \"World\"\n{\n" + prims + CameraText() + "}\n";
}

void ExpectEveryPixelIsTheDome(const std::vector<compute::float4> &pixels) {
    ASSERT_EQ(pixels.size(), 64u);
    for (const compute::float4 &p : pixels) {
        const float rgb[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(rgb[k], kRadiance[k], 0.01f * kRadiance[k]) << "channel " << k;
    }
}

TEST_P(LightsOnlyStage, EveryPixelUnderADomeIsItsRadiance) {
    {
        HydraSession session(StageFromText(StageOf(DomeText())), GetParam());
        session.Setting("sampleCount", PXR_NS::VtValue(1));
        ExpectEveryPixelIsTheDome(session.Render(8, 8));
        EXPECT_FALSE(session.Thread().ShowsEmptyScene());
        EXPECT_EQ(session.Core().AccumulatedSamples(), 2u);
    }
    // The quad fills the middle of the view until it is removed.
    HydraSession session(StageFromText(StageOf(QuadText() + DomeText())), GetParam());
    session.Setting("sampleCount", PXR_NS::VtValue(1));
    const compute::float4 middle = session.Render(8, 8)[4 * 8 + 4];
    EXPECT_GT(std::abs(middle.z - kRadiance[2]), 0.1f) << "the quad hides the dome";
    ASSERT_TRUE(session.Stage()->RemovePrim(PXR_NS::SdfPath("/World/quad")));
    ExpectEveryPixelIsTheDome(session.Render(8, 8));
    EXPECT_EQ(session.CoreScene().GetMesh("/World/quad"), nullptr);
}

TEST_P(LightsOnlyStage, AStageInWhichCameraRaysSeeNothingIsEmptyAndSaysSoOnce) {
    const struct {
        const char *what;
        std::string prims;
        bool domeLightVisible;
    } cases[] = {
        {"a camera alone", "", true},
        {"an invisible dome", DomeText("    token visibility = \"invisible\"\n"), true},
        {"a dome that domeLightVisible hides", DomeText(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log("%l %v");
        HydraSession session(StageFromText(StageOf(c.prims)), GetParam());
        session.Setting("sampleCount", PXR_NS::VtValue(1));
        session.Setting("domeLightVisible", PXR_NS::VtValue(c.domeLightVisible));
        PXR_NS::HdRenderBuffer &buffer = session.Prepare(8, 8);
        ASSERT_TRUE(session.client.RenderToConvergence(kExecutions, 1)) << "the render never ended";
        // Executed again, the render pass shows the same picture and says nothing new.
        ASSERT_TRUE(session.client.RenderToConvergence(kExecutions, 1));
        EXPECT_TRUE(session.Thread().ShowsEmptyScene());
        EXPECT_TRUE(session.Thread().RefusedGeometry().empty());
        EXPECT_EQ(session.Core().AccumulatedSamples(), 0u);
        for (const compute::float4 &p : HydraSession::Pixels(buffer)) ASSERT_EQ(p.x + p.y + p.z, 0.0f);
        EXPECT_TRUE(SaidOnce(log.Text(), "warning HdOrvane: the stage holds nothing to render"));
    }
}

INSTANTIATE_TEST_SUITE_P(Population, LightsOnlyStage,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
