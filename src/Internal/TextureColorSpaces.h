#pragma once
// The color spaces of images and the table of color-space names that texture
// nodes accept.

#include <cstdint>
#include <string>
#include <unordered_map>

namespace orvane {

enum class COLOR_SPACE : uint32_t {
    RAW = 0,       // values taken as they are
    SRGB = 1,      // sRGB-encoded
    ACESCG = 2,    // linear, AP1 primaries
    REC709 = 3,    // Rec.709 display encoding
    LINEAR = 4,    // linear, Rec.709 / sRGB primaries
    ALPHA = 5,     // the alpha channel shown as grey (a target only)
    ACES_SRGB = 6, // ACES-fitted tone mapping with the sRGB curve (a target only)
};

// Texture color-space names, exact and case-sensitive; they map onto RAW, SRGB,
// ACESCG and LINEAR only. Filled at load, only searched afterwards.
extern const std::unordered_map<std::string, COLOR_SPACE> color_space_aliases;

// The color space of a name of the table; RAW for a name that is not in it.
COLOR_SPACE ColorSpaceFromAlias(const std::string &name);

} // namespace orvane
