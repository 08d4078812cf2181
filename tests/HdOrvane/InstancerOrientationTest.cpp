// A point instancer's instances turn as the schema says, on both of
// UsdImaging's paths: by orientationsf (single-precision quaternions), which
// wins over orientations (half precision) where both are authored, or by
// orientations alone. Bars of glowing white (an emissive UsdPreviewSurface
// on black, with no light), each its prototype placed by the instance
// transform UsdGeomPointInstancer::ComputeInstanceTransformsAtTime gives for
// it, computed here from the stage: every pixel whose centre lies well inside
// a placed bar, as the camera projects it, glows, and every pixel well
// outside every bar is dark.

#include "Support/PreviewStages.h"

#include <pxr/base/gf/quatf.h>
#include <pxr/base/gf/vec3d.h>
#include <pxr/usd/usdGeom/pointInstancer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::test {
namespace {

using namespace preview;

// The bar: from the prototype's origin 0.6 along +x, 0.2 wide.
const GfVec3d kBar[4] = {{0.0, -0.1, 0.0}, {0.6, -0.1, 0.0}, {0.6, 0.1, 0.0}, {0.0, 0.1, 0.0}};

// The instances' positions, and their rotations: none, a quarter and three
// eighths of a turn about z, a turn about an oblique axis whose bar still
// faces the camera, and two more.
constexpr double kPositions[6][2] = {{-1.2, 0.6}, {-0.1, 0.6}, {1.0, 0.3}, {-1.1, -0.7}, {0.1, -0.6}, {0.9, -0.9}};

// The unit quaternion (real first) of `angle` degrees about the axis.
GfQuatf Turn(double angle, GfVec3d axis) {
    axis.Normalize();
    const double h = angle * M_PI / 360.0;
    return GfQuatf(float(std::cos(h)), GfVec3f(axis * std::sin(h)));
}

const std::vector<GfQuatf> &Rotations() {
    static const std::vector<GfQuatf> rotations{Turn(0, {0, 0, 1}),       Turn(90, {0, 0, 1}),
                                                Turn(135, {0, 0, 1}),     Turn(-70, {0.4, 0.6, 1.5}),
                                                Turn(200, {0.2, -0.3, 1}), Turn(60, {0, 1, 0})};
    return rotations;
}

std::string QuatArray(const std::vector<GfQuatf> &rotations) {
    std::string text;
    for (const GfQuatf &q : rotations) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "(%.7f, %.7f, %.7f, %.7f)", q.GetReal(), q.GetImaginary()[0],
                      q.GetImaginary()[1], q.GetImaginary()[2]);
        text += (text.empty() ? "" : ", ") + std::string(buffer);
    }
    return "[" + text + "]";
}

// The instancer, its rotations authored as `rotations` (attribute lines).
std::string InstancerStage(const std::string &rotations) {
    std::string positions;
    for (const auto &p : kPositions) positions += (positions.empty() ? "" : ", ") + Vec(p[0], p[1], 0);
    std::string s = Material("glow", Lambert("        color3f inputs:diffuseColor = (0, 0, 0)\n"
                                             "        color3f inputs:emissiveColor = (1, 1, 1)\n"));
    s += "def PointInstancer \"pi\"\n{\n    rel prototypes = [</World/pi/bar>]\n"
         "    int[] protoIndices = [0, 0, 0, 0, 0, 0]\n    point3f[] positions = [" + positions + "]\n" + rotations;
    s += "    def Mesh \"bar\" (\n        prepend apiSchemas = [\"MaterialBindingAPI\"]\n    )\n    {\n"
         "        int[] faceVertexCounts = [4]\n        int[] faceVertexIndices = [0, 1, 2, 3]\n"
         "        point3f[] points = [";
    for (int c = 0; c < 4; ++c) s += (c ? ", " : "") + Vec(kBar[c][0], kBar[c][1], kBar[c][2]);
    s += "]\n        rel material:binding = </World/glow>\n    }\n}\n";
    return Stage(s);
}

constexpr int kSize = 128;

// Where the camera (at z = 4, looking down -z, 0.8 of the distance across)
// sees a point, in pixels from the film's lower-left corner.
GfVec2d Project(const GfVec3d &p) {
    const double distance = hydra_scene::cameraZ - p[2];
    const double scale = hydra_scene::focal / distance / hydra_scene::aperture * kSize;
    return {kSize / 2.0 + p[0] * scale, kSize / 2.0 + p[1] * scale};
}

// The least signed distance, in pixels, from a point to the edges of a
// convex polygon (positive inside).
double Inside(const std::vector<GfVec2d> &polygon, const GfVec2d &point) {
    double area = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const GfVec2d &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
        area += a[0] * b[1] - a[1] * b[0];
    }
    double least = 1e30;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const GfVec2d &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
        const GfVec2d edge = b - a;
        const double cross = edge[0] * (point[1] - a[1]) - edge[1] * (point[0] - a[0]);
        least = std::min(least, (area > 0 ? cross : -cross) / edge.GetLength());
    }
    return least;
}

class InstancerOrientations : public HydraPopulationTest {};

TEST_P(InstancerOrientations, EachInstanceTurnsAsTheSchemasTransformsSay) {
    std::vector<GfQuatf> halfway = Rotations();
    std::reverse(halfway.begin(), halfway.end());
    const struct {
        const char *what;
        std::string rotations;
    } cases[] = {
        {"orientationsf", "    quatf[] orientationsf = " + QuatArray(Rotations()) + "\n"},
        {"orientationsf over orientations", "    quath[] orientations = " + QuatArray(halfway) +
                                                "\n    quatf[] orientationsf = " + QuatArray(Rotations()) + "\n"},
        {"orientations alone", "    quath[] orientations = " + QuatArray(Rotations()) + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = InstancerStage(c.rotations);
        const UsdStageRefPtr stage = StageFromText(text);
        const UsdGeomPointInstancer instancer(stage->GetPrimAtPath(SdfPath("/World/pi")));
        VtMatrix4dArray transforms;
        ASSERT_TRUE(instancer.ComputeInstanceTransformsAtTime(&transforms, UsdTimeCode::EarliestTime(),
                                                              UsdTimeCode::EarliestTime()));
        ASSERT_EQ(transforms.size(), 6u);
        const GfMatrix4d world = instancer.ComputeLocalToWorldTransform(UsdTimeCode::EarliestTime());
        std::vector<std::vector<GfVec2d>> bars;
        for (const GfMatrix4d &m : transforms) {
            std::vector<GfVec2d> bar;
            for (const GfVec3d &corner : kBar) bar.push_back(Project((m * world).Transform(corner)));
            bars.push_back(bar);
        }

        HydraSession session(stage, GetParam());
        hydra_scene::UseReferenceSettings(session);
        const std::vector<compute::float4> picture = session.Render(kSize, kSize);
        ASSERT_EQ(picture.size(), size_t(kSize) * kSize);
        // A pixel's box filter reaches half a pixel; a margin of 1.5 keeps
        // every pixel read clear of an edge.
        constexpr double kMargin = 1.5;
        std::vector<int> inside(bars.size(), 0);
        int dark = 0, wrong = 0;
        for (int py = 0; py < kSize; ++py)
            for (int px = 0; px < kSize; ++px) {
                const GfVec2d centre(px + 0.5, py + 0.5);
                double nearest = -1e30;
                size_t which = 0;
                for (size_t b = 0; b < bars.size(); ++b)
                    if (const double d = Inside(bars[b], centre); d > nearest) nearest = d, which = b;
                const float value = picture[size_t(py) * kSize + size_t(px)].x;
                if (nearest >= kMargin) {
                    ++inside[which];
                    if (!(value > 0.5f) && wrong++ < 5)
                        ADD_FAILURE() << "pixel (" << px << ", " << py << ") inside instance " << which << " reads "
                                      << value;
                } else if (nearest <= -kMargin) {
                    ++dark;
                    if (!(value < 0.5f) && wrong++ < 5)
                        ADD_FAILURE() << "pixel (" << px << ", " << py << ") outside every instance reads " << value;
                }
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(dark, kSize * kSize / 2);
        // Each bar covers pixels of its own well inside it (21 x 5 when it
        // faces the camera, 16 turned 60 degrees away).
        for (size_t b = 0; b < bars.size(); ++b) EXPECT_GE(inside[b], 10) << "instance " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Population, InstancerOrientations,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
