// orvane-usd renders the stage at each frame asked for: what moves with
// time moves (a camera, a prim's transform, a mesh's points, its normals),
// each frame has its own files named with its frame number, and the core's
// frame time is the stage time in seconds. Every time-sampled attribute
// reaches every frame of one run: each frame of a run is the picture of
// that frame rendered alone, and a point instancer shows at each frame the
// instances USD's mask of that time keeps. Frames that cannot be rendered
// are refused before anything is.

#include "UsdRenderJob.h"
#include "Internal/Support/TempFolder.h"
#include "examples/Support/TempPath.h"
#include "Support/ExrParts.h"
#include "Support/StatisticReport.h"
#include "Support/TestSeeds.h"
#include "examples/Support/ExrBeauty.h"
#include "examples/Support/UsdHostRun.h"

#include <pxr/base/gf/frustum.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/camera.h>
#include <pxr/usd/usdGeom/pointInstancer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace orvane::examples {
namespace {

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
        if (!c.frames.empty()) {
            EXPECT_FALSE(std::filesystem::exists(prefix + ".exr")) << "a file without a number";
        }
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

// The two ways UsdImaging hands the stage over (--usd-imaging), each case
// of the tests below run on both.
struct ImagingPath {
    const char *argument; // the value of --usd-imaging
    const char *name;     // the test's suffix
};
void PrintTo(const ImagingPath &path, std::ostream *out) { *out << "--usd-imaging " << path.argument; }
class UsdFramesOnEachPath : public ::testing::TestWithParam<ImagingPath> {};

// The options every render of the tests below shares: a small film, few
// samples, the path under test and a seed of the test's own (renders at one
// seed repeat bit for bit).
std::vector<std::string> SmallRender(const std::string &stage, const std::string &prefix, uint32_t seed,
                                     const std::vector<std::string> &frames) {
    std::vector<std::string> args{stage,  "--width", "32", "--height", "32", "--spp", "4", "--quiet",
                                  "--set", "seed=" + std::to_string(seed), "--usd-imaging",
                                  UsdFramesOnEachPath::GetParam().argument, "--out", prefix};
    args.insert(args.end(), frames.begin(), frames.end());
    return args;
}

// Four quads of one point instancer ("row") in a row across the middle of
// the picture, black over a white dome: id 3 inactive at every time (the
// inactiveIds metadata), id 1 invisible from time 2, and the ids of the
// slots turned round at time 3. Below them "pair", an instancer of a tube
// (a curve) and a quad, one instance each, both invisible from time 2, so
// that each prototype is left without an instance. Each slot is hidden at
// one frame and shown at another.
const char *const kMaskStage = R"(#usda 1.0
(
    upAxis = "Y"
    startTimeCode = 1
    endTimeCode = 3
)
def Camera "camera"
{
    float focalLength = 20
    float horizontalAperture = 20.955
    float verticalAperture = 20.955
    double3 xformOp:translate = (0, 0, 10)
    uniform token[] xformOpOrder = ["xformOp:translate"]
}
def DomeLight "sky"
{
}
def PointInstancer "row" (
    inactiveIds = [3]
)
{
    rel prototypes = [</row/quad>]
    int[] protoIndices = [0, 0, 0, 0]
    point3f[] positions = [(-3.9, 0, 0), (-1.3, 0, 0), (1.3, 0, 0), (3.9, 0, 0)]
    int64[] ids.timeSamples = {1: [0, 1, 2, 3], 3: [1, 0, 3, 2]}
    int64[] invisibleIds.timeSamples = {1: [], 2: [1]}
    def Mesh "quad"
    {
        int[] faceVertexCounts = [4]
        int[] faceVertexIndices = [0, 1, 2, 3]
        point3f[] points = [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)]
        color3f[] primvars:displayColor = [(0, 0, 0)]
    }
}
def PointInstancer "pair"
{
    rel prototypes = [</pair/tube>, </pair/quad>]
    int[] protoIndices = [0, 1]
    point3f[] positions = [(-2, -3.3, 0), (2, -3.3, 0)]
    int64[] invisibleIds.timeSamples = {1: [], 2: [0, 1]}
    def BasisCurves "tube"
    {
        uniform token type = "linear"
        int[] curveVertexCounts = [2]
        point3f[] points = [(-1, 0, 0), (1, 0, 0)]
        float[] widths = [1.2] (interpolation = "constant")
        color3f[] primvars:displayColor = [(0, 0, 0)]
    }
    def Mesh "quad"
    {
        int[] faceVertexCounts = [4]
        int[] faceVertexIndices = [0, 1, 2, 3]
        point3f[] points = [(-0.6, -0.6, 0), (0.6, -0.6, 0), (0.6, 0.6, 0), (-0.6, 0.6, 0)]
        color3f[] primvars:displayColor = [(0, 0, 0)]
    }
}
)";

// The pixel (x, y; row 0 at the picture's top, as the EXR stores it) the
// camera sees the world point through at the time, by the camera's frustum.
std::pair<int, int> PixelOf(const PXR_NS::UsdGeomCamera &camera, PXR_NS::UsdTimeCode time, const PXR_NS::GfVec3d &point,
                            int size) {
    const PXR_NS::GfFrustum frustum = camera.GetCamera(time).GetFrustum();
    const PXR_NS::GfVec3d ndc =
        (frustum.ComputeViewMatrix() * frustum.ComputeProjectionMatrix()).Transform(point);
    return {int(std::floor((ndc[0] + 1.0) * 0.5 * size)), int(std::floor((1.0 - ndc[1]) * 0.5 * size))};
}

TEST_P(UsdFramesOnEachPath, EachFrameShowsTheInstancesTheMaskOfItsTimeKeeps) {
    const std::string path = TempPath(std::string("mask_") + GetParam().name + ".usda");
    std::ofstream(path) << kMaskStage;
    const PXR_NS::UsdStageRefPtr stage = PXR_NS::UsdStage::Open(path);
    ASSERT_TRUE(stage);
    const PXR_NS::UsdGeomCamera camera(stage->GetPrimAtPath(PXR_NS::SdfPath("/camera")));
    const std::string prefix = TempPath(std::string("mask_") + GetParam().name);
    std::string errors;
    ASSERT_EQ(RunUsdHost(SmallRender(path, prefix, test::NextTestSeed(), {"--frames", "1:3"}), errors), 0) << errors;

    constexpr int size = 32;
    // Each slot's state at each frame, by instancer and slot.
    std::map<std::pair<std::string, size_t>, std::vector<bool>> shownAt;
    for (const double frame : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE("frame " + std::to_string(int(frame)));
        const PXR_NS::UsdTimeCode time(frame);
        char number[8];
        std::snprintf(number, sizeof(number), ".%04d", int(frame));
        const std::vector<compute::float4> picture = ReadBeautyPixels(prefix + number + ".exr");
        ASSERT_EQ(picture.size(), size_t(size) * size);
        double worstShown = 0.0, worstHidden = 0.0;
        for (const char *name : {"/row", "/pair"}) {
            const PXR_NS::UsdGeomPointInstancer instancer(stage->GetPrimAtPath(PXR_NS::SdfPath(name)));
            // USD's own answers: the mask of the time (empty: every
            // instance shows) and every slot's placement, masked or not.
            const std::vector<bool> mask = instancer.ComputeMaskAtTime(time);
            PXR_NS::VtArray<PXR_NS::GfMatrix4d> placements;
            ASSERT_TRUE(instancer.ComputeInstanceTransformsAtTime(&placements, time, time,
                                                                 PXR_NS::UsdGeomPointInstancer::IncludeProtoXform,
                                                                 PXR_NS::UsdGeomPointInstancer::IgnoreMask));
            const PXR_NS::GfMatrix4d world = instancer.ComputeLocalToWorldTransform(time);
            for (size_t slot = 0; slot < placements.size(); ++slot) {
                const bool shown = mask.empty() || mask[slot];
                shownAt[{name, slot}].push_back(shown);
                const auto [x, y] =
                    PixelOf(camera, time, (placements[slot] * world).Transform(PXR_NS::GfVec3d(0.0)), size);
                ASSERT_TRUE(x >= 0 && y >= 0 && x < size && y < size) << name << " slot " << slot;
                // The part of the pixel the black prototype covers over the
                // dome.
                const double coverage = 1.0 - double(picture[size_t(y) * size + size_t(x)].y);
                EXPECT_NEAR(coverage, shown ? 1.0 : 0.0, 0.1)
                    << name << " slot " << slot << (shown ? " shown" : " hidden") << " by USD's mask";
                double &worst = shown ? worstShown : worstHidden;
                worst = std::max(worst, std::abs(coverage - (shown ? 1.0 : 0.0)));
            }
        }
        test::ReportStatistic("mask_frame_" + std::to_string(int(frame)) + "_shown_slot_coverage_error", worstShown,
                              0.1);
        test::ReportStatistic("mask_frame_" + std::to_string(int(frame)) + "_hidden_slot_coverage", worstHidden, 0.1);
    }
    // The stage is one the test can fail on: every slot changes its state.
    ASSERT_EQ(shownAt.size(), 6u);
    for (const auto &[slot, states] : shownAt)
        EXPECT_TRUE(std::count(states.begin(), states.end(), true) % 3 != 0)
            << slot.first << " slot " << slot.second << " never changes";
}

// A stage with something of each kind, which a case's layer over it
// (sublayered) makes change between time codes 1 and 2: "quad", grey under
// a preview surface ("look"), top left; "tinted", of a display colour, top
// right; "row", a point instancer of a red and a blue prototype, three
// instances along the bottom; a camera and a distant light straight on
// (normalized: it delivers its intensity).
const char *const kKindsStage = R"(#usda 1.0
(
    upAxis = "Y"
    startTimeCode = 1
    endTimeCode = 2
)
def Camera "camera"
{
    float focalLength = 20
    float horizontalAperture = 20.955
    float verticalAperture = 20.955
    double3 xformOp:translate = (0, 0, 10)
    uniform token[] xformOpOrder = ["xformOp:translate"]
}
def DistantLight "sun"
{
    float inputs:intensity = 2
    bool inputs:normalize = 1
}
def Material "look"
{
    token outputs:surface.connect = </look/surface.outputs:surface>
    def Shader "surface"
    {
        uniform token info:id = "UsdPreviewSurface"
        color3f inputs:diffuseColor = (0.8, 0.8, 0.8)
        token outputs:surface
    }
}
def Mesh "quad" (
    prepend apiSchemas = ["MaterialBindingAPI"]
)
{
    rel material:binding = </look>
    int[] faceVertexCounts = [4]
    int[] faceVertexIndices = [0, 1, 2, 3]
    point3f[] points = [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)]
    double3 xformOp:translate = (-2.5, 2.5, 0)
    uniform token[] xformOpOrder = ["xformOp:translate"]
}
def Mesh "tinted"
{
    int[] faceVertexCounts = [4]
    int[] faceVertexIndices = [0, 1, 2, 3]
    point3f[] points = [(1.5, 1.5, 0), (3.5, 1.5, 0), (3.5, 3.5, 0), (1.5, 3.5, 0)]
    color3f[] primvars:displayColor = [(0.2, 0.8, 0.2)]
}
def PointInstancer "row"
{
    rel prototypes = [</row/red>, </row/blue>]
    int[] protoIndices = [0, 1, 0]
    point3f[] positions = [(-3, -2.5, 0), (0, -2.5, 0), (3, -2.5, 0)]
    quath[] orientations = [(1, 0, 0, 0), (1, 0, 0, 0), (1, 0, 0, 0)]
    float3[] scales = [(1, 1, 1), (1, 1, 1), (1, 1, 1)]
    int64[] ids = [0, 1, 2]
    int64[] invisibleIds = []
    def Mesh "red"
    {
        int[] faceVertexCounts = [4]
        int[] faceVertexIndices = [0, 1, 2, 3]
        point3f[] points = [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)]
        color3f[] primvars:displayColor = [(0.8, 0.1, 0.1)]
    }
    def Mesh "blue"
    {
        int[] faceVertexCounts = [4]
        int[] faceVertexIndices = [0, 1, 2, 3]
        point3f[] points = [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)]
        color3f[] primvars:displayColor = [(0.1, 0.1, 0.8)]
    }
}
)";

// A kind of time-sampled attribute: the layer over the stage above that
// gives it other values at time codes 1 and 2.
struct TimeSampledKind {
    const char *what;
    const char *over;
};
const TimeSampledKind kTimeSampledKinds[] = {
    {"a transform", "over \"quad\"\n{\n    double3 xformOp:translate.timeSamples = {1: (-2.5, 2.5, 0), 2: (-1.5, 1.5, 0)}\n}\n"},
    {"points", "over \"tinted\"\n{\n    point3f[] points.timeSamples = {1: [(1.5, 1.5, 0), (3.5, 1.5, 0), (3.5, 3.5, 0), "
               "(1.5, 3.5, 0)],\n        2: [(1.5, 1.5, 0), (2.5, 1.5, 0), (2.5, 2.5, 0), (1.5, 2.5, 0)]}\n}\n"},
    {"visibility", "over \"tinted\"\n{\n    token visibility.timeSamples = {1: \"inherited\", 2: \"invisible\"}\n}\n"},
    {"a display colour", "over \"tinted\"\n{\n    color3f[] primvars:displayColor.timeSamples = {1: [(0.2, 0.8, 0.2)], "
                         "2: [(0.8, 0.2, 0.8)]}\n}\n"},
    {"instance positions", "over \"row\"\n{\n    point3f[] positions.timeSamples = {1: [(-3, -2.5, 0), (0, -2.5, 0), "
                           "(3, -2.5, 0)], 2: [(-3, -1.5, 0), (0, -2.5, 0), (3, -3.5, 0)]}\n}\n"},
    {"instance orientations", "over \"row\"\n{\n    quath[] orientations.timeSamples = {1: [(1, 0, 0, 0), (1, 0, 0, 0), "
                              "(1, 0, 0, 0)], 2: [(0.9239, 0, 0, 0.3827), (0.9239, 0, 0, 0.3827), (0.9239, 0, 0, "
                              "0.3827)]}\n}\n"},
    {"instance scales", "over \"row\"\n{\n    float3[] scales.timeSamples = {1: [(1, 1, 1), (1, 1, 1), (1, 1, 1)], "
                        "2: [(0.5, 0.5, 1), (0.5, 0.5, 1), (0.5, 0.5, 1)]}\n}\n"},
    {"protoIndices", "over \"row\"\n{\n    int[] protoIndices.timeSamples = {1: [0, 1, 0], 2: [1, 0, 1]}\n}\n"},
    {"ids", "over \"row\"\n{\n    int64[] invisibleIds = [1]\n    int64[] ids.timeSamples = {1: [0, 1, 2], 2: [1, 2, 0]}\n}\n"},
    {"invisibleIds", "over \"row\"\n{\n    int64[] invisibleIds.timeSamples = {1: [], 2: [0, 2]}\n}\n"},
    {"a light's intensity", "over \"sun\"\n{\n    float inputs:intensity.timeSamples = {1: 2, 2: 1}\n}\n"},
    {"a light's colour", "over \"sun\"\n{\n    color3f inputs:color.timeSamples = {1: (1, 1, 1), 2: (1, 0.5, 0.25)}\n}\n"},
    {"a camera's focal length", "over \"camera\"\n{\n    float focalLength.timeSamples = {1: 20, 2: 30}\n}\n"},
    {"a camera's transform", "over \"camera\"\n{\n    double3 xformOp:translate.timeSamples = {1: (0, 0, 10), 2: (1, 0, 10)}\n}\n"},
    {"a material input", "over \"look\"\n{\n    over \"surface\"\n    {\n        color3f inputs:diffuseColor.timeSamples = "
                         "{1: (0.8, 0.8, 0.8), 2: (0.8, 0.1, 0.1)}\n    }\n}\n"},
};

// The largest difference of a channel between two pictures; infinite when
// their sizes differ.
double LargestDifference(const std::vector<compute::float4> &a, const std::vector<compute::float4> &b) {
    if (a.size() != b.size() || a.empty()) return INFINITY;
    double largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        for (const auto &[p, q] : {std::pair{a[i].x, b[i].x}, std::pair{a[i].y, b[i].y}, std::pair{a[i].z, b[i].z}})
            largest = std::max(largest, std::abs(double(p) - double(q)));
    return largest;
}

TEST_P(UsdFramesOnEachPath, EachFrameOfARunIsThatFrameRenderedAlone) {
    const std::string base = TempPath("kinds_base.usda");
    std::ofstream(base) << kKindsStage;
    for (size_t k = 0; k < std::size(kTimeSampledKinds); ++k) {
        const TimeSampledKind &kind = kTimeSampledKinds[k];
        SCOPED_TRACE(kind.what);
        const std::string name = std::string("kind") + std::to_string(k) + "_" + GetParam().name;
        const std::string stage = TempPath(name + ".usda");
        std::ofstream(stage) << "#usda 1.0\n(\n    subLayers = [@" << base << "@]\n)\n" << kind.over;
        // One seed for both runs: the frame rendered alone repeats the run's.
        const uint32_t seed = test::NextTestSeed();
        std::string errors;
        ASSERT_EQ(RunUsdHost(SmallRender(stage, TempPath(name + "_run"), seed, {"--frames", "1:2"}), errors), 0)
            << errors;
        ASSERT_EQ(RunUsdHost(SmallRender(stage, TempPath(name + "_alone"), seed, {"--frame", "2"}), errors), 0)
            << errors;
        const std::vector<compute::float4> first = ReadBeautyPixels(TempPath(name + "_run.0001.exr"));
        const std::vector<compute::float4> second = ReadBeautyPixels(TempPath(name + "_run.0002.exr"));
        const std::vector<compute::float4> alone = ReadBeautyPixels(TempPath(name + "_alone.0002.exr"));
        // The kind changes the picture, and the run's second frame is that
        // frame's own picture, bit for bit.
        EXPECT_GT(LargestDifference(first, alone), 0.05) << "frame 2 alone looks like frame 1";
        EXPECT_EQ(LargestDifference(second, alone), 0.0) << "the run's frame 2 is not frame 2 rendered alone";
    }
}

INSTANTIATE_TEST_SUITE_P(Population, UsdFramesOnEachPath,
                         ::testing::Values(ImagingPath{"scene-indices", "SceneIndices"},
                                           ImagingPath{"legacy", "UsdImagingDelegate"}),
                         [](const ::testing::TestParamInfo<ImagingPath> &info) { return info.param.name; });

} // namespace
} // namespace orvane::examples
