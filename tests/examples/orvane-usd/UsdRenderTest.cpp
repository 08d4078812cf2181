// The sample scene as a USD stage (examples/scenes/cornell_box.usda),
// rendered by the USD command-line client through Hydra, agrees with the
// scene file's render of the same box. And the client's command line: a
// camera that is not one, a stage that cannot be read, or one UsdImaging
// cannot take, is an error; a stage of only points or curves renders, and
// one that renders nothing says what it refused.

#include "CornellBoxScene.h"
#include "RenderJob.h"
#include "UsdRenderJob.h"
#include "examples/Support/SeededRenderOptions.h"
#include "Support/PairedImages.h"
#include "Support/PathBudget.h"
#include "Internal/Support/TempFolder.h"
#include "examples/Support/ExrBeauty.h"
#include "examples/Support/PostProcessedOutputs.h"

#include "Scene/Files/DataStream.h"
#include "Scene/Files/SceneDescription.h"
#include "Scene/Light.h"
#include "Scene/Scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace orvane::examples {
namespace {

// Files in a folder of this test program's own: other programs (of other
// checkouts, too) may run the same tests at the same time.
std::string TempPrefix(const std::string &name) {
    static const test::TempFolder folder;
    return folder.Path(name);
}

RenderOptions CornellOptions(const std::string &scene, const std::string &prefix, int samples) {
    RenderOptions options;
    options.scenePath = scene;
    options.samples = samples;
    options.width = options.height = 64;
    options.depth = 16;
    options.aovs.clear();
    options.outputPrefix = TempPrefix(prefix);
    return WithTestSeed(options);
}

// The scene file of the box with the lamp hidden from camera rays, as a
// light that reaches the renderer through Hydra is: USD's lights carry no
// camera visibility, and the delegate leaves it off, so the stage shows the
// box lit by the lamp but not the lamp's own pixels, while the sample scene
// file shows both.
std::string SceneFileWithUnseenLamp(const std::string &path) {
    Scene scene{"cornell_box", true};
    BuildCornellBox(ReadCornellBoxDescription(ORVANE_CORNELL_JSON), scene);
    const std::shared_ptr<Light> lamp = scene.GetLight("light");
    EXPECT_NE(lamp, nullptr);
    if (lamp) {
        lamp->multipliers.w = 0.0f;
        lamp->ApplyNode();
    }
    auto stream = std::make_shared<FileDataStream>(path, std::ios::out | std::ios::binary | std::ios::trunc);
    SceneDescription::SerializeScene(&scene, stream);
    EXPECT_TRUE(stream->close_stream()) << path;
    return path;
}

// The stage and the scene file of the same box, rendered by their two
// command-line clients at the same size, samples and bounces, into both
// files each: pixel by pixel, their difference is noise only (its mean
// within 4 standard errors of the paired differences, per channel).
TEST(UsdRender, CornellStageAgreesWithTheSceneFileRender) {
    const int samples = test::DividedSamples(16);
    const std::string sceneFile = SceneFileWithUnseenLamp(TempPrefix("cornell_unseen_lamp.kss"));
    std::ostringstream out, err;
    const RenderOutcome file = RunRender(CornellOptions(sceneFile, "cornell_file", samples), out, err);

    UsdRenderOptions usd;
    usd.render = CornellOptions(ORVANE_CORNELL_USDA, "cornell_stage", samples);
    usd.camera = "/World/camera";
    const std::vector<RenderOutcome> frames = RunUsdRender(usd, out, err);
    ASSERT_EQ(frames.size(), 1u);
    const RenderOutcome &stage = frames[0];
    EXPECT_EQ(stage.samples, uint32_t(samples));
    EXPECT_EQ(stage.beautyMean.nonFinitePixels, 0u);
    EXPECT_TRUE(std::filesystem::exists(stage.pngPath)) << stage.pngPath;

    const std::vector<compute::float4> filePixels = ReadBeautyPixels(file.exrPath);
    const std::vector<compute::float4> stagePixels = ReadBeautyPixels(stage.exrPath);
    ASSERT_EQ(filePixels.size(), size_t{64} * 64) << err.str();
    test::ExpectPairedImagesAgree(filePixels, stagePixels);
}

// orvane-usd post-processes the PNG as orvane-render does, though the
// delegate's backend leaves the stack out of its render buffers
// (Support/PostProcessedOutputs.h); the stage's lamp is not seen by camera
// rays, so no 8-bit code clamps its picture.
TEST(UsdRender, PostProcessingShowsInThePngAloneAndEachMeanNamesItsImage) {
    ExpectPostProcessingInThePngAlone(
        [](const std::vector<std::string> &args) {
            std::vector<const char *> argv{"orvane-usd"};
            for (const std::string &a : args) argv.push_back(a.c_str());
            std::ostringstream out, err;
            HostOutput run;
            run.status = UsdRenderMain(int(argv.size()), argv.data(), out, err);
            run.out = out.str();
            run.err = err.str();
            return run;
        },
        ORVANE_CORNELL_USDA, TempPrefix("post_"));
}

TEST(UsdRender, BadCameraAndUnreadableStageAreErrors) {
    const std::string broken = TempPrefix("broken.usda");
    std::ofstream(broken) << "#usda 1.0\ndef Mesh \"m\" {\n";
    // UsdImaging sizes a table by the largest prototype index: refused
    // before it sees the stage.
    const std::string instancer = TempPrefix("instancer.usda");
    std::ofstream(instancer) << "#usda 1.0\ndef PointInstancer \"p\"\n{\n    rel prototypes = </p/box>\n"
                                "    int[] protoIndices = [0, 1000000000]\n    point3f[] positions = [(0, 0, 0), (1, 0, 0)]\n"
                                "    def Cube \"box\"\n    {\n    }\n}\n";
    // A point instancer among whose prototypes it is: UsdImaging follows
    // the prototypes until the stack overflows.
    const std::string recursive = TempPrefix("recursive.usda");
    std::ofstream(recursive) << "#usda 1.0\ndef PointInstancer \"p\"\n{\n    rel prototypes = [</p>, </p/box>]\n"
                                "    int[] protoIndices = [0, 1]\n    point3f[] positions = [(0, 0, 0), (1, 0, 0)]\n"
                                "    def Cube \"box\"\n    {\n    }\n}\n";
    const struct {
        std::vector<std::string> args;
        int status;
        const char *message;
    } cases[] = {
        {{ORVANE_CORNELL_USDA, "--camera", "/World/light"}, 1, "is not a camera"},
        {{ORVANE_CORNELL_USDA, "--camera", "/World/none"}, 1, "has no prim"},
        {{ORVANE_CORNELL_USDA, "--camera", "camera"}, 2, "absolute path"},
        {{broken}, 1, "cannot open the stage"},
        {{instancer}, 1, "/p: protoIndices holds 1000000000, but the point instancer has 1 prototypes"},
        {{recursive}, 1, "/p: the point instancer's prototype /p holds the instancer itself"},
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

// Points and curves are geometry: a stage of only one of them renders (the
// red sphere or tube over the camera's axis, under a white dome); a stage
// whose geometry the renderer refused fails, naming every prim it refused,
// though camera rays would see the dome (UsdLightsOnlyTest.cpp: a stage of
// the dome alone renders it, one of nothing fails).
TEST(UsdRender, AStageOfPointsOrCurvesRendersAndARefusedOneSaysWhy) {
    const std::string around = "def DomeLight \"dome\"\n{\n}\ndef Camera \"camera\"\n{\n"
                               "    double3 xformOp:translate = (0, 0, 10)\n    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
    const std::string red = "    color3f[] primvars:displayColor = [(0.9, 0, 0)]\n";
    const struct {
        const char *what;
        std::string prims;
        int status;
        const char *message; // in the error output when the run fails
    } cases[] = {
        {"points", "def Points \"p\"\n{\n    point3f[] points = [(0, 0, 0)]\n    float[] widths = [2]\n" + red + "}\n", 0,
         nullptr},
        {"curves",
         "def BasisCurves \"c\"\n{\n    uniform token type = \"linear\"\n    int[] curveVertexCounts = [2]\n"
         "    point3f[] points = [(-3, 0, 0), (3, 0, 0)]\n    float[] widths = [1]\n" + red + "}\n",
         0, nullptr},
        {"a mesh the renderer refuses",
         "def Mesh \"m\"\n{\n    int[] faceVertexCounts = [3]\n    int[] faceVertexIndices = [0, 1, 7]\n"
         "    point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]\n}\n",
         1, "the stage holds no geometry the renderer can render: it refused /m (see why above)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stage = TempPrefix("geometry.usda");
        std::ofstream(stage) << "#usda 1.0\n" << c.prims << around;
        const std::string prefix = TempPrefix("geometry");
        std::filesystem::remove(prefix + ".exr");
        const char *argv[] = {"orvane-usd", stage.c_str(), "--width", "16", "--height", "16", "--spp", "4",
                              "--aovs", "", "--quiet", "--out", prefix.c_str()};
        std::ostringstream out, err;
        ASSERT_EQ(UsdRenderMain(int(std::size(argv)), argv, out, err), c.status) << err.str();
        if (c.message) {
            EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
            continue;
        }
        // The middle pixels show the red of the prim, not the white dome.
        const std::vector<compute::float4> beauty = ReadBeautyPixels(prefix + ".exr");
        ASSERT_EQ(beauty.size(), 256u);
        const compute::float4 middle = beauty[8 * 16 + 8];
        EXPECT_GT(middle.x, 0.5f);
        EXPECT_LT(middle.y, 0.05f);
    }
}

} // namespace
} // namespace orvane::examples
