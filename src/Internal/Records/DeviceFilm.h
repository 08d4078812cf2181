#pragma once
// The AOV storage of a DeviceResource: the shared buffer every AOV writes
// into, the per-pixel sample weights and the table of registered AOVs. The
// AOV build fills it (replacing all three); kernels write AOVs through
// AOVAccessor, and the download, EXR export and post-processing read it.

#include "Internal/Records/DeviceTableTypes.h"

#include <orvane/compute/Buffer.h>

#include <cstdint>
#include <memory>
#include <string>

namespace orvane {

// How a download turns an AOV's accumulated sums into values.
enum class AOV_NORMALIZATION : uint32_t {
    NONE = 0,         // stored values, downloaded as they are
    PIXEL_WEIGHT = 1, // all four channels divided by the pixel's accumulated sample weight
    OWN_WEIGHT = 2,   // the first three channels divided by the element's own fourth channel
    // The post-processing code's names for the same two modes.
    BY_WEIGHT = PIXEL_WEIGHT,
    BY_ALPHA = OWN_WEIGHT,
};

// One registered AOV: a run of float4 elements of the shared AOV buffer.
struct AOV {
    std::string name;  // equal to its key in the AOV table
    uint64_t offset = 0; // first float4 element in the AOV buffer
    bool isCryptomatte = false; // one of the three rank layers of a cryptomatte AOV
    AOV_NORMALIZATION normalization = AOV_NORMALIZATION::NONE;
    // No light-path rule, not "beauty" and no feature AOV: written by material
    // AOV graphs, statistics or cryptomatte layers.
    bool isCustom = false;
    std::string lightPathRule{}; // e.g. "diffuse_d_*"; empty for other AOVs
    int32_t statistic = 0;     // 0 none, 1 variance, 2 mean squared error
    std::string statisticSource{}; // statistic records: the AOV whose statistic this is
    uint64_t auxOffset = 0;    // statistic records: offset of the "_aux" companion
    // The AOV's own resolution; 0 x 0 means the render core's.
    uint32_t width = 0;
    uint32_t height = 0;

    // True when the AOV has a resolution of its own (both sides non-zero).
    bool HasCustomResolution() const noexcept { return width != 0u && height != 0u; }
    // The AOV's pixels: its own width x height when it has a resolution of
    // its own, else `renderWidth` x `renderHeight`, in 64 bits.
    uint64_t PixelCount(uint32_t renderWidth, uint32_t renderHeight) const noexcept {
        return HasCustomResolution() ? uint64_t{width} * height : uint64_t{renderWidth} * renderHeight;
    }
};

struct DeviceFilm {
    template <typename T>
    using Map = DeviceMap<T>;

    std::unique_ptr<compute::Buffer<float>> pixelWeights; // accumulated sample weight per pixel
    std::unique_ptr<compute::Buffer<compute::float4>> aovBuffer;
    Map<AOV> aovs;
};

} // namespace orvane
