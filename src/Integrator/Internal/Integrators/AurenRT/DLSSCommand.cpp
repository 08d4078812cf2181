/*
 * Runs one DLSS evaluation through Streamline in a fixed order: tag the images, set the options,
 * obtain a frame token, set the constants, evaluate. The viewport handle is passed to every step
 * but the token request, tying the tags, options and constants to the evaluation. A failed tagging
 * ends the run, while later failures are logged and the sequence goes on. StreamCommand hands the
 * object to a closure, which keeps it alive until the stream has run it.
 */
#include "Integrator/Internal/Integrators/AurenRT/DLSSCommand.h"

#include "Internal/Logger.h"

namespace orvane {

DLSSCommand::DLSSCommand(const sl::Constants &c, const sl::ViewportHandle &v, const sl::DLSSOptions &o,
                         compute::Image<float> &colourImage, compute::Image<float> &outputImage,
                         compute::Image<float> &motionVectorImage, compute::Image<float> &depthImage)
    : constants{c}, viewport{&v}, options{&o}, colour{colourImage}, output{outputImage},
      motionVectors{motionVectorImage}, depth{depthImage} {
    // The members are references, so these addresses are those of the caller's images, not of
    // anything inside this object.
    resourceUsages = {{&colour, sl::kResourceStateNonPixelShaderResource},
                      {&motionVectors, sl::kResourceStateNonPixelShaderResource},
                      {&depth, sl::kResourceStateNonPixelShaderResource},
                      {&output, sl::kResourceStateUnorderedAccess}};
}

void DLSSCommand::execute(IDXGIAdapter1 *, IDXGIFactory2 *, ID3D12Device *,
                          ID3D12GraphicsCommandList4 *commandList) const {
    // On this platform an image's native handle is the image itself.
    const auto texture = [](compute::Image<float> &image, uint32_t state) {
        return sl::Resource{sl::ResourceType::eTex2d, static_cast<void *>(&image), state};
    };
    // The tags below store the addresses of these four locals, so they must stay in scope until
    // slEvaluateFeature has returned.
    sl::Resource colourResource = texture(colour, sl::kResourceStateNonPixelShaderResource);
    sl::Resource outputResource = texture(output, sl::kResourceStateUnorderedAccess);
    sl::Resource depthResource = texture(depth, sl::kResourceStateNonPixelShaderResource);
    sl::Resource motionResource = texture(motionVectors, sl::kResourceStateNonPixelShaderResource);
    // The tags hold only up to the evaluation, so each run has to tag its images anew.
    constexpr sl::ResourceLifecycle kLifecycle = sl::ResourceLifecycle::eValidUntilEvaluate;
    const sl::ResourceTag tags[] = {
        {&colourResource, sl::kBufferTypeScalingInputColor, kLifecycle, nullptr},
        {&outputResource, sl::kBufferTypeScalingOutputColor, kLifecycle, nullptr},
        {&depthResource, sl::kBufferTypeDepth, kLifecycle, nullptr},
        {&motionResource, sl::kBufferTypeMotionVectors, kLifecycle, nullptr},
    };
    // The count must match the entries in tags.
    if (const sl::Result r = slSetTag(*viewport, tags, 4, commandList); r != sl::Result::eOk) {
        logger::error("set tag failed with code {}", static_cast<int32_t>(r));
        return;
    }

    // The function is looked up by name once and then shared through the cache. A failed lookup
    // stores nothing, so the next run tries again.
    sl::DLSSFunctionCache &cache = slDLSSFunctionCache();
    sl::PFunDLSSSetOptions *setOptions = cache.setOptions.load();
    if (setOptions == nullptr) {
        void *function = nullptr;
        if (slGetFeatureFunction(sl::kFeatureDLSS, sl::kDLSSSetOptionsName, function) == sl::Result::eOk &&
            function != nullptr) {
            setOptions = reinterpret_cast<sl::PFunDLSSSetOptions *>(function);
            cache.setOptions.store(setOptions);
        }
    }
    if (setOptions == nullptr || setOptions(*viewport, *options) != sl::Result::eOk)
        logger::error("set options failed");

    sl::FrameToken *token = nullptr;
    slGetNewFrameToken(token, nullptr);
    // Without a token the calls below still go out, with a default one, and
    // report their own failures; dereferencing none would crash the frame.
    static const sl::FrameToken kNoToken{};
    // The constants and the evaluation must be given the same token, or they would belong to
    // different frames.
    const sl::FrameToken &frame = token != nullptr ? *token : kNoToken;

    if (slSetConstants(constants, frame, *viewport) != sl::Result::eOk)
        logger::error("set constants failed");

    const void *inputs[] = {viewport};
    if (const sl::Result r = slEvaluateFeature(sl::kFeatureDLSS, frame, inputs, 1, commandList);
        r != sl::Result::eOk)
        logger::error("DLSS evaluation failed with reason code {}", static_cast<int32_t>(r));
}

compute::Command DLSSCommand::StreamCommand(std::unique_ptr<DLSSCommand> command, ID3D12Device *device) {
    // A closure holding a unique_ptr could not be copied; with shared ownership, copies share one
    // command, freed with the last of them.
    std::shared_ptr<const DLSSCommand> owned{std::move(command)};
    return compute::Command{[owned, device] {
                                if (owned) owned->execute(nullptr, nullptr, device, nullptr);
                            },
                            "DLSS"};
}

} // namespace orvane
