#pragma once
// Writing renders as OpenEXR files: one part holding several RGBA layers
// (SaveExr), or one part per plane (SaveMultiPartExr). Metadata pairs become
// string attributes of every part. Files are written to a temporary name and
// moved into place only when complete, so a failure never leaves a truncated
// file or destroys an older one.

#include "pixkit/Export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::image {

// OpenEXR's own compression numbers.
enum ExrCompression : int32_t {
    EXR_COMPRESSION_NONE = 0,
    EXR_COMPRESSION_RLE = 1,
    EXR_COMPRESSION_ZIPS = 2,
    EXR_COMPRESSION_ZIP = 3,
    EXR_COMPRESSION_PIZ = 4,
    EXR_COMPRESSION_PXR24 = 5,
    EXR_COMPRESSION_B44 = 6,
    EXR_COMPRESSION_B44A = 7,
    EXR_COMPRESSION_DWAA = 8,
    EXR_COMPRESSION_DWAB = 9,
};

// OpenEXR's own pixel type numbers, for ExrExportPlane::pixelType. UINT stores
// the float values converted to unsigned integers.
enum ExrPixelType : int32_t {
    EXR_PIXEL_UINT = 0,
    EXR_PIXEL_HALF = 1,
    EXR_PIXEL_FLOAT = 2,
};

struct ExrExportPlane {
    // The part's name and channel prefix: "<name>.R", ".G", ... ; an empty name
    // writes the channels R, G, B, A in a part named "rgba".
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    const float *data = nullptr; // width x height x 4 floats, whatever `channels` is
    // How many of the four floats per pixel are written: 1 gives "<name>.Y"
    // (or "Y"), 2 to 4 give R, G, B, A in that order.
    int32_t channels = 4;
    int32_t pixelType = EXR_PIXEL_HALF;
};

// One part per plane, in order; every part carries the metadata. Fails on a
// plane without pixels, a non-positive size, a channel count outside 1..4, an
// unknown pixel type or compression, two planes of the same name, or a
// metadata key that names a standard EXR attribute.
PIXKIT_API bool SaveMultiPartExr(const std::string &path, const std::vector<ExrExportPlane> &planes,
                      ExrCompression compression, const std::string *metadataKeys,
                      const std::string *metadataValues, int metadataCount);

// One ZIP-compressed part of `layerCount` RGBA layers of width x height pixels
// (4 floats each, rows in buffer order), layer i's channels prefixed with
// "<name>." (none for an empty name). `bits` is 16 (half) or 32 (float);
// with `layerBits`, layer i takes layerBits[i] instead (16 or 32), so that
// layers whose values must stay exact (cryptomatte ids) keep 32 bits in a
// half-float file.
PIXKIT_API bool SaveExr(const std::string &path, int width, int height, const float *const *layerPixels,
             const std::string *layerNames, const std::string *metadataKeys, const std::string *metadataValues,
             int layerCount, int metadataCount, int bits, const int *layerBits = nullptr);

} // namespace orvane::image
