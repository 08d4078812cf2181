// UsdGeomPoints as the schema defines them: each point a sphere of its
// width (per point, one for all, or the width UsdImaging gives a prim that
// authors none) where the prim's transform puts it, coloured and made
// transparent by displayColor and displayOpacity per point. Each case's
// points cover the pixels that the camera's rays through the true spheres
// say (CoverageStages.h), point by point, within four standard errors of
// the render's antialiasing and 0.3 % of the disc.

#include "Support/Concat.h"
#include "Support/CoverageStages.h"

#include "Internal/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using compute::float3;

struct Point {
    float3 centre; // in the world
    float radius;  // in the world
    float opacity = 1.0f;
};

struct Case {
    const char *what;
    float scale;       // the prim's parent scales by this, after moving by kShift
    std::string widths; // the widths attribute (local widths from the points' radii), or a text of its own
    std::vector<Point> points;
    bool opacity = false; // displayOpacity per point
    const char *warning = nullptr;
};

const float3 kShift{0.15f, 0.05f, 0.0f};

std::string Num(float v) { return std::to_string(v); }

std::string Stage(const Case &c) {
    std::string points, colours, opacities;
    for (size_t i = 0; i < c.points.size(); ++i) {
        const float3 local = (c.points[i].centre - kShift) * (1.0f / c.scale);
        const char *sep = i ? ", " : "";
        points += sep + preview::Vec(local.x, local.y, local.z);
        // No green: the picture's green channel is the background's alone.
        colours += Concat(sep, i % 2 ? "(0, 0, 0.8)" : "(0.8, 0, 0)");
        opacities += Concat(sep, Num(c.points[i].opacity));
    }
    std::string prim = "def Points \"pts\"\n{\n    point3f[] points = [" + points + "]\n" + c.widths +
                       "    color3f[] primvars:displayColor = [" + colours + "] (\n        interpolation = \"vertex\"\n    )\n";
    if (c.opacity)
        prim += "    float[] primvars:displayOpacity = [" + opacities + "] (\n        interpolation = \"vertex\"\n    )\n";
    prim += "}\n";
    return preview::Stage(preview::Dome() + "def Xform \"group\"\n{\n    double3 xformOp:translate = " +
                          preview::Vec(kShift.x, kShift.y, kShift.z) + "\n    double3 xformOp:scale = " +
                          preview::Vec(c.scale, c.scale, c.scale) +
                          "\n    uniform token[] xformOpOrder = [\"xformOp:translate\", \"xformOp:scale\"]\n" + prim + "}\n");
}

// The widths of the points' radii, in the prim's space.
std::string VertexWidths(const std::vector<Point> &points, float scale) {
    std::string w;
    for (size_t i = 0; i < points.size(); ++i) w += (i ? ", " : "") + Num(2.0f * points[i].radius / scale);
    return "    float[] widths = [" + w + "] (\n        interpolation = \"vertex\"\n    )\n";
}

bool HitsSphere(const coverage::Ray &ray, const Point &p) {
    const float3 o = ray.origin - p.centre;
    const double a = compute::dot(ray.direction, ray.direction), b = compute::dot(o, ray.direction),
                 c = compute::dot(o, o) - double(p.radius) * p.radius;
    return b * b - a * c >= 0.0 && -b > 0.0;
}

std::vector<Case> Cases() {
    const std::vector<Point> three{{{-0.95f, 0.7f, 0.0f}, 0.3f}, {{0.15f, -0.75f, 0.0f}, 0.4f}, {{0.95f, 0.55f, 0.0f}, 0.5f}};
    const std::vector<Point> quarter{{{-0.9f, 0.6f, 0.0f}, 0.25f}, {{0.1f, -0.7f, 0.0f}, 0.25f}, {{0.9f, 0.5f, 0.0f}, 0.25f}};
    std::vector<Point> seeThrough{{{-0.9f, 0.6f, 0.0f}, 0.25f}, {{0.1f, -0.7f, 0.0f}, 0.3f, 0.0f}, {{0.9f, 0.5f, 0.0f}, 0.4f}};
    std::vector<Case> cases{
        {"per-point widths under a moving, scaling parent", 2.0f, "", three},
        {"no widths: each point 1 wide", 0.5f, "", quarter},
        {"one width for every point", 1.0f, "    float[] widths = [0.5] (\n        interpolation = \"constant\"\n    )\n", quarter},
        {"a point of displayOpacity 0 is not seen", 1.0f, "", seeThrough, true},
        {"widths of the wrong length: dropped, the points 1 wide", 0.5f,
         "    float[] widths = [0.1, 0.2] (\n        interpolation = \"vertex\"\n    )\n", quarter, false,
         "\"widths\" of /World/group/pts holds 2 values where the prim has 3"},
    };
    cases[0].widths = VertexWidths(cases[0].points, cases[0].scale);
    cases[3].widths = VertexWidths(cases[3].points, cases[3].scale);
    return cases;
}

class PointsCoverage : public HydraPopulationTest {};

TEST_P(PointsCoverage, EachPointCoversItsSphere) {
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const std::vector<double> rendered = coverage::RenderedCoverage(coverage::Render(Stage(c), GetParam()));
        for (const Point &p : c.points) {
            const std::vector<double> expected = coverage::ExpectedCoverage(
                [&](const coverage::Ray &ray) { return p.opacity > 0.0f && HitsSphere(ray, p); }, 16);
            // The pixels about the point (its disc and two pixels around).
            const double unit = coverage::kSize / (hydra_scene::aperture * hydra_scene::cameraZ);
            const double cx = p.centre.x * unit + coverage::kSize / 2, cy = p.centre.y * unit + coverage::kSize / 2;
            const double reach = 1.1 * p.radius * unit + 2.0;
            double seen = 0, wanted = 0, variance = 0;
            for (int py = 0; py < coverage::kSize; ++py)
                for (int px = 0; px < coverage::kSize; ++px) {
                    if (std::abs(px + 0.5 - cx) > reach || std::abs(py + 0.5 - cy) > reach) continue;
                    const size_t i = size_t(py) * coverage::kSize + px;
                    seen += rendered[i];
                    wanted += expected[i];
                    variance += expected[i] * (1.0 - expected[i]) / coverage::kSamples;
                }
            const double area = M_PI * p.radius * p.radius * unit * unit;
            EXPECT_NEAR(seen, wanted, 4.0 * std::sqrt(variance) + 0.003 * area + 0.05)
                << "point at (" << p.centre.x << ", " << p.centre.y << ") of radius " << p.radius << ": " << seen
                << " pixels covered, its sphere covers " << wanted;
        }
        if (c.warning) {
            EXPECT_NE(log.Text().find(c.warning), std::string::npos) << log.Text();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Population, PointsCoverage,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
