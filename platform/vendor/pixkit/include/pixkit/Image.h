#pragma once
// Reading and writing ordinary images (every format OpenImageIO reads: PNG,
// JPEG, TIFF, EXR, HDR, TGA, ...) as tightly packed pixel arrays.

#include "pixkit/Export.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::image {

struct RawImageData {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t fileChannels = 0;   // channels stored in the file
    std::vector<uint8_t> pixels; // width x height pixels, row after row, top row first
};

// Reads the first image of a file. On entry `channels` and `bytesPerChannel`
// are the least the caller accepts (1 accepts anything); on success they give
// what `image` holds: 1, 2 or 4 channels (three-channel files gain an opaque
// alpha, channels past the fourth are dropped) of 1 byte (8-bit files), 2 bytes
// (half-float files) or 4 bytes (float, for every other channel format). A
// `resolutionLimit` above 0 scales images whose longer side exceeds it down to
// that side, keeping the aspect ratio. `compress` is cleared unless the result
// can be block-compressed (4 channels of 1 or 4 bytes). Pixel values are not
// converted between color spaces.
PIXKIT_API bool LoadImage(const std::string &path, bool &compress, RawImageData &image, uint32_t &channels,
               uint32_t &bytesPerChannel, uint32_t resolutionLimit);

// An image file's contents held in memory, for an image that no file holds
// (a member of a package): the bytes, and the file name whose extension
// names their format (the member's own name).
struct ImageBytes {
    const uint8_t *data = nullptr;
    size_t size = 0;
    std::string fileName;
};

// LoadImage of the image that `contents` hold, decoded as the file would
// be; `path` names it in the messages.
PIXKIT_API bool LoadImage(const std::string &path, const ImageBytes &contents, bool &compress, RawImageData &image,
                          uint32_t &channels, uint32_t &bytesPerChannel, uint32_t resolutionLimit);

// What an image holds, read from its header alone: the channels it stores
// and the bytes per channel LoadImage delivers them in (1 for 8-bit, 2 for
// half, 4 for every other channel format).
struct ImageLayout {
    uint32_t fileChannels = 0;
    uint32_t bytesPerChannel = 0;
};

// The layout of the image that `contents` hold; `path` names it in the
// messages.
PIXKIT_API bool ReadImageLayout(const std::string &path, const ImageBytes &contents, ImageLayout &layout);

// What a written file states beside its pixels.
struct ImageFileInfo {
    // The time the file gives as its making, "YYYY:MM:DD HH:MM:SS" (TIFF's
    // DateTime, EXR's capDate, the time fields of PNG, JPEG and TGA files);
    // empty: the time of writing in the formats that always state one (TIFF
    // and EXR), none in the others. With a time given, the same pixels make
    // the same bytes on every write.
    std::string dateTime;
};

// Writes `image` (1 to 4 channels of 1, 2 or 4 bytes: 8-bit, half or float) in
// the format that the file name's extension names, through a temporary file
// that replaces `path` only when everything was written.
PIXKIT_API bool SaveImage(const std::string &path, const RawImageData &image, uint32_t channels, uint32_t bytesPerChannel,
                          const ImageFileInfo &info = {});

} // namespace orvane::image
