#pragma once
// Inside pixkit: the interface between the image functions (Image.cpp) and
// the module that holds OpenImageIO (OiioCodec.cpp, liborvane_pixkit_oiio.so).
// OpenImageIO brings some 260 libraries with it, whose symbols every process
// would bind at start-up; the module is loaded when an image is first read or
// written instead, so a process that never touches an image file never loads
// them. The module sits beside liborvane_pixkit.so.
//
// Both sides are built together from this header; `version` guards against a
// stale module all the same. Nothing throws across the boundary: a failure
// returns false with the whole message in `error`.

#include "pixkit/Image.h"

#include <cstdint>
#include <string>

namespace orvane::image::detail {

struct ImageCodec {
    uint32_t version;
    // LoadImage's contract (pixkit/Image.h): the file at `path`, or the
    // image `contents` hold when not null (`path` then names them in
    // messages).
    bool (*load)(const std::string &path, const ImageBytes *contents, bool &compress, RawImageData &image,
                 uint32_t &channels, uint32_t &bytesPerChannel, uint32_t resolutionLimit, std::string &error);
    // ReadImageLayout's contract (pixkit/Image.h), of the file at `path`
    // or, when not null, the image `contents` hold.
    bool (*inspect)(const std::string &path, const ImageBytes *contents, ImageLayout &layout, std::string &error);
    // Writes checked pixels to `file` in the format that `path`'s extension
    // names (`file` is the temporary name beside `path`, with its extension),
    // stating what `info` gives.
    bool (*save)(const std::string &path, const std::string &file, const RawImageData &image, uint32_t channels,
                 uint32_t bytesPerChannel, const ImageFileInfo &info, std::string &error);
};

inline constexpr uint32_t kImageCodecVersion = 3;
inline constexpr const char *kImageCodecModule = "liborvane_pixkit_oiio.so";
inline constexpr const char *kImageCodecEntry = "orvane_pixkit_image_codec";

} // namespace orvane::image::detail
