#include "Integrator/Internal/Kernels/Hit/TracingUtility.h"

#include "Integrator/Internal/Kernels/Hit/TraceTestScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::test {
namespace {

constexpr uint kSecondAccel = GlobalInstanceId(1u, 0u);

// Accel 0: squares at z = 5 (instance 0). Accel 1: z = 8 (instance 0) and
// z = 2 (instance 1, seen only by rays with mask bit 4).
class TwoAccelTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene.AddAccel().emplace_back(scene.Squares({5.0f}));
        Accel &second = scene.AddAccel();
        second.emplace_back(scene.Squares({8.0f}));
        second.emplace_back(scene.Squares({2.0f}), make_float4x4(1.0f), 0x04u);
        scene.BuildAccels();
    }
    TraceScene scene;
};

TEST_F(TwoAccelTest, ClosestHitOverAllAccelsCarriesTheGlobalId) {
    struct Case {
        uint mask;
        uint inst;
        float t;
    };
    // Mask 4 finds the z = 2 square of the second accel; mask 2 passes
    // through it to the first accel's z = 5; a mask no instance shares misses.
    const Case cases[] = {{0xFFu, kSecondAccel + 1u, 12.0f}, {0x04u, kSecondAccel + 1u, 12.0f},
                          {0x02u, 0u, 15.0f}, {0x00u, kNoSkip, 1e30f}};
    for (const Case &c : cases) {
        const Ray ray = Up(0.5f, -0.5f, -10.0f, 1e30f);
        const SurfaceHit s = AccelClosestHit(&scene.resource, ray, kNoSkip, kNoSkip,
                                             MakeTraceOptions(&scene.resource, c.mask), false, 0.0f);
        EXPECT_EQ(s.inst, c.inst) << "mask " << c.mask;
        EXPECT_NEAR(s.committed_ray_t, c.t, 1e-4f) << "mask " << c.mask;
        uint pathValue = 7u;
        const CommittedHit h = Trace(kNoSkip, kNoSkip, &scene.resource, ray, pathValue, c.mask);
        EXPECT_EQ(h.inst, c.inst);
        EXPECT_EQ(h.hit_type, c.inst == kNoSkip ? HitType::miss : HitType::surface);
        EXPECT_EQ(pathValue, 7u);
    }
}

TEST_F(TwoAccelTest, SkippingAnInstanceOfTheSecondAccelNeedsItsGlobalId) {
    const Ray ray = Up(0.5f, -0.5f);
    const AccelTraceOptions options = MakeTraceOptions(&scene.resource, 0xFFu);
    // Triangle 0 of instance 1 of accel 1; skipped by its global id only.
    EXPECT_EQ(AccelClosestHit(&scene.resource, ray, 1u, 0u, options, false, 0.0f).inst, kSecondAccel + 1u);
    const SurfaceHit s = AccelClosestHit(&scene.resource, ray, kSecondAccel + 1u, 0u, options, false, 0.0f);
    EXPECT_EQ(s.inst, 0u);
    EXPECT_NEAR(s.committed_ray_t, 15.0f, 1e-4f);
}

// One mesh with squares at z = 0 (triangles 0, 1) and z = 1 (triangles 2, 3).
class SkipTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene.AddAccel().emplace_back(scene.Squares({0.0f, 1.0f}));
        scene.BuildAccels();
    }
    SurfaceHit Closest(const Ray &ray, uint inst, uint prim) {
        return AccelClosestHit(&scene.resource, ray, inst, prim, MakeTraceOptions(&scene.resource, 0xFFu), false,
                               0.0f);
    }
    TraceScene scene;
};

TEST_F(SkipTest, OnlyTheExactPairIsSkipped) {
    const Ray ray = Up(0.5f, -0.5f); // triangle 0, then triangle 2
    ASSERT_EQ(Closest(ray, kNoSkip, kNoSkip).prim, 0u);
    struct Case {
        uint inst, prim;
        uint expectedPrim;
        float t;
    };
    const Case cases[] = {{0u, 0u, 2u, 11.0f}, {0u, 1u, 0u, 10.0f}, {1u, 0u, 0u, 10.0f}, {kNoSkip, 0u, 0u, 10.0f}};
    for (const Case &c : cases) {
        const SurfaceHit s = Closest(ray, c.inst, c.prim);
        EXPECT_EQ(s.inst, 0u);
        EXPECT_EQ(s.prim, c.expectedPrim) << "skip (" << c.inst << ", " << c.prim << ")";
        EXPECT_NEAR(s.committed_ray_t, c.t, 1e-4f);
    }
    // The wrappers skip nothing.
    uint pathValue = 0u;
    EXPECT_EQ(Trace(0u, 0u, &scene.resource, ray, pathValue, 0xFFu).prim, 0u);
    EXPECT_EQ(TraceTemporal(0u, 0u, &scene.resource, ray, pathValue, 0xFFu, 0.5f).prim, 0u);
}

TEST_F(SkipTest, TheSkipAdvancesAtLargeDistances) {
    // At t = 1e6 a step of 1e-5 no longer changes a float; the search must
    // still move past the skipped triangle and find the next surface.
    const Ray ray = Up(0.5f, -0.5f, -1.0e6f);
    const SurfaceHit s = Closest(ray, 0u, 0u);
    EXPECT_EQ(s.prim, 2u);
    EXPECT_NEAR(s.committed_ray_t, 1.0e6f + 1.0f, 0.2f);
}

TEST(SkipStep, AlwaysMovesForward) {
    for (float t : {0.0f, 1e-3f, 1.0f, 255.0f, 256.0f, 1e4f, 1e6f, 3e38f}) {
        const float next = SkipPastHit(t);
        EXPECT_GT(next, t) << t;
        EXPECT_GE(next - t, std::min(kSkipStep, std::nextafter(t, INFINITY) - t)) << t;
    }
    EXPECT_FLOAT_EQ(SkipPastHit(1.0f), 1.0f + kSkipStep);
}

TEST(EmptyScene, EveryQueryMisses) {
    TraceScene scene;
    const Ray ray = Up(0.0f, 0.0f, -10.0f, 50.0f);
    const SurfaceHit s = AccelClosestHit(&scene.resource, ray, kNoSkip, kNoSkip, {}, false, 0.0f);
    EXPECT_EQ(s.inst, 0xFFFFFFFFu);
    EXPECT_EQ(s.committed_ray_t, 50.0f);
    uint pathValue = 0u;
    for (const CommittedHit &h : {Trace(kNoSkip, kNoSkip, &scene.resource, ray, pathValue, 2u),
                                  TraceTemporal(kNoSkip, kNoSkip, &scene.resource, ray, pathValue, 2u, 1.0f),
                                  TraceSimple(&scene.resource, ray, 0.5f)}) {
        EXPECT_EQ(h.hit_type, HitType::miss);
        EXPECT_EQ(h.inst, 0xFFFFFFFFu);
        EXPECT_EQ(h.committed_ray_t, 50.0f);
    }
    // The untimed simple trace gives the zero record.
    const CommittedHit zero = TraceSimple(&scene.resource, ray);
    EXPECT_EQ(zero.hit_type, 0u);
    EXPECT_EQ(zero.inst, 0u);
    EXPECT_EQ(zero.prim, 0u);
    EXPECT_EQ(zero.committed_ray_t, 0.0f);
}

TEST(MotionScene, TraceTemporalSeesTheKeyFramesAtTimesZeroAndOne) {
    TraceScene scene;
    AccelMotionOption motion;
    motion.keyframe_count = 2;
    motion.mode = AccelMotionMode::SRT;
    MotionInstance moving{scene.Squares({0.0f}, 0.25f), motion};
    moving.set_keyframe(0, MotionInstanceTransformSRT{{0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}});
    moving.set_keyframe(1, MotionInstanceTransformSRT{{0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, {0, 0, 0}, {4, 0, 0}});
    scene.stream << moving.build();
    scene.AddAccel().emplace_back(moving, make_float4x4(1.0f), 0xFFu, true, 2u);
    scene.BuildAccels();

    struct Case {
        float time, x;
        bool hit;
    };
    const Case cases[] = {{0.0f, 0.0f, true}, {0.0f, 4.0f, false}, {1.0f, 4.0f, true}, {1.0f, 0.0f, false}};
    for (const Case &c : cases) {
        uint pathValue = 0u;
        const Ray ray = Up(c.x, 0.0f);
        EXPECT_EQ(!TraceTemporal(kNoSkip, kNoSkip, &scene.resource, ray, pathValue, 0xFFu, c.time).miss(), c.hit)
            << c.time << " " << c.x;
        EXPECT_EQ(!TraceSimple(&scene.resource, ray, c.time).miss(), c.hit);
    }
    // The static trace sees the instance at time 0.
    uint pathValue = 0u;
    EXPECT_FALSE(Trace(kNoSkip, kNoSkip, &scene.resource, Up(0.0f, 0.0f), pathValue, 0xFFu).miss());
}

TEST(CurveBasis, FollowsTheLinearCurveFlag) {
    DeviceResource resource;
    EXPECT_TRUE(TraceCurveBases(&resource).none());
    resource.geometry.curves["strands"] = nullptr;
    resource.geometry.linearCurveMode = false;
    EXPECT_EQ(TraceCurveBases(&resource).bits(), CurveBasisSet{}.mark(CurveBasis::CUBIC_BSPLINE).bits());
    resource.geometry.linearCurveMode = true;
    EXPECT_EQ(TraceCurveBases(&resource).bits(), CurveBasisSet{}.mark(CurveBasis::PIECEWISE_LINEAR).bits());
    EXPECT_EQ(MakeTraceOptions(&resource, 2u).visibility_mask, 2u);
}

TEST(CurveScene, LinearCurvesAreFoundByShadowRays) {
    TraceScene scene;
    Curve curve = scene.Segment(CurveBasis::PIECEWISE_LINEAR, float3{-1, 0, 3}, float3{1, 0, 3}, 0.1f);
    scene.AddAccel().emplace_back(curve);
    scene.BuildAccels();
    scene.resource.geometry.curves["strands"] = std::make_shared<Curve>(curve);
    const Ray ray = Up(0.0f, 0.0f);
    uint pathValue = 0u;
    for (bool linearFlag : {true, false}) {
        scene.resource.geometry.linearCurveMode = linearFlag;
        const CommittedHit h = Trace(kNoSkip, kNoSkip, &scene.resource, ray, pathValue, 2u);
        if (!linearFlag) {
            // Curves declared cubic: the query does not look for linear ones.
            EXPECT_TRUE(h.miss());
            continue;
        }
        ASSERT_FALSE(h.miss());
        EXPECT_EQ(h.hit_type, HitType::surface);
        EXPECT_TRUE(h.is_curve());
        EXPECT_NEAR(h.committed_ray_t, 12.9f, 1e-3f);
    }
}

TEST(ProceduralScene, SphereHitsKeepTheProceduralKind) {
    TraceScene scene;
    scene.AddAccel().emplace_back(scene.Squares({9.0f}));
    scene.AddAccel().emplace_back(scene.Sphere(float3{0, 0, 3}, 0.5f), make_float4x4(1.0f), 0xFFu, true, 1u);
    scene.BuildAccels();
    uint pathValue = 0u;
    const CommittedHit h = Trace(kNoSkip, kNoSkip, &scene.resource, Up(0.0f, 0.0f), pathValue, 0xFFu);
    EXPECT_EQ(h.hit_type, HitType::procedural);
    EXPECT_EQ(h.inst, kSecondAccel);
    EXPECT_NEAR(h.committed_ray_t, 12.5f, 1e-4f);
    EXPECT_EQ(TraceSimple(&scene.resource, Up(0.0f, 0.0f)).hit_type, HitType::procedural);
}

} // namespace
} // namespace orvane::test
