#pragma once
// The light BVH as kernels read it: compact nodes in pre-order (the first
// child of node i is node i + 1, the second child is node
// childOrLightIndex; a leaf holds one light) and the importance of a node's
// bounds seen from a shading point, which drives the descent.

#include "Integrator/Internal/LightSampler/LightBVHBounds.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {

// The probability of the leaf a descent reached, as the product of its
// choices, or 0 when that product is below the smallest normal float (about
// 19 choices at the clamp floor of 0.01, or a long descent). Such a product
// cannot be carried: as a denormal its quotient by the light's own density
// overflows, and once it underflows to 0 it divides the light by zero. The
// leaf then counts as one this point never selects, in the samples (which
// callers discard) and in the densities that multiple importance sampling
// weighs alike, so the other strategies carry its light; the probability
// mass given up is below 2^-126.
inline float UsableLeafProbability(float p) noexcept {
    return p >= std::numeric_limits<float>::min() ? p : 0.0f;
}

// Kernel record; the field order is fixed.
struct LightBVHCompactNode {
    LightBounds lightBounds{};
    // Interior node: index of the second child; leaf: its light.
    compute::uint childOrLightIndex = 0;
    compute::uint isLeaf = 0;
};
static_assert(sizeof(LightBVHCompactNode) == 96 && alignof(LightBVHCompactNode) == 16);

// Importance of a node's bounds for a receiver at P with normal N (|N| <=
// 1e-6: a point without a surface, no cosine factor). A zero-power bound
// weighs 0.001; a bound facing away from P beyond its emission spread
// weighs 0; otherwise at least 0.001 before the surface factor.
inline float LightBoundsImportance(const LightBounds &lb, const compute::float3 &P, const compute::float3 &N) noexcept {
    using namespace compute;
    if (!(lb.phi > 0.0f)) return 0.001f;
    const float3 pc = (lb.b.lower + lb.b.upper) * 0.5f;
    const float3 toP = P - pc;
    const float q2 = dot(toP, toP);
    const float r = length(lb.b.lower - lb.b.upper) * 0.5f;
    const float r2 = r * r;
    const float d2 = std::max(q2, r2);
    // The cone that the bounding sphere subtends at P.
    float cosB = -1.0f, sinB = 0.0f;
    if (!(q2 < r2)) {
        const float s = r2 / q2;
        cosB = std::sqrt(std::max(0.0f, 1.0f - s));
        sinB = std::sqrt(std::max(0.0f, s));
    }
    const float3 wi = normalize(toP);
    float cosW = dot(lb.w, wi);
    if (lb.twoSided != 0u) cosW = std::abs(cosW);
    const float sinW = std::sqrt(std::max(0.0f, 1.0f - cosW * cosW));
    const float sinO = std::sqrt(std::max(0.0f, 1.0f - lb.cosTheta_o * lb.cosTheta_o));
    // The angle between the emission axis and wi, less the normal cone, less
    // the subtended cone.
    float cosX = 1.0f, sinX = 0.0f;
    if (!(cosW > lb.cosTheta_o)) {
        cosX = cosW * lb.cosTheta_o + sinW * sinO;
        sinX = sinW * lb.cosTheta_o - cosW * sinO;
    }
    const float cosP = cosX > cosB ? 1.0f : cosX * cosB + sinX * sinB;
    if (cosP <= lb.cosTheta_e) return 0.0f;
    float importance = std::max(lb.phi * cosP / d2, 0.001f);
    const float nl = length(N);
    if (nl > 1e-6f) {
        const float cosI = std::abs(dot(wi, N / nl));
        const float sinI = std::sqrt(std::max(0.0f, 1.0f - cosI * cosI));
        importance *= cosI > cosB ? 1.0f : cosI * cosB + sinI * sinB;
    }
    return importance;
}

} // namespace orvane
