#include "Integrator/Internal/LightSampler/InfiniteLightChoice.h"

#include "Integrator/Internal/LightSampler/Lights/LightShapes.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Utility/ShadingMath.h"

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

namespace {

// Samples of each light's shape for its power: a 16 x 16 grid of cell
// centres over the square of 2-D samples.
constexpr uint32_t kPowerGrid = 16;

float PowerOf(const LightTableEntry &entry, const LightShapeContext &context, const float3 &centre,
              const InfiniteLightChoice::Emission &emission) {
    ShaderGlobals globals{SHADER_GLOBAL_SURFACE};
    globals.position = centre;
    SamplerState extra{LCGGenerator{0u, {}}};
    double sum = 0.0;
    for (uint32_t y = 0; y < kPowerGrid; ++y) {
        for (uint32_t x = 0; x < kPowerGrid; ++x) {
            const float2 u{(static_cast<float>(x) + 0.5f) / kPowerGrid, (static_cast<float>(y) + 0.5f) / kPowerGrid};
            LightSample sample{};
            SampleEntryShape(entry, context, sample, globals, u, extra);
            if (!(sample.pdf > 0.0f)) continue;
            const float3 radiance =
                sample.radiance * emission(entry, centre, sample.direction, sample.distance, sample.uv);
            sum += static_cast<double>(std::max(kernel_math::luminance(radiance), 0.0f)) / sample.pdf;
        }
    }
    const double integral = sum / (kPowerGrid * kPowerGrid);
    // What a surface facing the light receives of that integral.
    const double received = entry.type == LIGHT_DIRECTIONAL ? integral : 0.25 * integral;
    const float multiplier = std::max(std::max(entry.closure.multipliers.x, entry.closure.multipliers.y), 0.0f);
    return static_cast<float>(received) * multiplier;
}

// Whether next-event estimation draws the light's directions no closer to
// its light than a scattered ray does: a dome of one radiance without an
// importance image, sampled uniformly over the sphere, where any scattered
// ray follows its lobe (the cosine at least) and finds the same radiance
// everywhere.
bool ScatteredRaysFindItBest(const LightTableEntry &entry) {
    return entry.type == LIGHT_DOME && entry.domeImage == nullptr && !entry.EmissionPerQuery();
}

} // namespace

void InfiniteLightChoice::Build(const std::vector<LightTableEntry> &entries, uint32_t firstIndex,
                                const LightShapeContext &context, const float3 &centre, const Emission &emission) {
    first = firstIndex;
    powers.clear();
    probabilities.clear();
    cumulative.clear();
    if (first >= entries.size()) return;
    const uint32_t n = static_cast<uint32_t>(entries.size()) - first;
    std::vector<double> shares(n, 0.0);
    double total = 0.0;
    for (uint32_t k = 0; k < n; ++k) {
        powers.push_back(PowerOf(entries[first + k], context, centre, emission));
        if (!ScatteredRaysFindItBest(entries[first + k])) shares[k] = powers.back();
        total += shares[k];
    }
    const bool measured = n > 1u && total > 0.0 && std::isfinite(total);
    for (uint32_t k = 0; k < n; ++k) {
        if (n == 1u) probabilities.push_back(1.0f);
        else if (!measured) probabilities.push_back(1.0f / static_cast<float>(n));
        else
            probabilities.push_back(static_cast<float>((1.0 - kUniformShare) * shares[k] / total +
                                                       kUniformShare / static_cast<double>(n)));
    }
    float running = 0.0f;
    for (uint32_t k = 0; k < n; ++k) {
        running += probabilities[k];
        cumulative.push_back(running);
    }
    cumulative.back() = 1.0f;
}

} // namespace orvane
