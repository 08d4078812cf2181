#pragma once
// Bilinear resampling of a render-size image into an AOV window of the
// display size: with DLSS the integrator renders smaller than the AOVs, and
// every AOV besides "beauty" (which DLSS upscales) is brought to the
// display layout this way, so that all AOVs download in one layout.
// Output texel centres map onto input texel centres; edges are clamped.

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Sampler.h>

namespace orvane::compute {
class Device;
}

namespace orvane {

// Dispatched over the display size W x H: element y * W + x of the view
// gets the image sampled at ((x + 0.5) / W, (y + 0.5) / H).
using OutputResampleShader = compute::Shader<2, compute::Tex2D, compute::BufferView<compute::float4>>;

OutputResampleShader BuildOutputResampleShader(const compute::Device &device);

} // namespace orvane
