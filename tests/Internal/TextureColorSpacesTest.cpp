/*
 * Checks the lookup from texture color space names to COLOR_SPACE values, row by row against a
 * full copy of the alias table.
 */
#include "Internal/TextureColorSpaces.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(TextureColorSpaces, AliasesAreExactAndCaseSensitive) {
    const std::pair<const char *, COLOR_SPACE> rows[] = {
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
    // Equal sizes make an alias added without a row here fail.
    EXPECT_EQ(color_space_aliases.size(), std::size(rows));
    for (const auto &[alias, space] : rows) EXPECT_EQ(ColorSpaceFromAlias(alias), space) << alias;
    EXPECT_EQ(color_space_aliases.count("SRGB"), 0u);
    // RAW is the fallback for unknown names, so a miscapitalized name is not reported.
    EXPECT_EQ(ColorSpaceFromAlias("SRGB"), COLOR_SPACE::RAW);
    EXPECT_EQ(ColorSpaceFromAlias("LINEAR"), COLOR_SPACE::RAW);
    // Pins the enumerator's numeric value, which reordering the enum could change.
    EXPECT_EQ(static_cast<uint32_t>(COLOR_SPACE::LINEAR), 4u);
}

} // namespace
} // namespace orvane
