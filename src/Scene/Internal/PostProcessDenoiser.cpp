/*
 * Runs the device's denoiser over the rendered image, writing the result where the input was.
 * GetRequiredAOVs names the two guide images; Initialize finds their views and the extension, and
 * Execute describes them to a denoiser and waits for it. A null denoiserExtension is what tells
 * Execute to do nothing.
 */
#include "Scene/Internal/PostProcessDenoiser.h"

#include "Internal/AOVNames.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"

namespace orvane {

using namespace compute;

PostProcessDenoiser::PostProcessDenoiser(std::string name) : PostProcessNode{std::move(name)} {
    AddInput("in", NodeParam{GRAPH_DATA_IMAGE});
    AddInput("blend", 1.0f);
    AddOutput("out", NodeParam{GRAPH_DATA_IMAGE});
}

PostProcessDenoiser::~PostProcessDenoiser() = default;

void PostProcessDenoiser::GetRequiredAOVs(std::unordered_set<std::string> &aovs) const {
    aovs.insert(AOVName(AOV_NORMAL));
    aovs.insert(AOVName(AOV_ALBEDO));
}

void PostProcessDenoiser::Initialize(Device &device, const DeviceResource *resource, uint32_t w, uint32_t h,
                                     const NodeMap &) {
    width = w;
    height = h;
    // Everything from an earlier Initialize is dropped first, so an early return below cannot
    // leave Execute with views of an old buffer or size.
    denoiserExtension = nullptr;
    colorView = outputView = normalView = albedoView = {};
    hasNormal = hasAlbedo = false;
    const size_t n = size_t{w} * h;
    // The run of an AOV of the frame's size, or an empty view.
    const auto run = [&](const std::string &name, bool &found) {
        found = false;
        if (!resource || !resource->film.aovBuffer || n == 0) return BufferView<float4>{};
        const auto it = resource->film.aovs.find(name);
        // The whole run of n pixels must lie inside the buffer; an AOV that is listed but ends
        // past the buffer counts as not found.
        if (it == resource->film.aovs.end() || it->second.offset + n > resource->film.aovBuffer->size())
            return BufferView<float4>{};
        found = true;
        return resource->film.aovBuffer->view(it->second.offset, n);
    };
    bool hasBeauty = false;
    // Input and output are the same view, which makes the denoising in place.
    colorView = outputView = run("beauty", hasBeauty);
    normalView = run(AOVName(AOV_NORMAL), hasNormal);
    albedoView = run(AOVName(AOV_ALBEDO), hasAlbedo);
    // Returning before the extension is fetched keeps the pointer null, and so Execute idle.
    if (!hasBeauty) {
        logger::error("post-process node [{}]: no \"beauty\" of {}x{} pixels to denoise", Id(), w, h);
        return;
    }
    denoiserExtension = device.extension<DenoiserExt>();
    if (!denoiserExtension) {
        logger::warning("post-process node [{}]: the device has no denoiser; the image is not denoised", Id());
        return;
    }
    if (!hasNormal || !hasAlbedo)
        logger::warning("post-process node [{}]: \"{}\" is not rendered; the denoiser goes without it", Id(),
                        hasNormal ? AOVName(AOV_ALBEDO) : AOVName(AOV_NORMAL));
}

void PostProcessDenoiser::Execute(const KernelCamera &, uint32_t, Stream &stream, uint32_t) {
    if (!denoiserExtension) return;
    using Format = DenoiserExt::ImageFormat;
    using Space = DenoiserExt::ImageColorSpace;
    DenoiserExt::DenoiserInput input{width, height};
    // Three floats at the views' 16-byte stride: alpha is neither read nor written.
    bool ok = input.push_noisy_image(colorView, outputView, Format::float3, Space::hdr, 1.0f);
    // A missing guide is not pushed at all, since its view is empty. Once a push has failed, the
    // short-circuit skips the remaining ones, and the test below then skips init and execute as
    // well.
    if (hasAlbedo) ok = ok && input.push_feature_image("albedo", albedoView, Format::float3, Space::hdr, 1.0f);
    if (hasNormal) ok = ok && input.push_feature_image("normal", normalView, Format::float3, Space::hdr, 1.0f);
    input.prefilter_mode = DenoiserExt::PrefilterMode::none;
    input.filter_quality = DenoiserExt::FilterQuality::high;
    input.noisy_features = false;
    // A denoiser is made and initialised for each call; the node keeps only the views and the
    // extension between calls.
    const auto denoiser = denoiserExtension->create(stream);
    if (!ok || !denoiser->init(input) || !denoiser->execute(true)) {
        logger::error("post-process node [{}]: denoising failed", Id());
        return;
    }
    // Waits while the local denoiser is still in scope.
    stream.synchronize();
}

} // namespace orvane
