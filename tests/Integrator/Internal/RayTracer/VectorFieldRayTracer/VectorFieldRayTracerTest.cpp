// The vector-field tracer: camera rays bent by a uniform field by hand-computed
// amounts in force and direction mode, the straight cases (other masks, rays
// that miss the box, surfaces in front of it, no field), a rejected grid, and
// the settings keys.

#include "Integrator/Internal/RayTracer/VectorFieldRayTracer/VectorFieldRayTracer.h"

#include "Integrator/Internal/Kernels/Hit/TracingUtility.h"
#include "Integrator/Internal/RayTracer/TracerSceneSupport.h"
#include "Integrator/DataHub.h"
#include "Integrator/Internal/RayTracer/LinearRayTracer.h"
#include "Integrator/Internal/RayTracer/VectorFieldRayTracer/Vec3GridSupport.h"
#include "Integrator/Internal/Volume/MediumScene.h"
#include "Internal/ConfigFile.h"
#include "Internal/Support/LogCapture.h"
#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

using namespace compute;

// A field of (0, 1, 0) over the index box [0, 15]^3, spread over the world
// box [-1, 1]^3 by an identity placement at time 0.
void HandOverUniformField() {
    const auto handle = test::BuildVec3Grid(
        {{[](const nanovdb::Coord &) { return nanovdb::Vec3f(0.0f, 1.0f, 0.0f); },
          nanovdb::CoordBBox(nanovdb::Coord(0), nanovdb::Coord(15))}});
    auto bound = std::make_shared<VolumeBound>("distortion");
    bound->motionTransforms[0.0f] = TransformMatrix{};
    DataHub::SetDistortionVolume(bound, test::Vec3Asset(handle, float3{-1.0f}, float3{1.0f}));
}

class VectorFieldScene : public ::testing::Test {
protected:
    void SetUp() override {
        scene.AddZWall(2.0f);                        // behind the field's box
        scene.AddYWall(3.0f);                        // above it
        scene.AddZWall(-3.0f, 0.1f, 0.5f, 0.5f);     // a small screen in front of it
        scene.Build();
        HandOverUniformField();
    }
    void TearDown() override { DataHub::ClearDistortionVolume(); }

    CommittedHit TraceFrom(const VectorFieldRayTracer &tracer, float3 origin, uint32_t mask, Ray &ray) {
        ray = make_ray(origin, float3{0, 0, 1});
        return tracer.Trace(&scene.resource, ray, kNoSkip, kNoSkip, mask);
    }
    test::QuadScene scene;
};

TEST_F(VectorFieldScene, CameraRaysBendByTheHandComputedAmount) {
    // One step of 0.5 from the box entry at z = -1 to z = -0.5, then:
    // - force mode: v = 2 (0, 1, 0) is all across the ray, so the direction
    //   becomes normalize((0, 0, 1) + 0.5 v) = (0, 1, 1) / sqrt 2 and the ray
    //   meets the wall z = 2 at y = 2.5;
    // - direction mode: the direction becomes (0, 1, 0) and the ray meets the
    //   wall y = 3 above the step's end;
    // - a field weaker than 0.001 after scaling leaves direction mode straight.
    struct Case {
        const char *name;
        VectorFieldSettings settings;
        float3 origin;
        uint32_t mask;
        float3 expected;
        bool rewritten;
    };
    const VectorFieldSettings force{2.0f, 1u, 0.5f, true};
    const VectorFieldSettings direction{2.0f, 1u, 0.5f, false};
    const VectorFieldSettings weak{0.0001f, 1u, 0.5f, false};
    const VectorFieldSettings noSteps{2.0f, 0u, 0.5f, true};
    const Case cases[] = {
        {"force mode", force, {0, 0, -5}, 1u, {0.0f, 2.5f, 2.0f}, true},
        {"direction mode", direction, {0, 0, -5}, 1u, {0.0f, 3.0f, -0.5f}, true},
        {"weak field in direction mode", weak, {0, 0, -5}, 1u, {0.0f, 0.0f, 2.0f}, true},
        {"no march steps", noSteps, {0, 0, -5}, 1u, {0.0f, 0.0f, 2.0f}, true},
        {"camera inside the box", force, {0, 0, -1}, 1u, {0.0f, 2.5f, 2.0f}, true},
        {"shadow mask is straight", force, {0, 0, -5}, 2u, {0.0f, 0.0f, 2.0f}, false},
        {"ray beside the box", force, {3, 0, -5}, 1u, {3.0f, 0.0f, 2.0f}, false},
        {"surface in front of the box", force, {0.5f, 0.5f, -5}, 1u, {0.5f, 0.5f, -3.0f}, false},
    };
    for (const Case &c : cases) {
        const VectorFieldRayTracer tracer{&scene.device, c.settings};
        ASSERT_TRUE(tracer.HasField()) << c.name;
        Ray ray;
        const CommittedHit hit = TraceFrom(tracer, c.origin, c.mask, ray);
        ASSERT_FALSE(hit.miss()) << c.name;
        const float3 p = test::HitPoint(ray, hit);
        EXPECT_NEAR(p.x, c.expected.x, 1e-4f) << c.name;
        EXPECT_NEAR(p.y, c.expected.y, 1e-4f) << c.name;
        EXPECT_NEAR(p.z, c.expected.z, 1e-4f) << c.name;
        if (!c.rewritten) {
            EXPECT_EQ(ray_origin(ray).z, c.origin.z) << c.name;
        }
    }
}

TEST_F(VectorFieldScene, GridMatrixMapsTheWorldBoxOntoTheNormalizedBox) {
    const VectorFieldRayTracer tracer{&scene.device, VectorFieldSettings{}};
    const float3 corner = transform_point(tracer.WorldToGrid(), float3{1.0f, -1.0f, 1.0f});
    EXPECT_NEAR(corner.x, 0.5f, 1e-6f);
    EXPECT_NEAR(corner.y, -0.5f, 1e-6f);
    EXPECT_NEAR(corner.z, 0.5f, 1e-6f);
    EXPECT_TRUE(tracer.IsVectorField());
    // TraceTemporal ignores the time.
    Ray a = make_ray(float3{0, 0, -5}, float3{0, 0, 1}), b = a;
    const CommittedHit h0 = tracer.Trace(&scene.resource, a, kNoSkip, kNoSkip, 1u);
    const CommittedHit h1 = tracer.TraceTemporal(&scene.resource, b, kNoSkip, kNoSkip, 1u, 0.8f);
    EXPECT_EQ(h0.inst, h1.inst);
    EXPECT_EQ(h0.committed_ray_t, h1.committed_ray_t);
}

TEST_F(VectorFieldScene, WithoutAValidFieldEveryRayIsStraight) {
    // A float grid where a Vec3f grid belongs: rejected with a reason.
    nanovdb::GridBuilder<float> floats(0.0f);
    floats([](const nanovdb::Coord &) { return 1.0f; }, nanovdb::CoordBBox(nanovdb::Coord(0), nanovdb::Coord(7)));
    const auto floatGrid = floats.getHandle<>();
    auto asset = std::make_shared<VolumeAsset>("field/vel");
    asset->data.assign(floatGrid.data(), floatGrid.data() + floatGrid.size());
    asset->boundsMin = float4{-1.0f, -1.0f, -1.0f, 0.0f};
    asset->boundsMax = float4{1.0f, 1.0f, 1.0f, 0.0f};
    DataHub::SetDistortionVolume(std::make_shared<VolumeBound>("distortion"), asset);
    test::LogCapture log;
    const VectorFieldRayTracer rejected{&scene.device, VectorFieldSettings{2.0f, 1u, 0.5f, true}};
    EXPECT_FALSE(rejected.HasField());
    EXPECT_NE(log.Text().find("\"field/vel\" is not used"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("Vec3f"), std::string::npos) << log.Text();

    DataHub::ClearDistortionVolume();
    const VectorFieldRayTracer absent{&scene.device, VectorFieldSettings{2.0f, 1u, 0.5f, true}};
    EXPECT_FALSE(absent.HasField());
    EXPECT_TRUE(absent.IsVectorField());
    for (const VectorFieldRayTracer *tracer : {&rejected, &absent}) {
        Ray ray;
        const CommittedHit hit = TraceFrom(*tracer, float3{0, 0, -5}, 1u, ray);
        ASSERT_FALSE(hit.miss());
        EXPECT_FLOAT_EQ(hit.committed_ray_t, 7.0f);
        EXPECT_EQ(ray_origin(ray).z, -5.0f);
    }
}

// A homogeneous box medium over the field's box [-1, 1]^3: with a field of
// zero strength the march hands the medium walk its straight pieces one by
// one, and camera rays scatter as often as along the linear tracer's single
// segment, 1 - e^(-sigma 2) of them.
TEST_F(VectorFieldScene, MediaScatterAlongTheMarchAsAlongAStraightRay) {
    test::MediumScene media;
    const float sigma = 0.6f;
    media.AddBox(scaling(float3{2.0f}), media.AddMedium(test::MediumSpec{1.0f, sigma, float3{0.5f}}));
    media.Build();
    const VectorFieldRayTracer field{&scene.device, VectorFieldSettings{0.0f, 8u, 0.25f, true}};
    ASSERT_TRUE(field.HasField());
    const LinearRayTracer linear;
    const int n = 10000;
    for (const RayTracer *tracer : {static_cast<const RayTracer *>(&field), static_cast<const RayTracer *>(&linear)}) {
        SamplerState sampler{LCGGenerator{13, {}}};
        int scattered = 0;
        RayVolumeState volumeState;
        for (int i = 0; i < n; ++i) {
            media.handler->Initialize(volumeState);
            Ray ray = make_ray(float3{0.2f, 0.1f, -5.0f}, float3{0, 0, 1});
            VolumeSample sample{};
            const CommittedHit hit = tracer->TraceVolumetric(&scene.resource, ray, kNoSkip, kNoSkip, 1u, uint4{0u},
                                                             media.handler.get(), volumeState, sampler, sample);
            if (!sample.scattered) {
                ASSERT_FALSE(hit.miss()) << "an unscattered ray goes on to the wall";
                continue;
            }
            ++scattered;
            ASSERT_LE(std::abs(sample.position.z), 1.0f + 1e-4f);
            ASSERT_NEAR(sample.position.x, 0.2f, 1e-4f) << "a zero field bends nothing";
        }
        EXPECT_NEAR(static_cast<float>(scattered) / n, 1.0f - std::exp(-2.0f * sigma), 0.015f)
            << (tracer == &field ? "vector field" : "linear");
    }
}

TEST(VectorFieldSettingsTest, KeysOfTheSettingsFile) {
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> entries;
        VectorFieldSettings expected;
    };
    const Case cases[] = {
        {"defaults", {}, {0.005f, 256u, 0.1f, true}},
        {"empty values keep defaults", {{"VectorFieldStep", ""}, {"VectorFieldMode", ""}}, {0.005f, 256u, 0.1f, true}},
        {"travel distance over the step count",
         {{"VectorFieldTravelDistance", "10"}, {"VectorFieldStep", "100"}},
         {0.005f, 100u, 0.1f, true}},
        {"step count alone keeps the step length", {{"VectorFieldStep", "100"}}, {0.005f, 100u, 0.1f, true}},
        {"direction mode", {{"VectorFieldMode", "Direction"}, {"VectorFieldForceScale", "0.25"}},
         {0.25f, 256u, 0.1f, false}},
        {"other mode text is force mode", {{"VectorFieldMode", "direction"}}, {0.005f, 256u, 0.1f, true}},
        {"non-numeric text reads 0", {{"VectorFieldForceScale", "abc"}}, {0.0f, 256u, 0.1f, true}},
        {"negative step count", {{"VectorFieldStep", "-5"}, {"VectorFieldTravelDistance", "3"}},
         {0.005f, 0u, 0.1f, true}},
    };
    for (const Case &c : cases) {
        ConfigFile config{"no-such-settings-file.ini"};
        for (const auto &[k, v] : c.entries) config.entries[k] = v;
        const VectorFieldSettings s = VectorFieldSettings::FromConfig(config);
        EXPECT_FLOAT_EQ(s.forceScale, c.expected.forceScale) << c.name;
        EXPECT_EQ(s.stepCount, c.expected.stepCount) << c.name;
        EXPECT_FLOAT_EQ(s.stepLength, c.expected.stepLength) << c.name;
        EXPECT_EQ(s.forceMode, c.expected.forceMode) << c.name;
    }
}

} // namespace
} // namespace orvane
