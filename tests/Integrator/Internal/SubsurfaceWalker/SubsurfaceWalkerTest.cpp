// The subsurface walks inside a closed sphere: a white medium returns all
// the light that enters it (mean exit throughput 1 per channel, whatever the
// chromatic extinction), a one-colour path weight draws every distance from
// that colour's mean free path, the short mode makes one next-event estimate
// and at most four steps, the equiangular distances have a normalized
// density, and the guided walk's closed-form gradient matches finite
// differences.

#include "Integrator/Internal/SubsurfaceWalker/GuidedSubsurfaceWalker.h"
#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"
#include "Integrator/Internal/SubsurfaceWalker/UniformSubsurfaceWalker.h"

#include "Integrator/Internal/Kernels/Hit/TraceTestScene.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/LightSampler/LightUniformSampler.h"
#include "Integrator/Internal/RayTracer/LinearRayTracer.h"
#include "Integrator/Internal/VisibilityTester/VisibilityTester.h"
#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Records/LightShape.h"
#include "Internal/Utility/Distributions/Gaussian3D.h"
#include "Scene/Light.h"
#include "Support/PathBudget.h"

#include <orvane/compute/Device.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace orvane::test {
namespace {

TEST(SubsurfaceWalker, CreatedForTypesZeroAndOne) {
    compute::Device device;
    EXPECT_NE(SubsurfaceWalker::CreateSubsurfaceWalker(SUBSURFACE_WALKER_UNIFORM, device), nullptr);
    EXPECT_NE(SubsurfaceWalker::CreateSubsurfaceWalker(SUBSURFACE_WALKER_GUIDED, device), nullptr);
    EXPECT_EQ(SubsurfaceWalker::CreateSubsurfaceWalker(static_cast<SubsurfaceWalkerType>(2), device), nullptr);
}

// A unit sphere (latitude-longitude triangles) as instance 0 of the scene.
struct SphereScene : TraceScene {
    SphereScene() {
        std::vector<float3> v;
        std::vector<Triangle> t;
        const uint rings = 32, segments = 64;
        for (uint i = 0; i <= rings; ++i)
            for (uint j = 0; j < segments; ++j) {
                const float th = 3.14159265f * i / rings, ph = 6.2831853f * j / segments;
                v.push_back(float3{std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)});
            }
        for (uint i = 0; i < rings; ++i)
            for (uint j = 0; j < segments; ++j) {
                const uint a = i * segments + j, b = i * segments + (j + 1) % segments;
                t.push_back({a, a + segments, b + segments});
                t.push_back({a, b + segments, b});
            }
        auto vb = std::make_shared<Buffer<float3>>(TraceDevice().create_buffer<float3>(v.size()));
        auto tb = std::make_shared<Buffer<Triangle>>(TraceDevice().create_buffer<Triangle>(t.size()));
        stream << vb->copy_from(v.data()) << tb->copy_from(t.data());
        Mesh mesh = TraceDevice().create_mesh(vb->view(), tb->view());
        stream << mesh.build() << synchronize();
        vertexBuffers.push_back(vb);
        triangleBuffers.push_back(tb);
        meshes.push_back(mesh);
        AddAccel().emplace_back(mesh);
        BuildAccels();
    }
};

// Counts the probe rays.
class CountingTracer : public LinearRayTracer {
public:
    CommittedHit Trace(const DeviceResource *resource, Ray &ray, const uint32_t &skipInstance,
                       const uint32_t &skipPrimitive, const uint32_t &mask) const override {
        ++probes;
        return LinearRayTracer::Trace(resource, ray, skipInstance, skipPrimitive, mask);
    }
    mutable int probes = 0;
};

// One point light of unit radiance at `where`, reached with pdf 1; counts
// the samples taken.
class OnePointLight final : public LightSampler {
public:
    explicit OnePointLight(float3 where) : where{where} {}
    uint32_t LightCount() const override { return 1; }
    bool LightingAvailable() const override { return true; }
    void SampleLightEmission(const DeviceResource *, uint lightIndex, LightSample &sample, const ShaderGlobals &g,
                             SamplerState &, SamplerState &) const override {
        ++samples;
        const float3 d = where - g.position;
        sample.distance = length(d);
        sample.direction = d / sample.distance;
        sample.radiance = float3{1.0f};
        sample.pdf = 1.0f;
    }
    void SampleLightEmission(const DeviceResource *, LightSample &, const ShaderGlobals &, SamplerState &,
                             SamplerState &) const override {}
    uint SampleLightIndex(const ShaderGlobals &, SamplerState &, SamplerState &, float &pdf) const override {
        pdf = 1.0f;
        return 0u;
    }
    uint FillLightShape(uint, const DeviceResource *, LightShapeClosure &c) const override {
        c.position = where;
        return LIGHT_POINT;
    }
    float3 EvaluateLightEmission(const DeviceResource *, uint, float2, const float3 &) const override {
        return float3{0.0f};
    }
    void EvaluateScatterLight(const ShaderGlobals &, const DeviceResource *, const float3 &, const float3 &, float,
                              float, ScatterLightCallback, uint, uint, bool, bool) const override {}
    mutable int samples = 0;

protected:
    void Build(Device *, const DeviceResource *) override {}

private:
    float3 where;
};

class ClearShadows final : public VisibilityTester {
public:
    explicit ClearShadows(const DeviceResource *r) : VisibilityTester{r} {}
    float3 Visibility(float3, const float3 &, float, const uint4 &, uint32_t, uint32_t, const float &, SamplerState &,
                      const RayTracer *) const override {
        return float3{1.0f};
    }
    float3 Visibility(float3, const float3 &, float, const uint4 &, uint32_t, uint32_t, SamplerState &,
                      const RayTracer *) const override {
        return float3{1.0f};
    }
};

SubsurfaceProfile White(float3 sigma, uint mode, float g = 0.0f) {
    SubsurfaceProfile p;
    p.sigma_t = sigma;
    p.albedo = float3{1.0f};
    p.anisotropy = g;
    p.active = true;
    p.mode = mode;
    p.instance = 0u;
    return p;
}

struct WalkResult {
    float3 throughput;
    float3 position;
    float3 direction;
    CommittedHit hit;
};

WalkResult Walk(const SubsurfaceWalker &walker, const SphereScene &scene, SamplerState &sampler,
                SubsurfaceProfile profile, float3 pathWeight, const LightSampler *lights = nullptr,
                const RayTracer *tracer = nullptr, float3 *radiance = nullptr, WalkerPathState *path = nullptr) {
    static const LinearRayTracer linear;
    const ClearShadows shadows{&scene.resource};
    WalkResult r{float3{1.0f}, float3{0.0f, 0.0f, -0.999f}, float3{0.0f, 0.0f, 1.0f}, {}};
    float3 e{0.0f};
    // A walk of its own path unless the caller follows one.
    WalkerPathState own;
    walker.InKernelInitialize(own);
    r.hit = walker.RandomWalk(&scene.resource, lights, sampler, tracer ? tracer : &linear, &shadows, profile,
                              r.position, r.direction, pathWeight, r.throughput, e, path ? *path : own);
    if (radiance) *radiance = e;
    return r;
}

// White media under chromatic extinction, isotropic and forward-scattering:
// every walk leaves through the sphere and carries, on average, all of the
// light.
TEST(UniformSubsurfaceWalker, WhiteMediumReturnsAllLightPerChannel) {
    compute::Device device;
    const auto walker = SubsurfaceWalker::CreateSubsurfaceWalker(SUBSURFACE_WALKER_UNIFORM, device);
    const SphereScene scene;
    struct Case {
        float3 sigma;
        float g;
    };
    for (const Case c : {Case{float3{1.0f, 2.0f, 4.0f}, 0.0f}, Case{float3{4.0f, 1.0f, 0.5f}, 0.5f}}) {
        SamplerState sampler{LCGGenerator{7, {}}};
        const int n = 6000;
        double sum[3] = {0, 0, 0};
        int exits = 0;
        for (int i = 0; i < n; ++i) {
            const WalkResult r = Walk(*walker, scene, sampler, White(c.sigma, 1u, c.g), float3{1.0f});
            if (r.hit.miss()) continue;
            ++exits;
            ASSERT_EQ(r.hit.inst, 0u);
            for (int k = 0; k < 3; ++k) sum[k] += r.throughput[k];
        }
        EXPECT_GE(exits, n - 5) << "walks leave through the sphere";
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(sum[k] / n, 1.0, 0.04) << "channel " << k << " g " << c.g;
    }
}

// With path weight (1, 0, 0) only red draws distances: the walk visits the
// same vertices as one in a medium whose every channel has red's extinction.
TEST(UniformSubsurfaceWalker, OneColourPathWeightUsesItsMeanFreePath) {
    compute::Device device;
    const auto walker = SubsurfaceWalker::CreateSubsurfaceWalker(SUBSURFACE_WALKER_UNIFORM, device);
    const SphereScene scene;
    for (int seed = 0; seed < 50; ++seed) {
        SamplerState a{LCGGenerator{static_cast<uint32_t>(seed), {}}};
        SamplerState b{LCGGenerator{static_cast<uint32_t>(seed), {}}};
        const WalkResult red = Walk(*walker, scene, a, White(float3{1.5f, 40.0f, 90.0f}, 1u), float3{1, 0, 0});
        const WalkResult grey = Walk(*walker, scene, b, White(float3{1.5f}, 1u), float3{1, 0, 0});
        ASSERT_EQ(red.hit.miss(), grey.hit.miss()) << seed;
        EXPECT_TRUE(all(red.position == grey.position)) << seed;
        EXPECT_TRUE(all(red.direction == grey.direction)) << seed;
        EXPECT_EQ(red.throughput.x, grey.throughput.x) << seed;
    }
}

// The short mode: unbounded probes, at most four of them, one next-event
// estimate per walk; the full mode makes none.
TEST(UniformSubsurfaceWalker, ShortModeMakesOneNextEventEstimate) {
    compute::Device device;
    const auto walker = SubsurfaceWalker::CreateSubsurfaceWalker(SUBSURFACE_WALKER_UNIFORM, device);
    SphereScene scene;
    scene.resource.lighting.lights.push_back(Light::CreateLight("bulb"));
    const OnePointLight light{float3{0.0f, 0.0f, 3.0f}};
    for (const uint mode : {0u, 1u}) {
        SamplerState sampler{LCGGenerator{5, {}}};
        int samples = 0;
        float3 total{0.0f};
        for (int i = 0; i < 200; ++i) {
            CountingTracer tracer;
            float3 radiance{0.0f};
            const int before = light.samples;
            Walk(*walker, scene, sampler, White(float3{3.0f}, mode), float3{1.0f}, &light, &tracer, &radiance);
            samples += light.samples - before;
            if (mode == 0u) {
                EXPECT_EQ(light.samples - before, 1) << "one estimate per walk";
                EXPECT_LE(tracer.probes, 4);
            }
            total = total + radiance;
        }
        if (mode == 0u) EXPECT_GT(total.x, 0.0f) << "the light is seen";
        else {
            EXPECT_EQ(samples, 0);
            EXPECT_EQ(total.x, 0.0f);
        }
    }
}

// Forwards to a light sampler and counts the light indices asked for
// outside its table.
class TableCheck final : public LightSampler {
public:
    explicit TableCheck(const LightSampler &inner) : inner{inner} {}
    uint32_t LightCount() const override { return inner.LightCount(); }
    bool LightingAvailable() const override { return inner.LightingAvailable(); }
    void SampleLightEmission(const DeviceResource *r, uint i, LightSample &sample, const ShaderGlobals &g,
                             SamplerState &s1, SamplerState &s2) const override {
        Check(i);
        inner.SampleLightEmission(r, i, sample, g, s1, s2);
    }
    void SampleLightEmission(const DeviceResource *r, LightSample &sample, const ShaderGlobals &g, SamplerState &s1,
                             SamplerState &s2) const override {
        inner.SampleLightEmission(r, sample, g, s1, s2);
    }
    uint SampleLightIndex(const ShaderGlobals &g, SamplerState &s1, SamplerState &s2, float &pdf) const override {
        return inner.SampleLightIndex(g, s1, s2, pdf);
    }
    uint FillLightShape(uint i, const DeviceResource *r, LightShapeClosure &c) const override {
        Check(i);
        return inner.FillLightShape(i, r, c);
    }
    float3 EvaluateLightEmission(const DeviceResource *r, uint i, float2 uv, const float3 &toward) const override {
        Check(i);
        return inner.EvaluateLightEmission(r, i, uv, toward);
    }
    void EvaluateScatterLight(const ShaderGlobals &, const DeviceResource *, const float3 &, const float3 &, float,
                              float, ScatterLightCallback, uint, uint, bool, bool) const override {}
    mutable int outside = 0;

protected:
    void Build(Device *, const DeviceResource *) override {}

private:
    void Check(uint i) const { outside += i >= inner.LightCount() ? 1 : 0; }
    const LightSampler &inner;
};

// The short mode's light estimate along a chord chooses among the light
// sampler's table, which need not be the scene's list: two point lights in
// the table, with a mesh light the table left out (its mesh is not on the
// device) in a longer list, or with a list shorter than the table. Either
// way its mean is the single-scattered light of both lights along the chord,
// the integral of albedo exp(-sigma t) / (4 pi) I / r^2 (midpoint rule), per
// channel, and no index outside the table is asked for.
TEST(UniformSubsurfaceWalker, LightEstimateChoosesAmongTheSamplersTable) {
    const auto point = [](const char *name, float3 at, float intensity) {
        std::shared_ptr<Light> l = Light::CreateLight(name);
        l->type = Light::POINT;
        l->position = at;
        l->size = float3{0.0f};
        l->intensity = intensity;
        return l;
    };
    const std::shared_ptr<Light> a = point("a", float3{0.5f, 0.0f, 1.0f}, 1.0f);
    const std::shared_ptr<Light> b = point("b", float3{-0.3f, 0.4f, 1.5f}, 2.0f);
    std::shared_ptr<Light> ghost = Light::CreateLight("ghost");
    ghost->type = Light::MESH;
    ghost->sourceId = "nowhere";
    LightUniformSampler table;
    table.BuildFromLights({ghost, a, b}, nullptr);
    ASSERT_EQ(table.LightCount(), 2u);

    SubsurfaceProfile profile = White(float3{1.0f, 2.0f, 3.0f}, 0u);
    profile.albedo = float3{0.8f, 0.6f, 0.4f};
    const float3 x{0.0f}, w{0.0f, 0.0f, 1.0f};
    const float d = 2.0f;
    double expected[3] = {0.0, 0.0, 0.0};
    const int steps = 20000;
    for (int i = 0; i < steps; ++i) {
        const double t = (i + 0.5) * d / steps;
        double light = 0.0;
        for (const auto &l : {a, b}) {
            const double dx = l->position.x, dy = l->position.y, dz = l->position.z - t;
            light += l->intensity / (dx * dx + dy * dy + dz * dz);
        }
        for (int k = 0; k < 3; ++k)
            expected[k] += profile.albedo[k] * std::exp(-profile.sigma_t[k] * t) / (4.0 * 3.14159265358979) * light *
                           d / steps;
    }

    const std::vector<std::shared_ptr<Light>> lists[] = {{ghost, a, b}, {a}};
    for (const auto &list : lists) {
        SCOPED_TRACE(testing::Message() << list.size() << " lights in the scene's list, 2 in the table");
        DeviceResource resource;
        resource.lighting.lights = list;
        const TableCheck lights{table};
        const ClearShadows shadows{&resource};
        const LinearRayTracer tracer;
        SamplerState sampler{LCGGenerator{11, {}}};
        const int n = DividedSamples(400000);
        double sum[3] = {0, 0, 0}, squares[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i) {
            const float3 e = SubsurfaceNEE(&resource, &lights, sampler, &tracer, &shadows, x, w, d, profile);
            for (int k = 0; k < 3; ++k) {
                sum[k] += e[k];
                squares[k] += double(e[k]) * e[k];
            }
        }
        EXPECT_EQ(lights.outside, 0) << "light indices outside the table";
        for (int k = 0; k < 3; ++k) {
            const double mean = sum[k] / n, error = std::sqrt((squares[k] / n - mean * mean) / n);
            EXPECT_LT(error, 0.003 * NoiseWidening(400000) * expected[k])
                << "channel " << k << ": too noisy to show a 1 % loss";
            EXPECT_NEAR(mean, expected[k], 4.0 * error) << "channel " << k;
        }
    }
}

// E[1 / pdf(t)] over the sampled t is the length of the sampled interval:
// the density integrates to 1. A 90-degree spread keeps [0, d]; a narrow one
// keeps the part of the chord inside the light's cone.
TEST(UniformSubsurfaceWalker, EquiangularDensityIsNormalized) {
    struct Case {
        uint type;
        float spread;
        bool clipped;
    };
    const float d = 4.0f;
    for (const Case c : {Case{LIGHT_RECT, 90.0f, false}, Case{LIGHT_DISK, 90.0f, false}, Case{LIGHT_RECT, 30.0f, true},
                         Case{LIGHT_DISK, 20.0f, true}}) {
        LightShapeClosure light;
        light.position = float3{0.0f, 1.0f, 2.0f}; // 1 above the chord's middle
        light.direction = float3{0.0f, -1.0f, 0.0f}; // facing the chord
        light.up = float3{0.0f, 0.0f, 1.0f};
        light.size = float3{0.4f, 0.4f, c.spread};
        const float3 x{0.0f, 0.0f, 0.0f}, w{0.0f, 0.0f, 1.0f};
        const int n = 20000;
        double inverse = 0.0;
        float lo = d, hi = 0.0f;
        for (int i = 0; i < n; ++i) {
            float pdf = 0.0f;
            const float t = EquiangularDistance(light, c.type, x, w, d, (i + 0.5f) / n, pdf);
            ASSERT_GT(pdf, 0.0f);
            inverse += 1.0 / pdf;
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        ASSERT_GE(lo, -1e-4f);
        ASSERT_LE(hi, d + 1e-4f);
        EXPECT_NEAR(inverse / n, hi - lo, 2e-3 * d) << c.type << " spread " << c.spread;
        if (c.clipped) EXPECT_LT(hi - lo, 0.9f * d) << c.type << " spread " << c.spread;
        else EXPECT_NEAR(hi - lo, d, 1e-3f);
    }
}

TEST(UniformSubsurfaceWalker, ConeRangeTakesNoAngleBelowOneDegree) {
    const float3 o{0.0f, -1.0f, -5.0f}, w{0.0f, 0.0f, 1.0f}, apex{0.0f, 0.0f, 0.0f}, axis{0.0f, -1.0f, 0.0f};
    const float2 zero = QuadraticAngleRange(o, w, apex, axis, 0.0f, 10.0f);
    const float2 one = QuadraticAngleRange(o, w, apex, axis, 1.0f, 10.0f);
    EXPECT_EQ(zero.x, one.x);
    EXPECT_EQ(zero.y, one.y);
    // A 45-degree cone below the apex meets the line y = -1 for |z| <= 1.
    const float2 wide = QuadraticAngleRange(o, w, apex, axis, 45.0f, 10.0f);
    EXPECT_NEAR(wide.x, 4.0f, 1e-4f);
    EXPECT_NEAR(wide.y, 6.0f, 1e-4f);
}

// The guided walk steers its distances and directions but keeps the uniform
// walk's estimate: a white sphere returns all light in both.
TEST(GuidedSubsurfaceWalker, AgreesWithTheUniformWalk) {
    WalkerPathState walkPath;
    compute::Device device;
    const auto uniform = SubsurfaceWalker::CreateSubsurfaceWalker(SUBSURFACE_WALKER_UNIFORM, device);
    const auto guided = SubsurfaceWalker::CreateSubsurfaceWalker(SUBSURFACE_WALKER_GUIDED, device);
    const SphereScene scene;
    SubsurfaceProfile p = White(float3{2.0f, 3.0f, 1.0f}, 1u);
    p.albedo = float3{0.9f, 0.8f, 0.95f};
    const int n = 8000;
    double mean[2][3] = {};
    for (int which = 0; which < 2; ++which) {
        SamplerState sampler{LCGGenerator{31, {}}};
        const SubsurfaceWalker &w = which == 0 ? *uniform : *guided;
        w.InKernelInitialize(walkPath);
        for (int i = 0; i < n; ++i) {
            const WalkResult r = Walk(w, scene, sampler, p, float3{1.0f});
            if (r.hit.miss()) continue;
            for (int k = 0; k < 3; ++k) mean[which][k] += r.throughput[k] / n;
        }
        w.InKernelFinalize(walkPath);
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(mean[1][k], mean[0][k], 0.06 * mean[0][k]) << "channel " << k;
        EXPECT_LT(mean[0][k], 1.0) << "an albedo below 1 loses light";
    }
}

// Records whether every ray traced had a finite origin, direction and range.
class FiniteRayTracer : public LinearRayTracer {
public:
    CommittedHit Trace(const DeviceResource *resource, Ray &ray, const uint32_t &skipInstance,
                       const uint32_t &skipPrimitive, const uint32_t &mask) const override {
        for (int k = 0; k < 3; ++k)
            allFinite = allFinite && std::isfinite(ray.compressed_origin[k]) && std::isfinite(ray.compressed_direction[k]);
        allFinite = allFinite && !std::isnan(ray.compressed_t_max);
        ++rays;
        return LinearRayTracer::Trace(resource, ray, skipInstance, skipPrimitive, mask);
    }
    mutable bool allFinite = true;
    mutable int rays = 0;
};

// A walk that starts on the very point it steers to (its first target,
// drawn from the walk's fixed target distribution, replayed here from a copy
// of the sampler) has no direction towards it: normalizing the zero
// difference once gave the NaN rays that reached the ray queries. The walk
// traces finite rays and leaves with a finite state.
TEST(GuidedSubsurfaceWalker, AWalkStartingOnItsTargetTracesFiniteRays) {
    compute::Device device;
    const auto guided = SubsurfaceWalker::CreateSubsurfaceWalker(SUBSURFACE_WALKER_GUIDED, device);
    const SphereScene scene;
    const ClearShadows shadows{&scene.resource};
    const FiniteRayTracer tracer;
    SubsurfaceProfile p = White(float3{2.0f, 3.0f, 1.0f}, 1u);
    WalkerPathState walkPath;
    guided->InKernelInitialize(walkPath);
    for (uint32_t seed = 1; seed <= 32; ++seed) {
        SamplerState sampler{LCGGenerator{seed * 2654435761u, {}}};
        SamplerState replay = sampler;
        const float2 ua = replay.get2D(), ub = replay.get2D();
        Gaussian3D g;
        g.mu = float3{0.0f, 0.5f, 0.0f};
        g.sigma = 0.08f;
        g.construct_pos(g.mu, float3{0.0f, 1.0f, 0.0f});
        float3 position = g.sample_pos(ub, ua), direction{0.0f, 0.0f, 1.0f}, throughput{1.0f}, emission{0.0f};
        guided->RandomWalk(&scene.resource, nullptr, sampler, &tracer, &shadows, p, position, direction, float3{1.0f},
                           throughput, emission, walkPath);
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(std::isfinite(throughput[k])) << seed;
            EXPECT_TRUE(std::isfinite(direction[k])) << seed;
            EXPECT_TRUE(std::isfinite(position[k])) << seed;
        }
    }
    guided->InKernelFinalize(walkPath);
    EXPECT_GT(tracer.rays, 0);
    EXPECT_TRUE(tracer.allFinite);
}

// The closed-form gradient of -L log N(x; mu(theta), sigma(theta)) against
// central differences, and plain gradient descent on it lowering the loss.
TEST(GuidedSubsurfaceWalker, GradientMatchesFiniteDifferencesAndDescentLowersTheLoss) {
    float c[GuidedSubsurfaceWalker::kParameters];
    for (uint32_t i = 0; i < GuidedSubsurfaceWalker::kParameters; ++i)
        c[i] = 0.1f * std::sin(1.7f * static_cast<float>(i) + 0.3f);
    const float3 entry{0.3f, -0.2f, 0.5f}, x{0.4f, 0.1f, -0.3f};
    const float L = 2.5f;
    float g[GuidedSubsurfaceWalker::kParameters], scratch[GuidedSubsurfaceWalker::kParameters];
    const float loss = GuidedSubsurfaceWalker::Loss(c, entry, x, L, g);
    for (uint32_t i = 0; i < GuidedSubsurfaceWalker::kParameters; ++i) {
        float up[GuidedSubsurfaceWalker::kParameters], down[GuidedSubsurfaceWalker::kParameters];
        std::copy(std::begin(c), std::end(c), up);
        std::copy(std::begin(c), std::end(c), down);
        const float h = 1e-3f;
        up[i] += h;
        down[i] -= h;
        const double fd = (static_cast<double>(GuidedSubsurfaceWalker::Loss(up, entry, x, L, scratch)) -
                           GuidedSubsurfaceWalker::Loss(down, entry, x, L, scratch)) /
                          (2.0 * h);
        EXPECT_NEAR(g[i], fd, 2e-2 * std::max(1.0, std::abs(fd))) << "parameter " << i;
    }
    float trained[GuidedSubsurfaceWalker::kParameters];
    std::copy(std::begin(c), std::end(c), trained);
    float last = loss;
    for (int step = 0; step < 200; ++step) {
        GuidedSubsurfaceWalker::Loss(trained, entry, x, L, g);
        for (uint32_t i = 0; i < GuidedSubsurfaceWalker::kParameters; ++i) trained[i] -= 1e-3f * g[i];
        last = GuidedSubsurfaceWalker::Loss(trained, entry, x, L, scratch);
    }
    EXPECT_LT(last, loss - 0.1f * std::abs(loss));
}

// One frame of training: a walk whose recorded radiance is at most 1 (or
// none) adds no gradient; one above 1 adds the closed-form gradient of its
// loss at the entry and exit points; the frame's Adam step lowers that loss.
TEST(GuidedSubsurfaceWalker, ATrainingPassLowersTheLoss) {
    WalkerPathState walkPath;
    static compute::Device device{"cpu", compute::DeviceConfig{}};
    SharedKernels::Manager()->Init(&device);
    compute::Stream stream = device.create_stream();
    GuidedSubsurfaceWalker walker{device};
    const SphereScene scene;
    walker.PreSampling(0u, &stream);
    auto gradients = [&] {
        const compute::BufferView<float> g = walker.Optimizer().Gradients();
        return std::vector<float>(g.data(), g.data() + g.size());
    };
    auto magnitude = [](const std::vector<float> &g) {
        float m = 0.0f;
        for (const float v : g) m = std::max(m, std::abs(v));
        return m;
    };
    SamplerState sampler{LCGGenerator{41, {}}};
    for (const bool record : {false, true}) {
        walker.InKernelInitialize(walkPath);
        Walk(walker, scene, sampler, White(float3{2.0f}, 1u), float3{1.0f}, nullptr, nullptr, nullptr, &walkPath);
        if (record) walker.RecordRadiance(float3{0.5f, 1.0f, 0.2f}, walkPath);
        walker.InKernelFinalize(walkPath);
        EXPECT_EQ(magnitude(gradients()), 0.0f) << (record ? "radiance 1 at most" : "no radiance recorded");
    }

    walker.InKernelInitialize(walkPath);
    const WalkResult r =
        Walk(walker, scene, sampler, White(float3{2.0f}, 1u), float3{1.0f}, nullptr, nullptr, nullptr, &walkPath);
    walker.RecordRadiance(float3{2.0f, 5.0f, 1.0f}, walkPath);
    walker.InKernelFinalize(walkPath);
    ASSERT_FALSE(r.hit.miss()) << "the walk leaves through the sphere";
    const float3 entry{0.0f, 0.0f, -0.999f};
    const float3 exitPoint = r.position + r.direction * r.hit.committed_ray_t;
    float zero[GuidedSubsurfaceWalker::kParameters] = {}, expected[GuidedSubsurfaceWalker::kParameters];
    const float before = GuidedSubsurfaceWalker::Loss(zero, entry, exitPoint, 5.0f, expected);
    const std::vector<float> g = gradients();
    ASSERT_EQ(g.size(), GuidedSubsurfaceWalker::kParameters);
    for (uint32_t i = 0; i < GuidedSubsurfaceWalker::kParameters; ++i)
        EXPECT_NEAR(g[i], expected[i], 1e-4f * std::max(1.0f, std::abs(expected[i]))) << "parameter " << i;
    ASSERT_GT(magnitude(g), 0.0f);

    walker.PostSampling(0u, &stream);
    const compute::Buffer<float> &p = walker.Parameters();
    float trained[GuidedSubsurfaceWalker::kParameters], scratch[GuidedSubsurfaceWalker::kParameters];
    std::copy(p.data(), p.data() + GuidedSubsurfaceWalker::kParameters, trained);
    EXPECT_LT(GuidedSubsurfaceWalker::Loss(trained, entry, exitPoint, 5.0f, scratch), before);
}

} // namespace
} // namespace orvane::test
