/*
 * Adds a blurred copy of the bright areas back onto the rendered image. Initialize checks that
 * "beauty" fits in the AOV buffer and builds the resources; Execute copies it into a working
 * image, extracts the bright part into workBuffer, blurs that buffer, composites the two and
 * copies the result back. fastBlur doubles as the ready flag between the two methods.
 */
#include "Scene/Internal/PostProcessBloom.h"

#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/CommandList.h>

#include <cmath>

namespace orvane {

using namespace compute;

PostProcessBloom::PostProcessBloom(std::string name) : PostProcessNode{std::move(name)} {
    AddInput("in", NodeParam{GRAPH_DATA_IMAGE});
    AddInput("intensity", 1.0f);
    AddInput("threshold", 0.0f);
    AddInput("scale", 1.0f);
    AddOutput("out", NodeParam{GRAPH_DATA_IMAGE});
}

PostProcessBloom::~PostProcessBloom() = default;

void PostProcessBloom::Initialize(Device &device, const DeviceResource *resource, uint32_t w, uint32_t h,
                                  const NodeMap &) {
    width = w;
    height = h;
    beautyView = {};
    // Cleared before the checks, so that a failed Initialize after a successful one also leaves
    // Execute idle.
    fastBlur.reset();
    const size_t n = size_t{w} * h;
    const auto beauty = resource ? resource->film.aovs.find("beauty") : DeviceResource::Map<AOV>::const_iterator{};
    // The null test has to come first: without a resource, beauty is a default iterator that must
    // not be compared with end(). Offsets and sizes count float4 pixels, not bytes.
    if (!resource || beauty == resource->film.aovs.end() || !resource->film.aovBuffer || n == 0 ||
        beauty->second.offset + n > resource->film.aovBuffer->size()) {
        logger::error("post-process node [{}]: no \"beauty\" of {}x{} pixels to bloom", Id(), w, h);
        return;
    }
    workBuffer = device.create_buffer<float4>(n);
    beautyView = resource->film.aovBuffer->view(beauty->second.offset, n);
    workingImage = device.create_image<float>(PixelStorage::FLOAT4, uint2{w, h}, 1u);
    brightPassShader = CompileBloomBrightPass(device);
    compositeShader = CompileBloomComposite(device);
    // Made last, so its presence means the other resources exist.
    fastBlur = std::make_unique<FastBlur>(device, uint2{w, h});
}

void PostProcessBloom::Execute(const KernelCamera &, uint32_t, Stream &stream, uint32_t) {
    if (!fastBlur) return;
    const float intensity = FloatInput("intensity");
    const float scale = FloatInput("scale");
    const float threshold = FloatInput("threshold");
    const SharedKernels *kernels = SharedKernels::Manager();
    const uint2 size{width, height};
    CommandList list;
    list << kernels->FillImage(workingImage, beautyView)
         << brightPassShader(workingImage.view(0u), workBuffer.view(), threshold).dispatch(size);
    // The blur overwrites workBuffer, which the composite reads next. Scale 1 gives a radius of
    // 256 pixels, 0.5 gives 16 and 0 gives 1.
    fastBlur->Execute(list, workBuffer.view(), width, height, std::exp2(scale * 8.0f));
    list << compositeShader(workingImage.view(0u), workBuffer.view(), intensity).dispatch(size)
         << kernels->CopyImageToBuffer(workingImage, beautyView);
    stream << list.commit();
}

} // namespace orvane
