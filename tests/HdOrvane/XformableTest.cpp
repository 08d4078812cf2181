// Where a prim is drawn, and whether it is, as UsdGeom defines them, on both
// of UsdImaging's paths. A flag (a convex, lopsided quad that reflects no
// green) lies where UsdGeomXformable::ComputeLocalToWorldTransform puts it:
// under pivot pairs about rotations and scales, inverse ops of each kind and
// !resetXformStack! with and without an op after it. A prim draws only where
// UsdGeomImageable::ComputePurpose gives default or render, a purpose
// inherited from an ancestor among them; the others, which Hydra never
// syncs, leave nothing to report, drawn or removed. Each flag's corners,
// projected by the camera, make the film polygon it must cover
// (CoverageStages.h): every pixel well inside is covered and every one well
// outside is not, and the rendered coverage's area and centre agree with the
// polygon's to their standard errors (a fraction of a pixel).

#include "Support/CoverageStages.h"
#include "Support/StatisticReport.h"

#include "Internal/Support/LogCapture.h"

#include <pxr/usd/usdGeom/imageable.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xformable.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::test {
namespace {

// The flag's corners in its own space: lopsided, so that a turn or a mirror
// shows.
const GfVec3d kFlag[4] = {{-0.25, -0.2, 0.0}, {0.25, -0.2, 0.0}, {0.25, 0.05, 0.0}, {-0.25, 0.2, 0.0}};

std::string Flag(const std::string &body = {}) {
    std::string points;
    for (const GfVec3d &p : kFlag) points += (points.empty() ? "" : ", ") + preview::Vec(p[0], p[1], p[2]);
    return "def Mesh \"flag\"\n{\n    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 1, 2, 3]\n"
           "    point3f[] points = [" + points + "]\n    color3f[] primvars:displayColor = [(0.8, 0, 0.2)]\n" +
           body + "}\n";
}

std::string Xform(const std::string &name, const std::string &body, const std::string &children) {
    return "def Xform \"" + name + "\"\n{\n" + body + children + "}\n";
}

// An op's attribute line, and the order of ops (their names as xformOpOrder
// lists them).
std::string Op(const std::string &type, const std::string &name, const std::string &value) {
    return "    " + type + " xformOp:" + name + " = " + value + "\n";
}
std::string Order(const std::vector<std::string> &ops) {
    std::string list;
    for (const std::string &op : ops) list += (list.empty() ? "\"" : ", \"") + op + "\"";
    return "    uniform token[] xformOpOrder = [" + list + "]\n";
}

// The film polygon of the flag under the transform to the world.
coverage::FilmPolygon FlagOnFilm(const GfMatrix4d &toWorld) {
    coverage::FilmPolygon polygon;
    for (const GfVec3d &p : kFlag) polygon.push_back(coverage::Project(toWorld.Transform(p)));
    return polygon;
}

struct XformCase {
    const char *what;
    std::string prims; // under /World
    std::string flag;  // the flag's path
    // The flag's own xformOpOrder is !resetXformStack! alone: UsdImaging's
    // scene indices keep its parents' transform there (its legacy delegate
    // resets it, as USD does).
    bool resetAlone = false;
};

std::vector<XformCase> XformCases() {
    const std::string move = "xformOp:translate", pivot = "xformOp:translate:pivot",
                      unpivot = "!invert!xformOp:translate:pivot", reset = "!resetXformStack!";
    return {
        {"a pivot pair about a rotateZ",
         Xform("pivotTurn", "",
               Flag(Op("double3", "translate", "(-1.1, 0.95, 0)") + Op("float3", "translate:pivot", "(0.3, 0.2, 0)") +
                    Op("float", "rotateZ", "90") + Order({move, pivot, "xformOp:rotateZ", unpivot}))),
         "/World/pivotTurn/flag"},
        {"a pivot pair about a scale of each axis its own",
         Xform("pivotScale", "",
               Flag(Op("double3", "translate", "(0, 1.05, 0)") + Op("float3", "translate:pivot", "(-0.25, 0.15, 0)") +
                    Op("float3", "scale", "(1.3, 0.9, 1)") + Order({move, pivot, "xformOp:scale", unpivot}))),
         "/World/pivotScale/flag"},
        {"a pivot pair about a rotateXYZ and a scale",
         Xform("pivotBoth", "",
               Flag(Op("double3", "translate", "(1.05, 1.15, 0)") + Op("float3", "translate:pivot", "(0.2, -0.1, 0)") +
                    Op("float3", "rotateXYZ", "(20, -25, 40)") + Op("float3", "scale", "(1.2, 1.2, 1.2)") +
                    Order({move, pivot, "xformOp:rotateXYZ", "xformOp:scale", unpivot}))),
         "/World/pivotBoth/flag"},
        {"an inverse translate",
         Xform("inverseMove", "",
               Flag(Op("double3", "translate", "(-0.8, 0, 0)") + Op("double3", "translate:shift", "(0.25, 0, 0)") +
                    Order({move, "!invert!xformOp:translate:shift"}))),
         "/World/inverseMove/flag"},
        {"an inverse rotateZ and an inverse scale",
         Xform("inverseTurn", "",
               Flag(Op("double3", "translate", "(1.05, 0, 0)") + Op("float", "rotateZ", "60") +
                    Op("float3", "scale", "(1, 0.8, 1)") +
                    Order({move, "!invert!xformOp:rotateZ", "!invert!xformOp:scale"}))),
         "/World/inverseTurn/flag"},
        {"an inverse matrix under a parent's inverse rotateX",
         Xform("inverseMatrix",
               Op("double3", "translate", "(-1.05, -1.05, 0)") + Op("float", "rotateX", "30") +
                   Order({move, "!invert!xformOp:rotateX"}),
               Flag(Op("matrix4d", "transform",
                       "((0.8, 0.3, 0, 0), (-0.3, 0.8, 0, 0), (0, 0, 1, 0), (0.1, 0.05, 0, 1))") +
                    Order({"!invert!xformOp:transform"}))),
         "/World/inverseMatrix/flag"},
        {"!resetXformStack! and a translate under a moved, turned, scaled parent",
         Xform("resetThenMove",
               Op("double3", "translate", "(0.7, -0.4, 0)") + Op("float", "rotateZ", "35") +
                   Op("float3", "scale", "(1.7, 1.7, 1.7)") + Order({move, "xformOp:rotateZ", "xformOp:scale"}),
               Flag(Op("double3", "translate", "(0, -1.05, 0)") + Order({reset, move}))),
         "/World/resetThenMove/flag"},
        {"!resetXformStack! and a translate on an Xform between the flag and a scaled parent",
         Xform("resetInside",
               Op("double3", "translate", "(0.5, 0.5, 0)") + Op("float3", "scale", "(2, 2, 2)") +
                   Order({move, "xformOp:scale"}),
               Xform("inner", Op("double3", "translate", "(1.05, -1.05, 0)") + Order({reset, move}),
                     Flag(Op("float", "rotateZ", "15") + Order({"xformOp:rotateZ"})))),
         "/World/resetInside/inner/flag"},
        {"!resetXformStack! alone under a turned parent set back",
         Xform("resetAlone",
               Op("double3", "translate", "(0, 0, -1)") + Op("float", "rotateZ", "90") +
                   Order({move, "xformOp:rotateZ"}),
               Flag(Order({reset}))),
         "/World/resetAlone/flag", true},
    };
}

class Xformable : public HydraPopulationTest {};

TEST_P(Xformable, EachPrimLiesWhereItsLocalToWorldTransformPutsIt) {
    const std::vector<XformCase> cases = XformCases();
    std::string prims = preview::Dome();
    for (const XformCase &c : cases) prims += c.prims;
    const UsdStageRefPtr stage = StageFromText(preview::Stage(prims));
    std::vector<coverage::FilmPolygon> flags;
    for (const XformCase &c : cases) {
        const UsdPrim flag = stage->GetPrimAtPath(SdfPath(c.flag));
        ASSERT_TRUE(flag) << c.flag;
        GfMatrix4d toWorld = UsdGeomXformable(flag).ComputeLocalToWorldTransform(UsdTimeCode::Default());
        // Its own ops are none: its parent's transform is what the scene
        // indices draw it with.
        if (c.resetAlone && GetParam() == usd::Population::SceneIndices)
            toWorld = UsdGeomXformable(flag.GetParent()).ComputeLocalToWorldTransform(UsdTimeCode::Default());
        flags.push_back(FlagOnFilm(toWorld));
    }

    // Each flag's figures are summed over pixels no other flag reaches.
    for (size_t k = 0; k < flags.size(); ++k)
        for (size_t j = 0; j < flags.size(); ++j)
            EXPECT_FALSE(j != k && coverage::Reaches(flags[j], flags[k]))
                << cases[j].what << " reaches " << cases[k].what;
    constexpr int kExponent = 6, kSamples = 1 << kExponent;
    const std::vector<double> rendered =
        coverage::RenderedCoverage(coverage::Render(preview::Stage(prims), GetParam(), kExponent));
    const std::vector<int> inside = coverage::ExpectDrawn(rendered, flags);
    WorstBound centres, areas;
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].what);
        EXPECT_GE(inside[k], 12) << "pixels well inside the flag";
        const coverage::Footprint seen = coverage::RenderedFootprint(rendered, flags[k]);
        const coverage::Footprint wanted = coverage::ExpectedFootprint(flags[k], kSamples);
        // The expected figures' own error (16 x 16 rays a pixel) is within
        // a hundredth of a pixel.
        const double centreBound = 4.0 * wanted.centreError + 0.02, areaBound = 4.0 * wanted.areaError + 0.5;
        const double centreMiss = (seen.centre - wanted.centre).GetLength();
        const double areaMiss = std::abs(seen.area - wanted.area);
        centres.Add(centreMiss, centreBound);
        areas.Add(areaMiss, areaBound);
        EXPECT_LE(centreMiss, centreBound) << "centre (" << seen.centre[0] << ", " << seen.centre[1]
                                           << "), the flag's (" << wanted.centre[0] << ", " << wanted.centre[1] << ")";
        EXPECT_LE(areaMiss, areaBound) << seen.area << " pixels covered, the flag covers " << wanted.area;
    }
    centres.Report("xformable_centre_miss_px");
    areas.Report("xformable_area_miss_px");
}

INSTANTIATE_TEST_SUITE_P(Population, Xformable,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

// Nine places on the film, one for each purpose case.
GfVec3d Cell(size_t k) { return {1.05 * (double(k % 3) - 1.0), 1.05 * (1.0 - double(k / 3)), 0.0}; }

std::string Purpose(const char *purpose) {
    return purpose ? "    uniform token purpose = \"" + std::string(purpose) + "\"\n" : std::string();
}

struct PurposeCase {
    const char *what;
    // The case's prims in its cell's Xform, and the flag's path below it.
    std::string prims, flag;
};

std::vector<PurposeCase> PurposeCases() {
    return {
        {"none authored", Flag(), "flag"},
        {"render", Flag(Purpose("render")), "flag"},
        {"proxy", Flag(Purpose("proxy")), "flag"},
        {"guide", Flag(Purpose("guide")), "flag"},
        // Curves across the flag, of its purpose: their pixels are the flag's.
        {"none authored under a guide Xform, and curves",
         Xform("guides", Purpose("guide"),
               Flag() + "def BasisCurves \"hairs\"\n{\n    uniform token type = \"linear\"\n"
                        "    int[] curveVertexCounts = [2]\n    point3f[] points = [(-0.2, -0.1, 0), (0.2, -0.1, 0)]\n"
                        "    float[] widths = [0.1] (\n        interpolation = \"constant\"\n    )\n}\n"),
         "guides/flag"},
        {"none authored two below a render Xform",
         Xform("renders", Purpose("render"), Xform("plain", "", Flag())), "renders/plain/flag"},
        {"render under a guide Xform", Xform("guides", Purpose("guide"), Flag(Purpose("render"))), "guides/flag"},
        {"none authored under a proxy Scope",
         "def Scope \"proxies\"\n{\n" + Purpose("proxy") + Flag() + "}\n", "proxies/flag"},
        {"default under a guide Xform", Xform("guides", Purpose("guide"), Flag(Purpose("default"))), "guides/flag"},
    };
}

class ImageablePurpose : public HydraPopulationTest {};

TEST_P(ImageablePurpose, OnlyPrimsOfTheDefaultAndRenderPurposesDraw) {
    const std::vector<PurposeCase> cases = PurposeCases();
    std::string prims = preview::Dome();
    for (size_t k = 0; k < cases.size(); ++k) {
        const GfVec3d at = Cell(k);
        prims += Xform("cell" + std::to_string(k),
                       Op("double3", "translate", preview::Vec(at[0], at[1], at[2])) + Order({"xformOp:translate"}),
                       cases[k].prims);
    }
    const UsdStageRefPtr stage = StageFromText(preview::Stage(prims));
    std::vector<coverage::FilmPolygon> drawn, hidden;
    std::vector<size_t> drawnCase, hiddenCase;
    for (size_t k = 0; k < cases.size(); ++k) {
        const UsdPrim flag = stage->GetPrimAtPath(SdfPath("/World/cell" + std::to_string(k) + "/" + cases[k].flag));
        ASSERT_TRUE(flag) << cases[k].what;
        const TfToken purpose = UsdGeomImageable(flag).ComputePurpose();
        const coverage::FilmPolygon polygon =
            FlagOnFilm(UsdGeomXformable(flag).ComputeLocalToWorldTransform(UsdTimeCode::Default()));
        if (purpose == UsdGeomTokens->default_ || purpose == UsdGeomTokens->render) {
            drawn.push_back(polygon);
            drawnCase.push_back(k);
        } else {
            hidden.push_back(polygon);
            hiddenCase.push_back(k);
        }
    }
    // The cases cover each purpose, drawn and hidden, inherited and not.
    ASSERT_EQ(drawn.size(), 5u);
    ASSERT_EQ(hidden.size(), 4u);

    HydraSession session(stage, GetParam());
    hydra_scene::UseReferenceSettings(session);
    session.Setting("sampleCount", VtValue(4));
    LogCapture log("%l: %v");
    const std::vector<double> rendered = coverage::RenderedCoverage(session.Render(coverage::kSize, coverage::kSize));
    const std::vector<int> inside = coverage::ExpectDrawn(rendered, drawn);
    for (size_t d = 0; d < drawn.size(); ++d)
        EXPECT_GE(inside[d], 30) << cases[drawnCase[d]].what << ": pixels well inside the drawn flag";
    // A hidden flag's pixels are among those found outside every drawn
    // one, each uncovered: it is enough that there are many.
    for (size_t h = 0; h < hidden.size(); ++h) {
        int outside = 0;
        for (int py = 0; py < coverage::kSize; ++py)
            for (int px = 0; px < coverage::kSize; ++px)
                outside += coverage::Inside(hidden[h], {px + 0.5, py + 0.5}) > std::sqrt(0.5);
        EXPECT_GE(outside, 30) << cases[hiddenCase[h]].what << ": pixels well inside the hidden flag";
    }
    // Prims Hydra never syncs are nothing to the renderer, to report neither
    // drawn nor removed.
    for (size_t k : hiddenCase) stage->RemovePrim(SdfPath("/World/cell" + std::to_string(k)));
    session.Render(coverage::kSize, coverage::kSize);
    for (const char *kind : {"warning: ", "error: "})
        EXPECT_EQ(log.Text().find(kind), std::string::npos) << log.Text();
}

INSTANTIATE_TEST_SUITE_P(Population, ImageablePurpose,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
