#pragma once
// The stackless descent of a light BVH from a shading point: at every
// interior node one child is taken with probability proportional to its
// importance (clamped to [0.01, 0.99], so no child is ever unreachable),
// one uniform number per level. The leaf ends the descent with the product
// of the choices made.
//
// A product too small to carry reads 0 (UsableLeafProbability, with the
// nodes).
//
// This is the plain form over the compact nodes; the samplers run the same
// descent over precomputed descent nodes (LightBVHImportance.h), which must
// give the same lights, probabilities and draws.

#include "Integrator/Internal/LightSampler/LightBVHNode.h"
#include "Integrator/Internal/Sampler/SamplerState.h"

#include <algorithm>
#include <cstdint>

namespace orvane {

// One tree inside the node array. Child indices of the tree's nodes count
// from `nodeOffset`; a leaf's light number is looked up at lightOffset + j
// in `lightIndices` when that table is given, else it is the light index.
struct LightBVHTree {
    const LightBVHCompactNode *nodes = nullptr;
    const uint32_t *lightIndices = nullptr;
    uint32_t nodeOffset = 0;
    uint32_t lightOffset = 0;
};

// Descends from the tree's root; multiplies pdf by the probability of each
// choice and returns the light index of the leaf reached.
inline uint32_t DescendLightBVH(const LightBVHTree &tree, const compute::float3 &P, const compute::float3 &N,
                                SamplerState &sampler, float &pdf) noexcept {
    uint32_t cur = tree.nodeOffset;
    for (;;) {
        const LightBVHCompactNode &node = tree.nodes[cur];
        if (node.isLeaf != 0u) {
            pdf = UsableLeafProbability(pdf);
            return tree.lightIndices != nullptr ? tree.lightIndices[tree.lightOffset + node.childOrLightIndex]
                                                : node.childOrLightIndex;
        }
        const uint32_t left = cur + 1u, right = tree.nodeOffset + node.childOrLightIndex;
        const float i0 = LightBoundsImportance(tree.nodes[left].lightBounds, P, N);
        const float i1 = LightBoundsImportance(tree.nodes[right].lightBounds, P, N);
        const float sum = i0 + i1;
        float p = sum > 0.0f ? i0 / sum : 0.5f;
        p = std::clamp(p, 0.01f, 0.99f);
        if (sampler.get1D() < p) {
            cur = left;
            pdf *= p;
        } else {
            cur = right;
            pdf *= 1.0f - p;
        }
    }
}

// The probability that DescendLightBVH reaches the leaf of light `lightIndex`
// (0 when the tree does not hold it): the sum over its leaves, walking the
// whole tree. For tests and diagnostics, not for kernels.
inline float LightBVHLeafProbability(const LightBVHTree &tree, uint32_t lightIndex, const compute::float3 &P,
                                     const compute::float3 &N, uint32_t node, float p = 1.0f) noexcept {
    const LightBVHCompactNode &n = tree.nodes[node];
    if (n.isLeaf != 0u) {
        const uint32_t l = tree.lightIndices != nullptr ? tree.lightIndices[tree.lightOffset + n.childOrLightIndex]
                                                         : n.childOrLightIndex;
        return l == lightIndex ? UsableLeafProbability(p) : 0.0f;
    }
    const uint32_t left = node + 1u, right = tree.nodeOffset + n.childOrLightIndex;
    const float i0 = LightBoundsImportance(tree.nodes[left].lightBounds, P, N);
    const float i1 = LightBoundsImportance(tree.nodes[right].lightBounds, P, N);
    const float sum = i0 + i1;
    const float q = std::clamp(sum > 0.0f ? i0 / sum : 0.5f, 0.01f, 0.99f);
    return LightBVHLeafProbability(tree, lightIndex, P, N, left, p * q) +
           LightBVHLeafProbability(tree, lightIndex, P, N, right, p * (1.0f - q));
}

} // namespace orvane
