// A stage without a camera renders through one that frames its bound, with
// a warning: on Y-up and Z-up stages alike the whole bound is in the
// picture, centred, filling it along the narrower field of view, with the
// stage's up axis pointing up and +X to the right. A stage without a
// visible light warns that it may render black; progress lines carry the
// program's own name.

#include "UsdRenderJob.h"
#include "Internal/Support/TempFolder.h"
#include "examples/Support/TempPath.h"
#include "Support/ExrParts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::examples {
namespace {

// A box three times taller (along the stage's up axis) than wide and deep,
// far from the origin, and the light the case gives.
std::string TallBoxStage(const std::string &upAxis, const std::string &light) {
    const std::string scale = upAxis == "Z" ? "(1, 1, 3)" : "(1, 3, 1)";
    return "#usda 1.0\n(\n    upAxis = \"" + upAxis + "\"\n)\n" + light +
           "def Cube \"tall\"\n{\n    double size = 1\n    double3 xformOp:scale = " + scale +
           "\n    double3 xformOp:translate = (10, 20, 5)\n"
           "    uniform token[] xformOpOrder = [\"xformOp:translate\", \"xformOp:scale\"]\n}\n";
}

constexpr int kWidth = 64, kHeight = 48;

TEST(UsdFraming, AStageWithoutACameraIsFramedFromItsBoundUpAxisUp) {
    const char *const distant = "def DistantLight \"sun\"\n{\n}\n";
    const char *const hidden = "def DistantLight \"sun\"\n{\n    token visibility = \"invisible\"\n}\n";
    const struct {
        const char *upAxis;
        const char *light;
        bool lightWarning;
        const char *view;
    } cases[] = {
        {"Y", "", true, "looking along -Z"},
        {"Z", distant, false, "looking along +Y"},
        {"Z", hidden, true, "looking along +Y"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.upAxis) + "-up, light: " + c.light);
        const std::string stage = TempPath(std::string("tall_") + c.upAxis + (c.light[0] ? "_lit" : "") + ".usda");
        std::ofstream(stage) << TallBoxStage(c.upAxis, c.light);
        const std::string prefix = TempPath("framed");
        const std::vector<std::string> args{"orvane-usd", stage, "--width", "64", "--height", "48", "--spp", "1",
                                            "--aovs", "depth,p", "--out", prefix};
        std::vector<const char *> argv;
        for (const std::string &a : args) argv.push_back(a.c_str());
        std::ostringstream out, err;
        ASSERT_EQ(UsdRenderMain(int(argv.size()), argv.data(), out, err), 0) << err.str();
        const std::string log = err.str();
        EXPECT_NE(log.find("orvane-usd: warning: the stage holds no camera"), std::string::npos) << log;
        EXPECT_NE(log.find(c.view), std::string::npos) << log;
        EXPECT_EQ(log.find("holds no light") != std::string::npos, c.lightWarning) << log;
        EXPECT_NE(log.find("orvane-usd: samples 1/1"), std::string::npos) << log;
        EXPECT_NE(log.find("orvane-usd: rendered 1 samples"), std::string::npos) << log;
        EXPECT_EQ(log.find("orvane-render"), std::string::npos) << log;

        // The pixels that see the box (a depth above 0), in the file's rows
        // (the first at the picture's top).
        const std::map<std::string, test::ExrPart> parts = test::ReadExrParts(prefix + ".exr");
        ASSERT_TRUE(parts.count("depth") && parts.count("p"));
        const test::ExrPart &depth = parts.at("depth"), &position = parts.at("p");
        ASSERT_EQ(depth.width, kWidth);
        ASSERT_EQ(depth.height, kHeight);
        const std::vector<float> &hit = depth.channels.at("depth.Y");
        const std::vector<float> &right = position.channels.at("p.R");
        const std::vector<float> &up = position.channels.at(c.upAxis[0] == 'Z' ? "p.B" : "p.G");
        int left = kWidth, rightmost = -1, top = kHeight, bottom = -1;
        double upTop = 0, upBottom = 0, xLeft = 0, xRight = 0;
        int nTop = 0, nBottom = 0, nLeft = 0, nRight = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = size_t(y) * kWidth + x;
                if (!(hit[i] > 0.0f)) continue;
                left = std::min(left, x), rightmost = std::max(rightmost, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                (y < kHeight / 2 ? upTop : upBottom) += up[i];
                ++(y < kHeight / 2 ? nTop : nBottom);
                (x < kWidth / 2 ? xLeft : xRight) += right[i];
                ++(x < kWidth / 2 ? nLeft : nRight);
            }
        ASSERT_GT(nTop * nBottom * nLeft * nRight, 0) << "the box is not in the picture's four quarters";
        // All of it in the picture, none of it at the border.
        EXPECT_GT(left, 0);
        EXPECT_LT(rightmost, kWidth - 1);
        EXPECT_GT(top, 0);
        EXPECT_LT(bottom, kHeight - 1);
        // Centred: its front face is, and the faces behind it shrink
        // towards the centre.
        EXPECT_NEAR(0.5 * (left + rightmost), 0.5 * (kWidth - 1), 1.0);
        EXPECT_NEAR(0.5 * (top + bottom), 0.5 * (kHeight - 1), 1.0);
        // Tall: the narrower (vertical) field of view holds its height with
        // a margin of a tenth (less the pixel filter's spread); upright, not
        // lying.
        const int tall = bottom - top + 1, wide = rightmost - left + 1;
        EXPECT_GE(tall, 0.85 * kHeight);
        EXPECT_GT(tall, 2 * wide);
        // Up is up and +X is right.
        EXPECT_GT(upTop / nTop, upBottom / nBottom);
        EXPECT_GT(xRight / nRight, xLeft / nLeft);
    }
}

// A bound that is empty, or not finite (a point at infinity, which the
// message names), frames nothing; with a camera the same stage renders.
TEST(UsdFraming, AStageWithNothingToFrameIsAnError) {
    const std::string points = "def Points \"points\"\n{\n    point3f[] points = [(0, 0, 0), (inf, 0, 0)]\n"
                               "    float[] widths = [0.1, 0.1]\n}\ndef DomeLight \"dome\"\n{\n}\n";
    const struct {
        const char *name;
        std::string prims, message;
    } cases[] = {
        {"scope", "def Scope \"nothing\"\n{\n}\n", "nothing to frame with one: its bound is empty"},
        {"infinite", points, "nothing to frame with one: its bound is not finite, as that of /points is not"},
    };
    for (const auto &c : cases) {
        const std::string stage = TempPath(std::string(c.name) + ".usda");
        std::ofstream(stage) << "#usda 1.0\n" << c.prims;
        const std::string prefix = TempPath("unframed");
        const char *argv[] = {"orvane-usd", stage.c_str(), "--width", "8", "--height", "8", "--out", prefix.c_str()};
        std::ostringstream out, err;
        EXPECT_EQ(UsdRenderMain(8, argv, out, err), 1) << c.name;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
    const std::string framed = TempPath("infinite_camera.usda");
    std::ofstream(framed) << "#usda 1.0\n"
                          << points
                          << "def Camera \"camera\"\n{\n    double3 xformOp:translate = (0, 0, 5)\n"
                             "    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
    const std::string prefix = TempPath("framed");
    const char *argv[] = {"orvane-usd", framed.c_str(), "--width", "8", "--height", "8", "--spp", "1",
                          "--out", prefix.c_str()};
    std::ostringstream out, err;
    EXPECT_EQ(UsdRenderMain(10, argv, out, err), 0) << err.str();
}

} // namespace
} // namespace orvane::examples
