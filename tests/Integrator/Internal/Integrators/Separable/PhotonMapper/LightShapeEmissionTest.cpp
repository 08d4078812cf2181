// Every light shape of the list sends photons that carry its power, by
// every emission strategy the photon mappers have. The list is walked at
// compile time, and each shape needs its lights here (ShapeLights), so a
// new shape fails to compile until it has them. For each light:
// - the shape's dispatch reaches its own Emit, whose starts are of the
//   kinds its `photons` allows, and the learned guides find coordinates
//   exactly for the lights whose photons they steer;
// - the mean of power / pdf over N photons completed by the base strategy
//   and by each learned guide (a histogram, a von Mises-Fisher mixture and
//   a Gaussian mixture, all far from the light's own distribution) is the
//   light's power as computed here from its definition (for a light at
//   infinity, the power across the scene disk), within 5 standard errors;
// - the box-guided strategy's mean is the power that the base strategy's
//   photons send into the box, within 5 standard errors of the two;
// - the light of Gaussian splats, which sends no photons, gives none;
// - the light sampler's EmitLight reaches the same dispatch for its table.
// Powers are for unit emission and carry the caustic multiplier.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/EmissionFixture.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedEmission.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/HistogramCoordinates.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MixtureEmission.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/OBBEmission.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonEmission.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/VMFEmission.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/LightSampler/LightUniformSampler.h"
#include "Integrator/Internal/LightSampler/Lights/LightShapes.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Utility/SamplingStats.h"
#include "Internal/Utility/SDFShape.h"
#include "Scene/Light.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::float4;
using compute::uint2;

constexpr double kPi = 3.14159265358979;
constexpr float kMultiplier = 1.5f;
const SceneDisk kDisk{float3{0.1f, 0.2f, -0.1f}, 4.0f};
const double kDiskArea = kPi * 16.0;
// Below every light, inside the scene disk.
const float3 kBox[2] = {float3{-0.6f, -1.2f, -0.5f}, float3{0.6f, -0.6f, 0.5f}};

// A mesh light's material emission: (1 + u, 2 + v, 1) at uv (u, v).
class UvEmission final : public MeshLightEmission {
public:
    float3 Emission(compute::uint, const ShaderGlobals &g) const override {
        return float3{1.0f + g.uv.x, 2.0f + g.uv.y, 1.0f};
    }
};

// A volume light's material emission: 3 + x inside the ball of radius 0.5
// around the box centre (normalized box coordinates), 0 outside.
class BallEmission final : public VolumeLightEmission {
public:
    float3 Emission(const VolumeInstance &, const ShaderGlobals &g) const override {
        const float3 q = g.objectPosition - float3{0.5f};
        return compute::dot(q, q) < 0.25f ? float3{3.0f + g.objectPosition.x} : float3{0.0f};
    }
};

struct TestLight {
    std::string name;
    LightTableEntry entry;
    // The light's power (red channel), and its standard error where it is
    // itself an estimate.
    double power = 0.0;
    double powerError = 0.0;
    uint32_t photons = 100000;
};

LightTableEntry Entry(LIGHT_TYPE type, float3 position, float3 direction, float3 up, float3 size) {
    LightTableEntry e;
    e.type = type;
    e.closure.position = position;
    e.closure.direction = direction;
    e.closure.up = up;
    e.closure.size = size;
    e.closure.dataIndex = -1;
    e.closure.multipliers = float4{1.0f, 1.0f, kMultiplier, 1.0f};
    e.closure.linkMask = 0xFFFFFFFFu;
    e.closure.castShadow = 1u;
    return e;
}

const float3 kDown{0.0f, -1.0f, 0.0f}, kX{1.0f, 0.0f, 0.0f}, kY{0.0f, 1.0f, 0.0f}, kZ{0.0f, 0.0f, 1.0f};

// The lights of each shape, with their powers from their definitions.
template <typename Shape>
struct ShapeLights;

template <>
struct ShapeLights<PointLightShape> {
    static std::vector<TestLight> Make(const Distribution2D &) {
        const float r = 0.3f;
        return {{"point", Entry(LIGHT_POINT, float3{0.3f, 1.2f, 0.2f}, kDown, kZ, float3{0.0f}), 4.0 * kPi * kMultiplier},
                {"sphere", Entry(LIGHT_POINT, float3{0.3f, 1.2f, 0.2f}, kDown, kZ, float3{r, 0.0f, 0.0f}),
                 kPi * 4.0 * kPi * r * r * kMultiplier}};
    }
};

template <>
struct ShapeLights<DirectionalLightShape> {
    static std::vector<TestLight> Make(const Distribution2D &) {
        return {{"parallel", Entry(LIGHT_DIRECTIONAL, float3{0.0f}, compute::normalize(float3{0.2f, -1.0f, 0.1f}), kZ,
                                   float3{0.0f}),
                 kDiskArea * kMultiplier},
                {"cone", Entry(LIGHT_DIRECTIONAL, float3{0.0f}, kDown, kZ, float3{20.0f, 0.0f, 0.0f}),
                 kDiskArea * kMultiplier}};
    }
};

template <>
struct ShapeLights<RectLightShape> {
    static std::vector<TestLight> Make(const Distribution2D &) {
        return {{"rectangle", Entry(LIGHT_RECT, float3{0.1f, 1.2f, 0.0f}, kDown, kZ, float3{0.8f, 0.6f, 0.0f}),
                 kPi * 0.8 * 0.6 * kMultiplier}};
    }
};

template <>
struct ShapeLights<DomeLightShape> {
    static std::vector<TestLight> Make(const Distribution2D &map) {
        TestLight mapped{"dome with a map", Entry(LIGHT_DOME, float3{0.0f}, kZ, kY, float3{0.0f}),
                         4.0 * kPi * kDiskArea * kMultiplier};
        mapped.entry.closure.dataIndex = 0;
        mapped.entry.domeImage = std::shared_ptr<const Distribution2D>(std::shared_ptr<const Distribution2D>{}, &map);
        return {{"dome", Entry(LIGHT_DOME, float3{0.0f}, kZ, kY, float3{0.0f}), 4.0 * kPi * kDiskArea * kMultiplier},
                mapped};
    }
};

template <>
struct ShapeLights<DiskLightShape> {
    static std::vector<TestLight> Make(const Distribution2D &) {
        const float r = 0.4f;
        return {{"disk", Entry(LIGHT_DISK, float3{-0.2f, 1.3f, 0.1f}, kDown, kZ, float3{r, 0.0f, 180.0f}),
                 kPi * kPi * r * r * kMultiplier}};
    }
};

template <>
struct ShapeLights<CylinderLightShape> {
    // Axis `up` along x, `direction` across it.
    static std::vector<TestLight> Make(const Distribution2D &) {
        const float length = 1.0f, r = 0.15f;
        return {{"cylinder", Entry(LIGHT_CYLINDER, float3{0.0f, 1.4f, 0.0f}, kZ, kX, float3{length, r, 0.0f}),
                 kPi * 2.0 * kPi * r * length * kMultiplier}};
    }
};

template <>
struct ShapeLights<MeshLightShape> {
    // Two triangles of a square at y = 1.1 and one tilted, turned to face
    // down by the hint; the power is pi times the integral of the emission
    // 1 + u over the area (linear: its mean over a triangle is the mean of
    // its corners').
    static std::vector<TestLight> Make(const Distribution2D &) {
        TestLight light{"mesh", Entry(LIGHT_MESH, float3{0.0f}, kDown, kZ, float3{3.0f, 0.0f, 0.0f})};
        const auto tri = [](float3 a, float3 b, float3 c, float2 ua, float2 ub, float2 uc) {
            MeshLightTriangle t;
            t.p0 = a, t.p1 = b, t.p2 = c;
            t.uv0 = ua, t.uv1 = ub, t.uv2 = uc;
            return t;
        };
        light.entry.triangles = {
            tri({-0.4f, 1.1f, -0.3f}, {0.4f, 1.1f, -0.3f}, {0.4f, 1.1f, 0.3f}, {0, 0}, {1, 0}, {1, 1}),
            tri({-0.4f, 1.1f, -0.3f}, {-0.4f, 1.1f, 0.3f}, {0.4f, 1.1f, 0.3f}, {0, 0}, {0, 1}, {1, 1}),
            tri({0.5f, 1.0f, -0.2f}, {0.9f, 1.3f, -0.2f}, {0.6f, 1.2f, 0.4f}, {0.2f, 0.1f}, {0.9f, 0.3f},
                {0.5f, 0.8f}),
        };
        light.entry.mesh.count = 3u;
        light.entry.mesh.hasUv = true;
        double integral = 0.0;
        for (const MeshLightTriangle &t : light.entry.triangles) {
            const double ax = t.p1.x - t.p0.x, ay = t.p1.y - t.p0.y, az = t.p1.z - t.p0.z;
            const double bx = t.p2.x - t.p0.x, by = t.p2.y - t.p0.y, bz = t.p2.z - t.p0.z;
            const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
            const double area = 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
            integral += area * (1.0 + (t.uv0.x + t.uv1.x + t.uv2.x) / 3.0);
        }
        light.power = kPi * integral * kMultiplier;
        return {light};
    }
};

template <>
struct ShapeLights<VolumeLightShape> {
    // A box of side 0.6 centred at (0, 1.2, 0), its mixture 64 lobes on a
    // grid of the unit cube; the emission integrates over the ball of
    // volume pi / 6 (normalized) to 3.5 pi / 6, times the box's volume.
    static std::vector<TestLight> Make(const Distribution2D &) {
        const float side = 0.6f;
        TestLight light{"volume", Entry(LIGHT_VOLUME, float3{0.0f, 1.2f, 0.0f}, kZ, kY, float3{1.0f})};
        VolumeInstance &v = light.entry.volume;
        v.transform[0] = float4{side, 0.0f, 0.0f, 0.0f};
        v.transform[1] = float4{0.0f, side, 0.0f, 1.2f};
        v.transform[2] = float4{0.0f, 0.0f, side, 0.0f};
        v.materialIdx = 3u | kVolumeHasDensityGrid;
        v.resourceIdx = 5u;
        std::vector<float> &m = light.entry.shapeData;
        m.assign(kVolumeLightFloats, 0.0f);
        for (uint32_t i = 0; i < kVolumeLightLobes; ++i) {
            m[4 * i] = (0.5f + static_cast<float>(i % 4)) / 4.0f;
            m[4 * i + 1] = (0.5f + static_cast<float>((i / 4) % 4)) / 4.0f;
            m[4 * i + 2] = (0.5f + static_cast<float>(i / 16)) / 4.0f;
            m[4 * i + 3] = 0.15f;
            m[256 + i] = 1.0f / kVolumeLightLobes;
        }
        light.power = 4.0 * kPi * side * side * side * 3.5 * kPi / 6.0 * kMultiplier;
        return {light};
    }
};

template <>
struct ShapeLights<TorusLightShape> {
    static std::vector<TestLight> Make(const Distribution2D &) {
        const float R = 0.5f, r = 0.15f;
        return {{"torus", Entry(LIGHT_TORUS, float3{0.1f, 1.3f, 0.0f}, kX, kY, float3{R, r, 0.0f}),
                 4.0 * kPi * 2.0 * kPi * kPi * R * r * r * kMultiplier}};
    }
};

template <>
struct ShapeLights<SDFLightShape> {
    // The solid's volume V as the light table takes it (its snapshot); the
    // radiance factor is path length / V, so the power is 4 pi times the
    // solid's true volume over V, the true volume counted here by uniform
    // points of the box that holds the solid (|q| <= 0.064 size). No
    // caustic multiplier: the light's multipliers.z holds V.
    static std::vector<TestLight> Make(const Distribution2D &) {
        const float3 size{4.0f, 3.0f, 5.0f};
        TestLight light{"sdf", Entry(LIGHT_SDF, float3{0.0f, 1.3f, 0.0f}, kX, kY, size)};
        auto scene = Light::CreateLight("sdf");
        scene->size = size;
        light.entry.light = scene;
        EXPECT_TRUE(SDFLightShape::Snapshot(light.entry, nullptr));
        const double V = light.entry.closure.multipliers.z;
        const float3 half = size * 0.064f;
        test::Uniform u{17};
        constexpr int n = 400000;
        int inside = 0;
        for (int i = 0; i < n; ++i) {
            const float3 x{(2.0f * u.next() - 1.0f) * half.x, (2.0f * u.next() - 1.0f) * half.y,
                           (2.0f * u.next() - 1.0f) * half.z};
            inside += SDF(x, size) <= 0.0f ? 1 : 0;
        }
        const double box = 8.0 * half.x * half.y * half.z, f = static_cast<double>(inside) / n;
        light.power = 4.0 * kPi * box * f / V;
        light.powerError = 4.0 * kPi * box * std::sqrt(f * (1.0 - f) / n) / V;
        light.photons = 4000;
        return {light};
    }
};

template <>
struct ShapeLights<GaussianSplatLightShape> {
    static std::vector<TestLight> Make(const Distribution2D &) {
        return {{"gaussian splats", Entry(LIGHT_GAUSSIAN_SPLAT, float3{0.0f}, kZ, kY, float3{0.0f}), 0.0}};
    }
};

// The mean of samples and its standard error.
struct Mean {
    double sum = 0.0, sum2 = 0.0;
    uint64_t n = 0;
    void Add(double x) { sum += x, sum2 += x * x; }
    double Value() const { return sum / static_cast<double>(n); }
    double Error() const {
        const double m = Value();
        return std::sqrt(std::max(0.0, sum2 / static_cast<double>(n) - m * m) / static_cast<double>(n));
    }
};

// What a photon of the strategy counts: power / pdf with the start's
// multiplier; a start at infinity only where its line crosses the scene
// disk (learned starts may lie beside it, where the disk's own density
// is 0).
double Weight(const PhotonSample &s, const LightEmitter &e) {
    if (!(s.pdf > 0.0f)) return 0.0;
    if (e.kind == LightEmitterKind::beam || e.kind == LightEmitterKind::sky) {
        if (compute::length(s.position + s.direction * kDisk.radius - kDisk.centre) > kDisk.radius) return 0.0;
    }
    const double w = static_cast<double>(s.power.x) * e.multiplier / s.pdf;
    EXPECT_TRUE(std::isfinite(w));
    return w;
}

bool MeetsBox(const PhotonSample &s) {
    float t = 0.0f;
    return s.pdf > 0.0f && rbIntersection(kBox[0], kBox[1], s.position, s.direction, t) && t > 0.0f;
}

bool KindAllowed(PhotonStart photons, LightEmitterKind kind) {
    switch (photons) {
    case PhotonStart::onLight:
        return kind == LightEmitterKind::surface || kind == LightEmitterKind::point || kind == LightEmitterKind::none;
    case PhotonStart::alongAxis: return kind == LightEmitterKind::beam;
    case PhotonStart::fromSky: return kind == LightEmitterKind::sky;
    case PhotonStart::none: return kind == LightEmitterKind::none;
    }
    return false;
}

struct EmissionSetup {
    test::Emitters emitters;
    Distribution2D map{emitters.bindless.view(), 0u};
    UvEmission meshEmission;
    BallEmission volumeEmission;
    LightShapeContext context;
    std::vector<float> vmfBlock = test::SkewedVMFBlock();
    VMFMixture vmf = DecodeVMFMixture(vmfBlock.data());
    EmissionMixture gaussians = test::SkewedEmissionMixture();
    EmissionSetup() {
        context.meshEmission = &meshEmission;
        context.volumeEmission = &volumeEmission;
    }
};

template <typename Shape>
void CheckLight(EmissionSetup &setup, TestLight &light) {
    SCOPED_TRACE(light.name);
    LightTableEntry &entry = light.entry;
    entry.mesh.triangles = entry.triangles.empty() ? nullptr : entry.triangles.data();
    const LightShapeContext &context = setup.context;
    const LightShapeClosure &c = entry.closure;

    // The dispatch reaches the shape; its starts are of its kinds.
    ASSERT_EQ(entry.type, static_cast<uint32_t>(Shape::type));
    EXPECT_TRUE(PhotonStartOf(entry.type) == Shape::photons);
    test::Uniform check{3};
    for (int i = 0; i < 64; ++i) {
        const float2 u = check.get2D();
        const LightEmitter a = EmitEntryShape(entry, context, u), b = Shape::Emit(entry, context, u);
        ASSERT_TRUE(a.kind == b.kind);
        EXPECT_TRUE(KindAllowed(Shape::photons, a.kind));
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(std::bit_cast<uint32_t>(a.position[k]), std::bit_cast<uint32_t>(b.position[k]));
            EXPECT_EQ(std::bit_cast<uint32_t>(a.direction[k]), std::bit_cast<uint32_t>(b.direction[k]));
        }
        EXPECT_EQ(a.multiplier, Shape::CausticMultiplier(c));
    }
    // The guides learn from a hit exactly for the lights they steer.
    const bool steered = Shape::photons == PhotonStart::onLight || Shape::photons == PhotonStart::alongAxis;
    float2 coordinates{0.0f};
    float3 w{0.0f};
    EXPECT_EQ(HistogramCoordinates(entry.type, c, kDisk, float3{0.2f, -0.9f, 0.1f}, coordinates), steered);
    EXPECT_EQ(VMFTrainingDirection(entry.type, c, kDisk, float3{0.2f, -0.9f, 0.1f}, w), steered);

    const Distribution2D &map = setup.map;
    const GuideMixture histogram{&map, 0.6f};
    const uint32_t n = light.photons;
    Mean base, into, boxed, guided[3];
    test::Uniform u{11};
    test::Uniform aim{29};
    for (uint32_t i = 0; i < n; ++i) {
        const float2 uPos = u.get2D(), uDir = u.get2D();
        const LightEmitter e = EmitEntryShape(entry, context, uPos);
        const PhotonSample s = SampleLightShapeEmission(e, uDir, kDisk);
        const double x = Weight(s, e);
        base.Add(x);
        into.Add(MeetsBox(s) ? x : 0.0);

        PhotonSample toBox;
        const OBBSet boxes{kBox, 1u};
        if (!SampleOBBShapeEmission(e, boxes, kDisk, aim, toBox)) toBox = SampleLightShapeEmission(e, uDir, kDisk);
        boxed.Add(Weight(toBox, e));

        const uint2 pixel{i % 1024u, i / 1024u};
        SamplerState draws = setup.emitters.sampler->init(pixel, 5u, 0u);
        HistogramEmissionGuide h{histogram};
        guided[0].Add(Weight(SampleGuidedLightEmission(e, h, uDir, draws, kDisk), e));
        draws = setup.emitters.sampler->init(pixel, 6u, 0u);
        VMFEmissionGuide v{setup.vmf, 0.75f};
        guided[1].Add(Weight(SampleGuidedLightEmission(e, v, uDir, draws, kDisk), e));
        draws = setup.emitters.sampler->init(pixel, 7u, 0u);
        EmissionMixture gaussians = setup.gaussians;
        guided[2].Add(Weight(SampleMixtureEmission(e, gaussians, 0.9f, 5.0f, uDir, draws, kDisk), e));
    }
    for (Mean *m : {&base, &into, &boxed, &guided[0], &guided[1], &guided[2]}) m->n = n;

    if (Shape::photons == PhotonStart::none) {
        for (const Mean *m : {&base, &boxed, &guided[0], &guided[1], &guided[2]}) EXPECT_EQ(m->sum, 0.0);
        return;
    }
    ASSERT_GT(light.power, 0.0);
    const auto near = [&](const char *strategy, const Mean &m, double expected, double expectedError) {
        const double tolerance = 5.0 * std::hypot(m.Error(), expectedError) + 1e-4 * expected;
        EXPECT_NEAR(m.Value(), expected, tolerance) << strategy << ": " << m.Value() << " +- " << m.Error();
        std::printf("%-16s %-10s %12.6g +- %-10.3g expected %12.6g +- %-10.3g\n", light.name.c_str(), strategy,
                    m.Value(), m.Error(), expected, expectedError);
    };
    near("base", base, light.power, light.powerError);
    near("histogram", guided[0], light.power, light.powerError);
    near("vMF", guided[1], light.power, light.powerError);
    near("gaussians", guided[2], light.power, light.powerError);
    ASSERT_GT(into.Value(), 0.0);
    near("box", boxed, into.Value(), into.Error());
}

template <uint32_t... I>
void CheckEveryShape(EmissionSetup &setup, std::integer_sequence<uint32_t, I...>) {
    const auto shape = [&](auto s) {
        using Shape = decltype(s);
        std::vector<TestLight> lights = ShapeLights<Shape>::Make(setup.map);
        ASSERT_FALSE(lights.empty());
        for (TestLight &light : lights) CheckLight<Shape>(setup, light);
    };
    (shape(LightShapes::At<I>{}), ...);
}

TEST(LightShapeEmission, EveryShapeEmitsItsPowerByEveryStrategy) {
    EmissionSetup setup;
    CheckEveryShape(setup, std::make_integer_sequence<uint32_t, kLightShapeCount>{});
}

// A type without a shape gives no photon.
TEST(LightShapeEmission, TypesWithoutAShapeGiveNoPhoton) {
    for (const uint32_t type : {kLightShapeCount, 31u, 0xFFFFFFFFu}) {
        LightTableEntry e = Entry(LIGHT_POINT, float3{0.0f}, kZ, kY, float3{0.0f});
        e.type = type;
        EXPECT_TRUE(EmitEntryShape(e, LightShapeContext{}, float2{0.5f}).kind == LightEmitterKind::none) << type;
        EXPECT_TRUE(PhotonStartOf(type) == PhotonStart::none) << type;
    }
}

// The light sampler's EmitLight is its table's: a disk light's starts lie
// on the disk with its normal and the disk coordinates as uv, a dome's come
// from the sky, with the multiplier of the light's shape record, and an
// index past the table gives none.
TEST(LightShapeEmission, TheLightSamplerEmitsItsTablesLights) {
    const auto make = [](const char *name, int type, float3 position, float3 dir, float3 size) {
        auto l = Light::CreateLight(name);
        l->type = type;
        l->position = position;
        l->dir = dir;
        l->up = kY;
        l->size = size;
        l->intensity = 1.0f;
        l->multipliers = float4{1.0f, 1.0f, kMultiplier, 0.0f};
        return l;
    };
    LightUniformSampler sampler;
    sampler.BuildFromLights({make("disk", Light::DISK, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 0.0f, -1.0f},
                                  float3{0.5f, 0.0f, 180.0f}),
                             make("dome", Light::DOME, float3{0.0f}, kX, float3{1.0f})},
                            nullptr);
    ASSERT_EQ(sampler.LightCount(), 2u);
    LightShapeClosure disk{};
    ASSERT_EQ(sampler.FillLightShape(0u, nullptr, disk), static_cast<uint32_t>(LIGHT_DISK));
    test::Uniform u{5};
    for (int i = 0; i < 256; ++i) {
        const float2 uPos = u.get2D();
        const LightEmitter e = sampler.EmitLight(0u, uPos);
        ASSERT_TRUE(e.kind == LightEmitterKind::surface);
        EXPECT_NEAR(e.position.z, 1.0f, 1e-6f);
        EXPECT_LE(std::hypot(e.position.x, e.position.y), 0.5f + 1e-6f);
        EXPECT_NEAR(e.frame.normal.z, -1.0f, 1e-6f);
        EXPECT_EQ(e.multiplier, disk.multipliers.z);
        const float2 d = ConcentricSampleDisk(uPos);
        EXPECT_EQ(e.uv.x, d.x);
        EXPECT_EQ(e.uv.y, d.y);
        EXPECT_TRUE(sampler.EmitLight(1u, uPos).kind == LightEmitterKind::sky);
        EXPECT_TRUE(sampler.EmitLight(2u, uPos).kind == LightEmitterKind::none);
    }
}

} // namespace
} // namespace orvane
