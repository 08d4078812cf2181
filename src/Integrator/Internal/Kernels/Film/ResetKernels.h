#pragma once
// The reset kernel: clears the pixel weights and every registered AOV before
// a new accumulation. One thread per element of the largest region, so that
// an AOV with its own resolution larger than the image is cleared completely.

#include "Internal/Records/DeviceFilm.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>

#include <cstdint>
#include <vector>

namespace orvane {

// One region of the AOV buffer that the reset clears: `count` elements from
// `offset`.
struct ResetRegion {
    uint64_t offset = 0;
    uint64_t count = 0;
};

struct ResetKernel {
    compute::Shader<1> shader;
    // Threads to dispatch: the largest of width x height and every AOV's
    // pixel count.
    uint64_t dispatchSize = 0;
};

// The AOV regions of the registry, in buffer order.
std::vector<ResetRegion> CollectResetRegions(const DeviceFilm &film, compute::uint2 resolution);

// Offsets and sizes are taken now; the buffers are looked up in `film`
// when the kernel runs.
ResetKernel BuildResetKernel(const compute::Device &device, const DeviceFilm *film,
                             compute::uint2 resolution);

} // namespace orvane
