#pragma once
// An EXR file read back with OpenEXR, as a reader other than ours sees it:
// every part by its name, each with its size, its channels as floats in the
// file's row order, the pixel type each channel is stored in, and the
// string attributes of its header.

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputPart.h>
#include <OpenEXR/ImfMultiPartInputFile.h>
#include <OpenEXR/ImfStringAttribute.h>

#include <map>
#include <string>
#include <vector>

namespace orvane::test {

struct ExrPart {
    int width = 0, height = 0;
    std::map<std::string, std::vector<float>> channels;
    std::map<std::string, Imf::PixelType> types;
    std::map<std::string, std::string> strings;
};

inline std::map<std::string, ExrPart> ReadExrParts(const std::string &path) {
    Imf::MultiPartInputFile file(path.c_str());
    std::map<std::string, ExrPart> parts;
    for (int i = 0; i < file.parts(); ++i) {
        const Imf::Header &header = file.header(i);
        ExrPart &part = parts[header.name()];
        for (auto a = header.begin(); a != header.end(); ++a)
            if (const auto *text = dynamic_cast<const Imf::StringAttribute *>(&a.attribute()))
                part.strings[a.name()] = text->value();
        const Imath::Box2i window = header.dataWindow();
        part.width = window.max.x - window.min.x + 1;
        part.height = window.max.y - window.min.y + 1;
        // The files the system writes have their data window at (0, 0),
        // where the slices start.
        Imf::FrameBuffer frame;
        for (auto c = header.channels().begin(); c != header.channels().end(); ++c) {
            part.types[c.name()] = c.channel().type;
            std::vector<float> &values = part.channels[c.name()];
            values.assign(size_t(part.width) * part.height, 0.0f);
            frame.insert(c.name(), Imf::Slice(Imf::FLOAT, reinterpret_cast<char *>(values.data()),
                                              sizeof(float), sizeof(float) * part.width));
        }
        Imf::InputPart reader(file, i);
        reader.setFrameBuffer(frame);
        reader.readPixels(window.min.y, window.max.y);
    }
    return parts;
}

} // namespace orvane::test
