/*
 * Estimates the volume of an SDF light on the device. A kernel draws one point per thread, each
 * block counts its points inside the shape, and the host reads the total back, scales it and
 * stores it under the light's name.
 */
#include "Scene/SDFLightVolume.h"

#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/Random.h"
#include "Internal/Utility/SDFShape.h"
#include "Scene/Light.h"
#include "Scene/LightBuildRandom.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Stream.h>

namespace orvane {

using namespace compute;

void GeneratePDFForSDFLight(const Light &light, DeviceResource &resource, Device &device, Stream &stream) {
    const float3 size = light.size;
    Buffer<float> counter = device.create_buffer<float>(1);
    const float zero = 0.0f;
    // Points inside are counted per block and added to the total once per
    // block.
    const auto kernel = device.compile_block<1>(
        [](BlockContext &block, uint seed, BufferView<float> count, float3 box) {
            float inside = 0.0f;
            block.for_each_thread([&](uint3) {
                const uint n = block.dispatch_size().x;
                const uint i = (dispatch_x() + seed) % n;
                uint32_t state = rng_init(static_cast<float>(i) / static_cast<float>(n));
                const float rx = rng_next(state), ry = rng_next(state), rz = rng_next(state);
                const float3 p{(rx - 0.5f) * box.x, (ry - 0.5f) * box.y, (rz - 0.5f) * box.z};
                if (SDF(p, box) <= 0.0f) inside += 1.0f;
            });
            // A float holds whole numbers exactly up to 2^24, the sample count, so the total loses
            // nothing even when every point is inside.
            count.atomic(0).fetch_add(inside);
        },
        uint3{256u, 1u, 1u});
    const uint32_t seed = NextLightBuildRandom();
    float inside = 0.0f;
    stream << counter.copy_from(&zero) << kernel(seed, counter.view(), size).dispatch(kSDFLightVolumeSamples)
           << counter.copy_to(&inside);
    // The queued copies point at the locals `zero` and `inside`, so the wait must come before
    // `inside` is read and before either goes out of scope.
    stream.synchronize();
    // 5.9604645e-8 = 2^-24.
    resource.lighting.sdfLightPower[light.name] = inside * 5.9604645e-8f * (size.x * size.y * size.z);
}

} // namespace orvane
