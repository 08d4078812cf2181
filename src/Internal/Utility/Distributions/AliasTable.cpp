/*
 * Builds an alias table by pairing each entry whose scaled weight is below 1 with one at or above
 * 1, until either list runs out.
 */
#include "Internal/Utility/Distributions/AliasTable.h"

namespace orvane {

AliasTable::AliasTable(const std::vector<float> &weights) {
    const size_t n = weights.size();
    entries.assign(n, AliasEntry{});
    std::vector<float> scaled(n);
    std::vector<uint32_t> small, large;
    small.reserve(n);
    large.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        entries[i].entryPdf = weights[i];
        scaled[i] = static_cast<float>(n) * weights[i];
        // A NaN weight fails the test and returns itself.
        (scaled[i] >= 1.0f ? large : small).push_back(static_cast<uint32_t>(i));
    }
    while (!small.empty() && !large.empty()) {
        const uint32_t l = large.back(), s = small.back();
        large.pop_back();
        small.pop_back();
        entries[s].aliasPdf = weights[l];
        entries[s].aliasIdx = l;
        // This is the chance of leaving for the alias, not of staying. Weights 0.25 and 0.75 scale
        // to 0.5 and 1.5: entry 0 gets alias 1 with probability 0.5, and entry 1 drops to 1.
        entries[s].aliasProbability = 1.0f - scaled[s];
        scaled[l] -= 1.0f - scaled[s];
        (scaled[l] >= 1.0f ? large : small).push_back(l);
    }
}

} // namespace orvane
