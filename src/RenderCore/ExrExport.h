#pragma once
// The caller's options of RenderCore::ExportExr, and the plane rules of the
// export: which AOVs become planes, with how many channels and which pixel
// type.

#include "Internal/Records/DeviceFilm.h"

#include <pixkit/Exr.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace orvane {

struct ExrExportConfig {
    image::ExrCompression compression = image::EXR_COMPRESSION_PIZ; // passed to pixkit unchanged
    std::unordered_map<std::string, int> pixelTypes;                 // AOV name to pixkit pixel type
    // Writes each plane's last row first. Downloads and the export keep the
    // film's order, whose first row is the bottom of the view; a host whose
    // buffers need that order but whose files must be upright sets this.
    bool topRowFirst = false;
};

// "_aux" companions of statistics hold the variance pass's own state and are
// not written.
bool IsExportedAOV(const AOV &aov);
// 4 for "beauty" and for cryptomatte rank layers (two id-coverage pairs);
// 1 for statistics, "roughness" and "depth"; 3 otherwise.
int ExrChannelCount(const AOV &aov);
// The config's type for the AOV's name, else half. Cryptomatte rank layers are
// always 32-bit float: ids are float-encoded 32-bit hashes that a half would
// destroy.
int ExrPixelType(const AOV &aov, const ExrExportConfig &config);

} // namespace orvane
