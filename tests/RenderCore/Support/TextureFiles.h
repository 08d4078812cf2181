#pragma once
// Small 8-bit image files that render tests write and then look for in their
// pictures.

#include "Internal/Support/TempFolder.h"

#include <pixkit/Image.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace orvane::test {

// A texture of `width` x `height` texels (8 x 8 by default), `texel`(x, y)
// each (y counts rows from the file's first, its top row), written to `file`
// in `folder`.
inline std::string WriteTexture(const TempFolder &folder, const char *file,
                                const std::function<std::array<uint8_t, 3>(uint32_t, uint32_t)> &texel,
                                uint32_t width = 8, uint32_t height = 8) {
    image::RawImageData texture;
    texture.width = width;
    texture.height = height;
    texture.fileChannels = 4;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            for (uint8_t v : texel(x, y)) texture.pixels.push_back(v);
            texture.pixels.push_back(255);
        }
    const std::string path = folder.Path(file);
    EXPECT_TRUE(image::SaveImage(path, texture, 4u, 1u)) << path;
    return path;
}

} // namespace orvane::test
