#pragma once
// The Markov-chain mappers' nearest-photon search. Chains that share a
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
    WalkPhotonTree<true>(nodes, count, p, c.radius2, [&](const PhotonTreeNode &rec, float dist2) {
        bool found = false;
        for (uint32_t j = 0; j < c.count && !found; ++j)
            if (dist2 == c.dist2[j]) {
                c.multiplicity[j] += 1u;
                found = true;
            }
        if (found || !(dist2 < c.radius2)) return;
        const uint32_t at = InsertNearestCandidate(c, dist2, rec.PhotonIndex(), [&](uint32_t to, uint32_t from) {
            c.multiplicity[to] = c.multiplicity[from];
        });
        if (at < PhotonCandidates::kCount) c.multiplicity[at] = 1u;
    });
    return c;
}

} // namespace orvane
