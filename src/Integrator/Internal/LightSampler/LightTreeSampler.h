#pragma once
// The light-choice half of a light sampler that works on the scene's own
// light list (not the uniform sampler's table): directional and dome lights
// are infinite, every other light (Gaussian-splat lights included) is
// positional. A light is chosen with a fixed 1/2 split between the two kinds
// when both exist, then uniformly within the kind. The returned index is the
// light's position in the scene light list.
//
// Abstract: sampling and evaluating the chosen light is left to a derived
// sampler, so the factory never creates one.

#include "Integrator/Internal/LightSampler/LightBVHBounds.h" // LightBounds
#include "Integrator/Internal/LightSampler/LightSampler.h"

#include <memory>
#include <utility>
#include <vector>

namespace orvane {

class Light;

class LightTreeSampler : public LightSampler {
public:
    // One node per positional light; only lightID is read by the light
    // choice (the rest is the layout of a tree node, at its defaults).
    struct LightBVHNode {
        int32_t id = 0;
        LightBounds lightBounds;
        uint32_t isLeaf = 0;
        int32_t lightID = -1;
        int32_t children[2] = {0, 0};
        int32_t parent = 0;
    };

    LightTreeSampler() = default;

    bool LightingAvailable() const override { return infiniteLightCount != 0u || positionalLightCount != 0u; }
    // Draws one number from `s1` (two when both kinds exist); ignores the
    // globals and the second sampler. Without lights it returns 0 with
    // pdf 0, so no light is ever sampled.
    compute::uint SampleLightIndex(const ShaderGlobals &globals, SamplerState &s1, SamplerState &s2,
                                   float &pdf) const override;

    // Builds from an explicit list (Build uses the resource's list).
    void BuildFromLights(const std::vector<std::shared_ptr<Light>> &lights);

    uint32_t InfiniteLightCount() const noexcept { return infiniteLightCount; }
    uint32_t PositionalLightCount() const noexcept { return positionalLightCount; }
    // Probability that SampleLightIndex returns scene light j.
    float SelectionPdf(uint32_t sceneIndex) const noexcept;

protected:
    void Build(compute::Device *device, const DeviceResource *resource) override;

    std::vector<uint32_t> infiniteLightIndices;
    std::vector<LightBVHNode> treeNodes;
    uint32_t infiniteLightCount = 0;
    uint32_t positionalLightCount = 0;
    uint32_t sceneLightCount = 0;
};

// Tree construction over (light index, bounds) pairs: not performed by this
// sampler, which keeps one flat node per light. Returns (0, empty bounds)
// and changes nothing.
// The tree's light choice with nothing else: the sampling, evaluation and
// shape operations of a concrete sampler do nothing. For measuring and
// checking the choice alone.
class LightTreeChoice final : public LightTreeSampler {
public:
    uint32_t LightCount() const override { return sceneLightCount; }
    void SampleLightEmission(const DeviceResource *, compute::uint, LightSample &, const ShaderGlobals &,
                             SamplerState &, SamplerState &) const override {}
    void SampleLightEmission(const DeviceResource *, LightSample &, const ShaderGlobals &, SamplerState &,
                             SamplerState &) const override {}
    compute::uint FillLightShape(compute::uint, const DeviceResource *, LightShapeClosure &) const override {
        return 0u;
    }
    compute::float3 EvaluateLightEmission(const DeviceResource *, compute::uint, compute::float2,
                                          const compute::float3 &) const override {
        return {};
    }
    void EvaluateScatterLight(const ShaderGlobals &, const DeviceResource *, const compute::float3 &,
                              const compute::float3 &, float, float, ScatterLightCallback, compute::uint,
                              compute::uint, bool, bool) const override {}
};

std::pair<int, LightBounds>
BuildBVH(const std::vector<LightTreeSampler::LightBVHNode> &nodes,
         const std::vector<std::pair<int, LightBounds>> &lights, int begin, int end, int depth);

} // namespace orvane
