/*
 * Sorts the scene's lights into an infinite and a positional table, then picks one of them at
 * random and reports its probability. BuildFromLights has to run first, since it sets the tables
 * and counts that both the choice and its density read. SampleLightIndex and SelectionPdf repeat
 * the same split and the same uniform share within a kind, so a change to one needs the same
 * change in the other.
 */
#include "Integrator/Internal/LightSampler/LightTreeSampler.h"

#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/Light.h"

#include <algorithm>

namespace orvane {

void LightTreeSampler::Build(compute::Device *, const DeviceResource *resource) {
    static const std::vector<std::shared_ptr<Light>> none;
    BuildFromLights(resource != nullptr ? resource->lighting.lights : none);
}

void LightTreeSampler::BuildFromLights(const std::vector<std::shared_ptr<Light>> &lights) {
    std::vector<uint32_t> infinite;
    std::vector<LightBVHNode> nodes;
    for (uint32_t j = 0; j < lights.size(); ++j) {
        // A null slot joins neither table, but j still advances, so stored indices remain
        // positions in the scene list: {dome, null, sphere} gives infinite {0}, one node with
        // lightID 2 and a sceneLightCount of 3.
        if (!lights[j]) continue;
        const int32_t type = lights[j]->type;
        if (type == Light::DIRECTIONAL || type == Light::DOME) {
            infinite.push_back(j);
        } else {
            LightBVHNode node;
            node.lightID = static_cast<int32_t>(j);
            nodes.push_back(node);
        }
    }
    sceneLightCount = static_cast<uint32_t>(lights.size());
    infiniteLightCount = static_cast<uint32_t>(infinite.size());
    positionalLightCount = static_cast<uint32_t>(nodes.size());
    // A kind without lights keeps its earlier table; its count of 0 keeps
    // anything from reading it.
    if (!infinite.empty()) infiniteLightIndices = std::move(infinite);
    if (!nodes.empty()) treeNodes = std::move(nodes);
}

compute::uint LightTreeSampler::SampleLightIndex(const ShaderGlobals &, SamplerState &s1, SamplerState &,
                                                 float &pdf) const {
    const uint32_t I = infiniteLightCount, N = positionalLightCount;
    pdf = 1.0f;
    if (I == 0u && N == 0u) {
        pdf = 0.0f;
        return 0u;
    }
    bool infinite = N == 0u;
    if (I > 0u && N > 0u) {
        pdf *= 0.5f;
        infinite = s1.get1D() > 0.5f;
    }
    const float v = s1.get1D();
    if (infinite) {
        pdf *= 1.0f / static_cast<float>(I);
        // The clamp holds the index inside the table at the top of the range: v = 1 with I = 3
        // gives 3, which becomes 2.
        return infiniteLightIndices[std::min(static_cast<uint32_t>(v * static_cast<float>(I)), I - 1u)];
    }
    pdf *= 1.0f / static_cast<float>(N);
    return static_cast<compute::uint>(
        treeNodes[std::min(static_cast<uint32_t>(v * static_cast<float>(N)), N - 1u)].lightID);
}

// Searches both tables linearly, so the cost grows with the light count. With 2 infinite and 3
// positional lights, each infinite one gets 0.5 / 2 = 0.25 and each positional one 0.5 / 3, which
// sum to 1. An index in neither table, such as a null slot, gets 0.
float LightTreeSampler::SelectionPdf(uint32_t sceneIndex) const noexcept {
    const uint32_t I = infiniteLightCount, N = positionalLightCount;
    const float split = I > 0u && N > 0u ? 0.5f : 1.0f;
    for (uint32_t k = 0; k < I; ++k)
        if (infiniteLightIndices[k] == sceneIndex) return split / static_cast<float>(I);
    for (uint32_t k = 0; k < N; ++k)
        if (treeNodes[k].lightID == static_cast<int32_t>(sceneIndex)) return split / static_cast<float>(N);
    return 0.0f;
}

std::pair<int, LightBounds> BuildBVH(const std::vector<LightTreeSampler::LightBVHNode> &,
                                                      const std::vector<std::pair<int, LightBounds>> &,
                                                      int, int, int) {
    return {0, LightBounds{}};
}

} // namespace orvane
