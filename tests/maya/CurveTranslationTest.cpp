// The curve pass on the fake Maya: Paint Effects lines and interactive
// grooms into core curves (counts, widths, the origin offset, records for
// the shutter-end pass), the backend and selection rules, and the second
// samples of the shutter-end pass, split over the pieces of a divided curve.

#include "Support/Concat.h"
#include "Support/MayaMeshes.h"
#include "Support/MayaPluginFixture.h"

#include "translator/SceneDelegate.h"

#include "FakeCurves.h"
#include "FakeXGen.h"

#include "Scene/Curve.h"

#include <memory>
#include <numeric>

namespace orvane::test {
namespace {

using orvane_maya::SceneDelegate;

// Points run up the y axis at the given x, and point i has width + i, so a mixed-up order shows in
// both values: with the default, point 3 has width 3.5. Zero points make an empty line.
fakemaya::PaintEffectsLine Line(int points, double x, double width = 0.5) {
    fakemaya::PaintEffectsLine line;
    for (int i = 0; i < points; ++i) {
        line.points.emplace_back(x, i, 0.0);
        line.widths.push_back(width + i);
    }
    return line;
}

// `strands` strands of `points` points each in one batch, strand s at x = s.
fakexgen::SplineBatch Strands(unsigned strands, unsigned points, float y = 0.0f) {
    fakexgen::SplineBatch b;
    for (unsigned s = 0; s < strands; ++s) {
        for (unsigned j = 0; j < points; ++j) {
            b.points.push_back({static_cast<float>(s), y + static_cast<float>(j), 0.0f});
            // A full width of 0.2, of which the curve is expected to carry half.
            b.widths.push_back(0.2f);
        }
        b.lengths.push_back(points);
    }
    return b;
}

// Strokes and grooms are put on the fake Maya with data keyed by frame, a delegate turns them into
// curves in a scene, and the tests read the curves together with the delegate's records, pieces
// and paths. Table tests build their own Scene and SceneDelegate for each case in place of the
// members.
class CurveTranslation : public MayaPluginTest {
protected:
    void SetUp() override {
        MayaPluginTest::SetUp();
        fakexgen::Reset();
        // The curve pass adds nothing without render globals, so they have to exist before a test
        // translates.
        globals = Globals();
    }
    MObject globals;
    Scene scene{"target", true};
    // Takes the address of scene, so it is declared after it: built later and destroyed first.
    SceneDelegate delegate{&scene, false};

    // Gives the lines for frame 0. A test that wants another shape at the shutter's end sets lines
    // for frame 1 on the returned shape.
    MObject AddStroke(const std::string &name, const std::vector<fakemaya::PaintEffectsLine> &lines) {
        MObject transform = fakemaya::CreateNode("transform", name);
        MObject shape = fakemaya::CreateNode("stroke", name + "Shape", transform);
        fakemaya::SetPaintEffectsLines(shape, 0.0, lines);
        return shape;
    }
    // The map goes from frame to spline batches. An empty map leaves outRenderData unset, which
    // stands for a groom that has no data yet.
    MObject AddGroom(const std::string &name, const std::map<double, std::vector<fakexgen::SplineBatch>> &data) {
        MObject transform = fakemaya::CreateNode("transform", name);
        MObject shape = fakemaya::CreateNode("xgmSplineDescription", name + "Shape", transform);
        if (!data.empty()) fakemaya::SetPluginData(shape, "outRenderData", fakexgen::SplineData(data));
        return shape;
    }
    // The pass, then the shutter-end pass at frame 1 as the fills run it.
    void Translate(bool motion) {
        delegate.ParseSets();
        delegate.ParseCurve(motion, 1.0f);
        if (!motion) return;
        // The end samples are read at the current frame, so time moves to 1 before the motion pass
        // and back to 0 after it.
        fakemaya::SetCurrentFrame(1.0);
        delegate.ParseCurveMotion();
        fakemaya::SetCurrentFrame(0.0);
    }
};

TEST_F(CurveTranslation, PaintEffectsLinesKeepTheirWidthsAndGetTheOffset) {
    // The empty middle line keeps its place in strandSizes but adds no points, so the third line
    // starts at control point 4 and the total is 4 + 0 + 6 = 10.
    MObject stroke = AddStroke("stroke1", {Line(4, 1.0), Line(0, 2.0), Line(6, 3.0)});
    MObject engine = AddShadingEngine("hairSG", "hairShader");
    fakemaya::AssignShadingGroup(stroke, engine);
    delegate.originOffset = {0.0f, 0.0f, -5.0f};
    Translate(false);

    auto curve = scene.GetCurve("|stroke1|stroke1Shape");
    ASSERT_TRUE(curve) << "Paint Effects keeps Maya's separators";
    EXPECT_EQ(curve->strandSizes, (std::vector<uint32_t>{4, 0, 6}));
    ASSERT_EQ(curve->controlPoints.size(), 10u);
    EXPECT_FLOAT_EQ(curve->controlPoints[0].x, 1.0f);
    EXPECT_FLOAT_EQ(curve->controlPoints[0].z, -5.0f);
    EXPECT_FLOAT_EQ(curve->controlPoints[3].w, 3.5f) << "the full line width";
    EXPECT_FLOAT_EQ(curve->controlPoints[4].x, 3.0f);
    EXPECT_EQ(curve->materialId, "hairShader");
    EXPECT_EQ(curve->GetVisibilityMask(), RAY_MASK_ALL);
    EXPECT_TRUE(curve->endPositions.empty());
    ASSERT_EQ(delegate.curveMotionRecords.size(), 1u);
    EXPECT_TRUE(delegate.curveMotionRecords[0].isPaintEffects);
    // A record points straight at the scene's curve, so it must not be used once the scene is
    // gone.
    EXPECT_EQ(delegate.curveMotionRecords[0].curve, curve.get());
    // A curve that wasn't divided lists itself as its one piece.
    EXPECT_EQ(delegate.curvePieces.at(curve->id), std::vector<std::string>{curve->id});
    EXPECT_EQ(delegate.geometryPaths.size(), 1u);
}

TEST_F(CurveTranslation, SourcesWithoutDataAndHiddenSources) {
    AddStroke("empty", {});
    // It has two points to draw, so visibility alone keeps it out.
    MObject hidden = AddStroke("hidden", {Line(2, 0.0)});
    fakemaya::SetVisible(hidden, false);
    MObject groom = AddGroom("unloaded", {});
    Translate(false);
    EXPECT_FALSE(scene.GetCurve("|empty|emptyShape")) << "no main line, no curve";
    EXPECT_FALSE(scene.GetCurve("|hidden|hiddenShape"));
    auto g = scene.GetCurve("|unloaded|unloadedShape");
    ASSERT_TRUE(g) << "a groom without spline data is still added";
    EXPECT_TRUE(g->strandSizes.empty());
    ASSERT_EQ(delegate.curveMotionRecords.size(), 1u);
    EXPECT_FALSE(delegate.curveMotionRecords[0].isPaintEffects);
    EXPECT_EQ(delegate.geometryPaths.count(fakemaya::PathOf(groom)), 1u);
}

TEST_F(CurveTranslation, GroomStrandsCarryHalfTheirWidth) {
    AddGroom("groom", {{0.0, {Strands(2, 3), Strands(1, 4, 10.0f)}}});
    delegate.originOffset = {1.0f, 0.0f, 0.0f};
    Translate(false);
    auto curve = scene.GetCurve("|groom|groomShape");
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->strandSizes, (std::vector<uint32_t>{3, 3, 4}));
    ASSERT_EQ(curve->controlPoints.size(), 10u);
    // Strand 0 takes points 0 to 2, so point 3 is the root of strand 1.
    EXPECT_FLOAT_EQ(curve->controlPoints[3].x, 2.0f) << "strand 1 at x = 1, plus the offset";
    // Point 6 opens the second batch, whose strand starts at y = 10.
    EXPECT_FLOAT_EQ(curve->controlPoints[6].y, 10.0f);
    EXPECT_FLOAT_EQ(curve->controlPoints[9].w, 0.1f);
}

TEST_F(CurveTranslation, NoCurvesWithoutRenderGlobals) {
    AddStroke("stroke1", {Line(3, 0.0)});
    fakemaya::RemoveNode(globals);
    // Left as if from an earlier pass. The pass clears it even though it ends without adding a
    // curve.
    delegate.curvePieces["stale"] = {"stale"};
    Translate(false);
    EXPECT_FALSE(scene.GetCurve("|stroke1|stroke1Shape"));
    EXPECT_TRUE(delegate.curvePieces.empty());
    EXPECT_TRUE(delegate.curveMotionRecords.empty());
}

TEST_F(CurveTranslation, TheGlobalsBackendChoiceDoesNotDecide) {
    // The core runs on the CPU; the globals still say DirectX, as they do
    // when a motion-blurred frame moved to another backend.
    fakemaya::SetInt(globals, "backendType", 0);
    AddStroke("stroke1", {Line(3, 0.0)});
    Translate(false);
    EXPECT_TRUE(scene.GetCurve("|stroke1|stroke1Shape"));
}

TEST_F(CurveTranslation, OnlySourcesBelowASelectedNodeForTheSelection) {
    MObject group = fakemaya::CreateNode("transform", "group1");
    MObject strokeTransform = fakemaya::CreateNode("transform", "stroke1", group);
    MObject stroke = fakemaya::CreateNode("stroke", "stroke1Shape", strokeTransform);
    fakemaya::SetPaintEffectsLines(stroke, 0.0, {Line(2, 0.0)});
    MObject other = AddStroke("stroke2", {Line(2, 0.0)});
    struct Case {
        std::vector<MObject> selected;
        bool first, second;
    } cases[] = {
        {{group}, true, false},
        {{strokeTransform}, true, false},
        {{stroke}, false, false}, // the shape itself does not count
        {{group, fakemaya::PathOf(other).transform()}, true, true},
    };
    for (const Case &c : cases) {
        // A fresh scene and delegate, or curves found for one selection would count for the next.
        Scene target{"selection", true};
        SceneDelegate d{&target, false};
        fakemaya::SetActiveSelection(c.selected);
        d.ParseCurveForSelected(false, 0.0f);
        EXPECT_EQ(bool(target.GetCurve("|group1|stroke1|stroke1Shape")), c.first);
        EXPECT_EQ(bool(target.GetCurve("|stroke2|stroke2Shape")), c.second);
        // The bools add up as 0 or 1, so paths are recorded for the translated sources and no
        // others.
        EXPECT_EQ(d.geometryPaths.size(), size_t{c.first} + size_t{c.second});
    }
}

TEST_F(CurveTranslation, ShutterEndSamplesOnlyWhenThePointCountsAgree) {
    struct Case {
        const char *name;
        std::vector<fakemaya::PaintEffectsLine> atEnd;
        // The number of end positions: one per control point, or none when the counts differ,
        // since end points pair with start points by index.
        size_t expected;
    } cases[] = {
        {"same lines moved", {Line(4, 11.0), Line(0, 0.0), Line(6, 13.0)}, 10},
        {"a line grew", {Line(5, 11.0), Line(0, 0.0), Line(6, 13.0)}, 0},
        {"no line left", {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene target{"motion", true};
        SceneDelegate d{&target, false};
        d.originOffset = {0.0f, 1.0f, 0.0f};
        // The index gives each case its own node name, and the shutter-open lines stay the same in
        // all of them.
        MObject stroke = AddStroke(std::string("s") + std::to_string(&c - cases), {Line(4, 1.0), Line(0, 2.0), Line(6, 3.0)});
        fakemaya::SetPaintEffectsLines(stroke, 1.0, c.atEnd);
        d.ParseCurve(true, 1.0f);
        fakemaya::SetCurrentFrame(1.0);
        d.ParseCurveMotion();
        d.ParseCurveMotion(); // a second call changes nothing
        fakemaya::SetCurrentFrame(0.0);
        auto curve = target.GetCurve(fakemaya::PathOf(stroke).fullPathName().str());
        ASSERT_TRUE(curve);
        ASSERT_EQ(curve->endPositions.size(), c.expected);
        // With no end positions there is nothing to index below.
        if (c.expected == 0) continue;
        EXPECT_FLOAT_EQ(curve->endPositions[0].x, 11.0f) << "line 1 first";
        EXPECT_FLOAT_EQ(curve->endPositions[3].y, 4.0f) << "y = 3 plus the offset";
        EXPECT_FLOAT_EQ(curve->endPositions[4].x, 13.0f) << "then line 3";
        fakemaya::RemoveNode(stroke);
    }
}

// The final frame's sequence twice, with an edit between: each fill with
// motion takes the stroke's shutter-end sample, and none leaves a record
// pointing into its scene once it is over, so the second fill, into a new
// scene after the first is gone, reads only its own curves.
TEST_F(CurveTranslation, EachFillEndsItsCurvePassAndASecondFillSeesTheEdit) {
    // The shutter opens at the current frame 0 and closes at frame 1, where the edited lines are
    // set.
    fakemaya::SetFloat(globals, "shutterStart", 0.0f);
    fakemaya::SetFloat(globals, "shutterEnd", 1.0f);
    MObject camera = AddCamera("camera1", compute::float3{0.0f, 0.0f, 4.0f});
    MObject stroke = AddStroke("stroke1", {Line(4, 1.0)});
    const std::string id = fakemaya::PathOf(stroke).fullPathName().str();
    for (double endX : {5.0, 7.0}) {
        SCOPED_TRACE(endX);
        // The frame 0 lines stay at x = 1, so a changed end position can come from this edit
        // alone.
        fakemaya::SetPaintEffectsLines(stroke, 1.0, {Line(4, endX)}); // the edit
        // Held by pointer so that it can be destroyed within the loop, before the next fill.
        auto target = std::make_unique<Scene>("frame", true);
        SceneDelegate d{target.get(), false};
        d.FillEmptyScene(fakemaya::PathOf(camera), true, false);
        EXPECT_TRUE(d.curveMotionRecords.empty()) << "the fill ended its curve pass";
        // Unlike the records, the pieces hold ids rather than pointers and stay after the fill.
        EXPECT_EQ(d.curvePieces.count(id), 1u) << "the light links still find the curve";
        auto curve = target->GetCurve(id);
        ASSERT_TRUE(curve);
        ASSERT_EQ(curve->endPositions.size(), 4u);
        EXPECT_FLOAT_EQ(curve->endPositions[0].x, static_cast<float>(endX));
        EXPECT_EQ(fakemaya::CurrentFrame(), 0.0) << "the time is back";
        target.reset(); // the scene, and its curves, go before the next fill
    }
}

TEST_F(CurveTranslation, GroomSamplesFollowTheirStrandsIntoThePieces) {
    // 1,000 strands stay one curve; 70,000 are cut into a piece of 65,536
    // and a rest of 4,464, and the shutter-end positions go with them.
    struct Case {
        unsigned strands;
        std::vector<size_t> pointsPerPart; // pieces first, the curve last
    } cases[] = {{1000, {5000}}, {70000, {65536 * 5, 4464 * 5}}};
    for (const Case &c : cases) {
        Scene target{"groom", true};
        SceneDelegate d{&target, false};
        d.originOffset = {0.0f, 0.0f, 2.0f};
        const std::string name = Numbered("g", c.strands);
        // Both frames have the same strands of 5 points; the second lies 100 higher, which tells
        // end positions from start points.
        AddGroom(name, {{0.0, {Strands(c.strands, 5)}}, {1.0, {Strands(c.strands, 5, 100.0f)}}});
        d.ParseCurve(true, 1.0f);
        fakemaya::SetCurrentFrame(1.0);
        d.ParseCurveMotion();
        fakemaya::SetCurrentFrame(0.0);
        const std::string id = "|" + name + "|" + name + "Shape";
        const std::vector<std::string> &ids = d.curvePieces.at(id);
        ASSERT_EQ(ids.size(), c.pointsPerPart.size());
        // ids[0] is the curve under the source's own id. It holds the last strands, so it is moved
        // behind the pieces to walk the strands in their original order.
        std::vector<std::string> order(ids.begin() + 1, ids.end());
        order.push_back(ids[0]);
        // Index of the first strand in the current part, which is also its x: 0 for the first
        // part, then 65536 for the rest.
        size_t strand = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            auto part = target.GetCurve(order[i]);
            ASSERT_TRUE(part) << order[i];
            ASSERT_EQ(part->controlPoints.size(), c.pointsPerPart[i]);
            ASSERT_EQ(part->endPositions.size(), c.pointsPerPart[i]);
            // Each part's first point is its first strand's root, moved up.
            EXPECT_FLOAT_EQ(part->endPositions[0].x, static_cast<float>(strand));
            EXPECT_FLOAT_EQ(part->endPositions[0].y, 100.0f);
            EXPECT_FLOAT_EQ(part->endPositions[0].z, 2.0f);
            strand += part->strandSizes.size();
        }
        // 65536 + 4464 = 70000: no strand is lost or counted twice.
        EXPECT_EQ(strand, c.strands);
    }
}

} // namespace
} // namespace orvane::test
