#pragma once
// Irradiance estimates of a light sampler at a shading point, shared by the
// light-sampler tests: next-event estimation alone, cosine-sampled
// scattered rays alone (a density above 1e7 makes the power heuristic give
// them full weight) and the two with MIS.

#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/Warp.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "Internal/Utility/SamplingStats.h"
#include "Support/TestSeeds.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace orvane::test {

// A cosine-distributed direction about the frame's normal from two uniform
// numbers in [0, 1): u1 sets the radius on the unit disc, u2 the angle.
inline compute::float3 CosineDirection(const kernel_math::Onb &frame, float u1, float u2) {
    const float r = std::sqrt(u1), phi = 2.0f * 3.14159265f * u2;
    return frame.GetInverseTransform(
        compute::float3{r * std::cos(phi), r * std::sin(phi), std::sqrt(std::max(0.0f, 1.0f - r * r))});
}

// The three means and their standard errors.
struct Estimates {
    double nee = 0, bsdf = 0, mis = 0;
    double neeError = 0, bsdfError = 0, misError = 0;
};

// Irradiance (first channel) at p with normal n from the sampler's lights;
// the seed moved by the seed sweep's offset (ShiftedSeed).
inline Estimates Irradiance(const LightSampler &sampler, compute::float3 p, compute::float3 n, int count,
                             uint32_t seed) {
    seed = ShiftedSeed(seed);
    using compute::float3;
    constexpr double kPi = 3.14159265358979;
    auto gen = Sampler::GetSampler(SAMPLER_TYPE_PCG32, 0, &TestDevice(), nullptr);
    SamplerState s1 = gen->init(compute::uint2{seed, 1u}, 0u, 1u);
    SamplerState s2 = gen->init(compute::uint2{seed, 2u}, 1u, 1u);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    kernel_math::Onb frame;
    frame.Construct(n);
    ShaderGlobals g;
    g.position = p;
    g.normal = g.geometricNormal = n;
    Estimates e;
    double nee2 = 0, bsdf2 = 0, mis2 = 0;
    for (int i = 0; i < count; ++i) {
        LightSample s;
        sampler.SampleLightEmission(nullptr, s, g, s1, s2);
        const float cosL = compute::dot(s.direction, n);
        // The MIS estimate of one sample pair: its light part and its
        // scattered part (the pair is the unit of its variance).
        double misSample = 0;
        if (s.pdf > 0.0f && s.selectionPdf > 0.0f && cosL > 0.0f) {
            const double f = s.radiance.x * cosL / (s.pdf * s.selectionPdf);
            const float bsdfPdf = cosL / static_cast<float>(kPi);
            e.nee += f;
            nee2 += f * f;
            misSample = f * (s.useMis ? kernel_math::PowerHeuristic(s.pdf, bsdfPdf) : 1.0f);
            e.mis += misSample;
        }
        // A cosine-distributed scattered ray that leaves the scene.
        const float u1 = uni(rng), u2 = uni(rng);
        const float3 w = CosineDirection(frame, u1, u2);
        const float cosB = compute::dot(w, n);
        if (!(cosB > 0.0f)) {
            mis2 += misSample * misSample;
            continue;
        }
        const float bsdfPdf = cosB / static_cast<float>(kPi);
        double full = 0, weighted = 0;
        auto addFull = [&](const float3 &d, const float3 &, compute::uint) { full += d.x; };
        auto addWeighted = [&](const float3 &d, const float3 &, compute::uint) { weighted += d.x; };
        sampler.EvaluateScatterLight(g, nullptr, p, w, 1e9f, 2e7f, addFull, 0u, 0u, false, false);
        sampler.EvaluateScatterLight(g, nullptr, p, w, 1e9f, bsdfPdf, addWeighted, 0u, 0u, false, false);
        const double b = full * cosB / bsdfPdf, m = weighted * cosB / bsdfPdf;
        e.bsdf += b;
        bsdf2 += b * b;
        e.mis += m;
        misSample += m;
        mis2 += misSample * misSample;
    }
    const auto error = [count](double mean, double square) {
        return std::sqrt(std::max(0.0, square / count - mean * mean) / count);
    };
    e.nee /= count;
    e.bsdf /= count;
    e.mis /= count;
    e.neeError = error(e.nee, nee2);
    e.bsdfError = error(e.bsdf, bsdf2);
    e.misError = error(e.mis, mis2);
    return e;
}

} // namespace orvane::test
