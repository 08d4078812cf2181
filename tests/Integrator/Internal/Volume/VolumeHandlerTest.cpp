// The volume handler against closed forms: a homogeneous medium of
// extinction sigma scatters a ray crossing a chord d with probability
// 1 - e^(-sigma d), passes a shadow segment with mean transmittance
// e^(-sigma d), chooses among overlapping media in proportion to their
// extinctions, and an emissive box adds E (1 - e^(-L)) along a chord L.

#include "Integrator/Internal/Volume/VolumeHandler.h"

#include "Integrator/Internal/LightSampler/LightRISSampler.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/LightSampler/LightSamplerTestScene.h"
#include "Integrator/Internal/Volume/MediumScene.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/VolumeInstance.h"

#include <orvane/compute/Device.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace orvane {
namespace {

using compute::float3;
using test::CubeMesh;
using test::MediumScene;
using test::MediumSpec;

compute::CommittedHit Miss() {
    compute::CommittedHit hit{};
    hit.hit_type = compute::HitType::miss;
    return hit;
}

// Scene layouts: a box or a mesh cube [-1, 1]^3 of one medium.
enum class Bound { box, mesh };

std::unique_ptr<MediumScene> Cube(Bound bound, const MediumSpec &spec) {
    auto scene = std::make_unique<MediumScene>();
    const uint32_t medium = scene->AddMedium(spec);
    if (bound == Bound::box) {
        scene->AddBox(compute::scaling(float3{2.0f}), medium);
    } else {
        std::vector<float3> v;
        std::vector<compute::Triangle> t;
        CubeMesh(float3{0.0f}, 1.0f, v, t);
        scene->AddMeshVolume(v, t, medium);
    }
    scene->Build();
    return scene;
}

const char *Name(Bound b) { return b == Bound::box ? "box" : "mesh"; }

TEST(VolumeHandler, CreatedOnlyWithVolumeData) {
    EXPECT_EQ(VolumeHandler::CreateVolumeHandler(nullptr), nullptr);
    DeviceResource resource;
    EXPECT_EQ(VolumeHandler::CreateVolumeHandler(&resource), nullptr);

    compute::Device device;
    resource.geometry.volumeInstances =
        std::make_shared<compute::Buffer<VolumeInstance>>(device.create_buffer<VolumeInstance>(1));
    const auto handler = VolumeHandler::CreateVolumeHandler(&resource);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->Resource(), &resource);
}

TEST(VolumeHandler, MeshModeFollowsTheVolumeAccel) {
    struct Case {
        const char *name;
        int meshes, boxes;
        bool meshMode;
    };
    const Case cases[] = {{"boxes only", 0, 2, false},
                          {"one mesh", 1, 0, true},
                          {"a mesh and a box", 1, 1, true},
                          {"two meshes", 2, 0, true}};
    for (const Case &c : cases) {
        MediumScene scene;
        const uint32_t m = scene.AddMedium({});
        std::vector<float3> v;
        std::vector<compute::Triangle> t;
        for (int i = 0; i < c.meshes; ++i) {
            CubeMesh(float3{3.0f * i, 0.0f, 0.0f}, 1.0f, v, t);
            scene.AddMeshVolume(v, t, m);
        }
        for (int i = 0; i < c.boxes; ++i) scene.AddBox(compute::translation(float3{0, 3.0f * i, 0}), m);
        scene.Build();
        ASSERT_NE(scene.handler, nullptr) << c.name;
        EXPECT_EQ(scene.handler->HasMeshVolumes(), c.meshMode) << c.name;
    }
}

TEST(VolumeHandler, OutsideEveryMediumNothingHappens) {
    RayVolumeState volumeState;
    DeviceResource resource;
    VolumeHandler handler{&resource};
    handler.Initialize(volumeState);
    SamplerState sampler{LCGGenerator{5, {}}};
    const VolumeSample vs =
        handler.TraversePath(compute::make_ray(float3{0, 0, 0}, float3{0, 0, 1}), Miss(), compute::uint4{}, sampler,
                             volumeState);
    EXPECT_FALSE(vs.scattered);
    EXPECT_EQ(vs.emission.x + vs.emission.y + vs.emission.z, 0.0f);

    ShaderGlobals sg;
    const float3 tr = handler.Visibility(float3{0, 0, 0}, float3{0, 1, 0}, sg, 10.0f, sampler);
    EXPECT_EQ(tr.x * tr.y * tr.z, 1.0f);
    const LightSample ls = handler.SampleVolumeLighting(&resource, sampler, nullptr, float3{}, float3{0, 0, 1},
                                                        vs.Closure(), true);
    EXPECT_LE(ls.pdf, 0.0f);
}

// The fraction of camera rays that scatter in the cube, from outside and
// from inside.
TEST(VolumeHandler, RaysScatterWithTheProbabilityOfTheirChord) {
    RayVolumeState volumeState;
    const float sigma = 0.5f;
    struct Case {
        Bound bound;
        float3 origin;
        float chord;
    };
    // A camera ray cannot start inside a mesh volume unlisted: its path
    // state would have entered it at the boundary.
    const Case cases[] = {{Bound::box, float3{0.3f, -0.2f, -5.0f}, 2.0f},
                          {Bound::mesh, float3{0.3f, -0.2f, -5.0f}, 2.0f},
                          {Bound::box, float3{0.3f, -0.2f, 0.0f}, 1.0f}};
    for (const Case &c : cases) {
        auto scene = Cube(c.bound, MediumSpec{1.0f, sigma, float3{0.7f}});
        SamplerState sampler{LCGGenerator{11, {}}};
        const int n = 20000;
        int scattered = 0;
        for (int i = 0; i < n; ++i) {
            scene->handler->Initialize(volumeState);
            const VolumeSample vs = scene->handler->TraversePath(
                compute::make_ray(c.origin, float3{0, 0, 1}, 0.0f, 20.0f), Miss(), compute::uint4{}, sampler,
                volumeState);
            if (!vs.scattered) continue;
            ++scattered;
            ASSERT_LE(std::abs(vs.position.z), 1.0f + 1e-4f) << Name(c.bound);
            ASSERT_NEAR(vs.weight.y, 0.7f, 1e-6f) << "the medium's albedo";
        }
        const float expected = 1.0f - std::exp(-sigma * c.chord);
        EXPECT_NEAR(static_cast<float>(scattered) / n, expected, 0.015f) << Name(c.bound) << " z " << c.origin.z;
    }
}

// Mean shadow transmittance; the handler charges a mesh-bounded volume only for
// stretches between two of its boundaries or from a start inside it to its
// exit, and every box once over its clipped chord.
TEST(VolumeHandler, ShadowTransmittanceIsExponentialInTheChargedChord) {
    const float sigma = 0.5f;
    struct Case {
        const char *name;
        Bound bound;
        float z0, distance;
        float charged;
    };
    const Case cases[] = {
        {"box crossed", Bound::box, -5.0f, 10.0f, 2.0f},
        {"box from inside", Bound::box, 0.0f, 10.0f, 1.0f},
        {"box ends inside", Bound::box, -5.0f, 4.5f, 0.5f},
        {"box beyond the segment", Bound::box, -5.0f, 3.0f, 0.0f},
        {"mesh crossed", Bound::mesh, -5.0f, 10.0f, 2.0f},
        {"mesh from inside", Bound::mesh, 0.0f, 10.0f, 1.0f},
        {"mesh ends inside (uncharged)", Bound::mesh, -5.0f, 4.5f, 0.0f},
        {"mesh wholly inside (uncharged)", Bound::mesh, -0.5f, 1.0f, 0.0f},
    };
    for (const Case &c : cases) {
        // Majorant 1, density 0.5: ratio tracking, not a binary estimate.
        auto scene = Cube(c.bound, MediumSpec{1.0f, sigma});
        SamplerState sampler{LCGGenerator{3, {}}};
        ShaderGlobals sg{SHADER_GLOBAL_VOLUME};
        const int n = 8000;
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            const float3 t = scene->handler->Visibility(float3{0.2f, 0.1f, c.z0}, float3{0, 0, 1}, sg, c.distance,
                                                        sampler);
            ASSERT_EQ(t.x, t.y);
            ASSERT_EQ(t.y, t.z);
            sum += t.x;
        }
        EXPECT_NEAR(sum / n, std::exp(-sigma * c.charged), 0.012) << c.name;
    }
}

// Shadow segments charge each box once because a query reports each box it
// crosses once, however it crosses it (what the transmittance above
// relies on).
TEST(VolumeHandler, AQueryReportsEachBoxOnce) {
    auto scene = Cube(Bound::box, MediumSpec{});
    for (const float3 origin : {float3{0.2f, 0.1f, -5.0f}, float3{0.0f}, float3{0.99f, 0.99f, -5.0f}}) {
        int reported = 0;
        scene->resource.geometry.volumeAccel
            ->query_all(compute::make_ray(origin, normalize(float3{0.0f, 0.0f, 1.0f}), 0.0f, 10.0f))
            .on_surface_candidate([](compute::SurfaceCandidate &) {})
            .on_procedural_candidate([&](compute::ProceduralCandidate &) { ++reported; })
            .trace();
        EXPECT_EQ(reported, 1) << origin.x << " " << origin.z;
    }
}

// Two media over the same box, majorants 2 and 1, densities 1 and 0.5:
// collisions pick the first for targets up to 2, the second up to 2.5 and
// are null above, so 4 of 5 real collisions are the first medium's.
TEST(VolumeHandler, OverlappingMediaAreChosenByExtinction) {
    RayVolumeState volumeState;
    MediumScene scene;
    const uint32_t red = scene.AddMedium(MediumSpec{2.0f, 1.0f, float3{1, 0, 0}});
    const uint32_t green = scene.AddMedium(MediumSpec{1.0f, 0.5f, float3{0, 1, 0}});
    scene.AddBox(compute::scaling(float3{2.0f}), red);
    scene.AddBox(compute::scaling(float3{2.0f}), green);
    scene.Build();
    SamplerState sampler{LCGGenerator{17, {}}};
    const int n = 20000;
    int scattered = 0, byRed = 0;
    for (int i = 0; i < n; ++i) {
        scene.handler->Initialize(volumeState);
        const VolumeSample vs = scene.handler->TraversePath(
            compute::make_ray(float3{0.1f, 0.1f, -5.0f}, float3{0, 0, 1}, 0.0f, 20.0f), Miss(), compute::uint4{},
            sampler, volumeState);
        if (!vs.scattered) continue;
        ++scattered;
        byRed += vs.weight.x > 0.5f ? 1 : 0;
    }
    EXPECT_NEAR(static_cast<float>(scattered) / n, 1.0f - std::exp(-2.5f * 2.0f), 0.01f);
    EXPECT_NEAR(static_cast<float>(byRed) / scattered, 0.8f, 0.015f);
}

// Majorants that bound nothing end every estimate: no scattering, full
// transmittance.
TEST(VolumeHandler, NonPositiveMajorantsEnd) {
    RayVolumeState volumeState;
    for (const float majorant : {0.0f, -1.0f, std::nanf("")}) {
        for (const Bound b : {Bound::box, Bound::mesh}) {
            auto scene = Cube(b, MediumSpec{majorant, 1.0f});
            SamplerState sampler{LCGGenerator{1, {}}};
            ShaderGlobals sg{SHADER_GLOBAL_VOLUME};
            for (int i = 0; i < 50; ++i) {
                scene->handler->Initialize(volumeState);
                const VolumeSample vs = scene->handler->TraversePath(
                    compute::make_ray(float3{0, 0, -5.0f}, float3{0, 0, 1}, 0.0f, 20.0f), Miss(), compute::uint4{},
                    sampler, volumeState);
                EXPECT_FALSE(vs.scattered) << Name(b) << " " << majorant;
                const float3 t = scene->handler->Visibility(float3{0, 0, -5.0f}, float3{0, 0, 1}, sg, 10.0f, sampler);
                EXPECT_EQ(t.x, 1.0f) << Name(b) << " " << majorant;
            }
        }
    }
}

// A box of emission E that does not scatter: E (1 - e^(-L)) over a chord L,
// wherever the ray starts; the unit extinction is the handler's estimate.
TEST(VolumeHandler, EmissiveBoxAddsItsEmissionAlongTheChord) {
    RayVolumeState volumeState;
    const float3 E{2.0f, 1.0f, 0.5f};
    MediumScene scene;
    scene.AddBox(compute::scaling(float3{2.0f}), scene.AddMedium(MediumSpec{0.0f, 0.0f, float3{1.0f}, float3{0.0f}, E, true}));
    scene.Build();
    SamplerState sampler{LCGGenerator{23, {}}};
    struct Case {
        float z0;
        float chord;
    };
    for (const Case c : {Case{-5.0f, 2.0f}, Case{0.0f, 1.0f}}) {
        scene.handler->Initialize(volumeState);
        const VolumeSample vs = scene.handler->TraversePath(
            compute::make_ray(float3{0.2f, 0.3f, c.z0}, float3{0, 0, 1}, 0.0f, 20.0f), Miss(), compute::uint4{},
            sampler, volumeState);
        EXPECT_FALSE(vs.scattered);
        const float f = 1.0f - std::exp(-c.chord);
        EXPECT_NEAR(vs.emission.x, E.x * f, 1e-4f) << c.z0;
        EXPECT_NEAR(vs.emission.y, E.y * f, 1e-4f) << c.z0;
        EXPECT_NEAR(vs.emission.z, E.z * f, 1e-4f) << c.z0;
    }
    // A non-emissive medium adds nothing.
    auto dark = Cube(Bound::box, MediumSpec{0.0f, 0.0f, float3{1.0f}, float3{0.0f}, E, false});
    dark->handler->Initialize(volumeState);
    const VolumeSample vs = dark->handler->TraversePath(
        compute::make_ray(float3{0, 0, -5.0f}, float3{0, 0, 1}, 0.0f, 20.0f), Miss(), compute::uint4{}, sampler,
        volumeState);
    EXPECT_EQ(vs.emission.x + vs.emission.y + vs.emission.z, 0.0f);
}

// A light sampler of one light seen along `toward` with radiance 1 and pdf
// 2, chosen with probability 0.5.
class OneLight final : public LightSampler {
public:
    explicit OneLight(float3 toward) : toward{toward} {}
    uint32_t LightCount() const override { return 1; }
    bool LightingAvailable() const override { return true; }
    void SampleLightEmission(const DeviceResource *, compute::uint, LightSample &s, const ShaderGlobals &,
                             SamplerState &, SamplerState &) const override {
        s.direction = toward;
        s.distance = 3.0f;
        s.radiance = float3{1.0f};
        s.pdf = 2.0f;
    }
    void SampleLightEmission(const DeviceResource *resource, LightSample &s, const ShaderGlobals &g, SamplerState &a,
                             SamplerState &b) const override {
        ++samples;
        s.lightIndex = SampleLightIndex(g, a, b, s.selectionPdf);
        SampleLightEmission(resource, s.lightIndex, s, g, a, b);
    }
    compute::uint SampleLightIndex(const ShaderGlobals &, SamplerState &, SamplerState &, float &pdf) const override {
        pdf = 0.5f;
        return 0u;
    }
    compute::uint FillLightShape(compute::uint, const DeviceResource *, LightShapeClosure &) const override {
        return 0u;
    }
    float3 EvaluateLightEmission(const DeviceResource *, compute::uint, compute::float2,
                                 const compute::float3 &) const override {
        return float3{0.0f};
    }
    void EvaluateScatterLight(const ShaderGlobals &, const DeviceResource *, const float3 &, const float3 &, float,
                              float, ScatterLightCallback, compute::uint, compute::uint, bool, bool) const override {}
    mutable int samples = 0;

protected:
    void Build(compute::Device *, const DeviceResource *) override {}

private:
    float3 toward;
};

float HenyeyGreenstein(float cosine, float g) {
    return (1.0f - g * g) / (4.0f * 3.14159265f * std::pow(1.0f + g * g - 2.0f * g * cosine, 1.5f));
}

// Light sampled from inside a medium carries the selection probability in
// its pdf and the two-lobe phase function and the albedo in its radiance.
TEST(VolumeHandler, InScatteredLightCarriesPhaseAndAlbedo) {
    DeviceResource resource;
    VolumeHandler handler{&resource};
    SamplerState sampler{LCGGenerator{9, {}}};
    const float3 wo{0.0f, 0.0f, 1.0f};
    struct Case {
        float3 toward;
        float3 phase;
    };
    const Case cases[] = {{float3{0.0f, 0.0f, 1.0f}, float3{0.3f, -0.4f, 0.25f}},
                          {float3{0.6f, 0.0f, 0.8f}, float3{0.3f, -0.4f, 0.25f}},
                          {float3{0.0f, -1.0f, 0.0f}, float3{0.5f, 0.5f, 0.7f}},
                          {float3{0.0f, 0.0f, -1.0f}, float3{0.8f, 0.0f, 0.0f}}};
    for (const Case &c : cases) {
        const OneLight light{c.toward};
        const VolumeClosure closure{float3{0.5f, 0.25f, 1.0f}, float3{0.0f}, c.phase};
        const LightSample ls = handler.SampleVolumeLighting(&resource, sampler, &light, float3{0.0f}, wo, closure, true);
        const float cosine = compute::dot(wo, c.toward);
        const float phase = (1.0f - c.phase.z) * HenyeyGreenstein(cosine, c.phase.x) +
                            c.phase.z * HenyeyGreenstein(cosine, c.phase.y);
        EXPECT_FLOAT_EQ(ls.pdf, 1.0f);
        EXPECT_NEAR(ls.radiance.x, 0.5f * phase, 1e-5f * phase);
        EXPECT_NEAR(ls.radiance.y, 0.25f * phase, 1e-5f * phase);
        EXPECT_NEAR(ls.radiance.z, phase, 1e-5f * phase);

        const LightSample none = handler.SampleVolumeLighting(&resource, sampler, &light, float3{0.0f}, wo, closure, false);
        EXPECT_EQ(none.pdf, 0.0f) << "lights not allowed";
        EXPECT_EQ(light.samples, 1) << "only the allowed call samples the light";
    }
}

// Light sampled from a point inside a medium, with each light sampler (the
// factory's, and the RIS sampler, which is built directly): the mean of
// radiance / pdf is the in-scattered radiance, the albedo times the integral
// of phase x L over the lights. A dome of radiance 1 gives the albedo
// whatever the phase (the phase function integrates to 1); a rect light of
// radiance L over the solid angle S of an isotropic medium gives
// albedo L S / (4 pi); both lights together the sum. A sampler that reaches
// only some lights from a point without a normal reads less.
TEST(VolumeHandler, EveryLightSamplerLightsAPointInAMedium) {
    DeviceResource none;
    VolumeHandler handler{&none};
    const float albedo = 0.5f, L = 3.0f;
    const float3 p{0.2f, -0.1f, 0.3f};
    // A 2 x 1.5 rect 2 above p, facing it: S = 4 asin(ab / sqrt((a^2 + d^2)(b^2 + d^2))).
    const float a = 1.0f, b = 0.75f, d = 2.0f;
    const double S = 4.0 * std::asin(a * b / std::sqrt((a * a + d * d) * (b * b + d * d)));
    const auto rect = [&] {
        return test::MakeTestLight("lamp", Light::RECT, p + float3{0.0f, 0.0f, d}, float3{0, 0, -1},
                                   float3{2.0f * a, 2.0f * b, 0.0f}, L);
    };
    const auto dome = [] { return test::MakeTestLight("sky", Light::DOME, float3{0.0f}); };
    struct Case {
        const char *name;
        std::vector<std::shared_ptr<Light>> lights;
        float g;
        double expected;
    };
    const double rectShare = albedo * L * S / (4.0 * 3.14159265358979);
    const Case cases[] = {{"dome", {dome()}, 0.6f, albedo},
                          {"rect", {rect()}, 0.0f, rectShare},
                          {"dome and rect", {rect(), dome()}, 0.0f, albedo + rectShare}};
    const int32_t types[] = {LIGHT_SAMPLER_AUTO, LIGHT_SAMPLER_UNIFORM, LIGHT_SAMPLER_ADAPTIVE, LIGHT_SAMPLER_BVH,
                             LIGHT_SAMPLER_BVH_RIS, -1};
    for (const Case &c : cases) {
        const test::LightScene scene(c.lights, p - float3{3.0f}, p + float3{3.0f});
        for (const int32_t type : types) {
            std::unique_ptr<LightSampler> sampler;
            if (type >= 0) {
                sampler = scene.Sampler(type);
            } else {
                auto ris = std::make_unique<LightRISSampler>();
                ris->BuildFromLights(c.lights, &scene.resource, p - float3{3.0f}, p + float3{3.0f});
                sampler = std::move(ris);
            }
            const std::string what = std::string{c.name} + ", sampler " + std::to_string(type);
            const VolumeClosure closure{float3{albedo}, float3{0.0f}, float3{c.g, 0.0f, 0.0f}};
            SamplerState s = test::MakeSamplerState(17u, static_cast<uint32_t>(type + 2));
            const int n = 20000;
            double sum = 0.0, sum2 = 0.0;
            for (int i = 0; i < n; ++i) {
                const LightSample ls = handler.SampleVolumeLighting(&scene.resource, s, sampler.get(), p,
                                                                    float3{0.6f, 0.0f, 0.8f}, closure, true);
                const double v = ls.pdf > 0.0f ? ls.radiance.x / ls.pdf : 0.0;
                sum += v;
                sum2 += v * v;
            }
            const double mean = sum / n;
            const double error = std::sqrt(std::max(0.0, sum2 / n - mean * mean) / n);
            EXPECT_NEAR(mean, c.expected, 4.0 * error + 1e-3 * c.expected) << what << ", standard error " << error;
        }
    }
}

// The handler's material runner answers for the record's tag (its low 16
// bits) and gives 0 for a tag outside the table; the volume light's emission
// goes through it.
TEST(VolumeHandler, MaterialsAnswerByTag) {
    const float3 E{0.5f, 1.5f, 2.5f};
    MediumScene scene;
    scene.AddBox(compute::scaling(float3{2.0f}),
                 scene.AddMedium(MediumSpec{3.0f, 0.25f, float3{0.2f}, float3{0.1f, 0.2f, 0.3f}, E, true}));
    scene.Build();
    const VolumeMaterialRunner &m = scene.handler->Materials();
    VolumeInstance record{};
    record.materialIdx = 0u | kVolumeHasDensityGrid; // grid bits are not part of the tag
    ShaderGlobals sg{SHADER_GLOBAL_VOLUME};
    EXPECT_EQ(m.OpacityScale(record), 3.0f);
    EXPECT_EQ(m.Density(record, sg), 0.25f);
    EXPECT_TRUE(m.IsEmissive(record));
    EXPECT_TRUE(all(m.Emission(record, sg) == E));
    VolumeClosure closure{};
    m.FillClosure(record, sg, closure);
    EXPECT_EQ(closure.albedo.x, 0.2f);
    EXPECT_EQ(closure.phaseParameters.z, 0.3f);
    const VolumeLightEmission &light = m;
    EXPECT_TRUE(all(light.Emission(record, sg) == E));

    record.materialIdx = 7u; // no such material
    EXPECT_EQ(m.OpacityScale(record), 0.0f);
    EXPECT_EQ(m.Density(record, sg), 0.0f);
    EXPECT_FALSE(m.IsEmissive(record));
    EXPECT_EQ(reduce_sum(m.Emission(record, sg)), 0.0f);
}

// Five nested clear boxes: the state lists four, the walk passes over the
// fifth, leaves every box before the surface at z = 8 and lists none there,
// whether it starts inside all of them or outside.
TEST(VolumeHandler, AFullStateStillMovesOn) {
    RayVolumeState volumeState;
    MediumScene scene;
    const uint32_t clear = scene.AddMedium(MediumSpec{0.0f, 0.0f});
    for (int i = 0; i < 5; ++i) scene.AddBox(compute::scaling(float3{2.0f + 0.5f * i}), clear);
    scene.Build();
    SamplerState sampler{LCGGenerator{2, {}}};
    compute::CommittedHit surface{};
    surface.hit_type = compute::HitType::surface;
    for (const float z0 : {0.0f, -6.0f}) {
        scene.handler->Initialize(volumeState);
        surface.committed_ray_t = 8.0f - z0;
        const VolumeSample vs = scene.handler->TraversePath(
            compute::make_ray(float3{0.0f, 0.0f, z0}, float3{0, 0, 1}, 0.0f, 20.0f), surface, compute::uint4{},
            sampler, volumeState);
        EXPECT_FALSE(vs.scattered) << z0;
        EXPECT_EQ(volumeState.instanceCount, 0u) << "from z " << z0;
    }
}

} // namespace
} // namespace orvane
