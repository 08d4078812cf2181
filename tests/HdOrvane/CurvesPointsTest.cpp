// The basis-curves and points prims as the core curve and point set show
// them.

#include "Support/HydraSession.h"

#include "HdKsBasisCurves.h"
#include "HdKsPoints.h"

#include "gf/GfVec2f.h"
#include "Scene/Curve.h"
#include "Scene/Points.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// GoogleTest builds a new fixture for each test, so each one gets its own session, scene and
// index, and paths used in one test cannot clash with another's. Only the environment is shared
// across the suite.
class HydraCurvesPoints : public ::testing::Test {
protected:
    // Runs before the first fixture is constructed, so the environment exists before any session
    // does; the teardown runs after the last session is gone.
    static void SetUpTestSuite() { environment = new HydraEnvironment(); }
    static void TearDownTestSuite() { delete environment; }

    // Two strands of 4 and 3 points along x.
    std::shared_ptr<Curve> Curves(const std::string &path, const VtValue &widths, VtValue uv = VtValue()) {
        // Each call within a test needs a path of its own, since the curve is inserted as a new
        // prim.
        const SdfPath id(path);
        VtVec3fArray points;
        for (int i = 0; i < 7; ++i) points.push_back(GfVec3f(float(i), 0, 0));
        session.scene->Set(id, HdTokens->points, VtValue(points));
        // An empty value leaves the primvar unauthored, which is how a caller asks for the
        // defaults.
        if (!widths.IsEmpty()) session.scene->Set(id, HdTokens->widths, widths);
        if (!uv.IsEmpty()) session.scene->Set(id, TfToken("uv"), uv);
        // The counts 4 + 3 use up the seven points in order, so the second strand starts at point
        // 4.
        session.scene->SetBasisCurvesTopology(
            id, HdBasisCurvesTopology(TfToken("linear"), TfToken(), TfToken("nonperiodic"), VtIntArray{4, 3}, {}));
        // The primvars and topology must be in the scene by now: the first sync converts the
        // curve, and later edits do not reach it.
        session.index->InsertRprim(HdPrimTypeTokens->basisCurves, session.scene.get(), id);
        session.index->SyncAll();
        return static_cast<HdKsBasisCurves *>(session.index->GetRprim(id))->CoreCurve();
    }

    static HydraEnvironment *environment;
    HydraSession session;
};
HydraEnvironment *HydraCurvesPoints::environment = nullptr;

TEST_F(HydraCurvesPoints, WidthsBecomeRadii) {
    // A radius is half a width and sits in the control point's w. One width serves all seven
    // points; an array of neither one nor seven entries falls back to its first, so {0.4, 0.2}
    // gives 0.2 everywhere.
    const struct {
        const char *what;
        VtValue widths;
        std::vector<float> radii;
    } cases[] = {
        {"per point", VtValue(VtFloatArray{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}),
         {0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f}},
        {"one width", VtValue(VtFloatArray{0.3f}), std::vector<float>(7, 0.15f)},
        {"none", VtValue(), std::vector<float>(7, 0.00085f)},
        {"another length", VtValue(VtFloatArray{0.4f, 0.2f}), std::vector<float>(7, 0.2f)},
    };
    int n = 0;
    for (const auto &c : cases) {
        auto curve = Curves("/curves" + std::to_string(n++), c.widths);
        EXPECT_EQ(curve->strandSizes, (std::vector<uint32_t>{4, 3})) << c.what;
        ASSERT_EQ(curve->controlPoints.size(), 7u) << c.what;
        for (size_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(curve->controlPoints[i].w, c.radii[i]) << c.what << " " << i;
    }
}

TEST_F(HydraCurvesPoints, CurvesConvertOnceWithUvsPerStrand) {
    VtVec2fArray uv;
    for (int i = 0; i < 7; ++i) uv.push_back(GfVec2f(float(i), 0.0f));
    auto curve = Curves("/c", VtValue(), VtValue(uv));
    const Primvar &strands = curve->primvars.at("uv");
    ASSERT_EQ(strands.numElements, 2u);
    EXPECT_EQ(strands.Elements<float>()[0], 0.0f);
    // Elements are read as flat floats, two to a uv, so index 2 is the u of the second strand,
    // taken from point 4.
    EXPECT_EQ(strands.Elements<float>()[2], 4.0f) << "the uv of each strand's first point";
    session.scene->Set(SdfPath("/c"), HdTokens->points, VtValue(VtVec3fArray(7, GfVec3f(9, 9, 9))));
    // Without the dirty mark the sync would pass the prim by, and the checks below would hold
    // without testing anything.
    session.index->MarkRprimDirty(SdfPath("/c"), 0x7FFFFF);
    session.index->SyncAll();
    EXPECT_EQ(curve->controlPoints[0].x, 0.0f) << "a converted curve does not change";
    EXPECT_EQ(curve->motionTransforms.size(), 1u);
}

TEST_F(HydraCurvesPoints, LongStrandsAreResampledAndMotionSamplesKept) {
    const SdfPath id("/long");
    // The three samples differ only in y (0, 1 and 2), so a control point's y tells which sample
    // it came from.
    VtVec3fArray open, close, middle;
    for (int i = 0; i < 20; ++i) {
        open.push_back(GfVec3f(float(i), 0, 0));
        middle.push_back(GfVec3f(float(i), 1, 0));
        close.push_back(GfVec3f(float(i), 2, 0));
    }
    session.scene->SetPrimvarSamples(id, HdTokens->points,
                                     {{-0.25f, VtValue(open)}, {0.0f, VtValue(middle)}, {0.25f, VtValue(close)}});
    session.scene->SetBasisCurvesTopology(
        id, HdBasisCurvesTopology(TfToken("linear"), TfToken(), TfToken("nonperiodic"), VtIntArray{20}, {}));
    session.index->InsertRprim(HdPrimTypeTokens->basisCurves, session.scene.get(), id);
    session.index->SyncAll();
    auto curve = static_cast<HdKsBasisCurves *>(session.index->GetRprim(id))->CoreCurve();
    // The single strand of 20 points comes out as 8.
    EXPECT_EQ(curve->strandSizes, std::vector<uint32_t>{8});
    ASSERT_EQ(curve->controlPoints.size(), 8u);
    // The points from the sample at 0, the second positions from the last.
    EXPECT_EQ(curve->controlPoints[0].y, 1.0f);
    ASSERT_EQ(curve->endPositions.size(), 8u);
    EXPECT_EQ(curve->endPositions[0].y, 2.0f);
}

TEST_F(HydraCurvesPoints, PointsTakeHalfTheFirstWidthAndOnlyTheirDirtyParts) {
    const SdfPath id("/dots");
    session.scene->Set(id, HdTokens->points, VtValue(VtVec3fArray(100, GfVec3f(1, 2, 3))));
    session.index->InsertRprim(HdPrimTypeTokens->points, session.scene.get(), id);
    session.index->SyncAll();
    auto *prim = static_cast<HdKsPoints *>(session.index->GetRprim(id));
    EXPECT_FLOAT_EQ(prim->CorePoints()->radius, 0.01f) << "no widths: the core's default";
    session.scene->Set(id, HdTokens->widths, VtValue(VtFloatArray{0.4f}));
    session.scene->Set(id, HdTokens->points, VtValue(VtVec3fArray(3, GfVec3f(0, 0, 0))));
    // Cleared so that the flag checked below can only come from the second sync, not from the
    // insertion.
    HdKsRenderState::Get()->dirtyFlags = 0;
    // Both widths and points changed in the scene, but only widths are marked, so the radius
    // becomes 0.4 / 2 while the 100 old points stay.
    session.index->MarkRprimDirty(id, HdChangeTracker::DirtyWidths);
    session.index->SyncAll();
    EXPECT_FLOAT_EQ(prim->CorePoints()->radius, 0.2f);
    EXPECT_EQ(prim->CorePoints()->points.size(), 100u) << "points not dirty";
    EXPECT_NE(HdKsRenderState::Get()->dirtyFlags & HdKsRenderState::DirtyMeshes, 0u);
    // Removal destroys the prim, so `prim` must not be used after this; the pending removal is
    // looked up by path instead.
    session.index->RemoveRprim(id);
    EXPECT_EQ(HdKsRenderState::Get()->PendingFor(session.Core().GetScene()).removals.at("/dots"), RemovalKind::Points);
}

} // namespace
} // namespace orvane::test
