#pragma once
// The accumulated sums of the AOVs a progressive post-process graph works
// on, kept aside while the graph runs. The graph's nodes rewrite "beauty"
// (and "fog") in place and read other AOVs as means, so after each sampling
// call the render core saves the runs, normalizes them, runs the root, turns
// "beauty" and "fog" back into sums of the post-processed means (so that
// downloads, the stack and EXR export see the effect) and restores the other
// runs exactly. Before the next call's samples the saved sums go back, so
// the integrator accumulates onto its own sums and the effect never
// compounds: n calls of s samples give what one call of n x s gives.

#include "Internal/Records/DeviceFilm.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Stream.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace orvane {

class GraphSums {
public:
    // Saves the runs of the named AOVs that are normalized by the pixel
    // weight at the render's size (others are not touched), and normalizes
    // them in place. Drops earlier saves.
    void SaveAndNormalize(const DeviceFilm &film, const std::unordered_set<std::string> &names,
                          compute::Stream &stream);
    // After the graph: the post-processed runs ("beauty", "fog") become sums
    // again by the pixel weights; every other saved run gets its sums back.
    void Finish(const DeviceFilm &film, compute::Stream &stream);
    // Puts the saved sums of every run back and forgets them (nothing when
    // none are saved). The copies' memory is kept for the next save.
    void PutBack(const DeviceFilm &film, compute::Stream &stream);
    // Forgets the saved sums (accumulation restarted, or the buffers are new).
    void Drop() noexcept {
        runs.clear();
        held = false;
    }
    bool Empty() const noexcept { return !held; }

    // The AOVs the graph's nodes write their means into.
    static bool PostProcessed(const std::string &name) { return name == "beauty" || name == "fog"; }

private:
    struct Run {
        std::string name;
        uint64_t offset = 0;
        compute::Buffer<compute::float4> sums;
    };
    std::vector<Run> runs;
    bool held = false; // runs hold sums that are not in the AOV buffer
};

} // namespace orvane
