#pragma once
// The AOV table of a render core: which AOVs a request list (plus what the
// settings and the progressive post-processor imply) registers, each with its
// run of the shared float4 AOV buffer, its normalization and its statistic
// links. Kept apart from the device buffers so that the table can be built
// into a temporary and installed only when it is complete.
//
// Request names: "name" or "name@N" (an AOV of its own N x render size; N = 0
// means the render size); names ending in "_var" / "_mse" ask for the
// variance / mean squared error of the AOV before the suffix, at that AOV's
// size; feature names ("albedo", "crypto_mat", ...) register their feature
// AOV, "crypto_prim"/"crypto_mat" also their three rank layers; any other
// name registers its display name, with itself as light-path rule when it
// contains "_".

#include "Internal/Records/DeviceFilm.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvane {

class PostProcessor;
class RenderSettings;

struct AOVTable {
    std::unordered_map<std::string, AOV> aovs;
    uint64_t elementCount = 0;   // float4 elements the AOV buffer needs, orphaned runs included
    bool varianceNeeded = false; // the integrator compiles its variance pass
};

// Builds the table for a width x height render. With the "DenoiserX" key on,
// the fixed denoiser-training list is appended to `requested` (names it does
// not hold yet). Requests are taken apart by SplitAOVRequest
// (Internal/AOVRequests.h). Throws std::invalid_argument or
// std::out_of_range for an "@" factor that is no unsigned number; a request
// AOVRequestSizeProblem refuses (a cryptomatte AOV at a size of its own) is
// logged and not registered.
AOVTable BuildAOVTable(std::vector<std::string> &requested, const RenderSettings &settings,
                       const PostProcessor *processor, uint32_t width, uint32_t height);

} // namespace orvane
