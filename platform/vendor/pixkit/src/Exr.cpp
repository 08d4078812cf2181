// OpenEXR output (the only file that includes OpenEXR).

#include "pixkit/Exr.h"
#include "pixkit/TemporaryFile.h"

#include "Report.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfMultiPartOutputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfOutputPart.h>
#include <OpenEXR/ImfPartType.h>
#include <OpenEXR/ImfStringAttribute.h>

#include <Imath/half.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <set>

namespace orvane::image {

namespace {

// Attributes that OpenEXR defines itself; a metadata pair may not replace them.
bool IsStandardAttribute(const std::string &key) {
    // The comparison is exact, case included, so "compression" is refused while "Compression"
    // passes as an ordinary key.
    static const std::set<std::string> kStandard = {
        "channels",           "compression", "dataWindow", "displayWindow", "lineOrder",
        "pixelAspectRatio",   "screenWindowCenter", "screenWindowWidth", "tiles", "name",
        "type",               "version",     "chunkCount", "maxSamplesPerPixel", "view"};
    return kStandard.count(key) != 0;
}

// Checks the metadata pairs; the reason in `error` when they cannot be written.
bool CheckMetadata(const std::string *keys, const std::string *values, int count, std::string &error) {
    // Null arrays are accepted only together with a count of 0, which means no metadata.
    if (count < 0 || (count > 0 && (!keys || !values))) {
        error = "invalid metadata (" + std::to_string(count) + " pairs)";
        return false;
    }
    // Header::insert would replace an earlier value of the same key, so without this set a
    // repeated key would silently lose one of its pairs.
    std::set<std::string> seen;
    for (int i = 0; i < count; ++i) {
        if (keys[i].empty()) {
            error = "metadata key " + std::to_string(i) + " is empty";
            return false;
        }
        if (IsStandardAttribute(keys[i])) {
            error = "metadata key '" + keys[i] + "' names a standard EXR attribute";
            return false;
        }
        if (!seen.insert(keys[i]).second) {
            error = "metadata key '" + keys[i] + "' given twice";
            return false;
        }
    }
    return true;
}

// Expects pairs that CheckMetadata has accepted: it reads both arrays unchecked, and every value
// is stored as a string attribute.
void AddMetadata(Imf::Header &header, const std::string *keys, const std::string *values, int count) {
    for (int i = 0; i < count; ++i) header.insert(keys[i], Imf::StringAttribute(values[i]));
}

// Channel names of a plane: "Y" for one channel, else R, G, B, A in order,
// prefixed with "<name>." for a named plane.
std::vector<std::string> ChannelNames(const std::string &name, int channels) {
    // Four names bound the channel count: WriteMultiPart checks for 1 to 4 before it calls, and
    // WriteLayers passes 4.
    static const char *kRgba[] = {"R", "G", "B", "A"};
    const std::string prefix = name.empty() ? std::string() : name + ".";
    std::vector<std::string> names;
    // For example, "depth" with 1 channel gives "depth.Y", "normal" with 3 gives "normal.R",
    // "normal.G" and "normal.B", and an empty name with 4 gives plain R, G, B, A.
    if (channels == 1) names.push_back(prefix + "Y");
    else
        for (int c = 0; c < channels; ++c) names.push_back(prefix + kRgba[c]);
    return names;
}

// OpenEXR writes a channel only from a slice of the channel's own type, so
// half and uint channels are converted into buffers kept here until written.
class ChannelStorage {
public:
    // Declares the channels in `header` and binds them to channel c of the
    // interleaved RGBA floats at `data` (w x h pixels).
    void Bind(Imf::Header &header, Imf::FrameBuffer &frame, const std::vector<std::string> &names,
              Imf::PixelType type, const float *data, int width, int height) {
        // Both factors are widened first: 50,000 x 50,000 pixels is 2.5 billion, more than an int
        // holds.
        const size_t pixels = size_t(width) * size_t(height);
        for (size_t c = 0; c < names.size(); ++c) {
            header.channels().insert(names[c], Imf::Channel(type));
            // Float channels are not copied. The slice points into the caller's pixels, which must
            // stay alive and unchanged until the file is written; the const_cast only satisfies
            // Slice, as writing reads through the pointer.
            if (type == Imf::FLOAT) {
                // The strides assume four floats per pixel however many channels are named. With a
                // width of 100, the green value of pixel (2, 1) lies at byte 4 + 2 x 16 + 1 x 1600
                // = 1636.
                frame.insert(names[c], Imf::Slice(Imf::FLOAT, reinterpret_cast<char *>(const_cast<float *>(data + c)),
                                                  4 * sizeof(float), 4 * sizeof(float) * size_t(width)));
                continue;
            }
            const size_t size = type == Imf::HALF ? sizeof(Imath::half) : sizeof(uint32_t);
            // The reference is used only within this pass, since the next emplace_back may move
            // the inner vector objects. Their heap blocks stay where they are, and it is those
            // that the slices point to.
            std::vector<char> &buffer = buffers.emplace_back(pixels * size);
            for (size_t p = 0; p < pixels; ++p) {
                const float value = data[p * 4 + c];
                if (type == Imf::HALF) {
                    // Half keeps about 11 significant bits, and values too large for it, from
                    // 65,520 up, become infinity.
                    const Imath::half h(value);
                    std::memcpy(buffer.data() + p * size, &h, size);
                } else {
                    // As OpenEXR converts float to uint: negatives and NaN give
                    // 0, values past the range the largest uint.
                    const uint32_t u = !(value > 0.0f) ? 0u
                                       : value >= 4294967295.0f ? 4294967295u
                                                                : static_cast<uint32_t>(value);
                    std::memcpy(buffer.data() + p * size, &u, size);
                }
            }
            // Converted channels are stored one after another rather than interleaved, so a pixel
            // step is one value and a row step is width values: 2 and 200 bytes for a half channel
            // 100 wide.
            frame.insert(names[c], Imf::Slice(type, buffer.data(), size, size * size_t(width)));
        }
    }

private:
    std::vector<std::vector<char>> buffers; // moving the outer vector keeps the inner data in place
};

// Writes each plane as a part of its own, with its own size and pixel type. All arguments are
// checked and all headers and frame buffers built before the temporary file is created, so a
// refused argument touches nothing on disk.
bool WriteMultiPart(const std::string &path, const std::vector<ExrExportPlane> &planes, ExrCompression compression,
                    const std::string *metadataKeys, const std::string *metadataValues, int metadataCount) {
    const std::string what = "cannot write EXR file '" + path + "': ";
    if (planes.empty()) return detail::Fail(what + "no planes");
    // The range check comes before the plain cast to Imf::Compression below, which relies on both
    // enums using the same numbers.
    if (compression < EXR_COMPRESSION_NONE || compression > EXR_COMPRESSION_DWAB)
        return detail::Fail(what + "unknown compression " + std::to_string(compression));
    std::string error;
    if (!CheckMetadata(metadataKeys, metadataValues, metadataCount, error)) return detail::Fail(what + error);

    // Parts of a multi-part file share their display window: the union of the
    // planes, each plane's own size being its data window.
    int displayWidth = 1, displayHeight = 1;
    // Plane sizes are not checked until the next loop. Starting from 1 keeps the window non-empty
    // whatever they hold. Planes of 1920 x 1080 and 960 x 1200 give 1920 x 1200.
    for (const ExrExportPlane &plane : planes) {
        displayWidth = std::max(displayWidth, plane.width);
        displayHeight = std::max(displayHeight, plane.height);
    }
    // Imath boxes include their maximum corner, hence the - 1: a width of 1920 spans 0 to 1919.
    const Imath::Box2i display(Imath::V2i(0, 0), Imath::V2i(displayWidth - 1, displayHeight - 1));

    // Owns the converted pixels that the frame buffers point into, so it has to live until the
    // last writePixels.
    ChannelStorage storage;
    std::set<std::string> partNames;
    std::vector<Imf::Header> headers;
    // Entry i belongs to plane i, header i and part i; the writing loop relies on the three
    // sharing one order.
    std::vector<Imf::FrameBuffer> frames(planes.size());
    for (size_t i = 0; i < planes.size(); ++i) {
        const ExrExportPlane &plane = planes[i];
        const std::string partName = plane.name.empty() ? "rgba" : plane.name;
        const std::string where = "plane " + std::to_string(i) + " ('" + partName + "') ";
        if (plane.width <= 0 || plane.height <= 0)
            return detail::Fail(what + where + "has size " + std::to_string(plane.width) + " x " +
                                std::to_string(plane.height));
        if (!plane.data) return detail::Fail(what + where + "has no pixels");
        if (plane.channels < 1 || plane.channels > 4)
            return detail::Fail(what + where + "has " + std::to_string(plane.channels) + " channels (1 to 4)");
        if (plane.pixelType < EXR_PIXEL_UINT || plane.pixelType > EXR_PIXEL_FLOAT)
            return detail::Fail(what + where + "has unknown pixel type " + std::to_string(plane.pixelType));
        if (!partNames.insert(partName).second) return detail::Fail(what + "two planes are named '" + partName + "'");

        // The first box is the display window shared by the parts, the second the plane's own data
        // window, anchored at the same corner.
        Imf::Header header(display, Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(plane.width - 1, plane.height - 1)));
        header.setName(partName);
        // In a multi-part file every header must state a type and a name unique within the file.
        header.setType(Imf::SCANLINEIMAGE);
        header.compression() = static_cast<Imf::Compression>(compression);
        // Bind adds the channel list to this header, so it has to run before the header is moved
        // into the vector.
        storage.Bind(header, frames[i], ChannelNames(plane.name, plane.channels),
                     static_cast<Imf::PixelType>(plane.pixelType), plane.data, plane.width, plane.height);
        AddMetadata(header, metadataKeys, metadataValues, metadataCount);
        headers.push_back(std::move(header));
    }

    // Declared outside the try block so that it outlives the output. Any return before Commit
    // destroys it uncommitted, which removes the partial file and leaves the destination alone.
    TemporaryFile file(path);
    if (!file.Valid()) return detail::Fail(what + file.Error());
    try {
        // The output object ends with the try block, and its destructor completes the file by
        // filling in the chunk offset tables. Commit must therefore stay after the block, or an
        // incomplete file would be moved into place.
        Imf::MultiPartOutputFile output(file.Path().c_str(), headers.data(), static_cast<int>(headers.size()));
        for (size_t i = 0; i < planes.size(); ++i) {
            Imf::OutputPart part(output, static_cast<int>(i));
            part.setFrameBuffer(frames[i]);
            // The count is in scan lines and follows the plane's data window, not the possibly
            // taller display window.
            part.writePixels(planes[i].height);
        }
    } catch (const std::exception &e) {
        return detail::Fail(what + e.what());
    }
    if (!file.Commit(error)) return detail::Fail(what + error);
    return detail::Succeed();
}

// Writes all layers into a single part: they share one size and one header and are told apart by
// their channel prefixes alone, while the depth may differ from layer to layer.
bool WriteLayers(const std::string &path, int width, int height, const float *const *layerPixels,
                 const std::string *layerNames, const std::string *metadataKeys, const std::string *metadataValues,
                 int layerCount, int metadataCount, int bits, const int *layerBits) {
    const std::string what = "cannot write EXR file '" + path + "': ";
    if (width <= 0 || height <= 0)
        return detail::Fail(what + "invalid size " + std::to_string(width) + " x " + std::to_string(height));
    if (layerCount <= 0 || !layerPixels || !layerNames)
        return detail::Fail(what + "no layers (" + std::to_string(layerCount) + ")");
    // Checked even when layerBits is given and the default would go unused.
    if (bits != 16 && bits != 32) return detail::Fail(what + std::to_string(bits) + " bits per channel (16 or 32)");
    // A null layerBits ends the loop at once, and every layer then takes the common depth.
    for (int i = 0; layerBits && i < layerCount; ++i)
        if (layerBits[i] != 16 && layerBits[i] != 32)
            return detail::Fail(what + "layer " + std::to_string(i) + ": " + std::to_string(layerBits[i]) +
                                " bits per channel (16 or 32)");
    std::string error;
    if (!CheckMetadata(metadataKeys, metadataValues, metadataCount, error)) return detail::Fail(what + error);

    Imf::Header header(width, height);
    header.compression() = Imf::ZIP_COMPRESSION;
    Imf::FrameBuffer frame;
    ChannelStorage storage;
    std::set<std::string> names;
    for (int i = 0; i < layerCount; ++i) {
        // With bits 32 and layerBits {16, 32}, layer 0 is written as half and layer 1 as float.
        const int layerDepth = layerBits ? layerBits[i] : bits;
        const Imf::PixelType type = layerDepth == 16 ? Imf::HALF : Imf::FLOAT;
        if (!layerPixels[i]) return detail::Fail(what + "layer " + std::to_string(i) + " has no pixels");
        // Layers of the same name would yield the same channel names, and the later one would
        // replace the earlier in the header and frame buffer. One layer may have an empty name;
        // its channels are plain R, G, B, A.
        if (!names.insert(layerNames[i]).second)
            return detail::Fail(what + "two layers are named '" + layerNames[i] + "'");
        // Four channels are bound whatever the layer shows, so each pointer must reach width x
        // height x 4 floats.
        storage.Bind(header, frame, ChannelNames(layerNames[i], 4), type, layerPixels[i], width, height);
    }
    AddMetadata(header, metadataKeys, metadataValues, metadataCount);

    TemporaryFile file(path);
    if (!file.Valid()) return detail::Fail(what + file.Error());
    try {
        // As in WriteMultiPart, leaving the block closes the output before Commit moves the file.
        Imf::OutputFile output(file.Path().c_str(), header);
        output.setFrameBuffer(frame);
        output.writePixels(height);
    } catch (const std::exception &e) {
        return detail::Fail(what + e.what());
    }
    if (!file.Commit(error)) return detail::Fail(what + error);
    return detail::Succeed();
}

} // namespace

// OpenEXR reports failures by exceptions; none may reach the caller.
bool SaveMultiPartExr(const std::string &path, const std::vector<ExrExportPlane> &planes,
                      ExrCompression compression, const std::string *metadataKeys,
                      const std::string *metadataValues, int metadataCount) {
    // The inner try covers the writing only; this one also catches what the preparation throws,
    // such as a failed allocation in Bind or an error from building a header.
    try {
        return WriteMultiPart(path, planes, compression, metadataKeys, metadataValues, metadataCount);
    } catch (const std::exception &e) {
        return detail::Fail("cannot write EXR file '" + path + "': " + e.what());
    }
}

bool SaveExr(const std::string &path, int width, int height, const float *const *layerPixels,
             const std::string *layerNames, const std::string *metadataKeys, const std::string *metadataValues,
             int layerCount, int metadataCount, int bits, const int *layerBits) {
    // Covers the preparation in WriteLayers in the same way.
    try {
        return WriteLayers(path, width, height, layerPixels, layerNames, metadataKeys, metadataValues, layerCount,
                           metadataCount, bits, layerBits);
    } catch (const std::exception &e) {
        return detail::Fail("cannot write EXR file '" + path + "': " + e.what());
    }
}

} // namespace orvane::image
