// RenderCore::ExportExr: every AOV (but the "_aux" companions) as one part of
// a multi-part EXR file, normalized exactly as a download gives it, with the
// sample count, the frame time and the cryptomatte descriptions as metadata.
#include "RenderCore/ExrExport.h"

#include "Internal/AOVNames.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "RenderCore/RenderCore.h"
#include "Scene/Scene.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace orvane {

// The marker counts anywhere in the name, not only at its end.
bool IsExportedAOV(const AOV &aov) { return !(aov.name.size() >= 4 && aov.name.find("_aux") != std::string::npos); }

int ExrChannelCount(const AOV &aov) {
    // Tested first, so a layer named "beauty" keeps four channels even if its statistic is not
    // zero.
    if (aov.isCryptomatte || aov.name == "beauty") return 4;
    if (aov.statistic != 0 || aov.name == kRoughnessAOV || aov.name == "depth") return 1;
    return 3;
}

int ExrPixelType(const AOV &aov, const ExrExportConfig &config) {
    // Decided before the lookup, so an entry in pixelTypes for a cryptomatte layer has no effect.
    if (aov.isCryptomatte) return image::EXR_PIXEL_FLOAT;
    const auto it = config.pixelTypes.find(aov.name);
    return it != config.pixelTypes.end() ? it->second : image::EXR_PIXEL_HALF;
}

namespace {

// Appends four keys and four values in step: the writer receives two parallel arrays with one
// count, so a key pushed without its value would shift all later pairs. The id keeps the two
// layers' keys apart, as in "cryptomatte/00000000/name".
void AddCryptomatteKeys(std::vector<std::string> &keys, std::vector<std::string> &values, const char *id,
                        const char *name, std::string manifest) {
    const std::string prefix = std::string("cryptomatte/") + id + "/";
    keys.push_back(prefix + "name"), values.emplace_back(name);
    keys.push_back(prefix + "conversion"), values.emplace_back("uint32_to_float32");
    keys.push_back(prefix + "hash"), values.emplace_back("MurmurHash3_32");
    keys.push_back(prefix + "manifest"), values.push_back(std::move(manifest));
}

} // namespace

bool RenderCore::ExportExr(const std::string &path, const ExrExportConfig &config) {
    if (!deviceResource || deviceResource->film.aovs.empty()) {
        logger::error("RenderCore::ExportExr: no AOVs to write to \"{}\" (Resize builds the AOVs)", path);
        return false;
    }
    // These three lists run in parallel: index i means the same AOV in each, so a skipped AOV must
    // be skipped before anything is appended.
    std::vector<image::ExrExportPlane> planes;
    std::vector<std::vector<float>> pixels;
    // Points at the elements of the film's own map, which must not lose entries until the motion
    // pass below is done.
    std::vector<const AOV *> planeAOVs;
    for (const auto &[name, aov] : deviceResource->film.aovs) {
        if (!IsExportedAOV(aov)) continue;
        const bool ownSize = aov.HasCustomResolution();
        const uint32_t w = ownSize ? aov.width : width, h = ownSize ? aov.height : height;
        // Four floats per pixel whatever the plane's channel count, which is why the row and pixel
        // steps below use 4.
        pixels.emplace_back(static_cast<size_t>(aov.PixelCount(width, height)) * 4u, 0.0f);
        // A plane the buffers do not hold would be written as zeros.
        if (!CopyNormalizedAOV(aov, pixels.back().data())) return false;
        image::ExrExportPlane plane;
        plane.name = name == "beauty" ? std::string() : name;
        plane.width = static_cast<int32_t>(w);
        plane.height = static_cast<int32_t>(h);
        plane.channels = ExrChannelCount(aov);
        plane.pixelType = ExrPixelType(aov, config);
        planes.push_back(std::move(plane));
        planeAOVs.push_back(&aov);
    }
    if (config.topRowFirst)
        for (size_t i = 0; i < planes.size(); ++i) {
            const size_t row = size_t(planes[i].width) * 4u;
            std::vector<float> &p = pixels[i];
            // Swaps rows from the outside in, with bottom one past the lower row. Three rows swap
            // 0 with 2, then stop at top 1, bottom 2 and leave the middle row alone; heights of 0
            // and 1 swap nothing.
            for (size_t top = 0, bottom = size_t(planes[i].height); top + 1 < bottom; ++top, --bottom)
                std::swap_ranges(p.begin() + long(top * row), p.begin() + long((top + 1) * row),
                                 p.begin() + long((bottom - 1) * row));
        }
    // The planes only borrow these buffers, so pixels has to live until the save returns. The
    // motion pass still edits the values in place, which the pointers see; resizing a buffer there
    // would leave them dangling.
    for (size_t i = 0; i < planes.size(); ++i) planes[i].data = pixels[i].data();

    // The third channel of a motion vector holds a per-sample sum: divide it
    // by the fourth over the samples that reached one of its pixels.
    if (accumulatedSamples != 0u) {
        for (const char *motion : {"motion_vector", "backward_motion_vector"}) {
            for (size_t i = 0; i < planeAOVs.size(); ++i) {
                const AOV &aov = *planeAOVs[i];
                if (aov.name != motion) continue;
                uint32_t s = 1u;
                // The whole-number ratio of the widths, squared, is the number of layer pixels per
                // film pixel: a layer 3840 wide over a film 1920 wide gives 4, so 64 accumulated
                // samples make m 16.
                if (aov.HasCustomResolution() && width != 0u) s = (aov.width / width) * (aov.width / width);
                // A layer narrower than the film has a ratio of 0 in integer division, and m would
                // then divide by zero.
                if (s == 0u) s = 1u;
                const float m = static_cast<float>(accumulatedSamples) / static_cast<float>(s);
                std::vector<float> &p = pixels[i];
                for (size_t k = 0; k + 3 < p.size(); k += 4) p[k + 2] = p[k + 3] / m;
            }
        }
    }

    std::vector<std::string> keys, values;
    keys.emplace_back("orvane/spp"), values.push_back(std::to_string(accumulatedSamples));
    if (settings) {
        char frame[64];
        // Six decimals, so a time of 1.5 is stored as "1.500000"; snprintf cuts a longer text to
        // the buffer instead of overrunning it.
        std::snprintf(frame, sizeof(frame), "%f", static_cast<double>(settings->time()));
        keys.emplace_back("orvane/frame"), values.emplace_back(frame);
    }
    // A manifest is fetched only if its layer is in the film, so the file describes no cryptomatte
    // it lacks.
    if (scene && deviceResource->film.aovs.count("crypto_prim"))
        AddCryptomatteKeys(keys, values, "00000000", "CryptoPrim", scene->GetPrimManifest());
    if (scene && deviceResource->film.aovs.count("crypto_mat"))
        AddCryptomatteKeys(keys, values, "00000001", "CryptoMaterial", scene->GetMaterialManifest());
    // The arrays and pixel buffers are locals, released when this function returns the writer's
    // result.
    return image::SaveMultiPartExr(path, planes, config.compression, keys.data(), values.data(),
                                   static_cast<int>(keys.size()));
}

} // namespace orvane
