// The lens system: one table of rays against single surfaces and against the
// built-in lens (passes, rim blocks, misses, the far root from inside, flat
// surfaces with and without an index step), the film-back fit the lens
// cameras use, and the lens-space sampler of the attempts.

#include "Integrator/Internal/CameraModel/LensSystem.h"
#include "Integrator/Internal/CameraModel/PhysicalCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::uint2;

LensElementInterface Surface(float radius, float z, float iorSensor = 1.0f, float iorObject = 1.5f,
                             float diameter = 2.5716f) {
    return LensElementInterface{radius, 0.0f, iorSensor, iorObject, diameter, z};
}

TEST(LensSystem, TracesRaysThroughSurfacesAndTheBuiltInLens) {
    const LensTable lens = ScaledLens();
    // The scaled table.
    EXPECT_FLOAT_EQ(lens[0].curvatureRadius, 2.598738f);
    EXPECT_FLOAT_EQ(lens[1].curvatureRadius, -2.598738f);
    EXPECT_FLOAT_EQ(lens[0].thickness + lens[1].thickness, 0.643276f);
    EXPECT_FLOAT_EQ(lens[1].apertureDiameter / 2.0f, 1.2858f);

    enum class Target { Surface, Lens };
    const struct Case {
        const char *name;
        Target target;
        LensElementInterface surface; // Target::Surface
        float zStart;                 // Target::Lens
        float3 origin, dir;
        bool passes;
        float t;       // Surface: expected state.t (NaN: not checked)
        float3 exitAt; // Lens: where the ray leaves the front surface
    } cases[] = {
        {"on the axis, zStart 0", Target::Lens, {}, 0.0f, {0, 0, 0}, {0, 0, 1}, true, NAN, {0, 0, 0.643276f}},
        {"on the axis, zStart 5", Target::Lens, {}, 5.0f, {0, 0, 0}, {0, 0, 1}, true, NAN, {0, 0, 5.643276f}},
        {"on the axis, zStart 50", Target::Lens, {}, 50.0f, {0, 0, 0}, {0, 0, 1}, true, NAN, {0, 0, 50.643276f}},
        {"beyond the rear rim", Target::Lens, {}, 5.0f, {1.3f, 0, 0}, {0, 0, 1}, false, NAN, {}},
        {"rim: 1.3 from the axis", Target::Surface, Surface(-2.598738f, 5.0f), 0, {1.3f, 0, 0}, {0, 0, 1}, false,
         NAN, {}},
        {"rim: 1.28 from the axis", Target::Surface, Surface(-2.598738f, 5.0f), 0, {0, 1.28f, 0}, {0, 0, 1}, true,
         NAN, {}},
        {"line misses the sphere", Target::Surface, Surface(2.0f, 5.0f), 0, {0, 0, 0}, {1, 0, 0}, false, NAN, {}},
        {"both roots behind", Target::Surface, Surface(1.0f, 5.0f, 1, 1, 10), 0, {0, 0, 6}, {0, 0, 1}, false, NAN,
         {}},
        {"origin inside: the far root", Target::Surface, Surface(1.0f, 5.0f, 1, 1, 10), 0, {0, 0, 4.5f}, {0, 0, 1},
         true, 0.5f, {}},
        {"nearer root in front", Target::Surface, Surface(1.0f, 5.0f, 1, 1, 10), 0, {0, 0, 1}, {0, 0, 2}, true,
         1.0f, {}},
    };
    for (const Case &c : cases) {
        LensTracingState state{};
        state.origin = c.origin;
        state.dir = c.dir;
        if (c.target == Target::Surface) {
            float3 normal{0.0f};
            EXPECT_EQ(trace(state, normal, c.surface), c.passes) << c.name;
            if (!std::isnan(c.t)) {
                EXPECT_FLOAT_EQ(state.t, c.t) << c.name;
            }
            if (c.passes) {
                EXPECT_NEAR(length(normal), 1.0f, 1e-6f) << c.name;
                EXPECT_LE(dot(normal, c.dir), 0.0f) << c.name << ": the normal faces the ray";
            }
            continue;
        }
        EXPECT_EQ(TraceLens(lens.data(), kLensInterfaceCount, state, c.zStart), c.passes) << c.name;
        if (!c.passes) continue;
        EXPECT_NEAR(state.origin.x, c.exitAt.x, 1e-6f) << c.name;
        EXPECT_NEAR(state.origin.y, c.exitAt.y, 1e-6f) << c.name;
        EXPECT_NEAR(state.origin.z, c.exitAt.z, 2e-6f * std::max(1.0f, c.zStart)) << c.name;
        EXPECT_EQ(state.dir.z, 1.0f) << c.name;
        // The ray form gives the same ray.
        compute::Ray ray = compute::make_ray(c.origin, c.dir);
        EXPECT_TRUE(TraceLensSystem(lens.data(), kLensInterfaceCount, ray, c.zStart)) << c.name;
        EXPECT_EQ(compute::ray_origin(ray).z, state.origin.z) << c.name;
    }

    // A flat surface passes every ray without intersecting it: with equal
    // indices unchanged, with an index step above 1 and its zero normal the
    // refraction reports total internal reflection.
    for (const float eta : {1.0f, 1.5f}) {
        LensTracingState state{};
        state.origin = float3{0.3f, 0.1f, 0.0f};
        state.dir = float3{0.0f, 0.6f, 0.8f};
        float3 normal{0.0f};
        const LensElementInterface flat = Surface(0.0f, 5.0f, eta, 1.0f);
        EXPECT_TRUE(trace(state, normal, flat));
        EXPECT_EQ(state.t, 0.0f);
        EXPECT_EQ(length(normal), 0.0f);
        EXPECT_EQ(RefractAtInterface(state, normal, flat), eta == 1.0f) << eta;
        EXPECT_NEAR(state.nextDir.y, 0.6f, 1e-6f) << eta;
        EXPECT_NEAR(state.nextDir.z, 0.8f, 1e-6f) << eta;
    }
}

TEST(LensSystem, FilmBackFitsTheImageAspect) {
    const struct Case {
        float2 gate;
        uint2 image;
        uint32_t crop;
        float2 fitted;
    } cases[] = {
        {{36, 24}, {1920, 1080}, 1u, {36, 20.25f}},
        {{36, 24}, {1920, 1080}, 0u, {42.666668f, 24}},
        {{1, 1}, {200, 100}, 1u, {1, 0.5f}},
        {{1, 1}, {200, 100}, 0u, {2, 1}},
        {{3, 2}, {300, 200}, 1u, {3, 2}},
        {{3, 2}, {300, 200}, 0u, {3, 2}},
    };
    for (const Case &c : cases) {
        KernelCamera camera;
        camera.apertureSize = c.gate;
        camera.cropAperture = c.crop;
        // The sensor spans the fitted gate, centred on the axis.
        const float2 corner = lens_camera::SensorPoint(camera, c.image, float2{1.0f, 1.0f});
        EXPECT_FLOAT_EQ(2.0f * corner.x, c.fitted.x) << c.image.x << " crop " << c.crop;
        EXPECT_FLOAT_EQ(2.0f * corner.y, c.fitted.y) << c.image.x << " crop " << c.crop;
        const float2 centre = lens_camera::SensorPoint(camera, c.image, float2{0.5f, 0.5f});
        EXPECT_EQ(centre.x, 0.0f);
        EXPECT_EQ(centre.y, 0.0f);
    }
}

// Fixed 2-D draws, counted.
struct ScriptedSampler {
    float2 value;
    int draws = 0;
    float get1D() { return value.x; }
    float2 get2D() {
        ++draws;
        return value;
    }
};

TEST(LensSystem, AttemptsStopAtTheFirstRayThatPasses) {
    const LensTable lens = ScaledLens();
    const float zStart = 5.0f, zAim = zStart + lens[1].thickness, radius = lens[1].apertureDiameter * 0.5f;
    // The disk centre from the sensor centre: the axis, first attempt.
    ScriptedSampler centre{float2{0.5f, 0.5f}};
    const lens_camera::LensSample s =
        lens_camera::SampleThroughLens(lens, float2{0.0f, 0.0f}, zAim, radius, zStart, centre);
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.attempts, 1);
    EXPECT_EQ(centre.draws, 1);
    EXPECT_NEAR(s.origin.z, zStart + 0.643276f, 1e-5f);
    EXPECT_EQ(s.direction.x, 0.0f);
    EXPECT_EQ(s.direction.y, 0.0f);
    EXPECT_EQ(s.direction.z, 1.0f);
    // Off the axis towards the rim of the disk, where the two surfaces have
    // crossed: every attempt is blocked, and the sampler has advanced once
    // per attempt.
    ScriptedSampler far{float2{1.0f, 0.5f}};
    const lens_camera::LensSample b =
        lens_camera::SampleThroughLens(lens, float2{40.0f, 0.0f}, zAim, radius, zStart, far);
    EXPECT_FALSE(b.valid);
    EXPECT_EQ(b.attempts, lens_camera::kLensAttempts);
    EXPECT_EQ(far.draws, lens_camera::kLensAttempts);
    EXPECT_NEAR(length(b.aimDirection - normalize(float3{radius - 40.0f, 0.0f, zAim})), 0.0f, 1e-6f);
}

} // namespace
} // namespace orvane
