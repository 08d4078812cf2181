#pragma once
// How an image texture reads a coordinate outside [0, 1], per axis, as USD
// and most texture formats name the modes: "repeat" tiles the image (the
// default), "mirror" tiles it mirrored every other period, "clamp" holds
// the edge texels, "black" reads transparent black (0, 0, 0, 0). The wrap is
// applied to the coordinate the lookup receives, so it commutes with any
// flip of the coordinate done before (1 - v wraps as v does).

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace orvane {

enum class TextureWrap : uint32_t { Repeat = 0, Mirror = 1, Clamp = 2, Black = 3 };

// The mode of a name ("repeat", "periodic", "mirror", "clamp", "black");
// Repeat for an empty name. False (and Repeat) for a name outside the list.
inline bool TextureWrapFromName(const std::string &name, TextureWrap &wrap) {
    wrap = TextureWrap::Repeat;
    if (name.empty() || name == "repeat" || name == "periodic") return true;
    if (name == "mirror") wrap = TextureWrap::Mirror;
    else if (name == "clamp") wrap = TextureWrap::Clamp;
    else if (name == "black") wrap = TextureWrap::Black;
    else return false;
    return true;
}

// The coordinate of one axis brought into [0, 1] by the mode; `outside` is
// set when the mode is Black and x lies outside [0, 1]. NaN reads as 0.
inline float WrapTextureCoordinate(TextureWrap wrap, float x, bool &outside) noexcept {
    if (!(x == x)) return 0.0f;
    switch (wrap) {
        case TextureWrap::Mirror: {
            // Period 2: [0, 1] as it is, (1, 2) mirrored.
            const float t = x - 2.0f * std::floor(0.5f * x);
            return t > 1.0f ? 2.0f - t : t;
        }
        case TextureWrap::Clamp: return std::clamp(x, 0.0f, 1.0f);
        case TextureWrap::Black:
            if (x < 0.0f || x > 1.0f) outside = true;
            return std::clamp(x, 0.0f, 1.0f);
        default: return compute::fract(x);
    }
}

// Both axes; the modes packed as u | v << 8.
inline compute::float2 WrapTextureCoordinates(uint32_t packed, compute::float2 uv, bool &outside) noexcept {
    return compute::float2{WrapTextureCoordinate(static_cast<TextureWrap>(packed & 0xFFu), uv.x, outside),
                           WrapTextureCoordinate(static_cast<TextureWrap>((packed >> 8) & 0xFFu), uv.y, outside)};
}

} // namespace orvane
