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
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#if defined(__AVX__)
#include <immintrin.h>
#elif defined(__SSE2__)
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

#if defined(__SSE2__)
// The lane operations the importances are written in beyond the vector
// types' own arithmetic, comparisons and selects: two children of a
// descent node in an SSE register, and (LightBVHLanes8) the eight of an
// octet in an AVX one. M is the comparisons' mask type.
struct LightBVHLanes2 {
    using V = __m128;
    typedef int M __attribute__((vector_size(16)));
    static V Load(const float *p) noexcept { return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(p))); }
    static M LoadMask(const compute::uint *p) noexcept { return reinterpret_cast<M>(Load(reinterpret_cast<const float *>(p))); }
    static V Sqrt(V a) noexcept { return _mm_sqrt_ps(a); }
    static V Max(V a, V b) noexcept { return _mm_max_ps(a, b); }
};
#endif
#if defined(__AVX__)
struct LightBVHLanes8 {
    using V = __m256;
    typedef int M __attribute__((vector_size(32)));
    static V Load(const float *p) noexcept { return _mm256_load_ps(p); }
    static M LoadMask(const compute::uint *p) noexcept { return reinterpret_cast<M>(_mm256_load_ps(reinterpret_cast<const float *>(p))); }
    static V Sqrt(V a) noexcept { return _mm256_sqrt_ps(a); }
    static V Max(V a, V b) noexcept { return _mm256_max_ps(a, b); }
};
#endif

#if defined(__SSE2__)
// Lane by lane the operations of LightBVHNodeImportance, with its branches
// as selects of the values the taken branch computes (IEEE single precision
// either way, so the results are the same floats), over children held as
// arrays of a node's (a descent node's two, an octet's eight).
template <typename L, typename Node>
inline typename L::V LightBVHLaneImportances(const Node &n, const LightBVHReceiver &rc) noexcept {
    using V = typename L::V;
    using M = typename L::M;
    const V zero = V{}, one = zero + 1.0f;
    const auto abs = [](V v) { return reinterpret_cast<V>(reinterpret_cast<M>(v) & 0x7FFFFFFF); };
    const V tx = rc.P.x - L::Load(n.cx);
    const V ty = rc.P.y - L::Load(n.cy);
    const V tz = rc.P.z - L::Load(n.cz);
    const V q2 = (tx * tx + ty * ty) + tz * tz;
    const V r2 = L::Load(n.r2);
    const V d2 = L::Max(r2, q2); // std::max(q2, r2)
    const M inside = q2 < r2;
    const V s = r2 / q2;
    const V cosB = inside ? zero - 1.0f : L::Sqrt(L::Max(one - s, zero));
    const V sinB = inside ? zero : L::Sqrt(L::Max(s, zero));
    const V inv = one / L::Sqrt(q2);
    const V wix = tx * inv, wiy = ty * inv, wiz = tz * inv;
    V cosW = (L::Load(n.wx) * wix + L::Load(n.wy) * wiy) + L::Load(n.wz) * wiz;
    cosW = L::LoadMask(n.twoSidedMask) != 0 ? abs(cosW) : cosW;
    const V cosO = L::Load(n.cosTheta_o), sinO = L::Load(n.sinTheta_o);
    const V sinW = L::Sqrt(L::Max(one - cosW * cosW, zero));
    const M withinCone = cosO < cosW;
    const V cosX = withinCone ? one : cosW * cosO + sinW * sinO;
    const V sinX = withinCone ? zero : sinW * cosO - cosW * sinO;
    const V cosP = cosB < cosX ? one : cosX * cosB + sinX * sinB;
    const V phi = L::Load(n.phi);
    V importance = L::Max(zero + 0.001f, (phi * cosP) / d2);
    if (rc.hasNormal) {
        const V cosI = abs((wix * rc.n.x + wiy * rc.n.y) + wiz * rc.n.z);
        const V sinI = L::Sqrt(L::Max(one - cosI * cosI, zero));
        const V factor = cosI * cosB + sinI * sinB;
        importance = cosB < cosI ? importance : importance * factor;
    }
    importance = cosP <= L::Load(n.cosTheta_e) ? zero : importance;
    return zero < phi ? importance : zero + 0.001f;
}
#endif

// The importances of both children of an interior node: the same floats as
// LightBVHNodeImportance gives each.
inline void LightBVHChildImportances(const LightBVHDescentNode &n, const LightBVHReceiver &rc, float &i0,
                                     float &i1) noexcept {
#if defined(__SSE2__)
    alignas(16) float out[4];
    _mm_store_ps(out, LightBVHLaneImportances<LightBVHLanes2>(n, rc));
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

// The probability of taking the first child from the two children's
// importances, clamped as the descent does.
inline float LightBVHChoiceProbability(float i0, float i1) noexcept {
    const float sum = i0 + i1;
    const float p = sum > 0.0f ? i0 / sum : 0.5f;
    return std::clamp(p, 0.01f, 0.99f);
}

// LightBVHChoiceProbability of the four pairs (importance[2j],
// importance[2j + 1]), lane by lane its operations and selects.
inline void LightBVHChoiceProbabilities(const float (&importance)[8], float (&p)[4]) noexcept {
#if defined(__SSE2__)
    const __m128 lo = _mm_loadu_ps(importance), hi = _mm_loadu_ps(importance + 4);
    const __m128 i0 = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 i1 = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
    const auto sel = [](__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); };
    const __m128 sum = _mm_add_ps(i0, i1);
    const __m128 q = sel(_mm_cmpgt_ps(sum, _mm_setzero_ps()), _mm_div_ps(i0, sum), _mm_set1_ps(0.5f));
    // std::clamp(q, 0.01, 0.99): q < 0.01 ? 0.01 : (0.99 < q ? 0.99 : q).
    const __m128 low = _mm_set1_ps(0.01f), high = _mm_set1_ps(0.99f);
    _mm_storeu_ps(p, sel(_mm_cmplt_ps(q, low), low, sel(_mm_cmplt_ps(high, q), high, q)));
#else
    for (uint32_t j = 0; j < 4u; ++j) p[j] = LightBVHChoiceProbability(importance[2u * j], importance[2u * j + 1u]);
#endif
}

// The probability of taking the first child of an interior node.
inline float LightBVHLeftProbability(const LightBVHDescentNode &node, const LightBVHReceiver &rc) noexcept {
    float i0, i1;
    LightBVHChildImportances(node, rc, i0, i1);
    return LightBVHChoiceProbability(i0, i1);
}

// The children of four interior nodes as eight lanes (node j's first child
// in lane 2j, its second in lane 2j + 1), copied from their descent nodes,
// so that every interior node of a small tree is evaluated for a receiver
// in a quarter of the steps. Lanes of a missing node (kNoNode) hold a
// zero-power child and are never read.
struct alignas(32) LightBVHChildOctet {
    static constexpr uint32_t kNoNode = 0xFFFFFFFFu;
    float cx[8]{}, cy[8]{}, cz[8]{};
    float wx[8]{}, wy[8]{}, wz[8]{};
    float phi[8]{}, r2[8]{};
    float cosTheta_o[8]{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, sinTheta_o[8]{};
    float cosTheta_e[8]{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    compute::uint twoSidedMask[8]{};
    uint32_t node[4]{kNoNode, kNoNode, kNoNode, kNoNode};
};

// Child `i` of `from` into child `j` of `to`: the per-child constants that
// descent nodes (two children) and octets (eight) both hold.
template <typename From, typename To>
inline void CopyLightBVHChild(const From &from, uint32_t i, To &to, uint32_t j) noexcept {
    to.cx[j] = from.cx[i];
    to.cy[j] = from.cy[i];
    to.cz[j] = from.cz[i];
    to.wx[j] = from.wx[i];
    to.wy[j] = from.wy[i];
    to.wz[j] = from.wz[i];
    to.phi[j] = from.phi[i];
    to.r2[j] = from.r2[i];
    to.cosTheta_o[j] = from.cosTheta_o[i];
    to.sinTheta_o[j] = from.sinTheta_o[i];
    to.cosTheta_e[j] = from.cosTheta_e[i];
    to.twoSidedMask[j] = from.twoSidedMask[i];
}

// The octets of the interior nodes among nodes[begin, end), in index order.
inline std::vector<LightBVHChildOctet> MakeLightBVHChildOctets(const LightBVHDescentNode *nodes, uint32_t begin,
                                                               uint32_t end) {
    std::vector<LightBVHChildOctet> out;
    uint32_t lane = 4u;
    for (uint32_t i = begin; i < end; ++i) {
        const LightBVHDescentNode &d = nodes[i];
        if (d.isLeaf != 0u) continue;
        if (lane == 4u) {
            out.emplace_back();
            lane = 0u;
        }
        LightBVHChildOctet &o = out.back();
        o.node[lane] = i;
        for (uint32_t k = 0; k < 2u; ++k) CopyLightBVHChild(d, k, o, 2u * lane + k);
        ++lane;
    }
    return out;
}

// Whether LightBVHOctetImportances runs eight lanes in one instruction
// stream here; without it, evaluating every node costs more than the nodes
// a resampling call visits.
#if defined(__AVX__)
inline constexpr bool kLightBVHOctetsVectorized = true;
#else
inline constexpr bool kLightBVHOctetsVectorized = false;
#endif

// The importances of an octet's eight children: lane by lane the operations
// of LightBVHChildImportances, so the same floats.
inline void LightBVHOctetImportances(const LightBVHChildOctet &n, const LightBVHReceiver &rc, float (&out)[8]) noexcept {
#if defined(__AVX__)
    _mm256_storeu_ps(out, LightBVHLaneImportances<LightBVHLanes8>(n, rc));
#else
    for (uint32_t j = 0; j < 4u; ++j) {
        LightBVHDescentNode d;
        for (uint32_t k = 0; k < 2u; ++k) CopyLightBVHChild(n, 2u * j + k, d, k);
        LightBVHChildImportances(d, rc, out[2u * j], out[2u * j + 1u]);
    }
#endif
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

    // Stores the left-child probability of every interior node of one tree
    // of at most kSlots nodes, given as its octets, for one receiver: every
    // later lookup of that tree's interior nodes finds its value, the value
    // LightBVHLeftProbability gives. Lookups of any other node are valid
    // only after a Clear.
    void Fill(const LightBVHChildOctet *octets, size_t count, const LightBVHReceiver &rc) noexcept {
        for (size_t o = 0; o < count; ++o) {
            float importance[8];
            LightBVHOctetImportances(octets[o], rc, importance);
            float p[4];
            LightBVHChoiceProbabilities(importance, p);
            for (uint32_t j = 0; j < 4u; ++j) {
                const uint32_t node = octets[o].node[j];
                if (node == LightBVHChildOctet::kNoNode) break;
                const uint32_t slot = node & (kSlots - 1u);
                keys[slot] = node;
                values[slot] = p[j];
            }
        }
    }

    // The value Fill stored for interior node cur of the filled tree.
    float FilledProbability(uint32_t cur) const noexcept { return values[cur & (kSlots - 1u)]; }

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

// One step of a descent from interior node cur, whose first child is cur + 1
// and second `second`: the first when u < p, the left-child probability;
// the probability of the choice multiplies pdf. Selects, not a branch: the
// outcome is a coin toss the processor cannot predict. (Spelled in bits:
// the compiler turns a select of the two back into a branch.)
inline uint32_t ChooseLightBVHChild(float u, float p, uint32_t cur, uint32_t second, float &pdf) noexcept {
    const float q = 1.0f - p;
    const uint32_t left = 0u - static_cast<uint32_t>(u < p);
    pdf *= std::bit_cast<float>((std::bit_cast<uint32_t>(p) & left) | (std::bit_cast<uint32_t>(q) & ~left));
    return ((cur + 1u) & left) | (second & ~left);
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
        cur = ChooseLightBVHChild(sampler.get1D(), p, cur, nodeOffset + node.childOrLightIndex, pdf);
    }
}

// The descent over the links alone: `probability(cur, link)` gives the
// left-child probability of interior node cur, whose second child is
// nodeOffset + link.
template <typename Draw, typename Probability>
inline uint32_t DescendLightBVHLinkChain(const uint32_t *links, const uint32_t *lightIndices, uint32_t nodeOffset,
                                         uint32_t lightOffset, Draw &draw, float &pdf,
                                         Probability &&probability) noexcept {
    uint32_t cur = nodeOffset;
    for (;;) {
        const uint32_t link = links[cur];
        if ((link & kLightBVHLeafLink) != 0u) {
            pdf = UsableLeafProbability(pdf);
            const uint32_t light = link & ~kLightBVHLeafLink;
            return lightIndices != nullptr ? lightIndices[lightOffset + light] : light;
        }
        const float p = probability(cur, link);
        cur = ChooseLightBVHChild(draw.get1D(), p, cur, nodeOffset + link, pdf);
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
    return DescendLightBVHLinkChain(links, lightIndices, nodeOffset, lightOffset, draw, pdf,
                                    [&](uint32_t cur, uint32_t link) {
                                        if (prefetch) {
                                            const LightBVHDescentNode *children[2] = {&nodes[cur + 1u],
                                                                                      &nodes[nodeOffset + link]};
                                            for (const LightBVHDescentNode *c : children) {
                                                __builtin_prefetch(c);
                                                __builtin_prefetch(reinterpret_cast<const char *>(c) +
                                                                   sizeof(LightBVHDescentNode) - 1u);
                                            }
                                        }
                                        return cache.LeftProbability(nodes[cur], cur, rc);
                                    });
}

// DescendLightBVHLinks over a tree whose every interior node the cache
// holds (LightBVHDescentCache::Fill): the same draws, choices and
// probabilities, read without a lookup.
template <typename Draw>
inline uint32_t DescendFilledLightBVH(const uint32_t *links, const uint32_t *lightIndices, uint32_t nodeOffset,
                                      uint32_t lightOffset, const LightBVHDescentCache &cache, Draw &draw,
                                      float &pdf) noexcept {
    return DescendLightBVHLinkChain(links, lightIndices, nodeOffset, lightOffset, draw, pdf,
                                    [&](uint32_t cur, uint32_t) { return cache.FilledProbability(cur); });
}

} // namespace orvane
