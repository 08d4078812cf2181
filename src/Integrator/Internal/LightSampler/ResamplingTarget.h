#pragma once
// The cosine factor of the resampling light samplers' targets. At a surface
// a candidate light direction w is weighed by |N . w|. A shading point
// without a normal (N = 0: a point inside a medium, whose phase function
// takes light from every direction) weighs every direction by 1: a target of
// 0 for every candidate would leave such a point without light.
//
// The factor is |N . w| + bare, where bare = BareReceiverTerm(N) is made
// once per shading point (1 without a normal, else 0), so that a candidate
// costs one addition and no branch. "Without a normal" is |N| <= 1e-6, as
// for the light BVH's receiver (MakeLightBVHReceiver).

#include <orvane/compute/Math.h>

#include <cmath>

namespace orvane {

inline float BareReceiverTerm(const compute::float3 &n) noexcept {
    return compute::dot(n, n) > 1e-12f ? 0.0f : 1.0f;
}

inline float ResamplingCosine(const compute::float3 &n, const compute::float3 &w, float bare) noexcept {
    return std::abs(compute::dot(n, w)) + bare;
}

} // namespace orvane
