#pragma once
// The pair of kernels around the blur of a bloom: the bright pass copies the
// part of each pixel above a threshold into a buffer, the composite adds the
// blurred buffer back into the image with a weight. Both run one thread per
// pixel of the image, in 16 x 16 blocks; the buffer is laid out row by row
// (pixel (x, y) at y * width + x, width that of the dispatch). The
// post-process stack and the bloom node of the post-process graph each
// compile the pair and drive it alike: bright pass, blur of the buffer,
// composite. Together, per pixel:
//   image.rgb += k * blur(max(image - (t, t, t, 0), 0)).rgb, alpha unchanged.

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Kernel.h>

namespace orvane {

using BloomShader = compute::Shader<2, compute::ImageView<float>, compute::BufferView<compute::float4>, float>;

// buffer[i] = max(texel - (t, t, t, 0), 0) per component: color keeps what
// exceeds the threshold, alpha passes through clamped at 0.
inline void BloomBrightPass(compute::ImageView<float> image, compute::BufferView<compute::float4> buffer, float t) {
    const compute::uint2 p = compute::dispatch_id().xy();
    const compute::float4 c = image.read(p) - compute::float4{t, t, t, 0.0f};
    buffer.write(size_t{p.y} * compute::dispatch_size_x() + p.x, max(c, compute::float4{0.0f}));
}

// texel.rgb += k * buffer[i].rgb; alpha is left as it was.
inline void BloomComposite(compute::ImageView<float> image, compute::BufferView<compute::float4> buffer, float k) {
    const compute::uint2 p = compute::dispatch_id().xy();
    const compute::float4 c = image.read(p);
    const compute::float4 b = buffer.read(size_t{p.y} * compute::dispatch_size_x() + p.x);
    image.write(p, compute::float4{c.xyz() + k * b.xyz(), c.w});
}

inline BloomShader CompileBloomBrightPass(const compute::Device &device) {
    return device.compile<2>([](compute::ImageView<float> image, compute::BufferView<compute::float4> buffer,
                                float t) { BloomBrightPass(image, buffer, t); });
}

inline BloomShader CompileBloomComposite(const compute::Device &device) {
    return device.compile<2>([](compute::ImageView<float> image, compute::BufferView<compute::float4> buffer,
                                float k) { BloomComposite(image, buffer, k); });
}

} // namespace orvane
