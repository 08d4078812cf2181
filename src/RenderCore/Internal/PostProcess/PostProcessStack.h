#pragma once
// The fixed post-process chain of a render core, run when an image is taken
// out: one AOV of the shared AOV buffer goes through
//   1. denoising with the OptiX denoiser, guided by "albedo" and "normal",
//      when the configuration asks for it (with upscale: to twice the width
//      and height);
//   2. division by the per-pixel sample weight, always (color and guides
//      are divided before denoising, the denoised result not again);
//   3. bloom, when asked for;
//   4. the color look-up table, while one is loaded;
//   5. a conversion between color spaces, when the call names two;
// into an RGBA32F image, the current output. A host may show pixels of its
// own through the same output (OverrideOutput).
//
// Denoising needs the OptiX library: without it, or without its context,
// the chain goes on undenoised (an upscaling configuration then repeats each
// pixel 2 x 2, so the output keeps its size); the function table, the OptiX
// context and the one denoiser belong to the process. The stack that
// rebuilt last with denoising owns the denoiser; other stacks warn once and
// go on undenoised, and the owner's destruction ends it. A failing OptiX or
// CUDA call is logged and stops this stack's denoising until its next
// rebuild; nothing is thrown to the host.
//
// Not thread-safe: one stack is used by one thread at a time.

#include "Internal/ImageKernels/FastBlur.h"
#include "Internal/LUTTransform.h"
#include "Internal/RenderSettings.h"
#include "Internal/TextureColorSpaces.h"
#include "Internal/ImageKernels/BloomKernels.h"
#include "RenderCore/Internal/PostProcess/InteropBuffer.h"
#include "RenderCore/Internal/PostProcess/TonemappingKernel.h"
#include "Scene/Camera.h"
#include "Scene/ShaderGraph/NodeGraph.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/CommandList.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Stream.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace orvane {

class DeviceResource;

// The OptiX log callback: the message at information level as "[level:tag]
// message".
void optixLogCallback(unsigned int level, const char *tag, const char *message, void *data);

class PostProcessStack : public NodeGraph {
public:
    // Compiles the color conversions: every source of RAW, LINEAR and ACESCG
    // with every target of RAW, LINEAR, SRGB, REC709, ALPHA and ACES_SRGB.
    explicit PostProcessStack(compute::Device &device);
    ~PostProcessStack() override;

    // Rebuilds the chain for that size and configuration when the
    // fingerprint of the configuration, the width or the height changed;
    // else nothing.
    void Initialize(int deviceIndex, compute::Device &device, const DeviceResource *resource, uint32_t width,
                    uint32_t height, const PostProcessConfig &config);
    // Denoises at once (waiting for `stream` first) and records the other
    // steps for one AOV into a commit for the caller's stream, which must be
    // synchronized before the output is read. An AOV the resource does not
    // hold gives zeros and a warning. Before any Initialize: an empty commit.
    compute::Command Execute(compute::Stream *stream, const DeviceResource *resource, const std::string &aovName,
                             uint32_t sampleCount, COLOR_SPACE source, COLOR_SPACE target);
    // Uploads width x height float4 host pixels into the override image,
    // converted when source and target differ, makes it the output and
    // returns when the stream is idle.
    void OverrideOutput(compute::Device &device, compute::Stream *stream, const void *pixels, uint32_t width,
                        uint32_t height, COLOR_SPACE source, COLOR_SPACE target);
    void SetCamera(const KernelCamera *camera);

    // The image that holds the current output; null before the first Execute
    // or OverrideOutput.
    compute::Image<float> *OutputHandle() const noexcept { return currentOutput; }
    // The size of the image that Execute fills for the configuration of the
    // last Initialize.
    compute::uint2 OutputSize() const noexcept;
    const PostProcessConfig &Config() const noexcept { return config; }
    // Whether the last Execute denoised.
    bool Denoised() const noexcept { return denoisedLast; }
    // Whether the last Execute recorded the filling of its output image: false
    // before any Initialize, for an empty frame, without a stream or resource,
    // or when the render core's buffers do not match the stack's size (the
    // output then still holds whatever it held before).
    bool Produced() const noexcept { return producedLast; }
    // The camera of the last SetCamera; null before the first rebuild.
    const KernelCamera *Camera() const noexcept { return camera.get(); }

private:
    static uint32_t Fingerprint(const PostProcessConfig &config);
    void RebuildDenoiser(int deviceIndex, compute::Device &device);
    // Denoises the source region into the denoised buffer; false when this
    // stack cannot denoise now (the chain then goes on undenoised).
    bool Denoise(compute::Stream &stream, const DeviceResource &resource, compute::BufferView<compute::float4> source);
    // The converter of a pair, compiled on first use for pairs outside the
    // cache.
    const ConversionShader &Conversion(uint32_t key, COLOR_SPACE source, COLOR_SPACE target);

    compute::Device *device = nullptr;
    std::unique_ptr<FastBlur> fastBlur;
    std::unique_ptr<LUTTransform> lut;
    std::unique_ptr<InteropBuffer> colorBuffer;
    std::unique_ptr<InteropBuffer> albedoBuffer;
    std::unique_ptr<InteropBuffer> normalBuffer;
    std::unique_ptr<InteropBuffer> denoisedBuffer;
    compute::Image<float> *currentOutput = nullptr;
    bool producedLast = false;
    compute::Buffer<compute::float4> overrideBuffer;
    compute::Image<float> overrideImage;
    compute::Image<float> outputImage;
    compute::Buffer<compute::float4> bloomBuffer;
    compute::CommandList commandList;
    BloomShader brightPassShader;
    BloomShader compositeShader;
    std::unordered_map<uint32_t, ConversionShader> conversionCache;
    // Each pixel of a w x h buffer into a 2 x 2 block of a 2w x 2h buffer.
    compute::Shader<2, compute::BufferView<compute::float4>, compute::BufferView<compute::float4>, compute::uint>
        repeatShader;
    PostProcessConfig config;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t fingerprint = 0;
    std::unique_ptr<KernelCamera> camera;
    // Set by a failed OptiX or CUDA call; cleared by the next rebuild.
    bool denoiserFailed = false;
    bool warnedNotOwner = false;
    bool denoisedLast = false;
};

} // namespace orvane
