#pragma once
// The 2 x 2 box downsample of one image level into the next: destination
// texel (x, y) is the mean of source texels (2x, 2y), (2x, 2y + 1),
// (2x + 1, 2y) and (2x + 1, 2y + 1), summed in that order and scaled by 0.25,
// all four channels alike. The destination is half the source, rounded down,
// so with an odd source side the last source row or column is not read.
//
// This is the downsample of the shared image kernels; mip chains of textures
// are built with it. Dispatch it over the destination's width and height.

#include <orvane/compute/Device.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Kernel.h>

namespace orvane {

inline compute::float4 DownsampleTexel(const compute::ImageView<float> &src, compute::uint2 p) noexcept {
    const compute::uint2 s{2u * p.x, 2u * p.y};
    const compute::float4 t0 = src.read(s);
    const compute::float4 t1 = src.read(compute::uint2{s.x, s.y + 1u});
    const compute::float4 t2 = src.read(compute::uint2{s.x + 1u, s.y});
    const compute::float4 t3 = src.read(compute::uint2{s.x + 1u, s.y + 1u});
    return (((t0 + t1) + t2) + t3) * 0.25f;
}

using DownsampleShader = compute::Shader<2, compute::ImageView<float>, compute::ImageView<float>>;

inline DownsampleShader CompileDownsampleShader(const compute::Device &device) {
    compute::ShaderOption option;
    option.name = "downsample";
    return device.compile<2>(
        [](compute::ImageView<float> src, compute::ImageView<float> dst) {
            const compute::uint2 p{compute::dispatch_x(), compute::dispatch_y()};
            dst.write(p, DownsampleTexel(src, p));
        },
        option);
}

} // namespace orvane
