/*
 * Maps the color-space names that textures use to COLOR_SPACE values through one constant table.
 */
#include "Internal/TextureColorSpaces.h"

namespace orvane {

const std::unordered_map<std::string, COLOR_SPACE> color_space_aliases = {
    {"srgb", COLOR_SPACE::SRGB},
    {"sRGB", COLOR_SPACE::SRGB},
    {"Utility - sRGB - Texture", COLOR_SPACE::SRGB},
    {"Utility - Linear - sRGB", COLOR_SPACE::LINEAR},
    {"linear", COLOR_SPACE::LINEAR},
    {"Linear", COLOR_SPACE::LINEAR},
    {"raw", COLOR_SPACE::RAW},
    {"Raw", COLOR_SPACE::RAW},
    {"Utility - Raw", COLOR_SPACE::RAW},
    {"ACEScg", COLOR_SPACE::ACESCG},
};

COLOR_SPACE ColorSpaceFromAlias(const std::string &name) {
    // The match is exact, so "SRGB" is not found and gives RAW, although "srgb" and "sRGB" both
    // give SRGB.
    const auto it = color_space_aliases.find(name);
    return it == color_space_aliases.end() ? COLOR_SPACE::RAW : it->second;
}

} // namespace orvane
