#pragma once
// The Markov-chain mapper's nearest-photon search. Chains that share a
// bootstrap candidate, and a chain that stays where it was, deposit
// photons at exactly the same point: the search counts photons at exactly
// equal distance as one candidate seen several times, so that four such
// photons do not shrink the radius onto themselves (where their weight
// would be zero) and every one of them still counts. Otherwise as
// FindNearestPhotons (PhotonGather.h), with whose push it traverses.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonGather.h"

namespace orvane {

struct DistinctPhotonCandidates : PhotonCandidates {
    // How many photons lie at the candidate's distance.
    uint32_t multiplicity[kCount]{};
};

// Searches the first `count` nodes (tree order) around p, starting with the
// squared radius r2. A node within the radius (inclusive) at exactly the
// distance of a held candidate raises that candidate's multiplicity; one
// strictly inside it is inserted by distance; once four are held the
// radius becomes the fourth distance.
inline DistinctPhotonCandidates FindDistinctNearestPhotons(const compute::BufferView<PhotonTreeNode> &nodes,
                                                           uint32_t count, const compute::float3 &p,
                                                           float r2) noexcept {
    DistinctPhotonCandidates c;
    c.radius2 = r2;
    if (count == 0u) return c;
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
        if (dist2 <= c.radius2) {
            bool found = false;
            for (uint32_t j = 0; j < c.count && !found; ++j)
                if (dist2 == c.dist2[j]) {
                    c.multiplicity[j] += 1u;
                    found = true;
                }
            if (!found && dist2 < c.radius2) {
                uint32_t at = c.count;
                for (uint32_t j = 0; j < c.count; ++j)
                    if (dist2 < c.dist2[j]) {
                        at = j;
                        break;
                    }
                if (at < PhotonCandidates::kCount) {
                    for (uint32_t j = std::min(c.count, PhotonCandidates::kCount - 1u); j > at; --j) {
                        c.dist2[j] = c.dist2[j - 1u];
                        c.index[j] = c.index[j - 1u];
                        c.multiplicity[j] = c.multiplicity[j - 1u];
                    }
                    c.dist2[at] = dist2;
                    c.index[at] = rec.PhotonIndex();
                    c.multiplicity[at] = 1u;
                    c.count = std::min(c.count + 1u, PhotonCandidates::kCount);
                    if (c.count == PhotonCandidates::kCount) c.radius2 = c.dist2[PhotonCandidates::kCount - 1u];
                }
            }
        }
        const uint32_t left = 2u * node + 1u, right = left + 1u;
        const uint32_t nearChild = delta > 0.0f ? right : left;
        const uint32_t farChild = delta > 0.0f ? left : right;
        // Pushed after the near child, the far one is visited first.
        if (nearChild < count) PushTraversalEntry(stack, stackSize, nearChild, level);
        if (delta * delta <= c.radius2 && farChild < count) PushTraversalEntry(stack, stackSize, farChild, level);
    }
    return c;
}

} // namespace orvane
