// UsdGeomCamera as the schema defines it, rendered through UsdImaging and the
// delegate: where a quad lands and how much of the picture it covers under
// perspective and orthographic cameras, with aperture offsets (the lens
// shift), on images of another aspect than the film's, and where the
// clipping range cuts it. Each figure is the schema's own in closed form:
// lens and film in tenths of a scene unit; a perspective film point is
// focalLength x / depth, an orthographic one the point's own x; the film
// spans its aperture about its offset, conformed about that centre to the
// image's aspect by HdCamera's window policy (UsdImaging's scene indices
// hand none over, which HdCamera takes for CameraUtilFit, the film grown;
// its legacy delegate hands the application's, CameraUtilMatchVertically
// unless set, the film's height kept); nothing nearer than the near plane or beyond the far one (two
// planes square to the view) is seen. The quad reflects no green under a
// white dome of radiance 1, which the camera sees behind it: a pixel's
// coverage is 1 less its green, and a quad covers the sum of its pixels'
// coverages, centred at their coverage-weighted mean.

#include "Support/HydraSession.h"
#include "Support/PreviewStages.h"

#include "HdKsCamera.h"

#include "Internal/Support/LogCapture.h"
#include "Scene/Camera.h"

#include <pxr/imaging/hd/tokens.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::test {
namespace {

using preview::Num;
using preview::Vec;

// A camera at the origin looking down -z, its attributes as authored
// (tenths of a unit for lens and film).
struct Lens {
    bool orthographic = false;
    double focalLength = 50.0, horizontalAperture = 20.0, verticalAperture = 20.0;
    double horizontalOffset = 0.0, verticalOffset = 0.0;
    double nearClip = 1.0, farClip = 1000000.0;
};

std::string CameraText(const Lens &lens) {
    std::string text = "def Camera \"camera\"\n{\n";
    if (lens.orthographic) text += "    token projection = \"orthographic\"\n";
    text += "    float focalLength = " + Num(lens.focalLength) + "\n    float horizontalAperture = " +
            Num(lens.horizontalAperture) + "\n    float verticalAperture = " + Num(lens.verticalAperture) +
            "\n    float horizontalApertureOffset = " + Num(lens.horizontalOffset) +
            "\n    float verticalApertureOffset = " + Num(lens.verticalOffset) + "\n    float2 clippingRange = (" +
            Num(lens.nearClip) + ", " + Num(lens.farClip) + ")\n}\n";
    return text;
}

// A quad of the four corners (in the world, which is the camera's space),
// red: it reflects no green.
std::string QuadText(const std::vector<compute::float3> &corners) {
    std::string points;
    for (size_t i = 0; i < corners.size(); ++i) points += (i ? ", " : "") + Vec(corners[i].x, corners[i].y, corners[i].z);
    return "def Mesh \"quad\"\n{\n    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 1, 2, 3]\n"
           "    point3f[] points = [" + points + "]\n    color3f[] primvars:displayColor = [(0.8, 0, 0)]\n}\n";
}

// A fronto-parallel quad w x h centred at (x, y) at `depth` in front of the camera.
std::vector<compute::float3> FacingQuad(double x, double y, double w, double h, double depth) {
    const float z = float(-depth);
    return {{float(x - w / 2), float(y - h / 2), z},
            {float(x + w / 2), float(y - h / 2), z},
            {float(x + w / 2), float(y + h / 2), z},
            {float(x - w / 2), float(y + h / 2), z}};
}

std::string StageText(const Lens &lens, const std::vector<compute::float3> &quad) {
    return "#usda 1.0\n(\n    upAxis = \"Y\"\n)\ndef Xform \"World\"\n{\n" + CameraText(lens) + preview::Dome() +
           QuadText(quad) + "}\n";
}

// Where the schema puts a point (x, y) of the camera's space at `depth` in
// an image of width x height pixels, x right and y up from the lower left,
// the film conformed as UsdImaging's `population` says.
struct Pixel {
    double x, y;
};
Pixel Project(const Lens &lens, usd::Population population, int width, int height, double x, double y,
              double depth) {
    // The film in tenths of a unit, conformed to the image.
    double w = lens.horizontalAperture, h = lens.verticalAperture;
    const double aspect = double(width) / height;
    if (population == usd::Population::LegacyDelegate) w = h * aspect; // CameraUtilMatchVertically
    else if (w / h > aspect) h = w / aspect;                           // CameraUtilFit
    else if (w / h < aspect) w = h * aspect;
    const double fx = lens.orthographic ? 10.0 * x : lens.focalLength * x / depth;
    const double fy = lens.orthographic ? 10.0 * y : lens.focalLength * y / depth;
    return {(fx - (lens.horizontalOffset - w / 2)) / w * width, (fy - (lens.verticalOffset - h / 2)) / h * height};
}

// The pixels a quad covers and their centre.
struct Coverage {
    double pixels = 0.0;
    Pixel centre{0.0, 0.0};
};

Coverage Rendered(const std::vector<compute::float4> &picture, int width, int height) {
    Coverage c;
    double sx = 0.0, sy = 0.0;
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            const double covered = 1.0 - double(picture[size_t(py) * width + px].y);
            c.pixels += covered;
            sx += covered * (px + 0.5);
            sy += covered * (py + 0.5);
        }
    if (c.pixels > 0.0) c.centre = {sx / c.pixels, sy / c.pixels};
    return c;
}

std::vector<compute::float4> Render(const std::string &stage, usd::Population population, int width, int height,
                                    int integrator = 0) {
    HydraSession session(StageFromText(stage), population);
    UseRenderSettings(session, 64);
    session.Setting("integrator", VtValue(integrator));
    // The sums bound a statistic of the render's samples: a seed of its own.
    session.Core().GetRenderSettingInterface().setInt("seed", 80);
    return session.Render(uint32_t(width), uint32_t(height));
}

struct Case {
    const char *what;
    Lens lens;
    std::vector<compute::float3> quad;
    int width = 64, height = 64;
    // What the schema gives: the quad's pixels and centre, from its
    // corners (a rectangle on the film) unless the clipping range cuts it.
    Coverage expected;
};

// The rectangle a fronto-parallel quad projects to.
Coverage Expected(const Case &c, usd::Population population, double depth) {
    const compute::float3 &a = c.quad[0], &b = c.quad[2];
    const Pixel p = Project(c.lens, population, c.width, c.height, a.x, a.y, depth);
    const Pixel q = Project(c.lens, population, c.width, c.height, b.x, b.y, depth);
    return {std::abs((q.x - p.x) * (q.y - p.y)), {(p.x + q.x) / 2, (p.y + q.y) / 2}};
}

Case Facing(usd::Population population, const char *what, const Lens &lens, double x, double y, double w, double h,
            double depth, int width = 64, int height = 64) {
    Case c{what, lens, FacingQuad(x, y, w, h, depth), width, height, {}};
    c.expected = Expected(c, population, depth);
    return c;
}

std::vector<Case> ProjectionCases(usd::Population population) {
    const auto facing = [population](auto &&...args) { return Facing(population, args...); };
    Lens ortho;
    ortho.orthographic = true;
    ortho.horizontalAperture = ortho.verticalAperture = 40.0; // 4 x 4 units
    Lens orthoShifted = ortho;
    orthoShifted.horizontalOffset = 10.0; // one unit right
    orthoShifted.verticalOffset = -5.0;   // half a unit down
    Lens shifted;                         // 50 over 20 x 20, shifted by 5 and -2.5 tenths
    shifted.horizontalOffset = 5.0;
    shifted.verticalOffset = -2.5;
    Lens wide;
    wide.horizontalAperture = 36.0;
    wide.verticalAperture = 24.0;
    wide.horizontalOffset = 3.0;
    wide.verticalOffset = 2.0;
    return {
        facing("orthographic: a 2 x 2 quad covers a quarter of a 4 x 4 view", ortho, 0, 0, 2, 2, 3),
        facing("orthographic: the same at a hundred times the distance", ortho, 0, 0, 2, 2, 300),
        facing("orthographic with offsets: the view moves by them", orthoShifted, 0, 0, 2, 2, 5),
        facing("perspective with offsets: a quad off the axis lands where they centre it", shifted, 1.0, -0.5, 2, 2,
               10),
        facing("perspective with offsets: a quad on the axis moves by them", shifted, 0, 0, 2, 2, 10),
        facing("perspective, square film on a wide image: the film grows in width", Lens{}, 0.3, 0.2, 2, 2, 10, 96, 48),
        facing("perspective, wide film and offsets on a tall image: the film conformed about its centre", wide, 0.4,
               0.6, 2, 3, 12, 48, 80),
        facing("orthographic with offsets on a wide image", orthoShifted, 0.5, 0.5, 1, 2, 4, 80, 40),
    };
}

class CameraProjection : public HydraPopulationTest {};

TEST_P(CameraProjection, AQuadCoversWhereTheSchemaPutsIt) {
    for (const Case &c : ProjectionCases(GetParam())) {
        SCOPED_TRACE(c.what);
        const Coverage seen = Rendered(Render(StageText(c.lens, c.quad), GetParam(), c.width, c.height), c.width, c.height);
        EXPECT_NEAR(seen.pixels, c.expected.pixels, 0.005 * c.expected.pixels + 1.0);
        EXPECT_NEAR(seen.centre.x, c.expected.centre.x, 0.1) << seen.pixels << " pixels";
        EXPECT_NEAR(seen.centre.y, c.expected.centre.y, 0.1) << seen.pixels << " pixels";
    }
}

// The clipping range: nothing nearer than the near plane, nor beyond the far
// one, both planes square to the view (not spheres about the camera).
std::vector<Case> ClippingCases(usd::Population population) {
    Lens ortho;
    ortho.orthographic = true;
    ortho.horizontalAperture = ortho.verticalAperture = 40.0;
    // A 2 x 2 quad turned 45 degrees about y: its depth is 4 + u sin 45 at u
    // cos 45 across (u in [-1, 1]).
    const double s = std::sqrt(0.5);
    const std::vector<compute::float3> slanted{{float(-s), -1.0f, float(-4 + s)},
                                               {float(s), -1.0f, float(-4 - s)},
                                               {float(s), 1.0f, float(-4 - s)},
                                               {float(-s), 1.0f, float(-4 + s)}};
    // The visible part of it, x in [x0, x1] and y in [-1, 1], on the 4 x 4
    // view of 64 x 64 pixels (16 to a unit).
    const auto strip = [](double x0, double x1) {
        return Coverage{(x1 - x0) * 2.0 * 256.0, {32.0 + 16.0 * (x0 + x1) / 2, 32.0}};
    };
    Lens nearOrtho = ortho;
    nearOrtho.nearClip = 4.0; // cuts u < 0
    Lens farOrtho = ortho;
    farOrtho.farClip = 4.5; // cuts depth beyond 4.5: u sin 45 > 0.5, x > 0.5
    Lens nearPerspective;
    nearPerspective.nearClip = 5.1; // in front of the quad's plane; its corners are 5.2 away
    Lens farPerspective;
    farPerspective.farClip = 4.9;
    Lens keptPerspective;
    keptPerspective.nearClip = 4.9;
    keptPerspective.farClip = 5.1;
    std::vector<Case> cases{
        {"orthographic: the near plane cuts the slanted quad's nearer half", nearOrtho, slanted, 64, 64, strip(0, s)},
        {"orthographic: the far plane cuts its part beyond 4.5", farOrtho, slanted, 64, 64, strip(-s, 0.5)},
        {"perspective: a quad just beyond the near plane's depth is cut whole", nearPerspective,
         FacingQuad(0, 0, 4, 4, 5), 64, 64, Coverage{}},
        {"perspective: a quad beyond the far plane is cut", farPerspective, FacingQuad(0, 0, 2, 2, 5), 64, 64, Coverage{}},
    };
    // Its corners are 5.13 from the camera: a far sphere of 5.1 would cut them.
    cases.push_back(
        Facing(population, "perspective: a quad between the planes is whole", keptPerspective, 0, 0, 1.6, 1.6, 5));
    return cases;
}

// Each integrator clips its own camera rays: the mega-kernel every case, the
// wavefront, separable and GI-caching integrators (on the scene-index path)
// the far plane's cut of the slanted quad, which they trace themselves.
TEST_P(CameraProjection, TheClippingRangeCutsAQuad) {
    const std::vector<Case> cases = ClippingCases(GetParam());
    std::vector<std::pair<int, const Case *>> renders;
    for (const Case &c : cases) renders.emplace_back(0, &c);
    if (GetParam() == usd::Population::SceneIndices)
        for (const int integrator : {1, 3, 4}) renders.emplace_back(integrator, &cases[1]);
    for (const auto &[integrator, render] : renders) {
        const Case &c = *render;
        SCOPED_TRACE(testing::Message() << c.what << ", integrator " << integrator);
        const Coverage seen = Rendered(Render(StageText(c.lens, c.quad), GetParam(), c.width, c.height, integrator),
                                       c.width, c.height);
        EXPECT_NEAR(seen.pixels, c.expected.pixels, 0.005 * c.expected.pixels + 1.0);
        if (c.expected.pixels == 0.0) continue;
        EXPECT_NEAR(seen.centre.x, c.expected.centre.x, 0.1) << seen.pixels << " pixels";
        EXPECT_NEAR(seen.centre.y, c.expected.centre.y, 0.1) << seen.pixels << " pixels";
    }
}

// The camera record the delegate makes of the schema's attributes: lens and
// film from tenths of a unit into units, the projection, the window policy
// UsdImaging hands over, depth of field only where the schema's lens
// focuses, and a warning for what is not rendered.
TEST_P(CameraProjection, TheRecordTakesTheSchemasUnitsAndLens) {
    struct Record {
        const char *what;
        std::string attributes;
        uint32_t projection, depthOfField;
        const char *warning;
    } cases[] = {
        {"a focusing perspective lens",
         "    float fStop = 2.8\n    float focusDistance = 7\n", CAMERA_PROJECTION_PERSPECTIVE, 1u, nullptr},
        {"an fStop without a focus distance", "    float fStop = 2.8\n", CAMERA_PROJECTION_PERSPECTIVE, 0u,
         "no focusDistance above 0"},
        {"an orthographic camera does not focus",
         "    token projection = \"orthographic\"\n    float fStop = 2.8\n    float focusDistance = 7\n",
         CAMERA_PROJECTION_ORTHOGRAPHIC, 0u, "is orthographic"},
        {"extra clipping planes", "    float4[] clippingPlanes = [(0, 0, 1, 2)]\n", CAMERA_PROJECTION_PERSPECTIVE,
         0u, "clippingPlanes, which are not rendered"},
    };
    for (const Record &r : cases) {
        SCOPED_TRACE(r.what);
        LogCapture log;
        const std::string stage = "#usda 1.0\ndef Camera \"camera\"\n{\n" + r.attributes +
                                  "    float focalLength = 35\n    float horizontalAperture = 36\n"
                                  "    float verticalAperture = 24\n    float horizontalApertureOffset = 4\n"
                                  "    float verticalApertureOffset = -3\n    float2 clippingRange = (0.5, 900)\n}\n";
        HydraSession session(StageFromText(stage), GetParam());
        session.Sync();
        const auto *prim = session.Sprim<HdKsCamera>(HdPrimTypeTokens->camera, "/camera");
        ASSERT_NE(prim, nullptr);
        const Camera &c = *prim->CoreCamera();
        EXPECT_FLOAT_EQ(c.focalLength, 3.5f);
        EXPECT_FLOAT_EQ(c.apertureSize.x, 3.6f);
        EXPECT_FLOAT_EQ(c.apertureSize.y, 2.4f);
        EXPECT_FLOAT_EQ(c.filmOffset.x, 0.4f);
        EXPECT_FLOAT_EQ(c.filmOffset.y, -0.3f);
        EXPECT_FLOAT_EQ(c.clippingPlanes.x, 0.5f);
        EXPECT_FLOAT_EQ(c.clippingPlanes.y, 900.0f);
        const uint32_t fit = GetParam() == usd::Population::LegacyDelegate ? FILM_FIT_KEEP_HEIGHT : FILM_FIT_EXTEND;
        EXPECT_EQ(c.cropAperture, fit) << "CameraUtilMatchVertically on the legacy delegate, else CameraUtilFit";
        EXPECT_EQ(c.panorama, r.projection);
        EXPECT_EQ(c.depthOfField, r.depthOfField);
        if (r.depthOfField) {
            EXPECT_FLOAT_EQ(c.fstop, 2.8f);
            EXPECT_FLOAT_EQ(c.focusDistance, 7.0f);
        }
        if (r.warning) EXPECT_NE(log.Text().find(r.warning), std::string::npos) << log.Text();
        else EXPECT_EQ(log.Text().find("camera /camera"), std::string::npos) << log.Text();
    }
}

INSTANTIATE_TEST_SUITE_P(Population, CameraProjection,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
