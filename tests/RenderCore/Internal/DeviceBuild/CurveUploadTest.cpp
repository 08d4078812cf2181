/*
 * Checks curve sets at two levels: the arrays computed from a Curve on the host, and the geometry
 * that a device build makes of them, probed with rays. The array tests call the
 * Build...CurveArrays functions directly. The others put curves in the fixture's scene, run a
 * rebuild that fills resource.geometry, and then read its tables or shoot at it. Scene, resource
 * and budget are shared within a test, so a repeated build has to clear the old accels first, and
 * a ray can be shot only after a build.
 */
#include "RenderCore/Internal/DeviceBuild/CurveUpload.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "Internal/Support/LogCapture.h"
#include "Scene/Curve.h"
#include "Scene/Files/SceneDescription.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/PrimvarAccessNode.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/BindlessArray.h>

#include "RenderCore/Support/PrimvarReadingMaterial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// The fractions compared below, 0, 0.5 and 1, are exact in half precision, so the tests can use
// plain equality.
float HalfValue(uint16_t bits) { return compute::half_bits_to_float(bits); }

// One strand per entry of `strands`, each a run of points along +x at height y.
std::shared_ptr<Curve> StraightCurve(const std::string &id, float y, std::vector<uint32_t> strands, float radius = 0.1f) {
    auto curve = std::make_shared<Curve>(id);
    for (uint32_t m : strands) {
        // Three points land at x = -1, 0 and 1. The max keeps a one-point strand from dividing by
        // zero and puts its point at x = -1.
        for (uint32_t i = 0; i < m; ++i)
            curve->controlPoints.push_back(float4{-1.0f + 2.0f * float(i) / float(std::max(1u, m - 1u)), y, 0.0f, radius});
        curve->strandSizes.push_back(m);
    }
    return curve;
}

// Adds building and ray shooting to the shared geometry fixture. Tests that need a mesh or another
// device build their own target instead of calling Upload.
class CurveUploadTest : public ::testing::Test, public GeometryFixture {
protected:
    void Upload(bool linear, bool motionBlur = false) {
        // Shoot reads accel 0, so old accels have to go before a second build in the same test.
        resource.geometry.accels.clear();
        GeometryBuildTarget target = Target(motionBlur);
        // Takes the place of a mesh build, which otherwise comes before the curves; the test with
        // a mesh runs RebuildMeshes at this point.
        ResetMeshTables(target);
        if (linear) RebuildLinearCurves(target);
        else RebuildCubicCurves(target);
    }
    compute::CommittedHit Shoot(float x, float y, float time = 0.0f) const {
        // The ray starts at z = -10 and runs along +z, so the hit distance is the surface's z plus
        // 10. Without a build, at(0) throws.
        return resource.geometry.accels.at(0)->trace_closest(compute::make_ray(float3{x, y, -10.0f}, float3{0, 0, 1}),
                                                             time);
    }
};

TEST_F(CurveUploadTest, CubicArraysOfAThreePointStrand) {
    auto curve = std::make_shared<Curve>("c");
    curve->controlPoints = {{0, 0, 0, 0.1f}, {1, 0, 0, 0.2f}, {3, 1, 0, 0.3f}};
    curve->strandSizes = {3};
    // Each end gains a point mirrored through the end point: 2 * (0,0,0) - (1,0,0) = (-1,0,0) in
    // front and 2 * (3,1,0) - (1,0,0) = (5,2,0) behind. The radius is copied from the end point,
    // not extrapolated.
    const CurveDeviceArrays a = BuildCubicCurveArrays(*curve, false);
    ASSERT_EQ(a.controlPoints.size(), 5u);
    ExpectNear3(a.controlPoints[0].xyz(), float3{-1, 0, 0}, 0.0f);
    EXPECT_EQ(a.controlPoints[0].w, 0.1f);
    ExpectNear3(a.controlPoints[4].xyz(), float3{5, 2, 0}, 0.0f);
    EXPECT_EQ(a.controlPoints[4].w, 0.3f);
    // A cubic segment spans four consecutive points, so five points leave room for starts 0 and 1.
    EXPECT_EQ(a.segmentStarts, (std::vector<uint32_t>{0, 1}));
    ASSERT_EQ(a.records.size(), 5u);
    const float expected[5][2] = {{0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(HalfValue(a.records[i].start), expected[i][0]) << i;
        EXPECT_EQ(HalfValue(a.records[i].end), expected[i][1]) << i;
    }
    // The curve has no uv primvar, and the record then holds 0.5.
    EXPECT_EQ(a.records[0].u, 0.5f);
    EXPECT_EQ(a.pointsPerKey, 5u);
}

TEST_F(CurveUploadTest, LinearArraysAndMotionKeys) {
    auto curve = StraightCurve("c", 0.0f, {3, 1});
    // One end position for each of the 3 + 1 control points.
    curve->endPositions.assign(4, float3{7, 8, 9});
    const CurveDeviceArrays a = BuildLinearCurveArrays(*curve, true);
    // Both segments belong to the first strand. The one-point strand has none and is counted as
    // skipped, yet its point still has a record carrying strand number 1.
    EXPECT_EQ(a.segmentStarts, (std::vector<uint32_t>{0, 1}));
    const float expected[4][2] = {{0, 0}, {0, 0.5f}, {0.5f, 1}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(HalfValue(a.records[i].start), expected[i][0]) << i;
        EXPECT_EQ(HalfValue(a.records[i].end), expected[i][1]) << i;
    }
    EXPECT_EQ(a.records[3].strand, 1u);
    // Two keys of four points lie one after the other, so index 5 is point 1 of the second key.
    ASSERT_EQ(a.controlPoints.size(), 8u);
    EXPECT_EQ(a.pointsPerKey, 4u);
    ExpectNear3(a.controlPoints[5].xyz(), float3{7, 8, 9}, 0.0f);
    EXPECT_EQ(a.controlPoints[5].w, 0.1f); // radius of the first key
    EXPECT_EQ(a.skippedStrands, 1u);
}

// A Bezier set keeps its points: a strand of 3k + 1 points has k segments,
// starting every third point, whose records span the strand in equal parts;
// a strand of another count is left out but keeps its number.
TEST_F(CurveUploadTest, BezierArraysTakeEveryThirdPointAsASegmentStart) {
    // 7 = 3 * 2 + 1 gives two segments, 5 does not fit the pattern, and 4 = 3 * 1 + 1 gives one.
    // The last strand starts at point 7 + 5 = 12, because the skipped strand's points stay in the
    // array.
    auto curve = StraightCurve("c", 0.0f, {7, 5, 4});
    curve->basis = Curve::Basis::Bezier;
    const CurveDeviceArrays a = BuildBezierCurveArrays(*curve, false);
    EXPECT_EQ(a.segmentStarts, (std::vector<uint32_t>{0, 3, 12}));
    EXPECT_EQ(a.controlPoints.size(), 16u);
    // Only records at segment starts are checked. The strand number 2 at point 12 shows that the
    // skipped strand still used up number 1.
    const struct {
        size_t at;
        float start, end;
        uint32_t strand;
    } records[] = {{0, 0.0f, 0.5f, 0}, {3, 0.5f, 1.0f, 0}, {12, 0.0f, 1.0f, 2}};
    for (const auto &r : records) {
        EXPECT_EQ(HalfValue(a.records[r.at].start), r.start) << r.at;
        EXPECT_EQ(HalfValue(a.records[r.at].end), r.end) << r.at;
        EXPECT_EQ(a.records[r.at].strand, r.strand) << r.at;
    }
    EXPECT_EQ(a.skippedStrands, 1u);
}

// Bezier and linear sets keep their own segments under either mode of the
// Strand sets, their records say so, and a query finds them: a Bezier strand
// of points along x is the straight segment between its ends.
TEST_F(CurveUploadTest, SetsOfTheirOwnBasisAreDrawnInEitherMode) {
    for (const bool linearMode : {true, false})
        for (const Curve::Basis basis : {Curve::Basis::Bezier, Curve::Basis::Linear}) {
            SCOPED_TRACE(std::string(linearMode ? "linear" : "cubic") + " mode, " +
                         (basis == Curve::Basis::Bezier ? "Bezier set" : "linear set"));
            // All passes use one id, so the previous set leaves the scene before the next is
            // added.
            scene.RemoveCurve("s");
            auto curve = StraightCurve("s", 0.0f, {4});
            curve->basis = basis;
            scene.AddCurve(curve);
            Upload(linearMode);
            ASSERT_EQ(resource.geometry.curves.size(), 1u);
            // The rays near both ends would miss if the strand were drawn shorter than its points.
            for (const float x : {0.0f, 0.9f, -0.9f}) EXPECT_TRUE(Shoot(x, 0.0f).is_curve()) << x;
            EXPECT_TRUE(Shoot(0.0f, 0.3f).miss());
            const uint32_t flags = resource.geometry.curveInstances->read(0).flags;
            // Each flag is compared in both directions, so a Bezier set marked linear as well
            // would fail.
            EXPECT_EQ((flags & CURVE_ATTRIBUTE_BEZIER) != 0u, basis == Curve::Basis::Bezier);
            EXPECT_EQ((flags & CURVE_ATTRIBUTE_LINEAR) != 0u, basis == Curve::Basis::Linear);
        }
}

// A Bezier and a linear set saved to a scene file and loaded again are hit
// where the originals are, ray for ray over a grid across the strand; the
// same points drawn as the default spline are hit elsewhere, so the grid
// tells the bases apart.
TEST_F(CurveUploadTest, ASetLoadedFromASceneFileIsHitWhereTheOriginalIs) {
    // Makes the given curve the scene's only "s", builds it and returns one distance per ray. The
    // grid is 65 x 57 rays over x from -1.6 to 1.6 and y from -0.7 to 0.7, in a fixed order, so
    // results from two curves can be compared index by index.
    const auto hits = [&](const std::shared_ptr<Curve> &curve) {
        if (scene.GetCurve("s")) scene.RemoveCurve("s");
        scene.AddCurve(curve);
        // Cubic mode is needed for the Strand copy to be drawn as a spline; the Bezier and linear
        // sets keep their own segments in it.
        Upload(false);
        std::vector<float> distances;
        for (int j = 0; j <= 56; ++j)
            for (int i = 0; i <= 64; ++i) {
                const compute::CommittedHit hit = Shoot(-1.6f + 0.05f * i, -0.7f + 0.025f * j);
                // A miss is stored as -1, which keeps the lists equally long and is told from a
                // hit by its sign.
                distances.push_back(hit.is_curve() ? hit.committed_ray_t : -1.0f);
            }
        return distances;
    };
    // Rays that hit one set and miss the other, or hit both at other depths.
    const auto differing = [](const std::vector<float> &a, const std::vector<float> &b) {
        size_t count = 0;
        // The two conditions are joined before the addition, so a ray adds at most 1. Two misses
        // compare as -1 against -1 and add nothing. Both lists must have the same length.
        for (size_t k = 0; k < a.size(); ++k) count += (a[k] > 0.0f) != (b[k] > 0.0f) || std::abs(a[k] - b[k]) > 1e-5f;
        return count;
    };
    for (const Curve::Basis basis : {Curve::Basis::Bezier, Curve::Basis::Linear}) {
        SCOPED_TRACE(basis == Curve::Basis::Bezier ? "Bezier" : "linear");
        // One strand of 7 points zigzagging in y: two Bezier segments, six
        // linear ones.
        auto original = std::make_shared<Curve>("s");
        for (int i = 0; i < 7; ++i)
            original->controlPoints.push_back(float4{-1.5f + 0.5f * float(i), i % 2 == 0 ? -0.6f : 0.6f, 0.0f, 0.05f});
        // Seven points are 3 * 2 + 1, which a Bezier strand needs; another count would leave the
        // strand out.
        original->strandSizes = {7};
        original->basis = basis;

        std::vector<uint8_t> bytes;
        {
            // The scene written out is gone before the bytes are read back, so the loaded curve
            // cannot lean on it.
            Scene file("file", true);
            file.AddCurve(original);
            SceneDescription::SerializeScene(&file, std::make_shared<MemoryDataStream>(bytes));
        }
        const std::unique_ptr<Scene> read(
            SceneDescription::DeserializeScene("read", std::make_shared<MemoryDataStream>(bytes)));
        ASSERT_TRUE(read && read->GetCurve("s"));
        const std::shared_ptr<Curve> loaded = read->GetCurve("s");
        EXPECT_EQ(loaded->basis, basis);

        const std::vector<float> expected = hits(original);
        const size_t seen = std::count_if(expected.begin(), expected.end(), [](float t) { return t > 0.0f; });
        // Guards the comparison that follows: two sets that are both missed everywhere would also
        // agree.
        EXPECT_GT(seen, 100u);
        EXPECT_EQ(differing(hits(loaded), expected), 0u) << "of " << seen << " rays that hit the original";

        // A copy, so that only the basis differs from the loaded set, which itself stays
        // unchanged.
        auto asStrand = std::make_shared<Curve>(*loaded);
        asStrand->basis = Curve::Basis::Strand;
        // At least a quarter of the original's hits have to change, otherwise agreement of the
        // loaded set would prove little about its basis.
        EXPECT_GT(differing(hits(asStrand), expected), seen / 4) << "the grid cannot tell the bases apart";
    }
}

TEST_F(CurveUploadTest, EstimateFollowsTheCountsAndPrimvars) {
    auto curve = StraightCurve("c", 0.0f, {3, 1}); // P 4, E' 8, G 2
    // Without primvars or end positions this is 8 + 256 = 264 bytes.
    EXPECT_EQ(ApproximateCurveMemory(*curve, false, 1.0), 4u * 2u + 32u * 8u);
    curve->endPositions.assign(4, float3{0.0f});
    // With motion blur the end positions become a second key, which doubles the 32-byte term: 8 +
    // 512 = 520.
    EXPECT_EQ(ApproximateCurveMemory(*curve, true, 1.0), 4u * 2u + 64u * 8u);
    // Without motion blur the end positions cost 12 bytes for each of the 4 points instead. The
    // last argument scales the whole sum: 5 * (8 + 256 + 48) = 1560.
    EXPECT_EQ(ApproximateCurveMemory(*curve, false, 5.0), 5u * (4u * 2u + 32u * 8u + 12u * 4u));
    curve->primvars["uv"] = MakePrimvar(PrimvarVaryingType::Uniform, PrimvarDataType::Float2,
                                        std::vector<float2>{{0, 0}, {1, 1}});
    // The uv primvar adds its raw data, two float2 values of 8 bytes each, for a total of 328.
    EXPECT_EQ(ApproximateCurveMemory(*curve, false, 1.0), 4u * 2u + 32u * 8u + 12u * 4u + 16u);
}

// A straight strand along x at z = 0 of radius 0.1, hit head-on from z = -10:
// the tube's surface lies at distance 9.9, for both bases (the cubic
// strand's extrapolated ends keep the B-spline on the line).
TEST_F(CurveUploadTest, StraightStrandsAreHitThroughTheInstanceAccel) {
    for (const bool linear : {true, false}) {
        SCOPED_TRACE(linear ? "linear" : "cubic");
        scene.RemoveCurve("s");
        auto curve = StraightCurve("s", 0.0f, {3});
        curve->primvars["uv"] = MakePrimvar(PrimvarVaryingType::Uniform, PrimvarDataType::Float2,
                                            std::vector<float2>{{0.25f, 0.75f}});
        scene.AddCurve(curve);
        Upload(linear);
        ASSERT_EQ(resource.geometry.curves.size(), 1u);
        for (const float x : {0.0f, 0.5f, -0.7f}) {
            const compute::CommittedHit hit = Shoot(x, 0.0f);
            ASSERT_TRUE(hit.is_curve()) << x;
            EXPECT_NEAR(hit.committed_ray_t, 9.9f, 2e-3f) << x;
            EXPECT_EQ(hit.inst, 0u);
        }
        EXPECT_TRUE(Shoot(0.0f, 0.3f).miss());
        EXPECT_EQ(resource.geometry.accels[0]->instance_user_id(0), linear ? 3u : 5u);
        const CurveInstance record = resource.geometry.curveInstances->read(0);
        EXPECT_EQ(record.dataIdx, 0u);
        // The upper 16 bits hold the light link set, so they are masked off before the attribute
        // flags are compared.
        EXPECT_EQ(record.flags & 0xFFFFu, uint32_t{CURVE_ATTRIBUTE_UV});
        const auto &bindless = *resource.geometry.geometryBindless;
        // Three points give two segments in either mode.
        EXPECT_EQ(bindless.buffer<uint32_t>(0).size(), linear ? 2u : 2u);
        const auto records = bindless.buffer<CurveSegmentRecord>(2);
        // The strand's single uv value is copied into its segment records, so no separate uv
        // buffer is needed to read it.
        EXPECT_EQ(records.read(1).u, 0.25f);
        EXPECT_EQ(records.read(1).v, 0.75f);
        // The instance table is found by counting from the end of the bindless array, whereas the
        // set's own buffers are counted from the front.
        EXPECT_EQ(bindless.buffer<CurveInstance>(bindless.size() - 3).read(0).idHash, record.idHash);
    }
}

TEST_F(CurveUploadTest, InstancesFollowTheMeshesAndFillTheInstanceTable) {
    scene.AddMesh(MakeMesh("m", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {3}, {0, 1, 2}));
    auto curve = StraightCurve("s", 0.0f, {2});
    // Three copies of one set, five units apart, so the y of a ray decides which instance it can
    // hit.
    for (float y : {0.0f, 5.0f, 10.0f}) {
        TransformMatrix t;
        t.matrix = compute::translation(float3{0, y, 0});
        curve->instanceTransforms.push_back(t);
    }
    curve->auxiliaryName = "rim";
    scene.AddCurve(curve);
    resource.geometry.accels.clear();
    std::vector<const Mesh *> volumes;
    GeometryBuildTarget target = Target();
    // The order matters: the mesh takes instance 0 and the curve copies follow as instances 1 to
    // 3.
    RebuildMeshes(target, volumes);
    RebuildLinearCurves(target);

    EXPECT_EQ(resource.geometry.curveInstanceIds.at("s").x, 1u);
    EXPECT_EQ(resource.geometry.curveInstanceIds.at("s").y, 3u);
    // One entry per instance, the mesh included: 1 + 3.
    EXPECT_EQ(resource.geometry.curveIndices->size(), 4u);
    EXPECT_EQ(resource.geometry.curveInstances->read(0).dataIdx, 1u); // after the one mesh
    EXPECT_EQ(resource.geometry.curveInstances->read(0).flags >> 16u, resource.geometry.lightLinkSets.at("rim"));
    const compute::CommittedHit hit = Shoot(0.2f, 5.0f);
    ASSERT_TRUE(hit.is_curve());
    // The ray at y = 5 meets the second copy, which is instance 1 + 1 = 2. Its table entry leads
    // back to curve set 0.
    EXPECT_EQ(hit.inst, 2u);
    EXPECT_EQ(resource.geometry.curveIndices->read(hit.inst), 0u);
}

TEST_F(CurveUploadTest, MotionKeysMoveTheStrandAndEndPositionsOtherwiseGoToTheirSlot) {
    auto curve = StraightCurve("s", 0.0f, {3});
    // The end positions lie two units further along the ray, at z = 2.
    curve->endPositions = {{-1, 0, 2}, {0, 0, 2}, {1, 0, 2}};
    scene.AddCurve(curve);
    Upload(true, true);
    EXPECT_NEAR(Shoot(0.2f, 0.0f, 0.0f).committed_ray_t, 9.9f, 2e-3f);
    // At time 1 the surface is at 2 - 0.1 = 1.9, hence 11.9 from z = -10. The buffer holds 3
    // points for each of two keys.
    EXPECT_NEAR(Shoot(0.2f, 0.0f, 1.0f).committed_ray_t, 11.9f, 2e-3f);
    EXPECT_EQ(resource.geometry.curveControlPoints.at("s")->size(), 6u);
    EXPECT_EQ(resource.geometry.curveInstances->read(0).flags, uint32_t{CURVE_ATTRIBUTE_MOTION_KEYS});

    // The same curve without motion blur keeps one key, and its end positions become a buffer of
    // their own, announced by the velocity flag instead.
    Upload(true, false);
    EXPECT_EQ(resource.geometry.curveInstances->read(0).flags, uint32_t{CURVE_ATTRIBUTE_VELOCITY});
    EXPECT_EQ(resource.geometry.geometryBindless->buffer<float3>(3).read(2).z, 2.0f);
}

TEST_F(CurveUploadTest, PerStrandPrimvarsThatTheMaterialReadsAreBound) {
    auto material = std::make_shared<ReadingMaterial>("hair", std::vector<std::string>{"width", "vtx", "uv"}, true);
    ASSERT_TRUE(material->Valid());
    scene.AddMaterial(material);
    auto curve = StraightCurve("s", 0.0f, {2, 2});
    curve->materialId = "hair";
    curve->primvars["width"] =
        MakePrimvar(PrimvarVaryingType::Uniform, PrimvarDataType::Float, std::vector<float>{3.0f, 4.0f});
    curve->primvars["vtx"] = MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float, std::vector<float>(4));
    // Has the same varying and type as "width", so what keeps it from being bound is that the
    // material does not ask for it.
    curve->primvars["unread"] = curve->primvars["width"];
    curve->primvars["uv"] =
        MakePrimvar(PrimvarVaryingType::Uniform, PrimvarDataType::Float2, std::vector<float2>{{0, 0}, {1, 1}});
    scene.AddCurve(curve);
    LogCapture log;
    Upload(true);

    EXPECT_NE(log.Text().find("unsupported curve primvar varying: vtx"), std::string::npos) << log.Text();
    const auto &bindings = meshData.primvarBindings.at("hair");
    ASSERT_EQ(bindings.size(), 1u) << "uv goes to the segment records, vtx is not per strand";
    const PrimvarBinding b = bindings.at("width").at(0);
    EXPECT_EQ(b.varying, 2);
    // The instance range is half-open: [0, 1) covers the set's one instance.
    EXPECT_EQ(b.firstInstance, 0u);
    EXPECT_EQ(b.endInstance, 1u);
    EXPECT_EQ(b.bufferIndex, 0u);
    const auto &bindless = *resource.geometry.geometryBindless;
    // The value of the second strand shows that the whole per-strand array was uploaded, not just
    // its first entry.
    EXPECT_EQ(bindless.buffer<float>(bindless.size() - 6u).read(1), 4.0f);
    EXPECT_EQ(resource.shading.materialUsage.at(resource.geometry.curveInstances->read(0).materialIdx) & 2u, 2u);
}

TEST_F(CurveUploadTest, ASetOverTheBudgetIsNamedAndSkipped) {
    auto small = StraightCurve("a_small", 0.0f, {2});
    auto large = StraightCurve("b_large", 3.0f, {50});
    scene.AddCurve(small);
    scene.AddCurve(large);
    const uint64_t smallBytes = ApproximateCurveMemory(*small, false, 5.0);
    // The larger set alone exceeds the budget, so it cannot fit in whichever order the sets are
    // built.
    ASSERT_LT(smallBytes + 100u, ApproximateCurveMemory(*large, false, 5.0));
    // The budget is taken from the reported free memory, so the override has to be in place before
    // the reset. It is lifted right afterwards, before the build, and does not reach other tests.
    OverrideDeviceFreeMemory(std::to_string(smallBytes + 100u));
    ResetBuildBudget(budget, GetDeviceFreeMemory(TestDevice()));
    OverrideDeviceFreeMemory(std::nullopt);
    Upload(true);

    EXPECT_FALSE(budget.success);
    EXPECT_EQ(budget.failedAssets, (std::vector<std::string>{"b_large"}));
    EXPECT_EQ(budget.geometryMemory, smallBytes);
    // The refused set is not charged: only the smaller one's estimate is taken off, which leaves
    // the 100 bytes added above.
    EXPECT_EQ(budget.remainingMemory, 100u);
    EXPECT_TRUE(resource.geometry.curves.count("a_small"));
    EXPECT_FALSE(resource.geometry.curves.count("b_large"));
    EXPECT_TRUE(Shoot(0.0f, 3.0f).miss());
    EXPECT_EQ(resource.geometry.curveIndices->size(), 2u); // sized before the check
}

TEST_F(CurveUploadTest, DegenerateSetsAreSkippedAndDxHasNoCubicCurves) {
    // A strand of one point has no segment, and a set made only of such strands produces neither a
    // curve entry nor an accel instance.
    scene.AddCurve(StraightCurve("single", 0.0f, {1, 1}));
    Upload(false);
    EXPECT_TRUE(resource.geometry.curves.empty());
    EXPECT_EQ(TotalAccelInstances(resource), 0u);

    compute::Device dx{"dx", compute::DeviceConfig{}};
    scene.AddCurve(StraightCurve("s", 0.0f, {3}));
    resource.geometry.accels.clear();
    // Same scene, resource and tables as the fixture's own target, with just the device replaced.
    GeometryBuildTarget target{scene, resource, meshData, dx, stream, budget, Target().options};
    ResetMeshTables(target);
    RebuildCubicCurves(target);
    EXPECT_TRUE(resource.geometry.curves.empty());
    RebuildLinearCurves(target);
    // The set "single" is still in the scene, so a count of one also shows that the linear build
    // skips it.
    EXPECT_EQ(resource.geometry.curves.size(), 1u);
}

} // namespace
} // namespace orvane::test
