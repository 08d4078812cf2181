// Ordinary image files through OpenImageIO (the only file that includes it):
// the module liborvane_pixkit_oiio.so, loaded by Image.cpp on first use.

#include "ImageCodec.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>

namespace orvane::image {

namespace {

OIIO::TypeDesc ChannelType(uint32_t bytesPerChannel) {
    switch (bytesPerChannel) {
    case 1: return OIIO::TypeDesc::UINT8;
    case 2: return OIIO::TypeDesc::HALF;
    default: return OIIO::TypeDesc::FLOAT;
    }
}

// The file's channel format as delivered: 8-bit stays 8-bit, half stays half,
// everything else (16-bit and 32-bit integers, doubles) becomes float, so no
// precision is lost to a narrower type.
uint32_t DeliveredBytes(const OIIO::TypeDesc &format) {
    if (format.basetype == OIIO::TypeDesc::UINT8) return 1;
    if (format.basetype == OIIO::TypeDesc::HALF) return 2;
    return 4;
}

// The bytes of 1.0 in a channel of `bytes` bytes (8-bit, half, float).
void OpaqueValue(uint32_t bytes, uint8_t out[4]) {
    std::memset(out, 0, 4);
    if (bytes == 1) {
        out[0] = 255;
    } else if (bytes == 2) {
        const uint16_t half = 0x3C00;
        std::memcpy(out, &half, 2);
    } else {
        const float one = 1.0f;
        std::memcpy(out, &one, 4);
    }
}

// Widens pixels of `from` channels to `to` channels: a grey value is repeated
// into the color channels, missing color channels are 0 and a missing alpha
// (the last of 2 grey channels or of 4) is opaque.
void GrowChannels(std::vector<uint8_t> &pixels, size_t count, uint32_t from, uint32_t to, uint32_t bytes) {
    std::vector<uint8_t> out(count * to * bytes, 0);
    uint8_t one[4];
    OpaqueValue(bytes, one);
    const uint32_t colors = to == 2 ? 1 : std::min<uint32_t>(to, 3);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *src = pixels.data() + i * from * bytes;
        uint8_t *dst = out.data() + i * to * bytes;
        for (uint32_t c = 0; c < colors; ++c) {
            const uint32_t source = from == 1 ? 0 : c;
            if (source < from) std::memcpy(dst + c * bytes, src + source * bytes, bytes);
        }
        std::memcpy(dst + (to - 1) * bytes, one, bytes);
    }
    pixels.swap(out);
}

bool Fail(std::string &error, std::string message) {
    error = std::move(message);
    return false;
}

// An image opened for reading: the reader, and the proxy through which it
// reads contents held in memory (declared first: it outlives the reader).
struct OpenedImage {
    std::unique_ptr<OIIO::Filesystem::IOMemReader> memory;
    std::unique_ptr<OIIO::ImageInput> input;
};

// Opens the file at `path`, or the image `contents` hold, and checks that
// it is one flat picture.
bool Open(const std::string &path, const ImageBytes *contents, OpenedImage &opened, std::string &error) {
    // Texture files hold straight (unassociated) color; without this hint the
    // reader premultiplies by alpha.
    OIIO::ImageSpec hints;
    hints.attribute("oiio:UnassociatedAlpha", 1);
    // Contents in memory are read through a proxy, which the hints carry (a
    // proxy passed beside hints is not used); the member's own name chooses
    // the format's reader.
    if (contents) {
        opened.memory = std::make_unique<OIIO::Filesystem::IOMemReader>(contents->data, contents->size);
        void *proxy = opened.memory.get();
        hints.attribute("oiio:ioproxy", OIIO::TypeDesc::PTR, &proxy);
    }
    opened.input = OIIO::ImageInput::open(contents ? contents->fileName : path, &hints);
    if (!opened.input) {
        const std::string reason = OIIO::geterror();
        return Fail(error, "cannot read image '" + path + "': " + (reason.empty() ? "unknown error" : reason));
    }
    const OIIO::ImageSpec &spec = opened.input->spec();
    if (spec.width <= 0 || spec.height <= 0 || spec.nchannels <= 0 || spec.depth != 1)
        return Fail(error, "cannot read image '" + path + "': unsupported image (" + std::to_string(spec.width) +
                    " x " + std::to_string(spec.height) + " x " + std::to_string(spec.depth) + ", " +
                    std::to_string(spec.nchannels) + " channels)");
    return true;
}

bool InspectImage(const std::string &path, const ImageBytes *contents, ImageLayout &layout, std::string &error) {
    OpenedImage opened;
    if (!Open(path, contents, opened, error)) return false;
    layout.fileChannels = static_cast<uint32_t>(opened.input->spec().nchannels);
    layout.bytesPerChannel = DeliveredBytes(opened.input->spec().format);
    return true;
}

bool LoadImageFile(const std::string &path, const ImageBytes *contents, bool &compress, RawImageData &image,
                   uint32_t &channels, uint32_t &bytesPerChannel, uint32_t resolutionLimit, std::string &error) {
    OpenedImage opened;
    if (!Open(path, contents, opened, error)) return false;
    const std::unique_ptr<OIIO::ImageInput> &input = opened.input;
    const OIIO::ImageSpec spec = input->spec();
    const uint64_t pixelCount = uint64_t(spec.width) * uint64_t(spec.height);
    if (pixelCount > (uint64_t(1) << 30))
        return Fail(error, "cannot read image '" + path + "': " + std::to_string(spec.width) + " x " +
                    std::to_string(spec.height) + " pixels is too large");

    const uint32_t fileChannels = static_cast<uint32_t>(spec.nchannels);
    uint32_t readChannels = std::min<uint32_t>(fileChannels, 4);
    uint32_t outChannels = readChannels == 3 ? 4 : readChannels;
    while (outChannels < std::min<uint32_t>(channels, 4)) outChannels = outChannels == 1 ? 2 : 4;
    uint32_t bytes = DeliveredBytes(spec.format);
    while (bytes < std::min<uint32_t>(bytesPerChannel, 4)) bytes *= 2;
    const OIIO::TypeDesc type = ChannelType(bytes);

    std::vector<uint8_t> pixels(pixelCount * readChannels * bytes);
    // 8- and 16-bit unsigned channels delivered as floats read v / 255 and
    // v / 65535 exactly (0 as 0, the largest value as 1): the reader's own
    // conversion multiplies by a rounded reciprocal, which is off by an ulp
    // for some values. They are read as 16 bits (an 8-bit v arrives as
    // 257 v, the same fraction) and divided here.
    const bool exactUnorm = bytes == 4 && (spec.format.basetype == OIIO::TypeDesc::UINT8 ||
                                           spec.format.basetype == OIIO::TypeDesc::UINT16);
    std::vector<uint16_t> unorm(exactUnorm ? pixelCount * readChannels : 0u);
    if (!input->read_image(0, 0, 0, static_cast<int>(readChannels), exactUnorm ? OIIO::TypeDesc::UINT16 : type,
                           exactUnorm ? static_cast<void *>(unorm.data()) : static_cast<void *>(pixels.data()))) {
        const std::string reason = input->geterror();
        return Fail(error, "cannot read image '" + path + "': " + (reason.empty() ? "read failed" : reason));
    }
    input->close();
    for (size_t i = 0; i < unorm.size(); ++i) {
        const float value = static_cast<float>(unorm[i]) / 65535.0f;
        std::memcpy(pixels.data() + i * sizeof(float), &value, sizeof(float));
    }

    uint32_t width = static_cast<uint32_t>(spec.width), height = static_cast<uint32_t>(spec.height);
    if (resolutionLimit > 0 && std::max(width, height) > resolutionLimit) {
        const double scale = double(resolutionLimit) / double(std::max(width, height));
        const uint32_t w = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(width * scale)));
        const uint32_t h = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(height * scale)));
        OIIO::ImageSpec sourceSpec(static_cast<int>(width), static_cast<int>(height), static_cast<int>(readChannels),
                                   type);
        const OIIO::ImageBuf source(sourceSpec, pixels.data());
        OIIO::ImageBuf resized;
        const OIIO::ROI roi(0, static_cast<int>(w), 0, static_cast<int>(h), 0, 1, 0, static_cast<int>(readChannels));
        std::vector<uint8_t> scaled(size_t(w) * h * readChannels * bytes);
        if (!OIIO::ImageBufAlgo::resize(resized, source, "", 0.0f, roi) ||
            !resized.get_pixels(roi, type, scaled.data()))
            return Fail(error, "cannot scale image '" + path + "' down to " + std::to_string(w) + " x " +
                        std::to_string(h) + ": " + resized.geterror());
        pixels.swap(scaled);
        width = w;
        height = h;
    }

    if (outChannels != readChannels) GrowChannels(pixels, size_t(width) * height, readChannels, outChannels, bytes);

    image.width = width;
    image.height = height;
    image.fileChannels = fileChannels;
    image.pixels.swap(pixels);
    channels = outChannels;
    bytesPerChannel = bytes;
    if (!(outChannels == 4 && (bytes == 1 || bytes == 4))) compress = false;
    return true;
}

bool SaveImageFile(const std::string &path, const std::string &file, const RawImageData &image, uint32_t channels,
                   uint32_t bytesPerChannel, const ImageFileInfo &info, std::string &error) {
    auto output = OIIO::ImageOutput::create(path);
    if (!output) {
        const std::string reason = OIIO::geterror();
        return Fail(error, "cannot write image '" + path + "': " + (reason.empty() ? "unknown format" : reason));
    }
    const OIIO::TypeDesc type = ChannelType(bytesPerChannel);
    OIIO::ImageSpec spec(static_cast<int>(image.width), static_cast<int>(image.height), static_cast<int>(channels),
                         type);
    spec.attribute("oiio:UnassociatedAlpha", 1); // written as given, not divided by alpha
    // Without one, OpenImageIO's TIFF and EXR writers state the time of writing.
    if (!info.dateTime.empty()) spec.attribute("DateTime", info.dateTime);
    if (!output->open(file, spec) || !output->write_image(type, image.pixels.data()) || !output->close()) {
        const std::string reason = output->geterror();
        return Fail(error, "cannot write image '" + path + "': " + (reason.empty() ? "write failed" : reason));
    }
    return true;
}

// Nothing may escape to callers, who treat a false result as a missing image;
// an allocation that fails for a huge image is one more failure.
bool Load(const std::string &path, const ImageBytes *contents, bool &compress, RawImageData &image, uint32_t &channels,
          uint32_t &bytesPerChannel, uint32_t resolutionLimit, std::string &error) {
    try {
        return LoadImageFile(path, contents, compress, image, channels, bytesPerChannel, resolutionLimit, error);
    } catch (const std::exception &e) {
        return Fail(error, "cannot read image '" + path + "': " + e.what());
    }
}

bool Inspect(const std::string &path, const ImageBytes *contents, ImageLayout &layout, std::string &error) {
    try {
        return InspectImage(path, contents, layout, error);
    } catch (const std::exception &e) {
        return Fail(error, "cannot read image '" + path + "': " + e.what());
    }
}

bool Save(const std::string &path, const std::string &file, const RawImageData &image, uint32_t channels,
          uint32_t bytesPerChannel, const ImageFileInfo &info, std::string &error) {
    try {
        return SaveImageFile(path, file, image, channels, bytesPerChannel, info, error);
    } catch (const std::exception &e) {
        return Fail(error, "cannot write image '" + path + "': " + e.what());
    }
}

constexpr detail::ImageCodec kCodec{detail::kImageCodecVersion, &Load, &Inspect, &Save};

} // namespace

} // namespace orvane::image

extern "C" __attribute__((visibility("default"))) const orvane::image::detail::ImageCodec *orvane_pixkit_image_codec() {
    return &orvane::image::kCodec;
}
