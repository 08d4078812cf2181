#pragma once
// The process-wide set of small utility shaders that many parts of the core
// share: filling an image from a buffer and back, clearing an image, zeroing
// any buffer, halving an image (one mip step), and turning an accumulated AOV
// into an average and back (by the per-pixel sample weight, by its own fourth
// channel, or in the cryptomatte layout). RenderCore::Initialize compiles them
// once for the shared device; afterwards users only ask for dispatch commands,
// which they put on a stream of their choice.
//
// Buffers that hold images are laid out row by row, one float4 per pixel, no
// gaps: pixel (x, y) is element y * width + x.

#include "Internal/Records/DeviceFilm.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Kernel.h>

#include <memory>

namespace orvane {

// Word k of the run of thread t when each thread clears c words. Formed in
// 64 bits: buffers of more than 2^32 words (16 GiB) exist, and a 32-bit
// product would wrap and clear words near the start instead.
constexpr compute::ulong ZeroOutWordIndex(compute::uint t, compute::uint c, compute::uint k) noexcept {
    return compute::ulong{t} * c + k;
}

class SharedKernels {
public:
    // The process-wide instance, created without compiled shaders on first use.
    static SharedKernels *Manager();
    // Destroys the instance with its shaders; the next Manager makes a new one.
    static void Reset();
    // Compiles the shaders for `device`; nothing when they already are.
    void Init(compute::Device *device);
    bool Compiled() const noexcept { return device != nullptr; }

    // image(x, y) = buffer[y * W + x] over the image's size.
    compute::Command FillImage(const compute::Image<float> &image, compute::BufferView<compute::float4> buffer) const;
    // buffer[y * W + x] = image(x, y).
    compute::Command CopyImageToBuffer(const compute::Image<float> &image,
                                       compute::BufferView<compute::float4> buffer) const;
    compute::Command ClearImage(const compute::Image<float> &image) const;
    // 2 x 2 box average into a destination of half the source size (rounded
    // down); an odd last row or column of the source is not read.
    compute::Command Downsample(const compute::Image<float> &source, const compute::Image<float> &destination) const;

    // Sets every whole 32-bit word of the buffer to 0 (trailing bytes past a
    // multiple of 4 stay); no more than 65,535 threads, each clearing a run.
    template <typename T>
    compute::Command ZeroOut(const compute::Buffer<T> &buffer) const {
        return ZeroOutBytes(reinterpret_cast<std::byte *>(buffer.data()), buffer.size_bytes());
    }
    template <typename T>
    compute::Command ZeroOut(compute::BufferView<T> view) const {
        return ZeroOutBytes(reinterpret_cast<std::byte *>(view.data()), view.size_bytes());
    }

    // Thread i works on element i of `image` and, where a weight is read, on
    // element i of `weight`, which must be at least as long.
    //   PIXEL_WEIGHT: w = weight[i]; v *= (w > 0 ? 1 / w : w)
    //   other modes:  v.xyz /= v.w when v.w > 0, else unchanged
    compute::Command Normalize(compute::BufferView<compute::float4> image, compute::BufferView<float> weight,
                               AOV_NORMALIZATION mode) const;
    // The inverse of Normalize wherever one exists, with the same guards:
    //   PIXEL_WEIGHT: v *= w when w > 0, v /= w when w < 0, unchanged at 0
    //   other modes:  v.xyz *= v.w when v.w > 0, else unchanged
    // (A weight of 0 zeroes the element in Normalize and cannot be undone,
    // which is why downloads normalize a copy.)
    compute::Command Unnormalize(compute::BufferView<compute::float4> image, compute::BufferView<float> weight,
                                 AOV_NORMALIZATION mode) const;
    // (id, coverage, id, coverage): only the coverages y and w are scaled, as
    // Normalize and Unnormalize do with PIXEL_WEIGHT.
    compute::Command NormalizeCryptomatte(compute::BufferView<compute::float4> image,
                                          compute::BufferView<float> weight) const;
    compute::Command UnnormalizeCryptomatte(compute::BufferView<compute::float4> image,
                                            compute::BufferView<float> weight) const;

    ~SharedKernels();

protected:
    SharedKernels() = default;

private:
    compute::Command ZeroOutBytes(std::byte *data, size_t bytes) const;
    bool Ready(const char *operation) const; // logs when the shaders are not compiled

    using ImageView = compute::ImageView<float>;
    using Float4View = compute::BufferView<compute::float4>;
    using FloatView = compute::BufferView<float>;
    compute::Shader<2, ImageView, Float4View> fillImageShader;
    compute::Shader<2, ImageView, Float4View> copyImageToBufferShader;
    compute::Shader<2, ImageView> clearImageShader;
    compute::Shader<1, compute::ulong, compute::uint, compute::BufferView<compute::uint>> zeroOutShader;
    compute::Shader<2, ImageView, ImageView> downsampleShader;
    compute::Shader<1, Float4View, FloatView> normalizeShader;
    compute::Shader<1, Float4View> normalizeAlphaShader;
    compute::Shader<1, Float4View, FloatView> unnormalizeShader;
    compute::Shader<1, Float4View> unnormalizeAlphaShader;
    compute::Shader<1, Float4View, FloatView> normalizeCryptomatteShader;
    compute::Shader<1, Float4View, FloatView> unnormalizeCryptomatteShader;
    compute::Device *device = nullptr;
};

} // namespace orvane
