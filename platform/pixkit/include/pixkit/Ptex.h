#pragma once
// Ptex textures as one float atlas: square face cells, 64 per row, each with a
// 1-texel border. This build has no Ptex library: LoadPtexAtlas always fails
// with a message saying so, and callers fall back to the ordinary image loader.

#include "pixkit/Export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::image {

struct PtexFaceCell {
    uint32_t x = 0, y = 0;          // the cell's corner in the atlas
    uint32_t width = 0, height = 0; // the face's resolution in the file
};
static_assert(sizeof(PtexFaceCell) == 16);

struct PtexAtlasData {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    uint32_t faceCount = 0;
    std::vector<uint8_t> pixels; // width x height x channels 32-bit floats
    std::vector<PtexFaceCell> faces;
};

// `mode` selects how faces are resampled into their cells (callers pass 2); it
// has no effect while no Ptex library is present.
PIXKIT_API bool LoadPtexAtlas(const std::string &path, PtexAtlasData &atlas, uint32_t mode);

} // namespace orvane::image
