// A point instancer's instances are placed and masked as the schema says, on
// both of UsdImaging's paths: turned by orientationsf (single-precision
// quaternions), which wins over orientations (half precision) where both are
// authored, or by orientations alone; scaled by scales (a mirror among them),
// before they turn; and hidden where invisibleIds or the inactiveIds
// metadata name them (by ids where authored, else by index). Bars of glowing
// white (an emissive UsdPreviewSurface on black, with no light), each its
// prototype placed by the instance transform
// UsdGeomPointInstancer::ComputeInstanceTransformsAtTime gives for it and
// shown where ComputeMaskAtTime keeps it, computed here from the stage: every
// pixel whose centre lies well inside a shown bar, as the camera projects it,
// glows, and every pixel well outside every shown bar is dark, those inside
// the hidden bars among them.

#include "Support/CoverageStages.h"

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

// The instancer, with the attribute lines `attributes` beside its
// prototypes, protoIndices and positions.
std::string InstancerStage(const std::string &attributes) {
    std::string positions;
    for (const auto &p : kPositions) positions += (positions.empty() ? "" : ", ") + Vec(p[0], p[1], 0);
    std::string s = Material("glow", Lambert("        color3f inputs:diffuseColor = (0, 0, 0)\n"
                                             "        color3f inputs:emissiveColor = (1, 1, 1)\n"));
    s += "def PointInstancer \"pi\"\n{\n    rel prototypes = [</World/pi/bar>]\n"
         "    int[] protoIndices = [0, 0, 0, 0, 0, 0]\n    point3f[] positions = [" + positions + "]\n" + attributes;
    s += "    def Mesh \"bar\" (\n        prepend apiSchemas = [\"MaterialBindingAPI\"]\n    )\n    {\n"
         "        int[] faceVertexCounts = [4]\n        int[] faceVertexIndices = [0, 1, 2, 3]\n"
         "        point3f[] points = [";
    for (int c = 0; c < 4; ++c) s += (c ? ", " : "") + Vec(kBar[c][0], kBar[c][1], kBar[c][2]);
    s += "]\n        rel material:binding = </World/glow>\n    }\n}\n";
    return Stage(s);
}

constexpr int kSize = 128;

// The stage's instances against its render: each shown one covers the
// pixels well inside it, and every pixel well outside all shown ones is
// dark; each hidden one is still given pixels of its own to be dark on.
void ExpectInstancesAsTheSchemaSays(const UsdStageRefPtr &stage, usd::Population population) {
    const UsdGeomPointInstancer instancer(stage->GetPrimAtPath(SdfPath("/World/pi")));
    VtMatrix4dArray transforms;
    ASSERT_TRUE(instancer.ComputeInstanceTransformsAtTime(&transforms, UsdTimeCode::EarliestTime(),
                                                          UsdTimeCode::EarliestTime(),
                                                          UsdGeomPointInstancer::IncludeProtoXform,
                                                          UsdGeomPointInstancer::IgnoreMask));
    ASSERT_EQ(transforms.size(), 6u);
    const std::vector<bool> mask = instancer.ComputeMaskAtTime(UsdTimeCode::EarliestTime());
    const GfMatrix4d world = instancer.ComputeLocalToWorldTransform(UsdTimeCode::EarliestTime());
    std::vector<coverage::FilmPolygon> shown, hidden;
    std::vector<size_t> shownIndex, hiddenIndex;
    for (size_t i = 0; i < transforms.size(); ++i) {
        coverage::FilmPolygon bar;
        for (const GfVec3d &corner : kBar)
            bar.push_back(coverage::Project((transforms[i] * world).Transform(corner), kSize));
        const bool show = mask.empty() || mask[i];
        (show ? shown : hidden).push_back(bar);
        (show ? shownIndex : hiddenIndex).push_back(i);
    }

    HydraSession session(stage, population);
    hydra_scene::UseReferenceSettings(session);
    const std::vector<compute::float4> picture = session.Render(kSize, kSize);
    ASSERT_EQ(picture.size(), size_t(kSize) * kSize);
    // A pixel's box filter reaches half a pixel; a margin of 1.5 keeps
    // every pixel read clear of an edge.
    constexpr double kMargin = 1.5;
    std::vector<int> inside(shown.size(), 0), darkInside(hidden.size(), 0);
    int dark = 0, wrong = 0;
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            const GfVec2d centre(px + 0.5, py + 0.5);
            double nearest = -1e30;
            size_t which = 0;
            for (size_t b = 0; b < shown.size(); ++b)
                if (const double d = coverage::Inside(shown[b], centre); d > nearest) nearest = d, which = b;
            const float value = picture[size_t(py) * kSize + size_t(px)].x;
            if (nearest >= kMargin) {
                ++inside[which];
                if (!(value > 0.5f) && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << px << ", " << py << ") inside instance " << shownIndex[which]
                                  << " reads " << value;
            } else if (nearest <= -kMargin) {
                ++dark;
                for (size_t h = 0; h < hidden.size(); ++h)
                    darkInside[h] += coverage::Inside(hidden[h], centre) >= kMargin;
                if (!(value < 0.5f) && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << px << ", " << py << ") outside every shown instance reads " << value;
            }
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(dark, kSize * kSize / 2);
    // Each bar covers pixels of its own well inside it (21 x 5 when it
    // faces the camera, 16 turned 60 degrees away).
    for (size_t b = 0; b < shown.size(); ++b) EXPECT_GE(inside[b], 10) << "instance " << shownIndex[b];
    for (size_t h = 0; h < hidden.size(); ++h) EXPECT_GE(darkInside[h], 10) << "hidden instance " << hiddenIndex[h];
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
        ExpectInstancesAsTheSchemaSays(StageFromText(InstancerStage(c.rotations)), GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(Population, InstancerOrientations,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

class InstancerScales : public HydraPopulationTest {};

TEST_P(InstancerScales, EachInstanceIsScaledAsTheSchemasTransformsSay) {
    // Larger, thinner and thicker, mirrored in x, mirrored in y (and
    // thicker), longer, and deep (which shows once a turn about y tips it).
    const std::string scales = "    float3[] scales = [(1.5, 1.5, 1), (0.8, 2.5, 1), (-1, 1, 1), (1, -1.5, 1), "
                               "(2, 1, 1), (1.1, 1.2, 3)]\n";
    const struct {
        const char *what;
        std::string attributes;
    } cases[] = {
        {"scales alone", scales},
        {"scales, then orientationsf", scales + "    quatf[] orientationsf = " + QuatArray(Rotations()) + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectInstancesAsTheSchemaSays(StageFromText(InstancerStage(c.attributes)), GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(Population, InstancerScales,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

class InstancerMasks : public HydraPopulationTest {};

TEST_P(InstancerMasks, EachInstanceIsShownOrHiddenAsComputeMaskAtTimeSays) {
    const std::string turns = "    quatf[] orientationsf = " + QuatArray(Rotations()) + "\n";
    const std::string ids = "    int64[] ids = [15, 3, 7, 0, 9, 2]\n";
    const struct {
        const char *what;
        std::string attributes;
        VtInt64Array inactive; // the inactiveIds metadata, through DeactivateIds
        long hides;            // instances
    } cases[] = {
        {"invisibleIds by index", turns + "    int64[] invisibleIds = [1, 4]\n", {}, 2},
        {"invisibleIds by id, one of no instance", turns + ids + "    int64[] invisibleIds = [7, 2, 99]\n", {}, 2},
        {"inactiveIds by index", turns, {0, 3}, 2},
        {"inactiveIds and invisibleIds by id", turns + ids + "    int64[] invisibleIds = [9]\n", {15, 0}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const UsdStageRefPtr stage = StageFromText(InstancerStage(c.attributes));
        const UsdGeomPointInstancer instancer(stage->GetPrimAtPath(SdfPath("/World/pi")));
        if (!c.inactive.empty()) {
            ASSERT_TRUE(instancer.DeactivateIds(c.inactive));
        }
        const std::vector<bool> mask = instancer.ComputeMaskAtTime(UsdTimeCode::EarliestTime());
        EXPECT_EQ(std::count(mask.begin(), mask.end(), false), c.hides) << "the mask USD computes";
        ExpectInstancesAsTheSchemaSays(stage, GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(Population, InstancerMasks,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
