#pragma once
// Shared pieces of the light-sampler tests: light construction, sample
// generators and a chi-square statistic.

#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Scene/Light.h"

#include "Internal/Utility/SamplingStats.h"
#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "Support/TestSeeds.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace orvane::test {

inline std::shared_ptr<Light> MakeTestLight(const std::string &name, int type, compute::float3 position,
                                            compute::float3 dir = {0, 0, 1}, compute::float3 size = {0, 0, 0},
                                            float intensity = 1.0f) {
    auto l = Light::CreateLight(name);
    l->type = type;
    l->position = position;
    l->dir = dir;
    l->up = compute::float3{0, 1, 0};
    l->size = size;
    l->intensity = intensity;
    return l;
}

// A PCG32 sample generator state for (seed, stream); the seed moved by the
// seed sweep's offset (ShiftedSeed: itself at offset 0).
inline SamplerState MakeSamplerState(uint32_t seed, uint32_t stream) {
    static const auto generator = Sampler::GetSampler(SAMPLER_TYPE_PCG32, 0, &TestDevice(), nullptr);
    return generator->init(compute::uint2{ShiftedSeed(seed), stream}, stream, 1u);
}

// Pearson's statistic of observed counts against expected probabilities.
inline double ChiSquare(const std::vector<int> &counts, const std::vector<double> &probabilities, int n) {
    double chi2 = 0.0;
    for (size_t k = 0; k < counts.size(); ++k) {
        const double expected = n * probabilities[k];
        if (expected <= 0.0) continue;
        chi2 += (counts[k] - expected) * (counts[k] - expected) / expected;
    }
    return chi2;
}

// The chi-square value that k degrees of freedom exceed with probability
// 1e-6 (Wilson-Hilferty), the false-failure rate of one comparison. At the
// 0.1 % point it had before, the seed sweep's 100 seeds failed one of the
// 900 comparisons of the RIS candidate choice (offset 96, 1.11 of it).
inline double ChiSquareLimit(int k) { return ChiSquareQuantile(k, 4.7534); }

// The next-event estimate of irradiance (first channel) at p with normal n,
// and its standard error where `error` is given.
inline double NeeIrradiance(const LightSampler &sampler, compute::float3 p, compute::float3 n, int count,
                            uint32_t seed, double *error = nullptr) {
    SamplerState s1 = MakeSamplerState(seed, 1u), s2 = MakeSamplerState(seed, 2u);
    ShaderGlobals g;
    g.position = p;
    g.normal = g.geometricNormal = n;
    double sum = 0.0, square = 0.0;
    for (int i = 0; i < count; ++i) {
        LightSample s;
        sampler.SampleLightEmission(nullptr, s, g, s1, s2);
        const float cosL = compute::dot(s.direction, n);
        if (s.pdf > 0.0f && s.selectionPdf > 0.0f && cosL > 0.0f) {
            const double f = s.radiance.x * cosL / (static_cast<double>(s.pdf) * s.selectionPdf);
            sum += f;
            square += f * f;
        }
    }
    const double mean = sum / count;
    if (error != nullptr) *error = std::sqrt(std::max(0.0, square / count - mean * mean) / count);
    return mean;
}

} // namespace orvane::test
