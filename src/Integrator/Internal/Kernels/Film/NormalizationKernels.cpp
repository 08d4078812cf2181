#include "Integrator/Internal/Kernels/Film/NormalizationKernels.h"

#include <optional>

namespace orvane {

using namespace compute;

namespace {

std::optional<uint64_t> OffsetOf(const DeviceResource &resource, const char *name) {
    const auto it = resource.film.aovs.find(name);
    if (it == resource.film.aovs.end()) return std::nullopt;
    return it->second.offset;
}

template <float4 (*Convert)(float4, float)>
NormalizationKernels::ImageShader BuildImageKernel(const Device &device, const DeviceResource *resource) {
    return device.compile<1>([resource](BufferView<float4> image) {
        const uint i = dispatch_x();
        image.write(i, Convert(image.read(i), resource->film.pixelWeights->read(i)));
    });
}

} // namespace

NormalizationKernels BuildNormalizationKernels(const Device &device, const DeviceResource *resource) {
    NormalizationKernels out;
    // "beauty" is always registered first, at offset 0.
    const uint64_t beautyOffset = OffsetOf(*resource, "beauty").value_or(0u);
    const std::optional<uint64_t> backgroundOffset = OffsetOf(*resource, "background");
    out.beauty = device.compile<1>([resource, beautyOffset, backgroundOffset]() {
        const uint i = dispatch_x();
        const float w = resource->film.pixelWeights->read(i);
        const BufferView<float4> aov = resource->film.aovBuffer->view();
        float4 b = NormalizeBeautyPixel(aov.read(beautyOffset + i), w);
        if (backgroundOffset) b = CompositeBackground(b, aov.read(*backgroundOffset + i), w);
        aov.write(beautyOffset + i, b);
    });
    out.normalize = BuildImageKernel<NormalizePixel>(device, resource);
    out.unnormalize = BuildImageKernel<UnnormalizePixel>(device, resource);
    out.normalizeCryptomatte = BuildImageKernel<NormalizeCryptomattePixel>(device, resource);
    out.unnormalizeCryptomatte = BuildImageKernel<UnnormalizeCryptomattePixel>(device, resource);
    return out;
}

} // namespace orvane
