#pragma once
// An upright image of one colour per quarter (red and green over blue and
// yellow, as stored from the file's top row), so that a turned or mirrored
// image shows, and how a picture of a square textured with it (uv (0, 0) at
// its lower-left corner) is read back: each quarter of the square must show
// the image's quarter at the same place, as every host puts uv (0, 0) at an
// image's lower-left corner.

#include "RenderCore/Support/TextureFiles.h"

#include <orvane/compute/Vector.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace orvane::test {

enum Quarter { quarterRed, quarterGreen, quarterBlue, quarterYellow, quarterUnclear };
inline constexpr const char *kQuarterNames[] = {"red", "green", "blue", "yellow", "unclear"};

// Written once per test program.
inline const std::string &QuartersTexture() {
    static const TempFolder folder;
    static const std::string path = WriteTexture(folder, "quarters.png", [](uint32_t x, uint32_t y) {
        static constexpr std::array<uint8_t, 3> colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
        return colours[(y < 4 ? 0 : 2) + (x < 4 ? 0 : 1)];
    });
    return path;
}

// Which quarter colour a lit patch shows: the channels above a third of the
// brightest one are the colour's (a light's slight tint and a surface's
// small white specular stay below that).
inline Quarter ClassifyQuarter(const compute::float4 &c) {
    const float top = std::max({c.x, c.y, c.z});
    if (!(top > 0.0f)) return quarterUnclear;
    const bool r = c.x > top / 3.0f, g = c.y > top / 3.0f, b = c.z > top / 3.0f;
    if (r && !g && !b) return quarterRed;
    if (!r && g && !b) return quarterGreen;
    if (!r && !g && b) return quarterBlue;
    if (r && g && !b) return quarterYellow;
    return quarterUnclear;
}

// The square covers pixels [lo, hi) along both axes of a `width`-wide
// picture (rows from its lower edge); each of its quarters, averaged over its
// middle half, shows its own quarter of the image.
inline void ExpectUprightQuarters(const std::vector<compute::float4> &picture, int width, int lo, int hi) {
    ASSERT_EQ(picture.size() % size_t(width), 0u);
    const int half = (hi - lo) / 2, inset = half / 4;
    const char *where[] = {"upper left", "upper right", "lower left", "lower right"};
    const Quarter expected[] = {quarterRed, quarterGreen, quarterBlue, quarterYellow};
    for (int k = 0; k < 4; ++k) {
        const int x0 = lo + (k % 2) * half + inset, y0 = lo + (k < 2 ? half : 0) + inset;
        compute::float4 sum{0.0f};
        for (int y = y0; y < y0 + half - 2 * inset; ++y)
            for (int x = x0; x < x0 + half - 2 * inset; ++x) sum = sum + picture.at(size_t(y) * size_t(width) + size_t(x));
        const Quarter seen = ClassifyQuarter(sum);
        EXPECT_EQ(seen, expected[k]) << where[k] << " shows " << kQuarterNames[seen] << ", not "
                                     << kQuarterNames[expected[k]];
    }
}

} // namespace orvane::test
