/*
 * Compiles the kernels that convert accumulated sums to averages and back. One template produces
 * the four image kernels from a per-pixel conversion function, while the beauty kernel works
 * directly on the film's AOV buffer. All of them keep the film pointer, so the film must outlive
 * them.
 */
#include "Integrator/Internal/Kernels/Film/NormalizationKernels.h"

#include <optional>

namespace orvane {

using namespace compute;

namespace {

std::optional<uint64_t> OffsetOf(const DeviceFilm &film, const char *name) {
    const auto it = film.aovs.find(name);
    if (it == film.aovs.end()) return std::nullopt;
    return it->second.offset;
}

template <float4 (*Convert)(float4, float)>
NormalizationKernels::ImageShader BuildImageKernel(const Device &device, const DeviceFilm *film) {
    return device.compile<1>([film](BufferView<float4> image) {
        const uint i = dispatch_x();
        image.write(i, Convert(image.read(i), film->pixelWeights->read(i)));
    });
}

} // namespace

NormalizationKernels BuildNormalizationKernels(const Device &device, const DeviceFilm *film) {
    NormalizationKernels out;
    // "beauty" is always registered first, at offset 0.
    const uint64_t beautyOffset = OffsetOf(*film, "beauty").value_or(0u);
    // An empty optional means no background is registered; offset 0 could not signal that, since
    // it is a valid element.
    const std::optional<uint64_t> backgroundOffset = OffsetOf(*film, "background");
    out.beauty = device.compile<1>([film, beautyOffset, backgroundOffset]() {
        const uint i = dispatch_x();
        const float w = film->pixelWeights->read(i);
        const BufferView<float4> aov = film->aovBuffer->view();
        // Compositing needs the averaged alpha, so normalization comes first: an alpha sum of 3 at
        // weight 4 becomes 0.75 and lets 0.25 of the background through.
        float4 b = NormalizeBeautyPixel(aov.read(beautyOffset + i), w);
        if (backgroundOffset) b = CompositeBackground(b, aov.read(*backgroundOffset + i), w);
        // The result replaces the sums, so a second run without new accumulation would scale them
        // again.
        aov.write(beautyOffset + i, b);
    });
    out.normalize = BuildImageKernel<NormalizePixel>(device, film);
    out.unnormalize = BuildImageKernel<UnnormalizePixel>(device, film);
    out.normalizeCryptomatte = BuildImageKernel<NormalizeCryptomattePixel>(device, film);
    out.unnormalizeCryptomatte = BuildImageKernel<UnnormalizeCryptomattePixel>(device, film);
    return out;
}

} // namespace orvane
