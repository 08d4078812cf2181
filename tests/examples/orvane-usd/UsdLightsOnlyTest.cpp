// A stage of lights alone renders what the camera sees of them: under a
// dome that camera rays see, every pixel is the dome's radiance (its colour
// times its intensity), on both of UsdImaging's paths and under every
// integrator. A stage in which camera rays see nothing (a camera alone, a
// hidden dome, a dome the render setting "domeLightVisible" hides) fails,
// saying that it holds nothing to render.

#include "examples/Support/ExrBeauty.h"
#include "examples/Support/UsdHostRun.h"

#include "Internal/Support/TempFolder.h"
#include "examples/Support/TempPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvane::examples {
namespace {

const char *const kCamera = "def Camera \"camera\"\n{\n    double3 xformOp:translate = (0, 0, 10)\n"
                            "    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
// The dome of colour (0.5, 0.7, 1.0) at intensity 0.8, with `extra` in its
// definition.
std::string Dome(const std::string &extra = {}) {
    return "def DomeLight \"dome\"\n{\n    color3f inputs:color = (0.5, 0.7, 1.0)\n    float inputs:intensity = 0.8\n" +
           extra + "}\n";
}
const float kRadiance[3] = {0.4f, 0.56f, 0.8f};

std::string WriteStage(const std::string &name, const std::string &prims) {
    const std::string path = TempPath(name + ".usda");
    std::ofstream(path) << "#usda 1.0\n" << prims << kCamera;
    return path;
}

// The arguments of a tiny render of the stage into `prefix`, and `more`.
std::vector<std::string> Args(const std::string &stage, const std::string &prefix,
                              const std::vector<std::string> &more) {
    std::vector<std::string> args{stage, "--width", "8", "--height", "6", "--spp", "2", "--aovs", "", "--quiet",
                                  "--out", prefix};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(UsdLightsOnly, EveryPixelOfAStageOfADomeIsTheDomesRadiance) {
    const std::string stage = WriteStage("dome", Dome());
    for (const char *population : {"scene-indices", "legacy"}) {
        for (const char *integrator : {"0", "1", "3", "4"}) {
            SCOPED_TRACE(std::string(population) + ", integrator " + integrator);
            const std::string prefix = TempPath(std::string("dome_") + population + integrator);
            std::string errors;
            ASSERT_EQ(RunUsdHost(Args(stage, prefix, {"--usd-imaging", population, "--integrator", integrator}),
                                 errors),
                      0)
                << errors;
            const std::vector<compute::float4> beauty = ReadBeautyPixels(prefix + ".exr");
            ASSERT_EQ(beauty.size(), 48u);
            for (const compute::float4 &p : beauty) {
                const float rgb[3] = {p.x, p.y, p.z};
                for (int k = 0; k < 3; ++k) ASSERT_NEAR(rgb[k], kRadiance[k], 0.01f * kRadiance[k]) << "channel " << k;
            }
        }
    }
}

TEST(UsdLightsOnly, AStageInWhichCameraRaysSeeNothingSaysItHoldsNothingToRender) {
    const struct {
        const char *what;
        std::string prims;
        std::vector<std::string> more;
    } cases[] = {
        {"a camera alone", "", {}},
        {"an invisible dome", Dome("    token visibility = \"invisible\"\n"), {}},
        {"a dome that domeLightVisible hides", Dome(), {"--set", "domeLightVisible=false"}},
    };
    for (const auto &c : cases) {
        for (const char *population : {"scene-indices", "legacy"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + population);
            const std::string prefix = TempPath("nothing");
            std::vector<std::string> more = c.more;
            more.insert(more.end(), {"--usd-imaging", population});
            std::string errors;
            EXPECT_EQ(RunUsdHost(Args(WriteStage("nothing", c.prims), prefix, more), errors), 1) << errors;
            EXPECT_NE(errors.find("the stage holds no visible mesh, curves or points to render"), std::string::npos)
                << errors;
            EXPECT_FALSE(std::filesystem::exists(prefix + ".exr"));
        }
    }
}

} // namespace
} // namespace orvane::examples
