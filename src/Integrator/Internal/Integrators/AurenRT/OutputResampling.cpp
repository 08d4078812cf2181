/*
 * Builds a kernel whose threads each write one resampled texel.
 */
#include "Integrator/Internal/Integrators/AurenRT/OutputResampling.h"

#include <orvane/compute/Device.h>

namespace orvane {

using namespace compute;

OutputResampleShader BuildOutputResampleShader(const Device &device) {
    return device.compile<2>([](Tex2D image, BufferView<float4> view) {
        const uint2 p = dispatch_id().xy();
        const uint2 n = dispatch_size().xy();
        // At width 4, u runs from 0.125 to 0.875.
        const float2 uv{(static_cast<float>(p.x) + 0.5f) / static_cast<float>(n.x),
                        (static_cast<float>(p.y) + 0.5f) / static_cast<float>(n.y)};
        // Widening p.y first keeps the row offset from wrapping at 32 bits.
        view.write(size_t{p.y} * n.x + p.x, image.sample(uv));
    });
}

} // namespace orvane
