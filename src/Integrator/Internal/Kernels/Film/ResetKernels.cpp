/*
 * Prepares the clearing of a film: the registry is flattened into offset and count pairs, which
 * size the dispatch and are then captured by the kernel that zeroes them.
 */
#include "Integrator/Internal/Kernels/Film/ResetKernels.h"

#include <algorithm>

namespace orvane {

using namespace compute;

std::vector<ResetRegion> CollectResetRegions(const DeviceFilm &film, uint2 resolution) {
    std::vector<ResetRegion> regions;
    regions.reserve(film.aovs.size());
    for (const auto &[name, aov] : film.aovs) regions.push_back({aov.offset, aov.PixelCount(resolution.x, resolution.y)});
    std::sort(regions.begin(), regions.end(),
              [](const ResetRegion &a, const ResetRegion &b) { return a.offset < b.offset; });
    return regions;
}

ResetKernel BuildResetKernel(const Device &device, const DeviceFilm *film, uint2 resolution) {
    ResetKernel out;
    // Widened before multiplying, so the product cannot wrap at 32 bits.
    const uint64_t pixels = uint64_t{resolution.x} * resolution.y;
    std::vector<ResetRegion> regions = CollectResetRegions(*film, resolution);
    out.dispatchSize = pixels;
    // Must run before the regions are moved into the kernel below. A 100 x 50 image with a region
    // of 20000 elements dispatches 20000 threads.
    for (const ResetRegion &r : regions) out.dispatchSize = std::max(out.dispatchSize, r.count);
    out.shader = device.compile<1>([film, pixels, regions = std::move(regions)]() {
        const uint64_t i = dispatch_x();
        // Threads beyond the image, 5000 and up in that example, have no pixel weight to clear.
        if (i < pixels && film->pixelWeights) film->pixelWeights->write(i, 0.0f);
        if (!film->aovBuffer) return;
        const BufferView<float4> aov = film->aovBuffer->view();
        for (const ResetRegion &r : regions)
            if (i < r.count) aov.write(r.offset + i, float4{0.0f});
    });
    return out;
}

} // namespace orvane
