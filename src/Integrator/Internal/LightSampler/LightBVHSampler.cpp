/*
 * Splits the light table into infinite and bounded lights, builds trees over the bounded ones, and
 * draws a light together with its probability. Build derives the trees, offsets and shares; the
 * sampling methods only read them. SampleLightIndex and SelectionPdf distinguish the same cases
 * (tree or none, infinite lights taking part or not), so a change to one has to be mirrored in the
 * other or the reported probabilities no longer match the draws.
 */
#include "Integrator/Internal/LightSampler/LightBVHSampler.h"

#include "Integrator/Internal/LightSampler/Lights/LightShapes.h"
#include "Internal/Logger.h"
#include "Internal/Utility/KernelConversion.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/Light.h"

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

void LightBVHSampler::Build(compute::Device *device, const DeviceResource *resource) {
    // The base call comes first because BuildTrees reads `entries`, the inherited light table.
    LightUniformSampler::Build(device, resource);
    BuildTrees(resource);
}

// Bit s is set when the light lights set s. Excluding sets 0 and 2 gives excluded = 0b101 and the
// mask 0xFFFFFFFA; a name missing from the link table excludes nothing.
uint32_t LightBVHSampler::ComputeLightSetMask(const Light &light, const DeviceResource *resource) const {
    if (light.excludeSets.empty() || resource == nullptr) return 0xFFFFFFFFu;
    uint32_t excluded = 0;
    for (const std::string &name : light.excludeSets) {
        const auto s = resource->geometry.lightLinkSets.find(name);
        // Sets beyond the tables choose as set 0 does and keep no mask bit.
        if (s != resource->geometry.lightLinkSets.end() && s->second < kMaxLightSets) excluded |= 1u << s->second;
    }
    return ~excluded;
}

void LightBVHSampler::BuildTrees(const DeviceResource *resource) {
    // Everything is reset, so a rebuild with fewer sets or lights leaves no stale offsets behind.
    multipleLightSets = false;
    lightSetCount = 0;
    nodeOffsets.fill(0u);
    nodeCounts.fill(0u);
    lightOffsets.fill(0u);
    lightIndexBuffer.clear();
    nodeBuffer.clear();
    descentNodes.clear();
    descentLinks.clear();
    infiniteLightBuffer.clear();
    boundedBoxes.clear();
    nodeCount = infiniteLightCount = boundedLightCount = 0;

    size_t sets = resource != nullptr ? resource->geometry.lightLinkSets.size() : 0u;
    if (sets > kMaxLightSets) {
        logger::warning("the scene has {} light-linking sets; the light BVH holds {}: shading points of the others "
                        "choose lights as those of set 0 do",
                        sets, kMaxLightSets);
        sets = kMaxLightSets;
    }
    lightSetCount = static_cast<uint32_t>(sets);
    multipleLightSets = lightSetCount > 1u;

    float sceneScale = 0.0f;
    if (resource != nullptr) sceneScale = length(resource->geometry.sceneUpper - resource->geometry.sceneLower);
    // The negated comparison also catches NaN, so a degenerate or non-finite scene box falls back
    // to 500.
    if (!(sceneScale >= 1e-6f) || !std::isfinite(sceneScale)) sceneScale = 500.0f;

    std::vector<LightBVHBuildEntry> bounded;
    for (uint32_t i = 0; i < entries.size(); ++i) {
        if (IsInfiniteLightType(entries[i].type)) infiniteLightBuffer.push_back(i);
        else bounded.emplace_back(static_cast<int>(i), orvane::CreateLightBound(*entries[i].light, sceneScale));
    }
    infiniteLightCount = static_cast<uint32_t>(infiniteLightBuffer.size());
    boundedLightCount = static_cast<uint32_t>(bounded.size());
    boundedBoxes.reserve(bounded.size());
    for (const LightBVHBuildEntry &e : bounded) boundedBoxes.push_back(e.second.b);

    if (!multipleLightSets) {
        nodeBuffer.reserve(2u * bounded.size());
        if (!bounded.empty()) BuildLightBVH(nodeBuffer, bounded, 0, static_cast<int>(bounded.size()), 0);
    } else {
        std::vector<std::vector<LightBVHBuildEntry>> perSet(lightSetCount);
        // A light is copied into the list of every set it lights, so it can have a leaf in several
        // trees; one excluded from all sets is in none.
        for (const LightBVHBuildEntry &e : bounded) {
            const uint32_t mask = ComputeLightSetMask(*entries[static_cast<size_t>(e.first)].light, resource);
            for (uint32_t s = 0; s < lightSetCount; ++s)
                if ((mask >> s) & 1u) perSet[s].push_back(e);
        }
        uint32_t m = 0, l = 0;
        for (uint32_t s = 0; s < lightSetCount; ++s) {
            // m and l count the nodes and lights of the sets already placed. If set 0 has 5 nodes
            // over 3 lights, set 1 starts at node 5 and index entry 3; an empty set advances
            // neither.
            nodeOffsets[s] = m;
            lightOffsets[s] = l;
            std::vector<LightBVHBuildEntry> &list = perSet[s];
            if (list.empty()) {
                nodeCounts[s] = 0;
                nodeOffsets[s] = kNoTree;
                continue;
            }
            // Leaves of a set's tree store the light's number within the set.
            for (size_t j = 0; j < list.size(); ++j) {
                // The table index is saved before `first` is overwritten; a descent gets it back
                // from lightIndexBuffer[lightOffset + j].
                lightIndexBuffer.push_back(static_cast<uint32_t>(list[j].first));
                list[j].first = static_cast<int>(j);
            }
            // Each tree is built in its own array, so its child indices count from its own root
            // and still hold once it is appended; readers add nodeOffset.
            std::vector<LightBVHCompactNode> nodes;
            nodes.reserve(2u * list.size());
            BuildLightBVH(nodes, list, 0, static_cast<int>(list.size()), 0);
            nodeCounts[s] = static_cast<uint32_t>(nodes.size());
            nodeBuffer.insert(nodeBuffer.end(), nodes.begin(), nodes.end());
            m += nodeCounts[s];
            l += static_cast<uint32_t>(list.size());
        }
    }
    nodeCount = static_cast<uint32_t>(nodeBuffer.size());
    const std::vector<LightBVHImportanceNode> importance = MakeLightBVHImportanceNodes(nodeBuffer);
    descentNodes.assign(nodeBuffer.size(), LightBVHDescentNode{});
    if (!multipleLightSets) {
        MakeLightBVHDescentNodes(importance, 0u, nodeCount, 0u, descentNodes);
    } else {
        for (uint32_t s = 0; s < lightSetCount; ++s)
            if (nodeOffsets[s] != kNoTree)
                MakeLightBVHDescentNodes(importance, nodeOffsets[s], nodeOffsets[s] + nodeCounts[s], nodeOffsets[s],
                                         descentNodes);
    }
    descentLinks.reserve(descentNodes.size());
    for (const LightBVHDescentNode &n : descentNodes) descentLinks.push_back(LightBVHDescentLink(n));

    // With c = 3 the infinite lights get 0.75 and the tree 0.25; with c = 0 the tree gets
    // everything.
    const float c = static_cast<float>(infiniteLightCount);
    infiniteShare = c / (c + 1.0f);
    treeShare = 1.0f - infiniteShare;
}

LightBVHTree LightBVHSampler::Tree(uint32_t set) const noexcept {
    LightBVHTree t;
    t.nodes = nodeBuffer.data();
    // Here lightIndices stays null, which tells the descent that a leaf's number is already the
    // light table index.
    if (!multipleLightSets) {
        t.nodeOffset = nodeCount > 0u ? 0u : kNoTree;
        return t;
    }
    t.lightIndices = lightIndexBuffer.data();
    t.nodeOffset = nodeOffsets[set];
    t.lightOffset = lightOffsets[set];
    return t;
}

uint32_t LightBVHSampler::PickInfiniteLight(SamplerState &sampler, float &probability) const noexcept {
    return infiniteChoice.Pick(sampler.get1D(), probability);
}

uint LightBVHSampler::SampleLightIndex(const ShaderGlobals &globals, SamplerState &sampler,
                                       SamplerState &selectSampler, float &pdf) const {
    pdf = 1.0f;
    const bool mix = infiniteLightCount > 0u && sampleInfiniteLights;
    const LightBVHTree tree = boundedLightCount > 0u ? Tree(TreeSet(globals)) : LightBVHTree{};
    const bool hasTree = boundedLightCount > 0u && tree.nodeOffset != kNoTree;
    // Without a tree the infinite lights keep their own probabilities, not scaled by
    // infiniteShare, since nothing competes with them.
    if (!hasTree) {
        if (!mix) {
            pdf = 0.0f;
            return 0u;
        }
        return PickInfiniteLight(sampler, pdf);
    }
    if (mix) {
        // selectSampler is drawn from only when the tree and the infinite lights compete.
        if (!(selectSampler.get1D() < treeShare)) {
            float probability = 0.0f;
            const uint32_t index = PickInfiniteLight(sampler, probability);
            pdf = infiniteShare * probability;
            return index;
        }
        // The descent multiplies pdf by each choice, so it has to start from the tree's share:
        // 0.25 and two choices of 0.5 give 0.0625.
        pdf = treeShare;
    }
    // DescendLightBVH over the precomputed nodes; a single descent visits
    // each node once, so there is nothing to cache.
    const LightBVHReceiver rc = MakeLightBVHReceiver(globals.position, globals.normal);
    return DescendLightBVHFast(descentNodes.data(), tree.lightIndices, tree.nodeOffset, tree.lightOffset, sampler,
                               pdf, [&](const LightBVHDescentNode &node, uint32_t) {
                                   return LightBVHLeftProbability(node, rc);
                               });
}

float LightBVHSampler::SelectionPdf(const ShaderGlobals &globals, uint lightIndex) const noexcept {
    if (lightIndex >= entries.size()) return 0.0f;
    const bool mix = infiniteLightCount > 0u && sampleInfiniteLights;
    const LightBVHTree tree = boundedLightCount > 0u ? Tree(TreeSet(globals)) : LightBVHTree{};
    const bool hasTree = boundedLightCount > 0u && tree.nodeOffset != kNoTree;
    // An infinite light has probability 0 while sampleInfiniteLights is cleared, as
    // SampleLightIndex cannot return it then.
    if (IsInfiniteLightType(entries[lightIndex].type)) {
        if (!mix) return 0.0f;
        const float probability = infiniteChoice.Probability(lightIndex);
        return hasTree ? infiniteShare * probability : probability;
    }
    if (!hasTree) return 0.0f;
    const float share = mix ? treeShare : 1.0f;
    return share * LightBVHLeafProbability(tree, lightIndex, globals.position, globals.normal, tree.nodeOffset);
}

} // namespace orvane
