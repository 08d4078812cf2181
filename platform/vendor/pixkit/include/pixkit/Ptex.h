#pragma once
// Ptex textures as one float atlas: square face cells, 64 per row, each with a
// 1-texel border. LoadPtexAtlas reads Ptex files itself (zlib for the
// compressed blocks): quad meshes, 8-bit, 16-bit, half and float data, faces
// stored constant, zipped, difference-zipped or tiled, the finest level only.
//
// Every face is resampled into the content of its cell (c - 2 texels a side,
// c = atlas width / 64, bilinearly from the face's texel centres; mode 0 takes
// the nearest texel instead), and the border ring repeats the content's edge
// texels, so that filtering at a face's edge does not reach its neighbour.
// The cell fits the largest face (up to 254 texels of content, the 16,384
// texel atlas width) and shrinks until the atlas holds at most
// kPtexAtlasMaxBytes of float texels. Three channels become four (alpha 1);
// channels past the fourth are dropped.
//
// A file that cannot be read (missing, damaged, a triangle mesh, sizes or
// offsets that do not fit the file) fails with its reason and leaves `atlas`
// empty.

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

inline constexpr uint32_t kPtexAtlasColumns = 64;
inline constexpr uint32_t kPtexAtlasMaxWidth = 16384;
inline constexpr uint64_t kPtexAtlasMaxBytes = uint64_t{1} << 30; // 1 GiB

// `mode` selects how faces are resampled into their cells: 0 nearest texel,
// any other value bilinear (callers pass 2).
PIXKIT_API bool LoadPtexAtlas(const std::string &path, PtexAtlasData &atlas, uint32_t mode);

} // namespace orvane::image
