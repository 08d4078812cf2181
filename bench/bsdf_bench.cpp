// BSDF samples and evaluations per second on one thread, for a
// standard-surface closure with every lobe on (diffuse, metal and dielectric
// specular, coat, sheen, thin-walled subsurface, transmission) and, for
// comparison, a V-Ray-style closure with its reflection lobes. The view
// directions cycle through a fixed table so that branches are not all taken
// the same way; "Transform" adds the per-hit closure transform. The
// dielectric and hair BSDFs run in the same program, so their sample rates
// read beside the standard surface's of the same run: the gem with
// dispersion, the multiple-scattering dielectric at a medium roughness (its
// walk lengthens with roughness), and a brown fibre with a diffuse share,
// shaded at its hit offset (near field) and averaged over its width (far
// field, sixteen near-field evaluations per sample). The one-lobe closures
// (a lambert, a rough and a smooth plain conductor) run the path step's
// combined evaluate-and-sample through their direct form and, for
// comparison in the same run, through the layered mixture.

#include "Integrator/Internal/BSDF/Gem.h"
#include "Integrator/Internal/BSDF/Hair.h"
#include "Integrator/Internal/BSDF/MultiscatteringDielectric.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDF.h"
#include "Integrator/Internal/BSDF/VRayMtlBSDF.h"
#include "Integrator/Internal/Sampler/PCG32Generator.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

using namespace orvane;
using compute::float3;

namespace {

constexpr size_t kDirections = 256;

struct Scene {
    ShaderGlobals sg;
    SurfaceClosure input;
    std::array<float3, kDirections> wo{};
    std::array<float3, kDirections> wi{};

    explicit Scene(bool vray) {
        sg.normal = float3{0, 0, 1};
        sg.geometricNormal = float3{0, 0, 1};
        sg.tangent = float3{1, 0, 0};
        input.weight = 1.0f;
        input.normal = compute::normalize(float3{0.05f, 0.02f, 1.0f});
        input.diffuseRoughness = 0.4f;
        input.baseColor = float3{0.8f, 0.6f, 0.4f};
        input.specularBaseSubsurface = float3{1.0f, 1.0f, 0.3f};
        input.metalnessTransmissionSheen = float3{0.3f, 0.3f, 0.4f};
        input.specularRoughness = 0.3f;
        input.specularColor = float3{1.0f};
        input.reflectionColor = float3{vray ? 1.0f : 0.0f, 0.0f, 0.0f};
        input.specularIOR = 1.5f;
        input.coat = 0.5f;
        input.coatRoughness = 0.2f;
        input.extraRoughness = 0.1f;
        input.transmissionColor = float3{1.0f};
        input.transmissionIOR = 1.5f;
        input.solid = vray;
        input.subsurfaceColor = float3{0.9f, 0.5f, 0.3f};
        input.subsurfaceRadius = float3{1.0f};
        input.sheenColor = float3{1.0f};
        input.sheenRoughness = 0.3f;
        for (size_t i = 0; i < kDirections; ++i) {
            const float t = static_cast<float>(i) / kDirections;
            const float theta = 1.4f * std::fmod(t * 7.31f, 1.0f), phi = 6.2831855f * t;
            wo[i] = float3{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
            const float theta2 = 1.5f * std::fmod(t * 3.17f + 0.3f, 1.0f), phi2 = 6.2831855f * std::fmod(t * 5.0f, 1.0f);
            wi[i] = float3{std::sin(theta2) * std::cos(phi2), std::sin(theta2) * std::sin(phi2), std::cos(theta2)};
        }
    }

    SurfaceClosure Transformed(const bsdf::BSDF &b, size_t i) {
        sg.rayDirection = -wo[i];
        SurfaceClosure c = input;
        b.TransformClosure(&sg, &c);
        return c;
    }
};

// The scene's closure transformed for each of its views.
std::array<SurfaceClosure, kDirections> TransformedClosures(const bsdf::BSDF &b, Scene &scene) {
    std::array<SurfaceClosure, kDirections> closures;
    for (size_t i = 0; i < kDirections; ++i) closures[i] = scene.Transformed(b, i);
    return closures;
}

SamplerState MakeSampler() { return SamplerState{PCG32Generator{PCG32Generator::Seed(compute::uint2{3, 5}, 7), {}}}; }

template <typename B>
void BM_Sample(benchmark::State &state) {
    const bool vray = std::is_same_v<B, bsdf::VRayMtlBSDF>;
    B b;
    Scene scene{vray};
    const std::array<SurfaceClosure, kDirections> closures = TransformedClosures(b, scene);
    SamplerState sampler = MakeSampler();
    size_t i = 0;
    for (auto _ : state) {
        SubsurfaceProfile profile;
        const SurfaceSample s =
            b.SampleClosure(sampler, sampler, scene.wo[i], &closures[i], &scene.sg, profile, false);
        benchmark::DoNotOptimize(s);
        i = (i + 1) % kDirections;
    }
    state.SetItemsProcessed(state.iterations());
}

template <typename B>
void BM_Evaluate(benchmark::State &state) {
    const bool vray = std::is_same_v<B, bsdf::VRayMtlBSDF>;
    B b;
    Scene scene{vray};
    const std::array<SurfaceClosure, kDirections> closures = TransformedClosures(b, scene);
    const SubsurfaceProfile profile;
    size_t i = 0;
    for (auto _ : state) {
        const SurfaceEvaluation e =
            b.EvaluateClosure(&closures[i], scene.wi[i], scene.wo[i], profile, &scene.sg);
        benchmark::DoNotOptimize(e);
        i = (i + 1) % kDirections;
    }
    state.SetItemsProcessed(state.iterations());
}

// Per-hit work of a path vertex: transform, then one sample and one
// evaluation (next-event estimate).
void BM_StandardSurfaceTransformSampleEvaluate(benchmark::State &state) {
    StandardSurfaceBSDF b;
    Scene scene{false};
    SamplerState sampler = MakeSampler();
    size_t i = 0;
    for (auto _ : state) {
        const SurfaceClosure c = scene.Transformed(b, i);
        SubsurfaceProfile profile;
        const SurfaceSample s = b.SampleClosure(sampler, sampler, scene.wo[i], &c, &scene.sg, profile, false);
        const SurfaceEvaluation e = b.EvaluateClosure(&c, scene.wi[i], scene.wo[i], profile, &scene.sg);
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(e);
        i = (i + 1) % kDirections;
    }
    state.SetItemsProcessed(state.iterations());
}

// The closures of the dielectric and hair BSDFs, filled as their nodes fill
// them; the views of Scene.
SurfaceClosure GemClosure() {
    SurfaceClosure c;
    c.weight = 1.0f;
    c.transmissionColor = float3{0.9f, 0.95f, 1.0f};
    c.transmissionIOR = 2.4f;
    c.dispersion = 20.0f;
    return c;
}

SurfaceClosure DielectricClosure() {
    SurfaceClosure c;
    c.weight = 1.0f;
    c.normal = float3{0, 0, 1};
    c.specularRoughness = 0.4f;
    c.specularIOR = 1.5f;
    return c;
}

SurfaceClosure HairClosure() {
    SurfaceClosure c;
    c.weight = 1.0f;
    c.normal = float3{0, 0, 1};
    const HairClosureAccessor hair{c};
    hair.SetBaseColor(float3{0.6f, 0.4f, 0.3f});
    hair.SetDiffuseColor(float3{0.5f, 0.35f, 0.25f});
    hair.SetDiffuseWeight(0.2f);
    hair.SetMelanin(0.3f);
    hair.SetPheomelanin(0.2f);
    hair.SetRoughnessX(0.3f);
    hair.SetRoughnessY(0.4f);
    hair.SetIOR(1.55f);
    hair.SetShift(3.0f);
    hair.SetTints(float3{1.0f}, float3{1.0f}, float3{1.0f});
    return c;
}

// The one-lobe closures, filled as the lambert node and the scene
// generator's metal fill them, then transformed per view.
enum class OneLobe { Lambert, RoughMetal, SmoothMetal };

SurfaceClosure OneLobeInput(OneLobe kind) {
    SurfaceClosure c;
    c.weight = 1.0f;
    c.normal = float3{0, 0, 1};
    c.solid = true;
    c.specularIOR = 1.5f;
    c.coatRoughness = 1.0f;
    c.specularRoughness = 1.0f;
    if (kind == OneLobe::Lambert) {
        c.baseColor = float3{1.0f, 0.75f, 0.5f};
        c.specularBaseSubsurface = float3{0.0f, 0.8f, 0.0f};
    } else {
        c.baseColor = float3{0.9f, 0.6f, 0.3f};
        c.specularBaseSubsurface = float3{1.0f, 1.0f, 0.0f};
        c.metalnessTransmissionSheen = float3{1.0f, 0.0f, 0.0f};
        c.specularColor = float3{1.0f};
        c.specularRoughness = kind == OneLobe::RoughMetal ? 0.3f : 0.0f;
    }
    return c;
}

void BM_OneLobeEvaluateAndSample(benchmark::State &state, OneLobe kind, bool direct) {
    const StandardSurfaceBSDF b{false, direct};
    Scene scene{false};
    scene.input = OneLobeInput(kind);
    const std::array<SurfaceClosure, kDirections> closures = TransformedClosures(b, scene);
    SamplerState sampler = MakeSampler();
    size_t i = 0;
    for (auto _ : state) {
        SubsurfaceProfile profile;
        SurfaceEvaluation e;
        SurfaceSample s;
        b.EvaluateAndSample(sampler, scene.wi[i], scene.wo[i], &closures[i], &scene.sg, profile, e, s);
        benchmark::DoNotOptimize(e);
        benchmark::DoNotOptimize(s);
        i = (i + 1) % kDirections;
    }
    state.SetItemsProcessed(state.iterations());
}

template <typename B>
void SampleRate(benchmark::State &state, const SurfaceClosure &closure, float farField) {
    const B b;
    Scene scene{false};
    scene.sg.far_field = farField;
    SamplerState sampler = MakeSampler();
    SamplerState sampler2 = SamplerState{PCG32Generator{PCG32Generator::Seed(compute::uint2{11, 13}, 7), {}}};
    size_t i = 0;
    for (auto _ : state) {
        // The offset across the fibre moves with the view; the others ignore it.
        scene.sg.barycentrics.x = static_cast<float>(i) / kDirections;
        SubsurfaceProfile profile;
        const SurfaceSample s = b.SampleClosure(sampler, sampler2, scene.wo[i], &closure, &scene.sg, profile, false);
        benchmark::DoNotOptimize(s);
        i = (i + 1) % kDirections;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SampleGem(benchmark::State &state) { SampleRate<bsdf::GemBSDF>(state, GemClosure(), 0.0f); }
void BM_SampleMultiscatteringDielectric(benchmark::State &state) {
    SampleRate<bsdf::MultiscatteringDielectric>(state, DielectricClosure(), 0.0f);
}
void BM_SampleHairNearField(benchmark::State &state) { SampleRate<bsdf::HairBSDF>(state, HairClosure(), 0.0f); }
void BM_SampleHairFarField(benchmark::State &state) { SampleRate<bsdf::HairBSDF>(state, HairClosure(), 1.0f); }

} // namespace

BENCHMARK_TEMPLATE(BM_Sample, StandardSurfaceBSDF);
BENCHMARK_TEMPLATE(BM_Evaluate, StandardSurfaceBSDF);
BENCHMARK(BM_StandardSurfaceTransformSampleEvaluate);
BENCHMARK_CAPTURE(BM_OneLobeEvaluateAndSample, LambertDirect, OneLobe::Lambert, true);
BENCHMARK_CAPTURE(BM_OneLobeEvaluateAndSample, LambertLayered, OneLobe::Lambert, false);
BENCHMARK_CAPTURE(BM_OneLobeEvaluateAndSample, RoughMetalDirect, OneLobe::RoughMetal, true);
BENCHMARK_CAPTURE(BM_OneLobeEvaluateAndSample, RoughMetalLayered, OneLobe::RoughMetal, false);
BENCHMARK_CAPTURE(BM_OneLobeEvaluateAndSample, SmoothMetalDirect, OneLobe::SmoothMetal, true);
BENCHMARK_CAPTURE(BM_OneLobeEvaluateAndSample, SmoothMetalLayered, OneLobe::SmoothMetal, false);
BENCHMARK_TEMPLATE(BM_Sample, bsdf::VRayMtlBSDF);
BENCHMARK_TEMPLATE(BM_Evaluate, bsdf::VRayMtlBSDF);
BENCHMARK(BM_SampleGem);
BENCHMARK(BM_SampleMultiscatteringDielectric);
BENCHMARK(BM_SampleHairNearField);
BENCHMARK(BM_SampleHairFarField);

BENCHMARK_MAIN();
