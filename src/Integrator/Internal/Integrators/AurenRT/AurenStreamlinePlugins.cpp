/*
 * Sets up DLSS upscaling through Streamline in three steps that share one options record. The
 * constructor registers the device, the size query fills the options and asks for a render size,
 * and SuperSampling packs the images of a sample into a command that StreamCommand wraps for the
 * stream. The size query has to come before SuperSampling, which updates just the output size and
 * relies on the mode, HDR, exposure and alpha settings already stored.
 */
#include "Integrator/Internal/Integrators/AurenRT/AurenStreamlinePlugins.h"

#include "Internal/Logger.h"

#include <orvane/compute/Device.h>


namespace orvane {

using namespace compute;

AurenStreamlinePlugins::AurenStreamlinePlugins(Device &device)
    : nativeDevice{static_cast<ID3D12Device *>(static_cast<void *>(&device))} {
    deviceSet = slSetD3DDevice(nativeDevice) == sl::Result::eOk;
    if (deviceSet)
        logger::message("D3DDevice set");
    else
        logger::message("failed to set D3DDevice");
}

uint2 AurenStreamlinePlugins::GetDLSSInputResolution(const uint2 &output) {
    options.mode = sl::DLSSMode::eMaxQuality;
    options.outputWidth = output.x;
    options.outputHeight = output.y;
    options.colorBuffersHDR = sl::Boolean::eTrue;
    options.useAutoExposure = sl::Boolean::eTrue;
    options.alphaUpscalingEnabled = sl::Boolean::eTrue;

    // The looked-up function pointer is kept in a cache outside this object, so later queries skip
    // the lookup. A failed lookup stores nothing, and the next query tries again.
    sl::DLSSFunctionCache &cache = slDLSSFunctionCache();
    sl::PFunDLSSGetOptimalSettings *getOptimalSettings = cache.getOptimalSettings.load();
    if (getOptimalSettings == nullptr) {
        void *function = nullptr;
        sl::Result r = slGetFeatureFunction(sl::kFeatureDLSS, sl::kDLSSGetOptimalSettingsName, function);
        // A lookup can succeed yet leave the pointer null; turning that into an error keeps null
        // from being cached and called.
        if (r == sl::Result::eOk && function == nullptr) r = sl::Result::eErrorNotSupported;
        if (r != sl::Result::eOk) {
            logger::error("failed to get DLSS settings with error {}", static_cast<int32_t>(r));
            return output;
        }
        getOptimalSettings = reinterpret_cast<sl::PFunDLSSGetOptimalSettings *>(function);
        cache.getOptimalSettings.store(getOptimalSettings);
    }
    if (const sl::Result r = getOptimalSettings(options, optimalSettings); r != sl::Result::eOk) {
        logger::error("failed to get DLSS settings with error {}", static_cast<int32_t>(r));
        return output;
    }
    return uint2{optimalSettings.optimalRenderWidth, optimalSettings.optimalRenderHeight};
}

std::unique_ptr<DLSSCommand> AurenStreamlinePlugins::SuperSampling(float2 jitter, Image<float> &colour,
                                                                   Image<float> &output, Image<float> &motionVectors,
                                                                   Image<float> &depth) {
    sl::Constants constants;
    constants.jitterOffset[0] = jitter.x;
    constants.jitterOffset[1] = jitter.y;
    const uint2 size = colour.size();
    // Scales motion from pixels of the render-size image to fractions of it: at a width of 1280,
    // 64 pixels become 0.05.
    constants.mvecScale[0] = 1.0f / static_cast<float>(size.x);
    constants.mvecScale[1] = 1.0f / static_cast<float>(size.y);
    options.outputWidth = output.size().x;
    options.outputHeight = output.size().y;
    return std::make_unique<DLSSCommand>(constants, viewport, options, colour, output, motionVectors, depth);
}

Command AurenStreamlinePlugins::StreamCommand(std::unique_ptr<DLSSCommand> command) const {
    return DLSSCommand::StreamCommand(std::move(command), nativeDevice);
}

} // namespace orvane
