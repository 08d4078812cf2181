// Shading points per second of a shader graph run as an evaluation plan
// (shader_globals -> ten arithmetic nodes), against the same arithmetic
// written directly in C++ and measured in the same run; and of a whole
// surface material (the same chain feeding the base color of a
// standard_surface node, run as the material's closure plan) against the
// chain plus the same closure fill written directly. The plan reads its
// parameters from the parameter block; the direct code reads the same values
// from an array, so both load their operands at run time. The plan runs in
// batches of 64 points (how integrators shade the hits of a block) and, for
// comparison, one point at a time. A noise material (a 3-D "noise2d" texture
// of detail 8 with distortion and a "cell_noise" node, mixed into the base
// color of a standard_surface) is measured against the same noise library
// functions called directly. The ratios of the rates are printed at the
// end; use --benchmark_repetitions to get medians on a busy machine.

#include "Internal/Records/SurfaceClosure.h"
#include "Scene/ShaderGraph/MaterialInstance.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Utility/StringUtils.h"
#include "Scene/ShaderGraph/GraphEvaluation.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/Internal/ArithmeticNode.h"
#include "Scene/Internal/CellNoiseNode.h"
#include "Scene/Internal/Noise2DNode.h"
#include "Scene/ShaderGraph/ShaderGraph.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include "Support/RateReporter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace orvane;

namespace {

constexpr int kNodes = 10;
// A chain without transcendental functions (multiply, add, normalize,
// subtract, max, average, reflect, min, complement, multiply) and one of
// additions only, the plan's worst case: each step does almost nothing.
constexpr std::array<int, kNodes> kMixedModes = {3, 0, 24, 1, 8, 2, 27, 7, 5, 3};
constexpr std::array<int, kNodes> kAddModes = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

std::vector<ShaderGlobals> Points() {
    std::vector<ShaderGlobals> points(4096);
    for (size_t i = 0; i < points.size(); ++i) {
        const float t = static_cast<float>(i);
        points[i].position = float3{0.001f * t - 2.0f, std::sin(t) * 3.0f, 0.5f + 0.0001f * t};
        points[i].objectPosition = points[i].position * 0.5f;
    }
    return points;
}

float3 YOf(int node) { return float3{0.5f + 0.1f * node, -0.25f + 0.05f * node, 1.5f - 0.1f * node}; }

struct Chain {
    ShaderGraph graph;
    ShaderPlan plan;
    std::array<float3, kNodes> y{};
    float3 color{0.9f, 1.1f, 1.0f};
};

Chain &Build(const std::array<int, kNodes> &modes, std::map<const void *, std::unique_ptr<Chain>> &cache) {
    auto &slot = cache[&modes];
    if (slot) return *slot;
    slot = std::make_unique<Chain>();
    Chain &c = *slot;
    ShaderNode::ResetParameterBlock();
    auto &g = c.graph.CreateNode("shader_globals", "globals");
    g->SetValue("type", 1, false);
    g->SetValue("emission_color", c.color, false);
    std::string previous = "globals";
    for (int i = 0; i < kNodes; ++i) {
        const std::string name = utility::Numbered("a", i);
        auto &node = c.graph.CreateNode("arithmetic", name);
        node->SetValue("mode", modes[i], false);
        c.y[i] = YOf(i);
        node->SetValue("Y", c.y[i], false);
        c.graph.ConnectNodes(name, "X", previous, "out");
        previous = name;
    }
    ShaderDiagnostics diagnostics{"bench"};
    c.plan = BuildOutputPlan(c.graph.Nodes(), previous, "out", diagnostics);
    return c;
}

std::map<const void *, std::unique_ptr<Chain>> &Chains() {
    static std::map<const void *, std::unique_ptr<Chain>> chains;
    return chains;
}

// Copies of the parameter block per chain: the block is process-wide and each
// chain was built after a reset.
std::vector<uint8_t> &Block(const void *key) {
    static std::map<const void *, std::vector<uint8_t>> blocks;
    return blocks[key];
}

// Batches of shading points, as a block of hits shades one material: one
// indirect call per step per batch.
template <const std::array<int, kNodes> *Modes>
void BM_Plan(benchmark::State &state) {
    Chain &c = Build(*Modes, Chains());
    std::vector<uint8_t> &block = Block(Modes);
    if (block.empty()) block = ShaderNode::GetParameterBlockData();
    const std::vector<ShaderGlobals> points = Points();
    std::vector<const ShaderGlobals *> pointers(points.size());
    for (size_t i = 0; i < points.size(); ++i) pointers[i] = &points[i];
    const uint32_t lanes = static_cast<uint32_t>(state.range(0));
    std::vector<float4> results(lanes);
    PlanWorkspace workspace;
    ShadingBatch batch;
    batch.parameters = block.data();
    batch.parameterBytes = block.size();
    batch.results = results.data();
    batch.count = lanes;
    float sum = 0.0f;
    for (auto _ : state) {
        for (size_t first = 0; first < points.size(); first += lanes) {
            batch.globals = pointers.data() + first;
            c.plan.Run(batch, workspace);
            sum += results[0].x;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

// The direct code of the mixed chain: what a hand-written shader would do.
__attribute__((noinline)) float3 DirectMixed(const ShaderGlobals &sg, const float3 *y, const float3 &color) {
    using namespace compute;
    float3 v = sg.position * color;
    v = v * y[0];
    v = v + y[1];
    v = normalize(v);
    v = v - y[3];
    v = max(v, y[4]);
    v = (v + y[5]) * 0.5f;
    v = v - 2.0f * dot(y[6], v) * y[6];
    v = min(v, y[7]);
    v = float3{1.0f, 1.0f, 1.0f} - v;
    v = v * y[9];
    return v;
}

__attribute__((noinline)) float3 DirectAdds(const ShaderGlobals &sg, const float3 *y, const float3 &color) {
    float3 v = sg.position * color;
    for (int i = 0; i < kNodes; ++i) v = v + y[i];
    return v;
}

template <const std::array<int, kNodes> *Modes, float3 (*Direct)(const ShaderGlobals &, const float3 *, const float3 &)>
void BM_Direct(benchmark::State &state) {
    Chain &c = Build(*Modes, Chains());
    const std::vector<ShaderGlobals> points = Points();
    // Check once that the plan computes what the direct code does.
    {
        std::vector<uint8_t> &block = Block(Modes);
        if (block.empty()) block = ShaderNode::GetParameterBlockData();
        ShadingPoint point;
        point.parameters = block.data();
        point.parameterBytes = block.size();
        point.globals = &points[123];
        const float4 p = c.plan.Run(point);
        const float3 d = Direct(points[123], c.y.data(), c.color);
        if (std::abs(p.x - d.x) > 1e-4f || std::abs(p.y - d.y) > 1e-4f || std::abs(p.z - d.z) > 1e-4f) {
            state.SkipWithError("the plan and the direct code disagree");
            return;
        }
    }
    float sum = 0.0f;
    for (auto _ : state) {
        for (const ShaderGlobals &sg : points) sum += Direct(sg, c.y.data(), c.color).x;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

// ---- a surface material: the mixed chain into a standard surface ----

// The standard surface's inputs, read at run time by the direct code as the
// plan reads them from the parameter block.
struct SurfaceInputs {
    float3 emissionColor, subsurfaceColor, specularColor, transmissionColor, transmissionScatter, subsurfaceRadius,
        sheenColor;
    float emission, metalness, transmission, sheen, specular, base, subsurface, coat, diffuseRoughness,
        coatRoughness, specularRoughness, specularIOR, transmissionDepth, extraRoughness, dispersion,
        specularAnisotropy, specularRotation, subsurfaceScale, subsurfaceAnisotropy, sheenRoughness;
    bool solid;
};

// What the direct code reads of a standard surface node's inputs.
SurfaceInputs ReadSurfaceInputs(const GraphNode &surface) {
    const auto &in = surface.Inputs();
    auto f = [&](const char *n) { return in.at(n).floatValue; };
    auto v = [&](const char *n) { return in.at(n).vectorValue.xyz(); };
    SurfaceInputs p;
    p.emissionColor = v("emission_color");
    p.subsurfaceColor = v("subsurface_color");
    p.specularColor = v("specular_color");
    p.transmissionColor = v("transmission_color");
    p.transmissionScatter = v("transmission_scatter");
    p.subsurfaceRadius = v("subsurface_radius");
    p.sheenColor = v("sheen_color");
    p.emission = f("emission");
    p.metalness = f("metalness");
    p.transmission = f("transmission");
    p.sheen = f("sheen");
    p.specular = f("specular");
    p.base = f("base");
    p.subsurface = f("subsurface");
    p.coat = f("coat");
    p.diffuseRoughness = f("diffuse_roughness");
    p.coatRoughness = f("coat_roughness");
    p.specularRoughness = f("specular_roughness");
    p.specularIOR = f("specular_IOR");
    p.transmissionDepth = f("transmission_depth");
    p.extraRoughness = f("extra_roughness");
    p.dispersion = f("dispersion");
    p.specularAnisotropy = f("specular_anisotropy");
    p.specularRotation = f("specular_rotation");
    p.subsurfaceScale = f("subsurface_scale");
    p.subsurfaceAnisotropy = f("subsurface_anisotropy");
    p.sheenRoughness = f("sheen_roughness");
    p.solid = in.at("thin_walled").intValue == 0;
    return p;
}

struct SurfaceChain {
    std::shared_ptr<GraphMaterial> material;
    SurfacePlans plans;
    std::vector<uint8_t> block;
    std::array<float3, kNodes> y{};
    float3 color{0.9f, 1.1f, 1.0f};
    SurfaceInputs inputs{};
};

SurfaceChain &Surface() {
    static SurfaceChain c = [] {
        SurfaceChain s;
        ShaderNode::ResetParameterBlock();
        s.material = GraphMaterial::Create("bench_surface");
        auto &g = s.material->CreateNode("shader_globals", "globals");
        g->SetValue("type", 1, false);
        g->SetValue("emission_color", s.color, false);
        std::string previous = "globals";
        for (int i = 0; i < kNodes; ++i) {
            const std::string name = utility::Numbered("a", i);
            auto &node = s.material->CreateNode("arithmetic", name);
            node->SetValue("mode", kMixedModes[i], false);
            s.y[i] = YOf(i);
            node->SetValue("Y", s.y[i], false);
            s.material->ConnectNodes(name, "X", previous, "out");
            previous = name;
        }
        auto &surface = s.material->CreateNode("standard_surface", "surface");
        surface->SetValue("specular_roughness", 0.35f, false);
        surface->SetValue("subsurface_radius", float3{1.0f, 0.5f, 0.25f}, false);
        surface->SetValue("emission", 0.5f, false);
        s.material->ConnectNodes("surface", "base_color", previous, "out");
        s.material->SetRoot("surface");
        ShaderDiagnostics diagnostics{"bench_surface"};
        s.plans = BuildSurfacePlans(*s.material->CreateInstance(nullptr, s.material), diagnostics);
        s.block = ShaderNode::GetParameterBlockData();

        s.inputs = ReadSurfaceInputs(*surface);
        return s;
    }();
    return c;
}

// The standard surface's closure fill, written directly.
inline void DirectClosure(const ShaderGlobals &sg, const float3 &base, const SurfaceInputs &p, SurfaceClosure &c) {
    c.weight = 1.0f;
    c.emission = p.emission * p.emissionColor;
    c.backFacing = sg.backFacing;
    c.normal = sg.normal;
    c.baseColor = base;
    c.subsurfaceColor = p.subsurfaceColor;
    c.specularColor = p.specularColor;
    c.transmissionColor = p.transmissionColor;
    c.metalnessTransmissionSheen = float3{p.metalness, p.transmission, p.sheen};
    c.specularBaseSubsurface = float3{p.specular, p.base, p.subsurface};
    c.coat = p.coat;
    c.diffuseRoughness = p.diffuseRoughness;
    c.coatRoughness = p.coatRoughness;
    c.specularRoughness = p.specularRoughness;
    c.specularIOR = p.specularIOR;
    c.transmissionDepth = p.transmissionDepth;
    c.transmissionScatter = p.transmissionScatter;
    c.extraRoughness = p.extraRoughness;
    c.dispersion = p.dispersion;
    c.solid = p.solid;
    c.specularAnisotropy = p.specularAnisotropy;
    c.specularRotation = p.specularRotation;
    c.subsurfaceRadius = p.subsurfaceRadius * p.subsurfaceScale;
    c.subsurfaceAnisotropy = p.subsurfaceAnisotropy;
    c.sheenColor = p.sheenColor;
    c.sheenRoughness = p.sheenRoughness;
}

// The direct code of the whole material: the chain, then the closure fill.
__attribute__((noinline)) void DirectSurface(const ShaderGlobals &sg, const float3 *y, const float3 &color,
                                             const SurfaceInputs &p, SurfaceClosure &c) {
    DirectClosure(sg, DirectMixed(sg, y, color), p, c);
}

// Runs a material's closure plan over the sample points, state.range(0) lanes a batch.
template <typename Material>
void RunClosurePlanBatches(benchmark::State &state, Material &s) {
    const std::vector<ShaderGlobals> points = Points();
    std::vector<const ShaderGlobals *> pointers(points.size());
    for (size_t i = 0; i < points.size(); ++i) pointers[i] = &points[i];
    std::vector<SurfaceClosure> closures(points.size());
    std::vector<SurfaceClosure *> closurePointers(points.size());
    for (size_t i = 0; i < points.size(); ++i) closurePointers[i] = &closures[i];
    const uint32_t lanes = static_cast<uint32_t>(state.range(0));
    PlanWorkspace workspace;
    ShadingBatch batch;
    batch.parameters = s.block.data();
    batch.parameterBytes = s.block.size();
    batch.count = lanes;
    for (auto _ : state) {
        for (size_t first = 0; first < points.size(); first += lanes) {
            batch.globals = pointers.data() + first;
            batch.closures = closurePointers.data() + first;
            s.plans.closure.Run(batch, workspace);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(closures.data());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

void BM_SurfacePlan(benchmark::State &state) { RunClosurePlanBatches(state, Surface()); }

void BM_SurfaceDirect(benchmark::State &state) {
    SurfaceChain &s = Surface();
    const std::vector<ShaderGlobals> points = Points();
    std::vector<SurfaceClosure> closures(points.size());
    // Check once that the plan fills what the direct code does.
    {
        SurfaceClosure planned, direct;
        ShadingPoint point;
        point.parameters = s.block.data();
        point.parameterBytes = s.block.size();
        point.globals = &points[321];
        point.closure = &planned;
        s.plans.closure.Run(point);
        DirectSurface(points[321], s.y.data(), s.color, s.inputs, direct);
        const float3 d = planned.baseColor - direct.baseColor;
        if (!s.plans.closure.Valid() || std::abs(d.x) + std::abs(d.y) + std::abs(d.z) > 1e-4f ||
            planned.specularRoughness != direct.specularRoughness || planned.emission.x != direct.emission.x ||
            planned.subsurfaceRadius.z != direct.subsurfaceRadius.z || planned.weight != direct.weight) {
            state.SkipWithError("the plan and the direct code disagree");
            return;
        }
    }
    for (auto _ : state) {
        for (size_t i = 0; i < points.size(); ++i) DirectSurface(points[i], s.y.data(), s.color, s.inputs, closures[i]);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(closures.data());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

// ---- a noise material: "noise2d" and "cell_noise" mixed into a surface ----

// The noise nodes' inputs, read at run time by the direct code as the plan
// reads them from the parameter block.
struct NoiseInputs {
    float scale = 3.0f, detail = 8.0f, roughness = 0.6f, distortion = 0.5f;
    float3 tiling{2.0f, 2.0f, 2.0f};
    int octaves = 2, additive = 1;
    float lacunarity = 2.0f;
    float alpha = 0.5f;
};

struct NoiseMaterial {
    std::shared_ptr<GraphMaterial> material;
    SurfacePlans plans;
    std::vector<uint8_t> block;
    NoiseInputs noise;
    SurfaceInputs inputs{};
};

NoiseMaterial &Noise() {
    static NoiseMaterial m = [] {
        NoiseMaterial n;
        ShaderNode::ResetParameterBlock();
        n.material = GraphMaterial::Create("bench_noise");
        const NoiseInputs &in = n.noise;
        auto &texture = n.material->CreateNode("noise2d", "texture");
        texture->SetValue("mode", 4, false);
        texture->SetValue("dimension", 3, false);
        texture->SetValue("scale", in.scale, false);
        texture->SetValue("detail", in.detail, false);
        texture->SetValue("roughness", in.roughness, false);
        texture->SetValue("distortion", in.distortion, false);
        auto &cells = n.material->CreateNode("cell_noise", "cells");
        cells->SetValue("pattern", std::string{"noise1"}, false);
        cells->SetValue("tiling", in.tiling, false);
        cells->SetValue("octaves", in.octaves, false);
        cells->SetValue("additive", in.additive, false);
        cells->SetValue("lacunarity", in.lacunarity, false);
        auto &mix = n.material->CreateNode("mix_value", "mix");
        mix->SetValue("alpha", in.alpha, false);
        n.material->ConnectNodes("mix", "X", "texture", "out");
        n.material->ConnectNodes("mix", "Y", "cells", "out");
        auto &surface = n.material->CreateNode("standard_surface", "surface");
        surface->SetValue("specular_roughness", 0.35f, false);
        n.material->ConnectNodes("surface", "base_color", "mix", "out");
        n.material->SetRoot("surface");
        ShaderDiagnostics diagnostics{"bench_noise"};
        n.plans = BuildSurfacePlans(*n.material->CreateInstance(nullptr, n.material), diagnostics);
        n.block = ShaderNode::GetParameterBlockData();
        n.inputs = ReadSurfaceInputs(*surface);
        return n;
    }();
    return m;
}

// The same library functions called directly, then the closure fill.
__attribute__((noinline)) void DirectNoiseSurface(const ShaderGlobals &sg, const NoiseInputs &n,
                                                  const SurfaceInputs &p, SurfaceClosure &c) {
    float value;
    float3 color;
    noise_texture_3d(sg.position * n.scale, n.detail, n.roughness, n.distortion, value, color);
    const float cell =
        cell_noise_eval(sg.objectPosition * n.tiling, CellularPattern::Noise, n.octaves, n.additive != 0, n.lacunarity);
    DirectClosure(sg, compute::lerp(color, float3{cell}, float3{n.alpha}), p, c);
}

void BM_NoisePlan(benchmark::State &state) { RunClosurePlanBatches(state, Noise()); }

void BM_NoiseDirect(benchmark::State &state) {
    NoiseMaterial &m = Noise();
    const std::vector<ShaderGlobals> points = Points();
    std::vector<SurfaceClosure> closures(points.size());
    // Check once that the plan fills what the direct code does.
    {
        SurfaceClosure planned, direct;
        ShadingPoint point;
        point.parameters = m.block.data();
        point.parameterBytes = m.block.size();
        point.globals = &points[321];
        point.closure = &planned;
        m.plans.closure.Run(point);
        DirectNoiseSurface(points[321], m.noise, m.inputs, direct);
        const float3 d = planned.baseColor - direct.baseColor;
        if (!m.plans.closure.Valid() || std::abs(d.x) + std::abs(d.y) + std::abs(d.z) > 1e-5f ||
            planned.specularRoughness != direct.specularRoughness) {
            state.SkipWithError("the plan and the direct code disagree");
            return;
        }
    }
    for (auto _ : state) {
        for (size_t i = 0; i < points.size(); ++i) DirectNoiseSurface(points[i], m.noise, m.inputs, closures[i]);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(closures.data());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

// Batches of 64 (the plan's largest batch) and single hits.
BENCHMARK(BM_Plan<&kMixedModes>)->Name("plan/mixed_chain")->Arg(64);
BENCHMARK(BM_Plan<&kMixedModes>)->Name("plan_per_hit/mixed_chain")->Arg(1);
BENCHMARK(BM_Direct<&kMixedModes, &DirectMixed>)->Name("direct/mixed_chain");
BENCHMARK(BM_Plan<&kAddModes>)->Name("plan/add_chain")->Arg(64);
BENCHMARK(BM_Plan<&kAddModes>)->Name("plan_per_hit/add_chain")->Arg(1);
BENCHMARK(BM_Direct<&kAddModes, &DirectAdds>)->Name("direct/add_chain");
BENCHMARK(BM_SurfacePlan)->Name("plan/surface_chain")->Arg(64);
BENCHMARK(BM_SurfacePlan)->Name("plan_per_hit/surface_chain")->Arg(1);
BENCHMARK(BM_SurfaceDirect)->Name("direct/surface_chain");
BENCHMARK(BM_NoisePlan)->Name("plan/noise_material")->Arg(64);
BENCHMARK(BM_NoiseDirect)->Name("direct/noise_material");

// Prints as the console reporter does and keeps each rate for the ratio.
} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    orvane::bench::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The noise material's steps do much work each, so its plan must come
    // close to the direct code.
    const std::map<std::string, double> targets = {
        {"mixed_chain", 0.333}, {"add_chain", 0.333}, {"surface_chain", 0.333}, {"noise_material", 0.70}};
    for (const auto &[chain, target] : targets) {
        const auto direct = reporter.rates.find(std::string{"direct/"} + chain);
        if (direct == reporter.rates.end()) continue;
        for (const char *mode : {"plan", "plan_per_hit"}) {
            const auto plan = reporter.rates.find(std::string{mode} + "/" + chain);
            if (plan == reporter.rates.end()) continue;
            std::printf("%s %s: %.2f M points/s, direct %.2f M points/s, ratio %.3f (target >= %.3f)\n", mode,
                        chain.c_str(), plan->second * 1e-6, direct->second * 1e-6, plan->second / direct->second,
                        target);
        }
    }
    benchmark::Shutdown();
    return 0;
}
