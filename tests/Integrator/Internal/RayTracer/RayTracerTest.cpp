/*
 * Checks the tracer factory, the conversion of raw surface hits, and the linear tracer's
 * closest-hit, occlusion and volumetric queries. The tests that need geometry add accels to a
 * TraceScene, build them, and only then pass the scene's resource and a ray to a
 * default-constructed tracer. Trace serves as the reference for the occlusion queries, and a
 * volume handler that counts its calls shows whether a volumetric trace went through the media.
 */
#include "Integrator/Internal/RayTracer/LinearRayTracer.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"

#include "Integrator/Internal/Kernels/Hit/TracingUtility.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Integrator/Internal/Volume/VolumeHandler.h"
#include "Integrator/Internal/Volume/VolumeSample.h"

#include "Integrator/Internal/Kernels/Hit/TraceTestScene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace orvane::test {
namespace {

TEST(RayTracerFactory, CreatesByType) {
    Device &device = TraceDevice();
    const auto linear = RayTracer::CreateTracer(&device, RAY_TRACER_LINEAR);
    ASSERT_NE(linear, nullptr);
    // The cast proves the concrete type, which a non-null pointer alone would not.
    EXPECT_NE(dynamic_cast<LinearRayTracer *>(linear.get()), nullptr);
    EXPECT_FALSE(linear->IsVectorField());
    EXPECT_FALSE(linear->OverwriteRay());
    // A value without a tracer gives a null pointer, not an exception, so a caller of the factory
    // has to test the result.
    EXPECT_EQ(RayTracer::CreateTracer(&device, static_cast<RAY_TRACER_TYPE>(3)), nullptr);
#if __has_include("Integrator/Internal/RayTracer/RelativisticRayTracer/RelativisticRayTracer.h")
    const auto relativistic = RayTracer::CreateTracer(&device, RAY_TRACER_RELATIVISTIC);
    ASSERT_NE(relativistic, nullptr);
    EXPECT_FALSE(relativistic->IsVectorField());
#endif
#if __has_include("Integrator/Internal/RayTracer/VectorFieldRayTracer/VectorFieldRayTracer.h")
    const auto field = RayTracer::CreateTracer(&device, RAY_TRACER_VECTOR_FIELD);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->IsVectorField());
    EXPECT_TRUE(field->OverwriteRay());
#endif
}

TEST(SurfaceHitConversion, HitTypeFollowsTheMissMarker) {
    // An instance of 0xFFFFFFFF marks the miss whatever the other fields hold; the distance 5
    // still comes through.
    const CommittedHit miss = SurfaceHit2CommittedHit(SurfaceHit{0xFFFFFFFFu, 3u, float2{0.1f, 0.2f}, 5.0f});
    EXPECT_EQ(miss.hit_type, HitType::miss);
    EXPECT_EQ(miss.committed_ray_t, 5.0f);
    // A negative second barycentric does not change the hit type and must arrive unaltered, so
    // that later code can still see it.
    const CommittedHit curve = SurfaceHit2CommittedHit(SurfaceHit{4u, 3u, float2{0.5f, -1.0f}, 2.0f});
    EXPECT_EQ(curve.hit_type, HitType::surface);
    EXPECT_EQ(curve.inst, 4u);
    EXPECT_EQ(curve.prim, 3u);
    EXPECT_EQ(curve.bary.y, -1.0f);
}

// With no accel at all the record is zero throughout the checked fields, distance included, unlike
// a converted miss, which keeps its distance.
TEST(LinearRayTracer, EmptySceneGivesTheZeroRecord) {
    TraceScene scene;
    LinearRayTracer tracer;
    Ray ray = Up(0.0f, 0.0f);
    for (const CommittedHit &h :
         {tracer.Trace(&scene.resource, ray, kNoSkip, kNoSkip, 0xFFu),
          tracer.TraceTemporal(&scene.resource, ray, kNoSkip, kNoSkip, 0xFFu, 0.5f)}) {
        EXPECT_EQ(h.hit_type, HitType::miss);
        EXPECT_EQ(h.inst, 0u);
        EXPECT_EQ(h.committed_ray_t, 0.0f);
    }
}

TEST(LinearRayTracer, SkipsThePairAndKeepsTheRay) {
    TraceScene scene;
    scene.AddAccel().emplace_back(scene.Squares({0.0f, 1.0f}));
    scene.AddAccel().emplace_back(scene.Sphere(float3{0.5f, -0.5f, 3.0f}, 0.25f));
    scene.BuildAccels();
    LinearRayTracer tracer;
    Ray ray = Up(0.5f, -0.5f);
    const Ray before = ray;
    // The first accel holds two squares of two triangles each. Skipping (instance 0, primitive 0)
    // removes the near hit and leaves primitive 2 on the square behind; skipping primitive 2
    // leaves the near hit, primitive 0.
    EXPECT_EQ(tracer.Trace(&scene.resource, ray, 0u, 0u, 0xFFu).prim, 2u);
    EXPECT_EQ(tracer.Trace(&scene.resource, ray, 0u, 2u, 0xFFu).prim, 0u);
    // Past both squares: the sphere of the second accel, a procedural hit.
    ray = make_ray(float3{0.5f, -0.5f, 1.5f}, float3{0, 0, 1});
    const CommittedHit p = tracer.TraceTemporal(&scene.resource, ray, kNoSkip, kNoSkip, 0xFFu, 0.0f);
    EXPECT_EQ(p.hit_type, HitType::procedural);
    EXPECT_EQ(p.inst, GlobalInstanceId(1u, 0u));
    // The ray was replaced for the sphere, so it is restored before the byte comparison. That
    // comparison also catches a trace that shortens the ray's range or moves its origin.
    ray = before;
    tracer.Trace(&scene.resource, ray, kNoSkip, kNoSkip, 0xFFu);
    EXPECT_EQ(std::memcmp(&ray, &before, sizeof(Ray)), 0);
}

// The two squares sit in separate accels with masks 0x02 and 0x04, so a query can be blocked by
// one, by both or by neither.
TEST(LinearRayTracer, OccludedAgreesWithTrace) {
    TraceScene scene;
    scene.AddAccel().emplace_back(scene.Squares({0.0f}), make_float4x4(1.0f), 0x02u);
    scene.AddAccel().emplace_back(scene.Squares({1.0f}), make_float4x4(1.0f), 0x04u);
    scene.BuildAccels();
    LinearRayTracer tracer;
    struct Case {
        uint skipInstance, skipPrimitive, mask;
        float tMax;
    };
    // Mask 0x08 matches neither square. Skipping triangle 0 under mask 0x02 leaves nothing to hit,
    // skipping triangle 1 does not matter as the ray meets triangle 0, and with mask 0xFF the
    // second square still blocks. A range of 5 from z = -10 ends before the first square at z = 0.
    const Case cases[] = {{kNoSkip, kNoSkip, 0xFFu, 20.0f}, {kNoSkip, kNoSkip, 0x02u, 20.0f},
                          {kNoSkip, kNoSkip, 0x04u, 20.0f}, {kNoSkip, kNoSkip, 0x08u, 20.0f},
                          {0u, 0u, 0x02u, 20.0f},           {0u, 1u, 0x02u, 20.0f},
                          {0u, 0u, 0xFFu, 20.0f},           {GlobalInstanceId(1u, 0u), 0u, 0x04u, 20.0f},
                          {kNoSkip, kNoSkip, 0xFFu, 5.0f}};
    for (const Case &c : cases) {
        for (bool timed : {false, true}) {
            Ray ray = Up(0.5f, -0.5f, -10.0f, c.tMax);
            const bool blocked =
                timed ? tracer.OccludedTemporal(&scene.resource, ray, c.skipInstance, c.skipPrimitive, c.mask, 0.5f)
                      : tracer.Occluded(&scene.resource, ray, c.skipInstance, c.skipPrimitive, c.mask);
            // The untimed Trace is a valid reference for the timed query too, because nothing in
            // this scene moves.
            EXPECT_EQ(blocked, !tracer.Trace(&scene.resource, ray, c.skipInstance, c.skipPrimitive, c.mask).miss())
                << c.skipInstance << " " << c.skipPrimitive << " mask " << c.mask << " tMax " << c.tMax;
        }
    }
    TraceScene empty;
    Ray ray = Up(0.0f, 0.0f);
    EXPECT_FALSE(tracer.Occluded(&empty.resource, ray, kNoSkip, kNoSkip, 0xFFu));
}

// Counts its walks and marks the samples it returns.
class CountingVolumeHandler : public VolumeHandler {
public:
    explicit CountingVolumeHandler(const DeviceResource *resource) : VolumeHandler{resource} {}
    VolumeSample TraversePath(Ray, const CommittedHit &, const uint4 &, SamplerState &,
                              RayVolumeState &) const override {
        // TraversePath is const, hence the mutable counter.
        ++walks;
        VolumeSample s{};
        s.lightNumerator = 42.0f;
        s.scattered = true;
        return s;
    }
    mutable std::atomic<int> walks{0};
};

// A path walks the media on every segment, however deep: one that stopped
// after its second rough or transmission bounce would cross a thick medium
// as if it were empty.
TEST(LinearRayTracer, TraceVolumetricWalksMediaAtEveryDepth) {
    TraceScene scene;
    scene.AddAccel().emplace_back(scene.Squares({0.0f}));
    scene.BuildAccels();
    LinearRayTracer tracer;
    CountingVolumeHandler volumes{&scene.resource};
    auto sampler = Sampler::GetSampler(SAMPLER_TYPE_LCG, 0, &TraceDevice(), nullptr);
    SamplerState state = sampler->init(uint2{0u, 0u}, 0u, 1u);
    RayVolumeState volumeState{};
    const uint4 depths[] = {uint4{0u}, uint4{1u, 5u, 0u, 3u}, uint4{2u, 0u, 0u, 0u}, uint4{1u, 0u, 1u, 0u},
                            uint4{255u, 0u, 40u, 0u}};
    for (const uint4 &depth : depths) {
        VolumeSample sample{};
        // The -1 differs from the handler's 42, so a sample that was never written cannot pass.
        sample.lightNumerator = -1.0f;
        Ray ray = Up(0.5f, -0.5f);
        // The handler is shared by all depths, so the difference is checked: exactly one walk per
        // trace.
        const int before = volumes.walks;
        const CommittedHit h =
            tracer.TraceVolumetric(&scene.resource, ray, kNoSkip, kNoSkip, 0xFFu, depth, &volumes, volumeState, state,
                                   sample);
        EXPECT_FALSE(h.miss());
        EXPECT_EQ(volumes.walks - before, 1) << depth.x << " " << depth.z;
        EXPECT_EQ(sample.lightNumerator, 42.0f);
        EXPECT_TRUE(sample.scattered);
    }
}

} // namespace
} // namespace orvane::test
