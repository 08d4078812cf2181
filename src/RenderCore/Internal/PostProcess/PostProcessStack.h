#pragma once
// The fixed post-process chain of a render core, run when an image is taken
// out: it takes one AOV's run of the shared AOV buffer, divides it by the
// per-pixel sample weight and leaves the result in its output image (float4
// texels; twice the render size in each direction when the configuration has
// both denoise and upscale set). A host may show pixels of its own through
// the same output (OverrideOutput).
//
// This build holds the chain's frame: configuration, sizes, the work buffer,
// the weight normalization and the output and override images. The denoiser,
// bloom, look-up table and color conversions are not built yet; while the
// configuration asks for them the chain passes the normalized AOV through
// (an upscaled output repeats each pixel 2 x 2) and says so once in the log.

#include "Internal/TextureColorSpaces.h"
#include "Internal/RenderSettings.h"
#include "Scene/Camera.h"
#include "Scene/ShaderGraph/NodeGraph.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Stream.h>

#include <cstdint>
#include <memory>
#include <string>

namespace orvane {

class DeviceResource;

class PostProcessStack : public NodeGraph {
public:
    explicit PostProcessStack(compute::Device &device);
    ~PostProcessStack() override;

    // Rebuilds the chain for that size and configuration when the MurmurHash3
    // of the configuration, the width or the height changed; else nothing.
    void Initialize(int deviceIndex, compute::Device &device, const DeviceResource *resource, uint32_t width,
                    uint32_t height, const PostProcessConfig &config);
    // The chain for one AOV ("beauty" reads the first run) as one command for
    // the caller's stream, which must be synchronized before the output is
    // read. Before any Initialize: an empty command.
    compute::Command Execute(compute::Stream *stream, const DeviceResource *resource, const std::string &aovName,
                             uint32_t sampleCount, COLOR_SPACE source, COLOR_SPACE target);
    // Uploads width x height float4 host pixels into the override image, makes
    // it the output and returns when the stream is idle.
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

private:
    static uint32_t Fingerprint(const PostProcessConfig &config);

    compute::Buffer<compute::float4> colorBuffer;
    compute::Buffer<compute::float4> overrideBuffer;
    compute::Image<float> overrideImage;
    compute::Image<float> outputImage;
    compute::Image<float> *currentOutput = nullptr;
    compute::Shader<2, compute::ImageView<float>, compute::BufferView<compute::float4>, compute::uint> upscaleShader;
    PostProcessConfig config;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t fingerprint = 0;
    std::unique_ptr<KernelCamera> camera;
    bool warnedMissingSteps = false;
};

} // namespace orvane
