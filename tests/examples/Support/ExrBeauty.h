#pragma once
// The beauty of an EXR the command-line hosts wrote (the unnamed "rgba"
// part), read back with OpenEXR (Support/ExrParts.h reads any part).

#include <orvane/compute/Vector.h>

#include "Support/ExrParts.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvane::examples {

// The beauty's channels of the EXR (the unnamed "rgba" part), stored as
// full floats, read back with OpenEXR, and every part name.
inline std::vector<std::vector<float>> ReadBeauty(const std::string &path, std::set<std::string> &partNames, int &w, int &h) {
    const std::map<std::string, test::ExrPart> parts = test::ReadExrParts(path);
    std::vector<std::vector<float>> rgb;
    for (const auto &[name, part] : parts) {
        partNames.insert(name);
        if (name != "rgba") continue;
        w = part.width;
        h = part.height;
        for (const char *channel : {"R", "G", "B"}) {
            const auto it = part.channels.find(channel);
            EXPECT_TRUE(it != part.channels.end() && part.types.at(channel) == Imf::FLOAT) << channel;
            rgb.push_back(it == part.channels.end() ? std::vector<float>(size_t(w) * h) : it->second);
        }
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

} // namespace orvane::examples
