/*
 * The commands work on the process-wide `aovs` list that a final render fills, finding a buffer by
 * its id. Float pixels go straight to the Render View, while the 8-bit copy is made on demand and
 * kept in imageBuffer, with lastAov naming its source. A new render empties imageBuffer, which
 * forces the next request to convert again even when the index is the same.
 */
#include "plugin/AOVCommands.h"

#include "plugin/PluginState.h"

#include "RenderCore/RenderCore.h"
#include "Scene/Scene.h"

#include "maya/MRenderView.h"

#include <algorithm>
#include <cmath>
#include <sstream>

std::vector<uint8_t> imageBuffer;
int lastAov = 0;

namespace {
// The id is the one PrepareAOV gave the buffer; -1 means that no buffer has it.
int IndexOf(int id) {
    for (size_t i = 0; i < aovs.size(); ++i)
        if (aovs[i].id == id) return static_cast<int>(i);
    return -1;
}
} // namespace

void UpdateImageBuffer(int index) {
    // The image takes the size of the buffer it shows (the controller's size
    // may have changed since that render); without one, the current size.
    const bool named = index >= 0 && index < static_cast<int>(aovs.size());
    const uint64_t w = named ? aovs[index].width : imageWidth;
    const uint64_t h = named ? aovs[index].height : imageHeight;
    imageBuffer.assign(w * h * 4, 0);
    if (named) {
        const std::vector<float> &pixels = aovs[index].pixels;
        // The smaller of the two sizes bounds the loop, so a buffer with fewer or more values than
        // width x height x 4 is not overrun.
        const size_t n = std::min(pixels.size(), imageBuffer.size());
        for (size_t i = 0; i < n; ++i) {
            const float v = pixels[i];
            float x = v * 255.0f;
            // NaN is shown as 255, since converting it to an integer is undefined. Negative values
            // end at 0 and fractions are cut off: 0.5 gives 127.5, stored as 127.
            if (255.0f <= x || std::isnan(v)) x = 255.0f;
            imageBuffer[i] = static_cast<uint8_t>(std::max(0.0f, x));
        }
    }
    lastAov = index;
}

MStatus SwitchAOVCommand::doIt(const MArgList &args) {
    const int index = IndexOf(args.asInt(0));
    if (index < 0) return MStatus::kSuccess;
    AOV_Buffer &b = aovs[index];
    // The bounds passed below are inclusive, so a zero size would wrap w - 1 to a huge number.
    if (b.width == 0 || b.height == 0) return MStatus::kSuccess;
    const unsigned w = static_cast<unsigned>(b.width), h = static_cast<unsigned>(b.height);
    MRenderView::startRender(w, h, false, true);
    MRenderView::updatePixels(0, w - 1, 0, h - 1, reinterpret_cast<RV_PIXEL *>(b.pixels.data()), true, 0, nullptr);
    MRenderView::refresh(0, w - 1, 0, h - 1);
    MRenderView::endRender();
    return MStatus::kSuccess;
}

MStatus ImageDataCmd::doIt(const MArgList &args) {
    const int index = IndexOf(args.asInt(0));
    // An unknown id gives index -1, which yields an all-zero image; the command still returns an
    // address.
    if (index != lastAov || imageBuffer.empty()) UpdateImageBuffer(index);
    std::ostringstream out;
    // The result is the address in hex digits without a "0x" prefix. It holds until imageBuffer is
    // next resized or refilled.
    out << std::hex << reinterpret_cast<uint64_t>(imageBuffer.data());
    setResult(MString(out.str().c_str()));
    return MStatus::kSuccess;
}

MStatus GetProgressCommand::doIt(const MArgList &) {
    setResult(static_cast<double>(progress));
    return MStatus::kSuccess;
}

MStatus BuildInfoCmd::doIt(const MArgList &) {
    setResult(MString(orvane::RenderCore::BuildInfo().c_str()));
    return MStatus::kSuccess;
}

MStatus FlushCacheCommand::doIt(const MArgList &) {
    orvane::Scene::FlushAssets();
    return MStatus::kSuccess;
}
