#pragma once
// The fast form of the light BVH's node importance and descent.
// LightBoundsImportance (LightBVHNode.h) derives the same per-node
// quantities (box centre, squared half-diagonal, sine of the orientation
// cone) from the node's bounds at every call; here they are precomputed once
// at build time with the very same single-precision operations
// (LightBVHImportanceNode), the two children of every interior node are
// laid out side by side so that a descent step reads one record and
// evaluates both at once (LightBVHDescentNode), and the shading point's unit
// normal is computed once per shading point. The results are the same
// floats, bit for bit: no operation is reordered or contracted, and a branch
// becomes a select of the value the taken branch computes.
//
// A per-shading-point LightBVHDescentCache keeps the left-child probability
// of each interior node already visited, so that the many descents of one
// resampling call (which share the upper levels of the tree) evaluate each
// node's children once.

#include "Integrator/Internal/LightSampler/LightBVHNode.h"
#include "Integrator/Internal/Sampler/SamplerState.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane {

// One node of the tree with the constants of its importance; one cache line.
struct LightBVHImportanceNode {
    compute::float3 centre{};     // (lower + upper) * 0.5
    compute::float3 w{};          // orientation axis
    float phi = 0.0f;             // power; not > 0: importance 0.001
    float r2 = 0.0f;              // (|lower - upper| * 0.5)^2
    float cosTheta_o = 1.0f;
    float sinTheta_o = 0.0f;      // sqrt(max(0, 1 - cosTheta_o^2))
    float cosTheta_e = 1.0f;
    compute::uint twoSided = 0;
    // As in LightBVHCompactNode: second child (relative to the tree's root)
    // or the leaf's light.
    compute::uint childOrLightIndex = 0;
    compute::uint isLeaf = 0;
};
static_assert(sizeof(LightBVHImportanceNode) == 64);

inline LightBVHImportanceNode MakeLightBVHImportanceNode(const LightBVHCompactNode &node) noexcept {
    using namespace compute;
    const LightBounds &lb = node.lightBounds;
    LightBVHImportanceNode n;
    n.centre = (lb.b.lower + lb.b.upper) * 0.5f;
    const float r = length(lb.b.lower - lb.b.upper) * 0.5f;
    n.r2 = r * r;
    n.w = lb.w;
    n.phi = lb.phi;
    n.cosTheta_o = lb.cosTheta_o;
    n.sinTheta_o = std::sqrt(std::max(0.0f, 1.0f - lb.cosTheta_o * lb.cosTheta_o));
    n.cosTheta_e = lb.cosTheta_e;
    n.twoSided = lb.twoSided;
    n.childOrLightIndex = node.childOrLightIndex;
    n.isLeaf = node.isLeaf;
    return n;
}

inline std::vector<LightBVHImportanceNode> MakeLightBVHImportanceNodes(const std::vector<LightBVHCompactNode> &nodes) {
    std::vector<LightBVHImportanceNode> out;
    out.reserve(nodes.size());
    for (const LightBVHCompactNode &n : nodes) out.push_back(MakeLightBVHImportanceNode(n));
    return out;
}

// The receiver as the importance reads it: its position and, when |N| >
// 1e-6, its unit normal N / |N|.
struct LightBVHReceiver {
    compute::float3 P{};
    compute::float3 n{};
    bool hasNormal = false;
};

inline LightBVHReceiver MakeLightBVHReceiver(const compute::float3 &P, const compute::float3 &N) noexcept {
    LightBVHReceiver r;
    r.P = P;
    const float nl = compute::length(N);
    r.hasNormal = nl > 1e-6f;
    if (r.hasNormal) r.n = N / nl;
    return r;
}

// LightBoundsImportance(node.lightBounds, P, N) from the precomputed node.
inline float LightBVHNodeImportance(const LightBVHImportanceNode &nd, const LightBVHReceiver &rc) noexcept {
    using namespace compute;
    if (!(nd.phi > 0.0f)) return 0.001f;
    const float3 toP = rc.P - nd.centre;
    const float q2 = dot(toP, toP);
    const float r2 = nd.r2;
    const float d2 = std::max(q2, r2);
    float cosB = -1.0f, sinB = 0.0f;
    if (!(q2 < r2)) {
        const float s = r2 / q2;
        cosB = std::sqrt(std::max(0.0f, 1.0f - s));
        sinB = std::sqrt(std::max(0.0f, s));
    }
    // normalize(toP), whose length is sqrt(q2).
    const float3 wi = toP * (1.0f / std::sqrt(q2));
    float cosW = dot(nd.w, wi);
    if (nd.twoSided != 0u) cosW = std::abs(cosW);
    float cosX = 1.0f, sinX = 0.0f;
    if (!(cosW > nd.cosTheta_o)) {
        const float sinW = std::sqrt(std::max(0.0f, 1.0f - cosW * cosW));
        cosX = cosW * nd.cosTheta_o + sinW * nd.sinTheta_o;
        sinX = sinW * nd.cosTheta_o - cosW * nd.sinTheta_o;
    }
    const float cosP = cosX > cosB ? 1.0f : cosX * cosB + sinX * sinB;
    if (cosP <= nd.cosTheta_e) return 0.0f;
    float importance = std::max(nd.phi * cosP / d2, 0.001f);
    if (rc.hasNormal) {
        const float cosI = std::abs(dot(wi, rc.n));
        if (!(cosI > cosB)) {
            const float sinI = std::sqrt(std::max(0.0f, 1.0f - cosI * cosI));
            importance *= cosI * cosB + sinI * sinB;
        }
    }
    return importance;
}

// One node as the descent reads it: the node's topology and the importance
// constants of its two children side by side (lane 0 the first child, lane
// 1 the second), so that a step reads one record and evaluates both
// children at once. Leaves carry only the topology.
struct alignas(16) LightBVHDescentNode {
    // As in LightBVHCompactNode: second child (relative to the tree's root)
    // or the leaf's light.
    compute::uint childOrLightIndex = 0;
    compute::uint isLeaf = 0;
    compute::uint pad[2]{};
    float cx[2]{}, cy[2]{}, cz[2]{};
    float wx[2]{}, wy[2]{}, wz[2]{};
    float phi[2]{}, r2[2]{};
    float cosTheta_o[2]{1.0f, 1.0f}, sinTheta_o[2]{};
    float cosTheta_e[2]{1.0f, 1.0f};
    compute::uint twoSidedMask[2]{}; // all bits set when two-sided
};
static_assert(sizeof(LightBVHDescentNode) == 112);

// Fills out[begin, end) from the importance nodes of one tree whose root is
// at `rootOffset` (child indices count from it).
inline void MakeLightBVHDescentNodes(const std::vector<LightBVHImportanceNode> &nodes, uint32_t begin, uint32_t end,
                                     uint32_t rootOffset, std::vector<LightBVHDescentNode> &out) {
    for (uint32_t i = begin; i < end; ++i) {
        LightBVHDescentNode &d = out[i];
        d = LightBVHDescentNode{};
        d.childOrLightIndex = nodes[i].childOrLightIndex;
        d.isLeaf = nodes[i].isLeaf;
        if (d.isLeaf != 0u) continue;
        const LightBVHImportanceNode *children[2] = {&nodes[i + 1u], &nodes[rootOffset + d.childOrLightIndex]};
        for (int k = 0; k < 2; ++k) {
            const LightBVHImportanceNode &c = *children[k];
            d.cx[k] = c.centre.x;
            d.cy[k] = c.centre.y;
            d.cz[k] = c.centre.z;
            d.wx[k] = c.w.x;
            d.wy[k] = c.w.y;
            d.wz[k] = c.w.z;
            d.phi[k] = c.phi;
            d.r2[k] = c.r2;
            d.cosTheta_o[k] = c.cosTheta_o;
            d.sinTheta_o[k] = c.sinTheta_o;
            d.cosTheta_e[k] = c.cosTheta_e;
            d.twoSidedMask[k] = c.twoSided != 0u ? 0xFFFFFFFFu : 0u;
        }
    }
}

// The importances of both children of an interior node: lane by lane the
// operations of LightBVHNodeImportance, with its branches as selects of
// the values the taken branch computes (IEEE single precision either way,
// so the results are the same floats).
inline void LightBVHChildImportances(const LightBVHDescentNode &n, const LightBVHReceiver &rc, float &i0,
                                     float &i1) noexcept {
#if defined(__SSE2__)
    const auto ld = [](const float *p) { return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(p))); };
    const auto ldm = [](const compute::uint *p) {
        return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(p)));
    };
    // mask ? a : b
    const auto sel = [](__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); };
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 signMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 tx = _mm_sub_ps(_mm_set1_ps(rc.P.x), ld(n.cx));
    const __m128 ty = _mm_sub_ps(_mm_set1_ps(rc.P.y), ld(n.cy));
    const __m128 tz = _mm_sub_ps(_mm_set1_ps(rc.P.z), ld(n.cz));
    const __m128 q2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(tx, tx), _mm_mul_ps(ty, ty)), _mm_mul_ps(tz, tz));
    const __m128 r2 = ld(n.r2);
    const __m128 d2 = _mm_max_ps(r2, q2);                    // std::max(q2, r2)
    const __m128 inside = _mm_cmplt_ps(q2, r2);
    const __m128 s = _mm_div_ps(r2, q2);
    const __m128 cosB = sel(inside, _mm_set1_ps(-1.0f), _mm_sqrt_ps(_mm_max_ps(_mm_sub_ps(one, s), zero)));
    const __m128 sinB = sel(inside, zero, _mm_sqrt_ps(_mm_max_ps(s, zero)));
    const __m128 inv = _mm_div_ps(one, _mm_sqrt_ps(q2));
    const __m128 wix = _mm_mul_ps(tx, inv), wiy = _mm_mul_ps(ty, inv), wiz = _mm_mul_ps(tz, inv);
    __m128 cosW = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ld(n.wx), wix), _mm_mul_ps(ld(n.wy), wiy)),
                             _mm_mul_ps(ld(n.wz), wiz));
    cosW = sel(ldm(n.twoSidedMask), _mm_and_ps(cosW, signMask), cosW);
    const __m128 cosO = ld(n.cosTheta_o), sinO = ld(n.sinTheta_o);
    const __m128 sinW = _mm_sqrt_ps(_mm_max_ps(_mm_sub_ps(one, _mm_mul_ps(cosW, cosW)), zero));
    const __m128 withinCone = _mm_cmpgt_ps(cosW, cosO);
    const __m128 cosX = sel(withinCone, one, _mm_add_ps(_mm_mul_ps(cosW, cosO), _mm_mul_ps(sinW, sinO)));
    const __m128 sinX = sel(withinCone, zero, _mm_sub_ps(_mm_mul_ps(sinW, cosO), _mm_mul_ps(cosW, sinO)));
    const __m128 cosP =
        sel(_mm_cmpgt_ps(cosX, cosB), one, _mm_add_ps(_mm_mul_ps(cosX, cosB), _mm_mul_ps(sinX, sinB)));
    const __m128 phi = ld(n.phi);
    __m128 importance = _mm_max_ps(_mm_set1_ps(0.001f), _mm_div_ps(_mm_mul_ps(phi, cosP), d2));
    if (rc.hasNormal) {
        const __m128 cosI = _mm_and_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(wix, _mm_set1_ps(rc.n.x)),
                                                             _mm_mul_ps(wiy, _mm_set1_ps(rc.n.y))),
                                                  _mm_mul_ps(wiz, _mm_set1_ps(rc.n.z))),
                                       signMask);
        const __m128 sinI = _mm_sqrt_ps(_mm_max_ps(_mm_sub_ps(one, _mm_mul_ps(cosI, cosI)), zero));
        const __m128 factor = _mm_add_ps(_mm_mul_ps(cosI, cosB), _mm_mul_ps(sinI, sinB));
        importance = sel(_mm_cmpgt_ps(cosI, cosB), importance, _mm_mul_ps(importance, factor));
    }
    importance = sel(_mm_cmple_ps(cosP, ld(n.cosTheta_e)), zero, importance);
    importance = sel(_mm_cmpgt_ps(phi, zero), importance, _mm_set1_ps(0.001f));
    alignas(16) float out[4];
    _mm_store_ps(out, importance);
    i0 = out[0];
    i1 = out[1];
#else
    float *dst[2] = {&i0, &i1};
    for (int k = 0; k < 2; ++k) {
        LightBVHImportanceNode c;
        c.centre = compute::float3{n.cx[k], n.cy[k], n.cz[k]};
        c.w = compute::float3{n.wx[k], n.wy[k], n.wz[k]};
        c.phi = n.phi[k];
        c.r2 = n.r2[k];
        c.cosTheta_o = n.cosTheta_o[k];
        c.sinTheta_o = n.sinTheta_o[k];
        c.cosTheta_e = n.cosTheta_e[k];
        c.twoSided = n.twoSidedMask[k] != 0u ? 1u : 0u;
        *dst[k] = LightBVHNodeImportance(c, rc);
    }
#endif
}

// The probability of taking the first child of an interior node, clamped
// as the descent does.
inline float LightBVHLeftProbability(const LightBVHDescentNode &node, const LightBVHReceiver &rc) noexcept {
    float i0, i1;
    LightBVHChildImportances(node, rc, i0, i1);
    const float sum = i0 + i1;
    const float p = sum > 0.0f ? i0 / sum : 0.5f;
    return std::clamp(p, 0.01f, 0.99f);
}

// Left-child probabilities of the interior nodes seen from one receiver,
// direct-mapped by node index (a tree of at most kSlots nodes never
// collides; in a larger one a collision only costs a recomputation). Valid
// for one receiver and one node array: Clear it before reusing it. The
// descents of one resampling call pass some 250 distinct interior nodes of
// a tree of a thousand lights, spread over its index range.
class LightBVHDescentCache {
public:
    static constexpr uint32_t kSlots = 1024;

    void Clear() noexcept { std::fill(std::begin(keys), std::end(keys), kEmpty); }

    float LeftProbability(const LightBVHDescentNode &node, uint32_t cur, const LightBVHReceiver &rc) noexcept {
        const uint32_t slot = cur & (kSlots - 1u);
        if (keys[slot] == cur) return values[slot];
        const float p = LightBVHLeftProbability(node, rc);
        keys[slot] = cur;
        values[slot] = p;
        return p;
    }

private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    uint32_t keys[kSlots];
    float values[kSlots];
};

// A node's topology in one word, as the descents' chain of reads wants it
// (a descent node is two cache lines; a thousand lights' links fit the
// nearest cache): the second child's index (relative to the tree's root)
// for an interior node; kLightBVHLeafLink plus the light for a leaf.
inline constexpr uint32_t kLightBVHLeafLink = 0x80000000u;
inline uint32_t LightBVHDescentLink(const LightBVHDescentNode &n) noexcept {
    return n.isLeaf != 0u ? kLightBVHLeafLink | n.childOrLightIndex : n.childOrLightIndex;
}

// The tree descent of DescendLightBVH over descent nodes: the same draws,
// choices and probabilities. `probability(node, cur)` gives the left-child
// probability of the interior node at index cur.
template <typename Probability>
inline uint32_t DescendLightBVHFast(const LightBVHDescentNode *nodes, const uint32_t *lightIndices,
                                    uint32_t nodeOffset, uint32_t lightOffset, SamplerState &sampler, float &pdf,
                                    Probability &&probability) noexcept {
    uint32_t cur = nodeOffset;
    for (;;) {
        const LightBVHDescentNode &node = nodes[cur];
        if (node.isLeaf != 0u) {
            pdf = UsableLeafProbability(pdf);
            return lightIndices != nullptr ? lightIndices[lightOffset + node.childOrLightIndex]
                                           : node.childOrLightIndex;
        }
        const float p = probability(node, cur);
        if (sampler.get1D() < p) {
            cur = cur + 1u;
            pdf *= p;
        } else {
            cur = nodeOffset + node.childOrLightIndex;
            pdf *= 1.0f - p;
        }
    }
}

// DescendLightBVHFast reading the topology from the links and the
// probabilities from one receiver's cache: the same draws, choices and
// probabilities. `draw` is the sampler or the generator inside it.
// `prefetch` suits a tree whose records do not stay in the processor's
// caches: both children's records are fetched before the choice between
// them is known (a child missing from the cache reads its record at once).
// In a smaller tree the extra loads cost more than they save.
template <typename Draw>
inline uint32_t DescendLightBVHLinks(const LightBVHDescentNode *nodes, const uint32_t *links,
                                     const uint32_t *lightIndices, uint32_t nodeOffset, uint32_t lightOffset,
                                     LightBVHDescentCache &cache, const LightBVHReceiver &rc, Draw &draw,
                                     float &pdf, bool prefetch) noexcept {
    uint32_t cur = nodeOffset;
    for (;;) {
        const uint32_t link = links[cur];
        if ((link & kLightBVHLeafLink) != 0u) {
            pdf = UsableLeafProbability(pdf);
            const uint32_t light = link & ~kLightBVHLeafLink;
            return lightIndices != nullptr ? lightIndices[lightOffset + light] : light;
        }
        if (prefetch) {
            const LightBVHDescentNode *children[2] = {&nodes[cur + 1u], &nodes[nodeOffset + link]};
            for (const LightBVHDescentNode *c : children) {
                __builtin_prefetch(c);
                __builtin_prefetch(reinterpret_cast<const char *>(c) + sizeof(LightBVHDescentNode) - 1u);
            }
        }
        const float p = cache.LeftProbability(nodes[cur], cur, rc);
        if (draw.get1D() < p) {
            cur = cur + 1u;
            pdf *= p;
        } else {
            cur = nodeOffset + link;
            pdf *= 1.0f - p;
        }
    }
}

} // namespace orvane
