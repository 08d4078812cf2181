// The sample scene as a USD stage (examples/scenes/cornell_box.usda),
// rendered by the USD command-line client through Hydra. And the client's
// command line: a camera that is not one, or a stage that cannot be read,
// is an error.

#include "RenderJob.h"
#include "UsdRenderJob.h"
#include "Support/PathBudget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvane::examples {
namespace {

std::string TempPrefix(const std::string &name) { return (std::filesystem::path(::testing::TempDir()) / name).string(); }

RenderOptions CornellOptions(const std::string &scene, const std::string &prefix, int samples) {
    RenderOptions options;
    options.scenePath = scene;
    options.samples = samples;
    options.width = options.height = 64;
    options.depth = 16;
    options.aovs.clear();
    options.outputPrefix = TempPrefix(prefix);
    return options;
}

// The stage renders through the client at the options given, into both
// files, every pixel finite; the walls keep their colours (red above green
// in the mean: the red wall and the warm lamp outweigh the green wall).
TEST(UsdRender, CornellStageRendersThroughTheClient) {
    const int samples = test::DividedSamples(16);
    UsdRenderOptions usd;
    usd.render = CornellOptions(ORVANE_CORNELL_USDA, "cornell_usd", samples);
    usd.render.width = usd.render.height = 32;
    usd.render.depth = 4;
    usd.camera = "/World/camera";
    std::ostringstream out, err;
    const RenderOutcome stage = RunUsdRender(usd, out, err);
    EXPECT_EQ(stage.samples, uint32_t(samples));
    EXPECT_EQ(stage.beautyMean.nonFinitePixels, 0u);
    EXPECT_TRUE(std::filesystem::exists(stage.exrPath)) << stage.exrPath;
    EXPECT_TRUE(std::filesystem::exists(stage.pngPath)) << stage.pngPath;
    EXPECT_GT(stage.beautyMean.rgb[0], stage.beautyMean.rgb[1]) << err.str();
    EXPECT_GT(stage.beautyMean.rgb[1], stage.beautyMean.rgb[2]) << err.str();
    EXPECT_GT(stage.beautyMean.rgb[2], 0.0);
}

TEST(UsdRender, BadCameraAndUnreadableStageAreErrors) {
    const std::string broken = TempPrefix("broken.usda");
    std::ofstream(broken) << "#usda 1.0\ndef Mesh \"m\" {\n";
    const struct {
        std::vector<std::string> args;
        int status;
        const char *message;
    } cases[] = {
        {{ORVANE_CORNELL_USDA, "--camera", "/World/light"}, 1, "is not a camera"},
        {{ORVANE_CORNELL_USDA, "--camera", "/World/none"}, 1, "has no prim"},
        {{ORVANE_CORNELL_USDA, "--camera", "camera"}, 2, "absolute path"},
        {{broken}, 1, "cannot open the stage"},
    };
    for (const auto &c : cases) {
        std::vector<const char *> argv{"orvane-usd"};
        for (const std::string &a : c.args) argv.push_back(a.c_str());
        const std::string prefix = TempPrefix("bad");
        argv.push_back("--out");
        argv.push_back(prefix.c_str());
        std::ostringstream out, err;
        EXPECT_EQ(UsdRenderMain(int(argv.size()), argv.data(), out, err), c.status) << err.str();
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_FALSE(std::filesystem::exists(prefix + ".exr"));
    }
}

} // namespace
} // namespace orvane::examples
