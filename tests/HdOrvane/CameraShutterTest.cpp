// UsdGeomCamera's shutter and exposure as the schema defines them, rendered
// through UsdImaging and the delegate on both of its paths.
//
// The shutter: a quad of width w moving along x at one unit a frame (time
// samples before, inside and after the shutter) seen square-on through an
// orthographic camera over a white dome of radiance 1. Its motion blur is
// the quad's box swept over the distance d = close - open it travels while
// the shutter is open: the coverage across x is the convolution of two
// boxes, of variance (w^2 + d^2) / 12, centred where the quad is at the
// shutter's middle (the pixels' own width p moves the variance they
// measure by up to p^2 / 12). An instantaneous shutter, the schema's default among
// them, gives the quad's own box where it is at that time. The quad
// reflects no green, so a pixel's coverage is 1 less its green.
//
// The exposure: the schema's "a value of 1.0 will double the image-plane
// intensities": the dome seen behind a quad reads 2^exposure, the lit
// quad 2^exposure times what it reads at exposure 0 on the same seed;
// the depth the camera sees is not scaled. A shutter that closes before
// it opens exposes nothing: the picture is black.

#include "Support/HydraSession.h"
#include "Support/PreviewStages.h"

#include "Internal/Support/LogCapture.h"

#include <pxr/base/tf/token.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::test {
namespace {

using preview::Num;

constexpr int kSize = 64;           // pixels a side
constexpr double kView = 4.0;       // the orthographic view's width and height, in units
constexpr double kWidth = 0.5;      // the quad's width
constexpr double kFrame = 2.0;      // the time rendered, where the quad is centred on the view
constexpr double kPixel = kView / kSize;

// The camera at the origin looking down -z; `shutter` and `more` as authored.
std::string CameraText(const std::string &attributes) {
    return "def Camera \"camera\"\n{\n" + attributes + "}\n";
}

// The quad of width w and height 2 at depth 5, under motion blur, at x =
// t - 2 at time t (samples at 0, 2 and 4).
std::string MovingQuad() {
    const double h = kWidth / 2;
    return "def Mesh \"quad\"\n{\n    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 1, 2, 3]\n"
           "    point3f[] points = [(" + Num(-h) + ", -1, -5), (" + Num(h) + ", -1, -5), (" + Num(h) + ", 1, -5), (" +
           Num(-h) + ", 1, -5)]\n    color3f[] primvars:displayColor = [(0.8, 0, 0)]\n"
           "    bool primvars:karma:object:mblur = 1\n"
           "    double3 xformOp:translate.timeSamples = { 0: (-2, 0, 0), 2: (0, 0, 0), 4: (2, 0, 0) }\n"
           "    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
}

std::string ShutterStage(const std::string &shutter) {
    return "#usda 1.0\n(\n    upAxis = \"Y\"\n    startTimeCode = 0\n    endTimeCode = 4\n)\n"
           "def Xform \"World\"\n{\n" +
           CameraText("    token projection = \"orthographic\"\n    float horizontalAperture = " + Num(10 * kView) +
                      "\n    float verticalAperture = " + Num(10 * kView) + "\n" + shutter) +
           preview::Dome() + MovingQuad() + "}\n";
}

// The coverage across x: its total, centre and variance, in units.
struct Spread {
    double total = 0.0, centre = 0.0, variance = 0.0;
};

Spread Measure(const std::vector<compute::float4> &picture) {
    Spread s;
    double sx = 0.0, sxx = 0.0;
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            const double covered = 1.0 - double(picture[size_t(py) * kSize + px].y);
            const double x = (px + 0.5) * kPixel - kView / 2;
            s.total += covered;
            sx += covered * x;
            sxx += covered * x * x;
        }
    if (s.total <= 0.0) return s;
    s.centre = sx / s.total;
    s.variance = sxx / s.total - s.centre * s.centre;
    return s;
}

class CameraShutter : public HydraPopulationTest {};

TEST_P(CameraShutter, AMovingQuadSmearsOverTheShuttersInterval) {
    struct Case {
        const char *what;
        std::string shutter;
        double open, close;
    } cases[] = {
        {"a shutter about the frame: the quad travels 0.75", "    double shutter:open = -0.5\n"
                                                            "    double shutter:close = 0.25\n", -0.5, 0.25},
        {"a shutter over two frames, about a sample in between: it travels 2",
         "    double shutter:open = -1\n    double shutter:close = 1\n", -1.0, 1.0},
        {"an instantaneous shutter half a frame on: no blur",
         "    double shutter:open = 0.5\n    double shutter:close = 0.5\n", 0.5, 0.5},
        {"the schema's default shutter (0, 0): no blur", "", 0.0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HydraSession session(StageFromText(ShutterStage(c.shutter)), GetParam());
        UseRenderSettings(session, 64);
        session.Setting("motionBlur", VtValue(true));
        session.client.SetTime(UsdTimeCode(kFrame));
        const Spread seen = Measure(session.Render(kSize, kSize));
        const double travel = c.close - c.open;
        // The quad is at x = t - 2 at time t: centred at the shutter's middle.
        const double centre = (c.open + c.close) / 2;
        const double variance = (kWidth * kWidth + travel * travel) / 12.0;
        const double area = kWidth * 2.0 / (kPixel * kPixel);
        // The blurred pixels' coverages are estimates of 64 samples each.
        EXPECT_NEAR(seen.total, area, 0.02 * area) << "the quad's pixels";
        EXPECT_NEAR(seen.centre, centre, 0.01) << seen.total << " pixels";
        // The pixels' own width moves the variance they measure by up to p^2 / 12.
        EXPECT_NEAR(seen.variance, variance, 0.02 * variance + kPixel * kPixel / 12.0)
            << "spread " << std::sqrt(12 * seen.variance);
    }
}

INSTANTIATE_TEST_SUITE_P(Population, CameraShutter,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

// A red quad of 2 x 2 at depth 5 in front of a perspective camera (its
// view 4 x 4 there), over the dome.
std::string ExposureStage(const std::string &camera) {
    return "#usda 1.0\n(\n    upAxis = \"Y\"\n)\ndef Xform \"World\"\n{\n" +
           CameraText("    float focalLength = 50\n    float horizontalAperture = 40\n"
                      "    float verticalAperture = 40\n" + camera) +
           preview::Dome() +
           "def Mesh \"quad\"\n{\n    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 1, 2, 3]\n"
           "    point3f[] points = [(-1, -1, -5), (1, -1, -5), (1, 1, -5), (-1, 1, -5)]\n"
           "    color3f[] primvars:displayColor = [(0.8, 0, 0)]\n}\n}\n";
}

struct Exposed {
    double dome = 0.0, quad = 0.0; // means of the green corners and the quad's red middle
    double depth = 0.0;            // the depth at the quad's middle
};

Exposed RenderExposed(const std::string &camera, usd::Population population, int seed) {
    HydraSession session(StageFromText(ExposureStage(camera)), population);
    UseRenderSettings(session, 16);
    session.Core().GetRenderSettingInterface().setInt("seed", seed);
    HdRenderBuffer &depthBuffer = session.Prepare(32, 32, "depth");
    const std::vector<compute::float4> color = session.Render(32, 32, "color");
    const std::vector<compute::float4> depth = HydraSession::Pixels(depthBuffer);
    Exposed e;
    int corners = 0, middle = 0;
    for (int py = 0; py < 32; ++py)
        for (int px = 0; px < 32; ++px) {
            const compute::float4 &p = color[size_t(py) * 32 + px];
            // The quad covers pixels 8 to 23 each way; the corners see the dome.
            if ((px < 4 || px >= 28) && (py < 4 || py >= 28)) {
                e.dome += p.y;
                ++corners;
            } else if (px >= 10 && px < 22 && py >= 10 && py < 22) {
                e.quad += p.x;
                ++middle;
            }
        }
    e.dome /= corners;
    e.quad /= middle;
    if (depth.size() == color.size()) e.depth = depth[size_t(16) * 32 + 16].x;
    return e;
}

class CameraExposure : public HydraPopulationTest {};

TEST_P(CameraExposure, ThePictureIsScaledByTwoToTheExposure) {
    const int seed = static_cast<int>(NextTestSeed());
    const Exposed plain = RenderExposed("", GetParam(), seed);
    ASSERT_NEAR(plain.dome, 1.0, 1e-3) << "the dome's radiance";
    ASSERT_GT(plain.quad, 0.1);
    struct Case {
        const char *what;
        std::string attributes;
        double scale;
    } cases[] = {
        {"exposure 1 doubles", "    float exposure = 1\n", 2.0},
        {"exposure -1.5 divides by 2^1.5", "    float exposure = -1.5\n", std::exp2(-1.5)},
        {"a shutter closing before it opens is black",
         "    float exposure = 1\n    double shutter:open = 0.5\n    double shutter:close = 0.25\n", 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const Exposed seen = RenderExposed(c.attributes, GetParam(), seed);
        EXPECT_NEAR(seen.dome, c.scale, 1e-3 * std::max(1.0, c.scale));
        // The same seed samples the same paths: the quad's light scales alone.
        EXPECT_NEAR(seen.quad, c.scale * plain.quad, 0.01 * plain.quad);
        EXPECT_NEAR(seen.depth, plain.depth, 1e-4 * plain.depth) << "depth carries no light";
        if (c.scale == 0.0) {
            EXPECT_NE(log.Text().find("closes before it opens"), std::string::npos) << log.Text();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Population, CameraExposure,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
