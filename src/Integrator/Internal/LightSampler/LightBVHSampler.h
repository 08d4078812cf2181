#pragma once
// The light BVH sampler: the uniform sampler's light table, with the choice
// of a light made by descending a BVH over the bounded lights by importance
// (their power, distance and orientation seen from the shading point). The
// infinite lights are not in the tree: when they take part, the tree is
// chosen with probability 1 / (c + 1) for c infinite lights, and the
// infinite lights together with c / (c + 1), shared among them by power
// (InfiniteLightChoice.h). With several light-linking sets there is one tree per set
// over the lights that light it.
//
// Everything the choice reads (trees, index tables, counts and the
// tree-versus-infinite constants) is fixed by Build; the sampler is then
// read-only and SampleLightIndex may run on many threads at once.

#include "Integrator/Internal/LightSampler/LightBVHBuild.h"
#include "Integrator/Internal/LightSampler/LightBVHImportance.h"
#include "Integrator/Internal/LightSampler/LightBVHTraversal.h"
#include "Integrator/Internal/LightSampler/LightUniformSampler.h"
#include "Internal/Records/ShaderGlobals.h"

#include <array>
#include <cstdint>
#include <vector>

namespace orvane {

class LightBVHSampler : public LightUniformSampler {
public:
    // The tables hold this many light-linking sets; a scene with more is
    // built over the first ones (with a warning), and shading points of the
    // others choose as set 0's do.
    static constexpr uint32_t kMaxLightSets = 32;
    static constexpr uint32_t kNoTree = 0xFFFFFFFFu;

    using CPULightBounds = orvane::CPULightBounds;

    LightBVHSampler() = default;
    ~LightBVHSampler() override = default;

    // Chooses a light: `sampler` supplies the descent and the infinite pick,
    // `selectSampler` only the decision between the tree and the infinite
    // lights. pdf 0 (index 0) when nothing can be chosen.
    compute::uint SampleLightIndex(const ShaderGlobals &globals, SamplerState &sampler, SamplerState &selectSampler,
                                   float &pdf) const override;

    // The probability with which SampleLightIndex returns `lightIndex` at
    // the shading point (walks the whole tree: for tests and diagnostics).
    float SelectionPdf(const ShaderGlobals &globals, compute::uint lightIndex) const noexcept;

    static CPULightBounds CreateLightBound(const Light *light, float sceneScale) noexcept {
        return orvane::CreateLightBound(*light, sceneScale);
    }
    static CPULightBounds Union(const CPULightBounds &a, const CPULightBounds &b) noexcept {
        return UnionBounds(a, b);
    }
    float EvaluateCost(const CPULightBounds &b, const box3f &bounds, int dim) const noexcept {
        return EvaluateSplitCost(b, bounds, dim);
    }

    // ---- the build's results (read by tests and by the BVH-RIS sampler) ----
    bool MultipleLightSets() const noexcept { return multipleLightSets; }
    uint32_t LightSetCount() const noexcept { return lightSetCount; }
    uint32_t NodeCount() const noexcept { return nodeCount; }
    uint32_t InfiniteLightCount() const noexcept { return infiniteLightCount; }
    uint32_t BoundedLightCount() const noexcept { return boundedLightCount; }
    const std::vector<LightBVHCompactNode> &Nodes() const noexcept { return nodeBuffer; }
    const std::vector<uint32_t> &LightIndices() const noexcept { return lightIndexBuffer; }
    const std::vector<uint32_t> &InfiniteLights() const noexcept { return infiniteLightBuffer; }
    // The box of each bounded light, as the tree was built from (host side).
    const std::vector<box3f> &BoundedLightBoxes() const noexcept { return boundedBoxes; }
    uint32_t NodeOffset(uint32_t set) const noexcept { return set < kMaxLightSets ? nodeOffsets[set] : kNoTree; }
    uint32_t NodeCountOfSet(uint32_t set) const noexcept { return set < kMaxLightSets ? nodeCounts[set] : 0u; }
    uint32_t LightOffset(uint32_t set) const noexcept { return set < kMaxLightSets ? lightOffsets[set] : 0u; }

protected:
    void Build(compute::Device *device, const DeviceResource *resource) override;

    // The set whose tree a shading point uses: its own when the tables hold
    // it, else set 0.
    uint32_t TreeSet(const ShaderGlobals &globals) const noexcept {
        return globals.lightingSet < lightSetCount ? globals.lightingSet : 0u;
    }
    // The tree of set s (the single tree without light sets); its nodeOffset
    // is kNoTree when the set has no bounded light.
    LightBVHTree Tree(uint32_t set) const noexcept;
    // The choice among the infinite lights by power, one number from
    // `sampler`; `probability` is the chosen light's among them.
    uint32_t PickInfiniteLight(SamplerState &sampler, float &probability) const noexcept;
    // The nodes as the descents read them, parallel to Nodes().
    const LightBVHDescentNode *DescentNodes() const noexcept { return descentNodes.data(); }
    // The nodes' topology alone, parallel to Nodes(), small enough for a
    // descent's chain of reads to stay in the nearest cache
    // (LightBVHDescentLink).
    const uint32_t *DescentLinks() const noexcept { return descentLinks.data(); }

    // SampleLightIndex also chooses infinite lights; the BVH-RIS sampler
    // clears it and handles them itself.
    bool sampleInfiniteLights = true;

private:
    uint32_t ComputeLightSetMask(const Light &light, const DeviceResource *resource) const;
    void BuildTrees(const DeviceResource *resource);

    bool multipleLightSets = false;
    uint32_t lightSetCount = 0;
    std::array<uint32_t, kMaxLightSets> nodeOffsets{};
    std::array<uint32_t, kMaxLightSets> nodeCounts{};
    std::array<uint32_t, kMaxLightSets> lightOffsets{};
    std::vector<uint32_t> lightIndexBuffer;
    std::vector<LightBVHCompactNode> nodeBuffer;
    std::vector<LightBVHDescentNode> descentNodes;
    std::vector<uint32_t> descentLinks;
    std::vector<uint32_t> infiniteLightBuffer;
    std::vector<box3f> boundedBoxes;
    uint32_t nodeCount = 0;
    uint32_t infiniteLightCount = 0;
    uint32_t boundedLightCount = 0;
    // Tree-versus-infinite constants, c = infiniteLightCount: d = c / (c + 1)
    // is the probability of the infinite lights when the tree competes.
    float infiniteShare = 0.0f; // d
    float treeShare = 1.0f;     // 1 - d
};

} // namespace orvane
