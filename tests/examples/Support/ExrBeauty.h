#pragma once
// The beauty of an EXR the command-line hosts wrote (the unnamed "rgba"
// part), read back with OpenEXR, and any other part of it (an AOV) with the
// file's string attributes.

#include <orvane/compute/Vector.h>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputPart.h>
#include <OpenEXR/ImfMultiPartInputFile.h>
#include <OpenEXR/ImfStringAttribute.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvane::examples {

// The beauty's channels of the EXR (the unnamed "rgba" part), read back with
// OpenEXR, and every part name.
inline std::vector<std::vector<float>> ReadBeauty(const std::string &path, std::set<std::string> &partNames, int &w, int &h) {
    Imf::MultiPartInputFile file(path.c_str());
    std::vector<std::vector<float>> rgb;
    for (int i = 0; i < file.parts(); ++i) {
        const Imf::Header &header = file.header(i);
        partNames.insert(header.name());
        if (header.name() != "rgba") continue;
        const Imath::Box2i window = header.dataWindow();
        w = window.max.x - window.min.x + 1;
        h = window.max.y - window.min.y + 1;
        Imf::FrameBuffer frame;
        rgb.assign(3, std::vector<float>(size_t(w) * h));
        const char *names[] = {"R", "G", "B"};
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(header.channels().findChannel(names[c])->type, Imf::FLOAT) << names[c];
            frame.insert(names[c], Imf::Slice(Imf::FLOAT, reinterpret_cast<char *>(rgb[c].data()), sizeof(float),
                                              sizeof(float) * w));
        }
        Imf::InputPart reader(file, i);
        reader.setFrameBuffer(frame);
        reader.readPixels(window.min.y, window.max.y);
    }
    return rgb;
}

// The beauty as pixels (alpha 1), in the file's row order.
inline std::vector<compute::float4> ReadBeautyPixels(const std::string &path) {
    std::set<std::string> parts;
    int w = 0, h = 0;
    const std::vector<std::vector<float>> rgb = ReadBeauty(path, parts, w, h);
    std::vector<compute::float4> pixels;
    if (rgb.size() != 3) return pixels;
    for (size_t i = 0; i < rgb[0].size(); ++i) pixels.push_back({rgb[0][i], rgb[1][i], rgb[2][i], 1.0f});
    return pixels;
}

// One part of an EXR: its channels by name, as floats in the file's row
// order, its size, and the string attributes of its header.
struct ExrPart {
    std::map<std::string, std::vector<float>> channels;
    int width = 0, height = 0;
    std::map<std::string, std::string> strings;
};

// The part of that name (empty channels when the file has none).
inline ExrPart ReadExrPart(const std::string &path, const std::string &name) {
    Imf::MultiPartInputFile file(path.c_str());
    ExrPart part;
    for (int i = 0; i < file.parts(); ++i) {
        const Imf::Header &header = file.header(i);
        if (header.name() != name) continue;
        const Imath::Box2i window = header.dataWindow();
        part.width = window.max.x - window.min.x + 1;
        part.height = window.max.y - window.min.y + 1;
        for (auto it = header.begin(); it != header.end(); ++it)
            if (const auto *text = dynamic_cast<const Imf::StringAttribute *>(&it.attribute()))
                part.strings[it.name()] = text->value();
        Imf::FrameBuffer frame;
        for (auto c = header.channels().begin(); c != header.channels().end(); ++c) {
            std::vector<float> &values = part.channels[c.name()];
            values.assign(size_t(part.width) * part.height, 0.0f);
            frame.insert(c.name(), Imf::Slice(Imf::FLOAT, reinterpret_cast<char *>(values.data()), sizeof(float),
                                              sizeof(float) * part.width));
        }
        Imf::InputPart reader(file, i);
        reader.setFrameBuffer(frame);
        reader.readPixels(window.min.y, window.max.y);
    }
    return part;
}

} // namespace orvane::examples
