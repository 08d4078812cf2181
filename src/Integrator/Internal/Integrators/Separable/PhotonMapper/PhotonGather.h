#pragma once
// The pieces of the photon density estimate at one shading point, shared by
// every photon mapper's gather: the k-nearest search in the photon kd-tree
// (k = 4, a radius that starts at the caller's and shrinks to the fourth
// nearest photon once four are found), the push onto its traversal stack,
// and the evaluation of the shading point's BSDF for one photon. Plain
// kernel functions: fixed-size state on the thread's stack, one node read
// per visited node, photons read only for the final candidates.

#include "Integrator/Internal/BSDF/SubsurfaceProfile.h"
#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/Photon.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Records/SurfaceClosure.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Math.h>

#include <algorithm>
#include <cstdint>

namespace orvane {

namespace bsdf {
class BSDF;
}

// Entry (node, level) of the traversal stack. No bound test: a tree over at
// most 2^20 photons has 21 levels, and the search never holds more than one
// entry per level plus one.
inline void PushTraversalEntry(compute::uint2 *stack, uint32_t &stackSize, uint32_t child, uint32_t level) noexcept {
    stack[stackSize] = compute::uint2{child, level + 1u};
    stackSize += 1u;
}

// The scattering of the photon's light toward the viewer: the BSDF's
// evaluation with the photon's direction as the light direction and the
// negated ray direction as the viewer's, with a zero subsurface profile.
// A missing BSDF leaves the evaluation zero.
SurfaceEvaluation EvaluatePhotonBSDF(const bsdf::BSDF *bsdf, const SurfaceClosure &closure, const compute::float3 &dir,
                                     const ShaderGlobals &sg);

// The up to four photons nearest to a point within a radius, nearest first.
struct PhotonCandidates {
    static constexpr uint32_t kCount = 4;
    static constexpr uint32_t kStackSize = 32;
    float dist2[kCount]{};
    uint32_t index[kCount]{};
    uint32_t count = 0;
    // The search radius squared as the search left it: the fourth distance
    // once four were found, else the starting value.
    float radius2 = 0.0f;
};

// Walks the first `count` nodes (tree order) of the photon tree around p,
// calling visit(node, squared distance) for every node within `radius2`
// (strictly, or inclusively with kInclusive), near side first; `radius2` is
// read again at every node, so a visit may shrink it. At a node whose split
// plane holds p the left child is the near side.
template <bool kInclusive, class Visit>
inline void WalkPhotonTree(const compute::BufferView<PhotonTreeNode> &nodes, uint32_t count,
                           const compute::float3 &p, const float &radius2, Visit &&visit) noexcept {
    if (count == 0u) return;
    const auto within = [&](float d2) { return kInclusive ? d2 <= radius2 : d2 < radius2; };
    compute::uint2 stack[PhotonCandidates::kStackSize];
    stack[0] = compute::uint2{0u, 0u}; // the root, on level 0
    uint32_t stackSize = 1;
    while (stackSize > 0u) {
        stackSize -= 1u;
        const uint32_t node = stack[stackSize].x, level = stack[stackSize].y;
        const PhotonTreeNode rec = nodes[node];
        const compute::float3 pos = rec.Position();
        const uint32_t d = level % 3u;
        const compute::float3 v = pos - p;
        const float dist2 = dot(v, v);
        const float delta = p[d] - pos[d];
        if (within(dist2)) visit(rec, dist2);
        const uint32_t left = 2u * node + 1u, right = left + 1u;
        const uint32_t nearChild = delta > 0.0f ? right : left;
        const uint32_t farChild = delta > 0.0f ? left : right;
        // Pushed after the near child, the far one is visited first.
        if (nearChild < count) PushTraversalEntry(stack, stackSize, nearChild, level);
        if (within(delta * delta) && farChild < count) PushTraversalEntry(stack, stackSize, farChild, level);
    }
}

// Inserts a photon at squared distance dist2 behind the held candidates of
// equal or smaller distance and returns its slot, or kCount when four nearer
// ones are held. Candidates behind the slot move back one (the last falls
// off); shift(to, from) moves a caller's own per-candidate data with them.
// Once four are held the radius becomes the fourth distance.
template <class Shift>
inline uint32_t InsertNearestCandidate(PhotonCandidates &c, float dist2, uint32_t photon, Shift &&shift) noexcept {
    uint32_t at = c.count;
    for (uint32_t j = 0; j < c.count; ++j)
        if (dist2 < c.dist2[j]) {
            at = j;
            break;
        }
    if (at >= PhotonCandidates::kCount) return PhotonCandidates::kCount;
    for (uint32_t j = std::min(c.count, PhotonCandidates::kCount - 1u); j > at; --j) {
        c.dist2[j] = c.dist2[j - 1u];
        c.index[j] = c.index[j - 1u];
        shift(j, j - 1u);
    }
    c.dist2[at] = dist2;
    c.index[at] = photon;
    c.count = std::min(c.count + 1u, PhotonCandidates::kCount);
    if (c.count == PhotonCandidates::kCount) c.radius2 = c.dist2[PhotonCandidates::kCount - 1u];
    return at;
}

// Searches the first `count` nodes (tree order) around p, starting with the
// squared radius r2. A candidate is inserted behind those of equal distance;
// once four are held only strictly nearer ones enter.
inline PhotonCandidates FindNearestPhotons(const compute::BufferView<PhotonTreeNode> &nodes, uint32_t count,
                                           const compute::float3 &p, float r2) noexcept {
    PhotonCandidates c;
    c.radius2 = r2;
    WalkPhotonTree<false>(nodes, count, p, c.radius2, [&](const PhotonTreeNode &rec, float dist2) {
        InsertNearestCandidate(c, dist2, rec.PhotonIndex(), [](uint32_t, uint32_t) {});
    });
    return c;
}

// The weight 3 (1 - t)^2, t = squared distance over squared radius, of a
// photon in the density estimate (integrating to pi r^2 over the disc).
inline float GatherKernelWeight(float dist2, float radius2) noexcept {
    const float t = dist2 / radius2;
    return 3.0f * (1.0f - t) * (1.0f - t);
}

// 1 / |cos| between the shading normal and the photon's direction: the
// photon's power arrives per projected area. A photon grazing the surface
// gets the bound 1e4, not infinity (0 x inf would put a NaN into the sums).
inline float GatherCosineFactor(const compute::float3 &normal, const compute::float3 &dir) noexcept {
    return 1.0f / std::max(std::abs(dot(normal, dir)), 1e-4f);
}

// The BSDF value a photon is weighted with: the diffuse part, plus the
// specular part when it is typed and finite.
inline compute::float3 GatherBSDFValue(const SurfaceEvaluation &e) noexcept {
    const bool valid = e.glossy_event > 0u && !compute::any(compute::isnan(e.glossy_value));
    return e.diffuse_value + (valid ? e.glossy_value : compute::float3{0.0f});
}

} // namespace orvane
