// RenderCore's image hand-out: AOV downloads, cryptomatte layers and the
// post-process stack's output.
//
// A download never writes the accumulation buffer: the AOV's run is copied
// into a scratch buffer, normalized there and downloaded. Repeated downloads
// therefore give identical values, sampling continues from exactly the sums
// it had, and elements whose weight is 0 or below (which normalization cannot
// undo) are never touched.
#include "RenderCore/RenderCore.h"

#include "Internal/Logger.h"
#include "Internal/AOVNames.h"
#include "Internal/AOVTables.h"
#include "Internal/Records/DeviceResource.h"
#include "RenderCore/Internal/PostProcess/PostProcessStack.h"
#include "Internal/ImageKernels/SharedKernels.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

namespace orvane {

using namespace compute;

namespace {

// The AOVs that carry colour through the post-process stack.
bool PostProcessesAOV(const AOV &aov) { return !aov.lightPathRule.empty() || aov.name == "beauty"; }

} // namespace

// Decides the route of DownloadPixels: the stack runs only for a colour AOV, with denoising or
// bloom switched on, and not on the "fallback" backend. In all other cases the plain normalized
// copy is handed out.
bool RenderCore::DownloadRunsPostProcess(const AOV &aov) const {
    const PostProcessConfig &config = settings->postProcess;
    return PostProcessesAOV(aov) && (config.denoise || config.bloom) && device->backend_name() != "fallback";
}

// Works on the host's copy after the download, so the device's sums keep their scale. `pixels`
// must hold n float4 elements that have already arrived. Custom, cryptomatte and statistic AOVs
// and those listed in name_to_aov_type are left alone, as their values are not to be brightened.
void RenderCore::ApplyExposure(const AOV &aov, void *pixels, size_t n) const {
    const float scale = exposureScale;
    if (scale == 1.0f || aov.isCustom || aov.isCryptomatte || aov.statistic != 0 ||
        name_to_aov_type.find(aov.name) != name_to_aov_type.end())
        return;
    // The fourth component is kept: with scale 2, (0.5, 0.25, 1, 1) becomes (1, 0.5, 2, 1).
    auto *p = static_cast<float4 *>(pixels);
    for (size_t i = 0; i < n; ++i) {
        p[i].x *= scale;
        p[i].y *= scale;
        p[i].z *= scale;
    }
}

// Fills `destination` with PixelCount float4 elements and waits for them, so the host can read
// them on return. When it returns false, the reason is logged and the destination has not been
// written.
bool RenderCore::CopyNormalizedAOV(const AOV &aov, void *destination) {
    const size_t n = static_cast<size_t>(aov.PixelCount(width, height));
    const DeviceResource &r = *deviceResource;
    // Tested before the view is made: offset 300 with 100 pixels is refused by a buffer of 350
    // elements.
    if (!r.film.aovBuffer || aov.offset + n > r.film.aovBuffer->size()) {
        logger::error("AOV \"{}\" lies outside the AOV buffer; resize the render core before downloading", aov.name);
        return false;
    }
    if (n == 0u) return true; // nothing to copy for an empty render
    const BufferView<float4> run = r.film.aovBuffer->view(aov.offset, n);
    // Without normalization nothing has to be computed, so the run goes straight to the host and
    // needs no scratch buffer.
    if (aov.normalization == AOV_NORMALIZATION::NONE) {
        *stream << run.copy_to(destination) << synchronize();
        ApplyExposure(aov, destination, n);
        return true;
    }
    // A cryptomatte AOV is divided by the weights whatever its normalization field says, so it has
    // to pass the size check too.
    const bool byWeight = aov.isCryptomatte || aov.normalization == AOV_NORMALIZATION::PIXEL_WEIGHT;
    if (byWeight && (!r.film.pixelWeights || r.film.pixelWeights->size() < n)) {
        logger::error("AOV \"{}\" is larger than the pixel weights it is normalised by", aov.name);
        return false;
    }
    const SharedKernels *kernels = SharedKernels::Manager();
    // Lives until the end of this method; the synchronize after the download makes sure that the
    // device has finished with it by then, and that ApplyExposure finds the pixels in host memory.
    Buffer<float4> scratch = device->create_buffer<float4>(n);
    // The view can be empty only for normalizations other than the pixel weight, since the check
    // above has turned the rest away.
    const BufferView<float> weights = r.film.pixelWeights ? r.film.pixelWeights->view() : BufferView<float>{};
    *stream << scratch.view().copy_from(run);
    if (aov.isCryptomatte) *stream << kernels->NormalizeCryptomatte(scratch.view(), weights);
    else *stream << kernels->Normalize(scratch.view(), weights, aov.normalization);
    *stream << scratch.copy_to(destination) << synchronize();
    ApplyExposure(aov, destination, n);
    return true;
}

// Shared entry check of the downloads by AOV name. `call` is the public method's name for the log
// message; a null result means the error is already logged, and the caller just returns false.
const AOV *RenderCore::DownloadedAOV(const void *destination, const std::string &aovName, const char *call) const {
    if (!destination) {
        logger::error("RenderCore::{}: no destination (null) for AOV \"{}\"", call, aovName);
        return nullptr;
    }
    const AOV *aov = ResolveAOV(aovName);
    if (!aov) logger::error("RenderCore::{}: no AOV \"{}\" is registered (Resize builds the AOVs)", call, aovName);
    return aov;
}

// Puts the stack's work on the stream but does not wait for it: the caller has to synchronize
// before it reads the output or reports it as finished.
void RenderCore::ExecutePostProcessStack(const std::string &aovName, COLOR_SPACE target) {
    // Brought in line with the current settings first, so that the output
    // has their size (GetAOVResolution's when DownloadPixels runs the stack).
    postProcessStack->Initialize(GetDeviceIdx(), *device, deviceResource.get(), width, height, settings->postProcess);
    *stream << postProcessStack->Execute(stream.get(), deviceResource.get(), aovName, accumulatedSamples,
                                         SourceColorSpace(), target);
}

// Source and target colour space are the same here, so the host receives the image in the space it
// was rendered in. The destination must have room for the stack's output size, which is the size
// that counts on this route.
bool RenderCore::DownloadThroughStack(const AOV &aov, void *destination, const char *call) {
    ExecutePostProcessStack(aov.name, SourceColorSpace());
    Image<float> *output = postProcessStack->OutputHandle();
    // Work may already be on the stream at this point, so the failure path waits for it as well
    // before it returns.
    if (!postProcessStack->Produced() || !output) {
        // Nothing was written: the host's buffer must not pass for an image.
        *stream << synchronize();
        logger::error("RenderCore::{}: the post-process stack produced no image of AOV \"{}\" (render size {} x "
                      "{}); nothing was written",
                      call, aov.name, width, height);
        return false;
    }
    *stream << output->view(0u).copy_to(destination) << synchronize();
    // The count is taken from the output itself and not from width and height. Widening the first
    // factor makes the product 64-bit: 1920 x 1080 gives 2073600 elements.
    const uint2 size = postProcessStack->OutputSize();
    ApplyExposure(aov, destination, size_t{size.x} * size.y);
    return true;
}

bool RenderCore::DownloadPixels(void *destination, const std::string &aovName) {
    const AOV *aov = DownloadedAOV(destination, aovName, "DownloadPixels");
    if (!aov) return false;
    return DownloadRunsPostProcess(*aov) ? DownloadThroughStack(*aov, destination, "DownloadPixels")
                                         : CopyNormalizedAOV(*aov, destination);
}

// Skips the stack whatever the settings say; normalization and exposure still apply.
bool RenderCore::DownloadUnprocessedPixels(void *destination, const std::string &aovName) {
    const AOV *aov = DownloadedAOV(destination, aovName, "DownloadUnprocessedPixels");
    return aov && CopyNormalizedAOV(*aov, destination);
}

// Runs the stack even with denoising and bloom both off, as DownloadRunsPostProcess is not asked
// here.
bool RenderCore::DownloadPostProcessedPixels(void *destination, const std::string &aovName) {
    const AOV *aov = DownloadedAOV(destination, aovName, "DownloadPostProcessedPixels");
    if (!aov) return false;
    // Refused before anything is put on the stream, so the destination keeps its contents.
    if (!PostProcessesAOV(*aov)) {
        logger::error("RenderCore::DownloadPostProcessedPixels: AOV \"{}\" is neither the beauty nor a light-path "
                      "AOV, which the post-process stack takes; nothing was written",
                      aovName);
        return false;
    }
    return DownloadThroughStack(*aov, destination, "DownloadPostProcessedPixels");
}

// Hands out the layer as it stands in the AOV buffer, with neither normalization nor exposure. The
// layer is looked up under the name that CryptomatteAuxName forms from type and rank.
bool RenderCore::DownloadCryptomattePixels(void *destination, FEATURE_AOV_TYPE type, int rank) {
    if (!destination) {
        logger::error("RenderCore::DownloadCryptomattePixels: no destination (null) for rank {}", rank);
        return false;
    }
    const std::string name = CryptomatteAuxName(type, rank);
    const AOV *found = nullptr;
    if (deviceResource)
        if (const auto it = deviceResource->film.aovs.find(name); it != deviceResource->film.aovs.end())
            found = &it->second;
    if (!found) {
        logger::error("RenderCore::DownloadCryptomattePixels: no cryptomatte layer \"{}\" (rank {}) is registered",
                      name, rank);
        return false;
    }
    const AOV &aov = *found;
    const size_t n = static_cast<size_t>(aov.PixelCount(width, height));
    // An empty layer counts as a failure here, whereas CopyNormalizedAOV reports success for zero
    // pixels.
    if (!deviceResource->film.aovBuffer || aov.offset + n > deviceResource->film.aovBuffer->size() || n == 0u) {
        logger::error("RenderCore::DownloadCryptomattePixels: the layer \"{}\" has no pixels yet", name);
        return false;
    }
    *stream << deviceResource->film.aovBuffer->view(aov.offset, n).copy_to(destination) << synchronize();
    return true;
}

// Leaves the result on the device, where PostProcessOutput gives access to it; an empty name
// stands for "beauty". The wait means that the image is complete on return.
void RenderCore::PostProcessedImage(const std::string &aovName, void *, COLOR_SPACE target) {
    ExecutePostProcessStack(aovName.empty() ? "beauty" : aovName, target);
    *stream << synchronize();
}

// Points to the stack's Image<float>, which the stack keeps; it can be null when there is no
// output.
void *RenderCore::PostProcessOutput() const { return postProcessStack->OutputHandle(); }

void RenderCore::OverrideOutput(const void *pixels, uint32_t w, uint32_t h, COLOR_SPACE target) {
    postProcessStack->OverrideOutput(*device, stream.get(), pixels, w, h, SourceColorSpace(), target);
}

} // namespace orvane
