/*
 * Builds the kernel that decides, tile by tile, which pixels may stop sampling. Both phases of a
 * tile share one flag in block scope, which starts true and is lowered by the first pixel that
 * fails PixelConverged. The mask is both input and output, so a verdict carries over to the next
 * dispatch.
 */
#include "Integrator/Internal/Kernels/Film/AdaptiveSampling.h"

namespace orvane {

using namespace compute;

Shader<2, uint32_t, float, uint32_t, BufferView<int32_t>> BuildAdaptiveSamplingKernel(
    const Device &device, const DeviceFilm *film, uint64_t beautyVarianceOffset,
    std::optional<uint64_t> debugAdaptiveOffset) {
    const uint3 tile{kAdaptiveTileSize, kAdaptiveTileSize, 1u};
    return device.compile_block<2>(
        [film, beautyVarianceOffset, debugAdaptiveOffset](BlockContext &block, uint32_t m, float e, uint32_t f,
                                                              BufferView<int32_t> mask) {
            const BufferView<float4> aov = film->aovBuffer->view();
            const uint width = block.dispatch_size().x;
            auto indexOf = [width](uint3 id) { return uint64_t{id.y} * width + id.x; };
            // Phase 1: the tile converges only if every one of its pixels does.
            bool tileConverged = true;
            block.for_each_thread([&](uint3) {
                const uint64_t idx = indexOf(dispatch_id());
                // Example: with m = 16, f = 16 and M2 = 0.289, n is 17 and the error 0.289 / 17 /
                // 17 = 0.001, which passes for e = 0.002.
                const bool converged =
                    PixelConverged(mask.read(idx) == 1, aov.read(beautyVarianceOffset + idx).x, m, e, f);
                // Threads only ever lower the flag, so their order does not matter.
                if (!converged) tileConverged = false;
            });
            // Phase 2: every pixel takes the tile's verdict.
            block.for_each_thread([&](uint3) {
                // This must stay a second loop: inside the first, early threads would write a
                // verdict that later pixels could still overturn.
                const uint64_t idx = indexOf(dispatch_id());
                mask.write(idx, tileConverged ? 1 : 0);
                if (debugAdaptiveOffset) {
                    const float c = tileConverged ? static_cast<float>(f) : 0.0f;
                    aov.write(*debugAdaptiveOffset + idx, float4{c});
                }
            });
        },
        tile);
}

} // namespace orvane
