// orvane-usd renders the stage at each frame asked for: what moves with
// time moves (a camera, a prim's transform, a mesh's points, its normals),
// each frame has its own files named with its frame number, and the core's
// frame time is the stage time in seconds. Frames that cannot be rendered
// are refused before anything is.

#include "UsdRenderJob.h"
#include "Internal/Support/TempFolder.h"
#include "Support/ExrParts.h"
#include "examples/Support/UsdHostRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace orvane::examples {
namespace {

std::string TempPath(const std::string &name) {
    static const test::TempFolder folder;
    return folder.Path(name);
}

// A camera that comes 1 nearer from frame 1 to 2; "moved", a quad on the
// left that its transform takes 2 back, its normals turning from +Z to
// (0, 0.6, 0.8); "bent", a quad on the right whose points come 1 forward;
// "center", a quad that stays, at the picture's centre. Its time codes run
// 24 a second.
const char *const kAnimatedStage = R"(#usda 1.0
(
    upAxis = "Y"
    timeCodesPerSecond = 24
    startTimeCode = 1
    endTimeCode = 2
)
def Camera "camera"
{
    float focalLength = 20
    float horizontalAperture = 20.955
    float verticalAperture = 20.955
    double3 xformOp:translate.timeSamples = {1: (0, 0, 10), 2: (0, 0, 9)}
    uniform token[] xformOpOrder = ["xformOp:translate"]
}
def Mesh "center"
{
    int[] faceVertexCounts = [4]
    int[] faceVertexIndices = [0, 1, 2, 3]
    point3f[] points = [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)]
}
def Mesh "moved"
{
    int[] faceVertexCounts = [4]
    int[] faceVertexIndices = [0, 1, 2, 3]
    point3f[] points = [(-4, -1, 0), (-2, -1, 0), (-2, 1, 0), (-4, 1, 0)]
    normal3f[] normals.timeSamples = {1: [(0, 0, 1), (0, 0, 1), (0, 0, 1), (0, 0, 1)],
        2: [(0, 0.6, 0.8), (0, 0.6, 0.8), (0, 0.6, 0.8), (0, 0.6, 0.8)]}
    uniform token subdivisionScheme = "none"
    double3 xformOp:translate.timeSamples = {1: (0, 0, 0), 2: (0, 0, -2)}
    uniform token[] xformOpOrder = ["xformOp:translate"]
}
def Mesh "bent"
{
    int[] faceVertexCounts = [4]
    int[] faceVertexIndices = [0, 1, 2, 3]
    point3f[] points.timeSamples = {1: [(2, -1, 0), (4, -1, 0), (4, 1, 0), (2, 1, 0)],
        2: [(2, -1, 1), (4, -1, 1), (4, 1, 1), (2, 1, 1)]}
}
)";

constexpr int kSize = 64;
// Pixels of the middle row inside each quad at both frames (the field of
// view is 55.3 degrees: the quads' edges lie at least 3 pixels away).
constexpr int kMovedX = 14, kCenterX = 32, kBentX = 51, kRow = 32;

struct FrameValues {
    double cameraDistance; // the centre quad's depth
    double movedZ, bentZ;  // the quads' world z
    double normalY, normalZ;
    double seconds;
};

void ExpectFrame(const std::string &exr, const FrameValues &expected) {
    SCOPED_TRACE(exr);
    ASSERT_TRUE(std::filesystem::exists(exr));
    const std::map<std::string, test::ExrPart> parts = test::ReadExrParts(exr);
    ASSERT_TRUE(parts.count("depth") && parts.count("p") && parts.count("normal"));
    const test::ExrPart &depth = parts.at("depth"), &position = parts.at("p"), &normal = parts.at("normal");
    ASSERT_EQ(depth.width, kSize);
    const auto at = [](const test::ExrPart &part, const char *channel, int x) {
        const auto it = part.channels.find(channel);
        return it == part.channels.end() ? std::nan("") : double(it->second[size_t(kRow) * kSize + x]);
    };
    // The pixel filter spreads a sample over a pixel's footprint: 0.01 of
    // the depth of 10 holds that spread at 2 samples.
    EXPECT_NEAR(at(depth, "depth.Y", kCenterX), expected.cameraDistance, 0.02) << "the camera";
    EXPECT_NEAR(at(position, "p.B", kMovedX), expected.movedZ, 1e-3) << "the transform";
    EXPECT_NEAR(at(position, "p.B", kBentX), expected.bentZ, 1e-3) << "the points";
    EXPECT_NEAR(at(normal, "normal.G", kMovedX), expected.normalY, 1e-2) << "the normals";
    EXPECT_NEAR(at(normal, "normal.B", kMovedX), expected.normalZ, 1e-2) << "the normals";
    EXPECT_NEAR(std::stod(depth.strings.at("orvane/frame")), expected.seconds, 1e-5) << "the frame time";
}

TEST(UsdFrames, EachFrameRendersTheStageAtItsTimeToFilesOfItsNumber) {
    const std::string stage = TempPath("animated.usda");
    std::ofstream(stage) << kAnimatedStage;
    const FrameValues first{10.0, 0.0, 0.0, 0.0, 1.0, 1.0 / 24.0};
    const FrameValues second{9.0, -2.0, 1.0, 0.6, 0.8, 2.0 / 24.0};
    const std::vector<std::string> common{stage, "--width", "64", "--height", "64", "--spp", "2", "--aovs",
                                          "depth,p,normal", "--quiet"};
    const struct {
        const char *name;
        std::vector<std::string> frames;
        std::vector<std::pair<std::string, const FrameValues *>> files;
    } cases[] = {
        {"range", {"--frames", "1:2"}, {{".0001", &first}, {".0002", &second}}},
        {"one frame", {"--frame=2"}, {{".0002", &second}}},
        // Without either: the start of the stage's range, no number.
        {"default", {}, {{"", &first}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefix = TempPath(std::string("frames_") + (c.frames.empty() ? "default" : c.frames[0]));
        std::vector<std::string> args = common;
        args.insert(args.end(), c.frames.begin(), c.frames.end());
        args.insert(args.end(), {"--out", prefix});
        std::string errors;
        ASSERT_EQ(RunUsdHost(args, errors), 0) << errors;
        for (const auto &[suffix, values] : c.files) {
            ExpectFrame(prefix + suffix + ".exr", *values);
            EXPECT_TRUE(std::filesystem::exists(prefix + suffix + ".png"));
        }
        if (!c.frames.empty()) EXPECT_FALSE(std::filesystem::exists(prefix + ".exr")) << "a file without a number";
    }
}

TEST(UsdFrames, BadFrameOptionsAreRefused) {
    const std::string stage = TempPath("still.usda");
    std::ofstream(stage) << kAnimatedStage;
    const struct {
        std::vector<std::string> args;
        int status;
        const char *message;
    } cases[] = {
        {{stage, "--frame", "1", "--frames", "1:2"}, 2, "exclude each other"},
        {{stage, "--frames", "1:2", "--frames", "3:4"}, 2, "given twice"},
        {{stage, "--frames", "2:1"}, 2, "before the first"},
        {{stage, "--frame"}, 2, "--frame expects a frame number"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        const std::string prefix = TempPath("refused");
        args.insert(args.end(), {"--out", prefix});
        std::string errors;
        EXPECT_EQ(RunUsdHost(args, errors), c.status) << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_FALSE(std::filesystem::exists(prefix + ".exr"));
    }
}

} // namespace
} // namespace orvane::examples
