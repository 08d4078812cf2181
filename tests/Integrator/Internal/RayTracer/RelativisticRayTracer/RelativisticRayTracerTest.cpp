// The relativistic tracer: rays aimed at the attractor are swallowed, rays far
// from it are straight, rays that start near it bend toward it; its helpers'
// worked values.

#include "Integrator/Internal/RayTracer/RelativisticRayTracer/RelativisticRayTracer.h"

#include "Integrator/Internal/Kernels/Hit/TracingUtility.h"
#include "Integrator/Internal/RayTracer/LinearRayTracer.h"
#include "Integrator/Internal/RayTracer/TracerSceneSupport.h"
#include "Integrator/Internal/Volume/RayVolumeState.h"
#include "Integrator/Internal/Volume/VolumeSample.h"
#include "Integrator/Internal/Sampler/SamplerState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

using namespace compute;

TEST(RelativisticRayTracerTest, HelperValues) {
    EXPECT_FLOAT_EQ(GetSpaceDistortionLerpValue(0.2f, 0.1f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(GetSpaceDistortionLerpValue(0.2f, 0.4f, 2.0f), 0.25f);
    struct Case {
        const char *name;
        float3 o, d;
        float expected;
    };
    const Case cases[] = {
        {"head on", {0, 0, -10}, {0, 0, 1}, 2.0f},
        {"grazing at exactly the radius", {8, 0, -10}, {0, 0, 1}, 10.0f},
        {"passing by", {8.5f, 0, -10}, {0, 0, 1}, -1.0f},
        {"pointing away", {0, 0, -10}, {0, 0, -1}, -1.0f},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(ray_sphere_intersect(c.o, c.d, float3{0.0f}, 8.0f), c.expected, 1e-4f) << c.name;
}

class RelativisticScene : public ::testing::Test {
protected:
    void SetUp() override {
        scene.AddZWall(20.0f, 100.0f); // behind the attractor at (0, 0, 2)
        scene.Build();
    }
    test::QuadScene scene;
    RelativisticRayTracer tracer;
};

TEST_F(RelativisticScene, RayAimedAtTheAttractorIsSwallowed) {
    Ray ray = make_ray(float3{0, 0, -20}, float3{0, 0, 1});
    EXPECT_TRUE(tracer.Trace(&scene.resource, ray, kNoSkip, kNoSkip, 0xffu).miss());
    // From inside the sphere of influence too, and at any time.
    Ray near = make_ray(float3{0.05f, 0, -3}, float3{0, 0, 1});
    EXPECT_TRUE(tracer.TraceTemporal(&scene.resource, near, kNoSkip, kNoSkip, 0xffu, 0.7f).miss());
    EXPECT_FALSE(tracer.IsVectorField());
}

TEST_F(RelativisticScene, FarRayIsStraight) {
    const LinearRayTracer linear;
    Ray ray = make_ray(float3{50, 3, -20}, float3{0, 0, 1});
    Ray reference = ray;
    const CommittedHit hit = tracer.Trace(&scene.resource, ray, kNoSkip, kNoSkip, 0xffu);
    const CommittedHit expected = linear.Trace(&scene.resource, reference, kNoSkip, kNoSkip, 0xffu);
    ASSERT_FALSE(hit.miss());
    EXPECT_EQ(hit.inst, expected.inst);
    EXPECT_EQ(hit.prim, expected.prim);
    EXPECT_FLOAT_EQ(hit.committed_ray_t, 40.0f);
    EXPECT_FLOAT_EQ(ray_origin(ray).x, 50.0f);

    // The volume walk plays no part: the sample is left as it was.
    VolumeSample sample{};
    sample.lightNumerator = 42.0f;
    SamplerState sampler{LCGGenerator{1u, {}}};
    Ray again = make_ray(float3{50, 3, -20}, float3{0, 0, 1});
    RayVolumeState volumeState{};
    const CommittedHit volumetric = tracer.TraceVolumetric(&scene.resource, again, kNoSkip, kNoSkip, 0xffu,
                                                           uint4{0u}, nullptr, volumeState, sampler, sample);
    EXPECT_EQ(volumetric.prim, hit.prim);
    EXPECT_EQ(sample.lightNumerator, 42.0f);
}

TEST_F(RelativisticScene, RayNearTheAttractorBendsTowardIt) {
    // Starts inside the sphere of influence, 1.5 to the side of the centre,
    // heading past it: it curves toward the axis (x decreases), and the trace
    // leaves the ray at the last straight segment.
    Ray ray = make_ray(float3{1.5f, 0, -3}, float3{0, 0, 1});
    const CommittedHit hit = tracer.Trace(&scene.resource, ray, kNoSkip, kNoSkip, 0xffu);
    ASSERT_FALSE(hit.miss());
    const float3 p = test::HitPoint(ray, hit);
    EXPECT_NEAR(p.z, 20.0f, 1e-3f);
    EXPECT_LT(p.x, 1.0f);
    EXPECT_GT(length(ray_origin(ray) - float3{1.5f, 0, -3}), 1.0f);
}

} // namespace
} // namespace orvane
