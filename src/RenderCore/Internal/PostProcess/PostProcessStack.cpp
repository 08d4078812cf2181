#include "RenderCore/Internal/PostProcess/PostProcessStack.h"

#include "Internal/Logger.h"
#include "Internal/Utility/MurmurHash3.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/ImageKernels/SharedKernels.h"

#include <cstring>
#include <vector>

namespace orvane {

using namespace compute;

PostProcessStack::PostProcessStack(Device &device) {
    // Stands in for the denoiser's doubled output: each work-buffer pixel
    // becomes a 2 x 2 block of the output image.
    upscaleShader = device.compile<2>([](ImageView<float> output, BufferView<float4> color, uint sourceWidth) {
        const uint2 p = dispatch_id().xy();
        output.write(p, color.read(size_t{p.y / 2u} * sourceWidth + p.x / 2u));
    });
}

PostProcessStack::~PostProcessStack() = default;

uint32_t PostProcessStack::Fingerprint(const PostProcessConfig &c) {
    unsigned char bytes[4 + 4 + 3 * 4] = {};
    const uint32_t documentHash = c.hash();
    std::memcpy(bytes, &documentHash, 4);
    bytes[4] = c.denoise, bytes[5] = c.bloom, bytes[6] = c.upscale, bytes[7] = c.lut;
    std::memcpy(bytes + 8, &c.bloomScale, 4);
    std::memcpy(bytes + 12, &c.bloomIntensity, 4);
    std::memcpy(bytes + 16, &c.bloomThreshold, 4);
    return MurmurHash3_x86_32(bytes, sizeof(bytes), 0u);
}

uint2 PostProcessStack::OutputSize() const noexcept {
    const uint e = config.OutputScale();
    return uint2{width * e, height * e};
}

void PostProcessStack::Initialize(int deviceIndex, Device &device, const DeviceResource *resource, uint32_t w,
                                  uint32_t h, const PostProcessConfig &newConfig) {
    const uint32_t f = Fingerprint(newConfig);
    if (f == fingerprint && w == width && h == height) return;
    camera = std::make_unique<KernelCamera>();
    config = newConfig;
    fingerprint = f;
    width = w;
    height = h;
    if ((config.denoise || config.bloom || config.lut) && !warnedMissingSteps) {
        logger::warning("the post-process stack has no denoiser, bloom or look-up table in this build; "
                        "images are passed through normalised");
        warnedMissingSteps = true;
    }
    const size_t n = size_t{w} * h;
    colorBuffer = n ? device.create_buffer<float4>(n) : Buffer<float4>{};
    const uint2 size = OutputSize();
    if (!outputImage || any(outputImage.size() != size)) {
        if (currentOutput == &outputImage) currentOutput = nullptr;
        outputImage = n ? device.create_image<float>(PixelStorage::FLOAT4, size, 1u) : Image<float>{};
    }
}

Command PostProcessStack::Execute(Stream *, const DeviceResource *resource, const std::string &aovName, uint32_t,
                                  COLOR_SPACE, COLOR_SPACE) {
    if (!colorBuffer || !outputImage || !resource || !resource->aovBuffer || !resource->pixelWeights) return Command{};
    const size_t n = colorBuffer.size();
    const auto it = resource->aovs.find(aovName);
    const size_t offset = it != resource->aovs.end() ? it->second.offset : 0u;
    if (offset + n > resource->aovBuffer->size() || resource->pixelWeights->size() < n) {
        logger::error("post-process stack: the AOV \"{}\" does not match the stack's size {}x{}", aovName, width,
                      height);
        return Command{};
    }
    const SharedKernels *kernels = SharedKernels::Manager();
    std::vector<Command> steps;
    steps.push_back(colorBuffer.view().copy_from(resource->aovBuffer->view(offset, n)));
    steps.push_back(kernels->Normalize(colorBuffer.view(), resource->pixelWeights->view(),
                                       AOV_NORMALIZATION::PIXEL_WEIGHT));
    if (config.OutputScale() == 1u) steps.push_back(kernels->FillImage(outputImage, colorBuffer.view()));
    else steps.push_back(upscaleShader(outputImage.view(0u), colorBuffer.view(), width).dispatch(outputImage.size()));
    currentOutput = &outputImage;
    return Command{[steps = std::move(steps)] {
                       for (const Command &c : steps) c.execute();
                   },
                   "post-process"};
}

void PostProcessStack::OverrideOutput(Device &device, Stream *stream, const void *pixels, uint32_t w, uint32_t h,
                                      COLOR_SPACE, COLOR_SPACE) {
    if (!stream || !pixels || w == 0u || h == 0u) return;
    if (!overrideImage || any(overrideImage.size() != uint2{w, h})) {
        if (currentOutput == &overrideImage) currentOutput = nullptr;
        overrideBuffer = device.create_buffer<float4>(size_t{w} * h);
        overrideImage = device.create_image<float>(PixelStorage::FLOAT4, uint2{w, h}, 1u);
    }
    *stream << overrideBuffer.copy_from(pixels) << SharedKernels::Manager()->FillImage(overrideImage, overrideBuffer.view())
            << synchronize();
    currentOutput = &overrideImage;
}

void PostProcessStack::SetCamera(const KernelCamera *c) {
    if (!c) return;
    if (!camera) camera = std::make_unique<KernelCamera>();
    std::memcpy(static_cast<void *>(camera.get()), c, sizeof(KernelCamera));
}

} // namespace orvane
