// Image files as a texture load reads them through the image layer
// (pixkit's LoadImage, OpenImageIO behind it): the file is named by its
// format's signature, as a texture file is (".img" when none matches, which
// leaves the choice of reader to OpenImageIO), and read with what the texture
// loader asks for: anything, four channels of float, and a resolution limit.
// A refused file leaves the caller's image, channel count, channel size and
// compression flag as they were and says why; an accepted one holds exactly
// its size in pixels of the channels and channel size it reports.
#include "fuzz/FuzzTarget.h"

#include <pixkit/Error.h>
#include <pixkit/Image.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define ORVANE_FUZZ_LEAK_CHECKS 1
#endif
#endif

namespace orvane::fuzz {

namespace {

const char *NameFor(const uint8_t *data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    struct Signature {
        std::string_view magic;
        const char *name;
    };
    static constexpr Signature signatures[] = {
        {"\x89PNG", "texture.png"},
        {"\x76\x2f\x31\x01", "texture.exr"},
        {"II*", "texture.tif"},
        {std::string_view("MM\0*", 4), "texture.tif"},
        {"#?RADIANCE", "texture.hdr"},
        {"#?RGBE", "texture.hdr"},
        {"\xff\xd8\xff", "texture.jpg"},
        {"BM", "texture.bmp"},
    };
    for (const Signature &s : signatures)
        if (bytes.substr(0, s.magic.size()) == s.magic) return s.name;
    // TGA files carry their signature at the end, if at all.
    if (size >= 18 && (data[2] == 2 || data[2] == 3 || data[2] == 10 || data[2] == 11)) return "texture.tga";
    return "texture.img";
}

struct Request {
    uint32_t channels, bytesPerChannel, resolutionLimit;
};

// OpenImageIO's readers report a damaged file through libpng's and libjpeg's
// error handlers, which leave the reader by longjmp, past the destructors of
// the error strings it has built (its PNG reader loses one per damaged file:
// regressions/ImageFile/png_read_error_leak). Those libraries are built
// without frame pointers, so a suppression cannot find their frames; what is
// allocated during the read is left out of the leak check instead. Memory
// errors and undefined behaviour are checked all the same, and what the read
// hands back is freed by the caller's image as always.
bool Load(const std::string &path, bool &compress, image::RawImageData &image, uint32_t &channels, uint32_t &bytes,
          uint32_t resolutionLimit) {
#ifdef ORVANE_FUZZ_LEAK_CHECKS
    __lsan::ScopedDisabler ignoreTheReadersLeaks;
#endif
    return image::LoadImage(path, compress, image, channels, bytes, resolutionLimit);
}

bool ReadAs(const std::string &path, const Request &request) {
    image::RawImageData image;
    image.width = 7;
    image.pixels.assign(3, 0xab);
    bool compress = true;
    uint32_t channels = request.channels, bytes = request.bytesPerChannel;
    if (!Load(path, compress, image, channels, bytes, request.resolutionLimit)) {
        FUZZ_CHECK(!image::LastError().empty());
        FUZZ_CHECK(image.width == 7 && image.height == 0 && image.pixels.size() == 3 && image.pixels[0] == 0xab);
        FUZZ_CHECK(channels == request.channels && bytes == request.bytesPerChannel && compress);
        return false;
    }
    FUZZ_CHECK(image::LastError().empty());
    FUZZ_CHECK(channels == 1 || channels == 2 || channels == 4);
    FUZZ_CHECK(channels >= std::min<uint32_t>(request.channels, 4));
    FUZZ_CHECK(bytes == 1 || bytes == 2 || bytes == 4);
    FUZZ_CHECK(bytes >= std::min<uint32_t>(request.bytesPerChannel, 4));
    FUZZ_CHECK(image.width > 0 && image.height > 0 && image.fileChannels > 0);
    FUZZ_CHECK(image.pixels.size() == uint64_t{image.width} * image.height * channels * bytes);
    if (request.resolutionLimit > 0) FUZZ_CHECK(std::max(image.width, image.height) <= request.resolutionLimit);
    if (compress) FUZZ_CHECK(channels == 4 && (bytes == 1 || bytes == 4));
    return true;
}

} // namespace

bool FuzzOne(const uint8_t *data, size_t size) {
    static const bool quiet = (image::SetErrorHandler([](const char *) {}), true);
    (void)quiet;
    const std::string path = WriteInputFile(NameFor(data, size), data, size);
    const bool accepted = ReadAs(path, {1, 1, 0});
    // The same file, read again as a texture that must be float RGBA at
    // most 4 texels a side, is read or refused alike.
    FUZZ_CHECK(ReadAs(path, {4, 4, 4}) == accepted);
    return accepted;
}

} // namespace orvane::fuzz
