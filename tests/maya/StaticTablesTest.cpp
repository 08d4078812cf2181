// The plug-in's constant tables.

#include "nodes/KestraNode.h"
#include "nodes/StaticTables.h"

#include <gtest/gtest.h>

namespace orvane::orvane_maya {
namespace {

// Pins the constant tables by their total size and by sampled entries: a lost or added row shows
// in the count, a changed sample in its own check. The second test does the same for the type
// translation and the base-64 alphabet, then fixes the ids of four node types.
TEST(StaticTables, AOVDisplayNames) {
    EXPECT_EQ(aovDisplayNames.size(), 20u);
    const std::pair<const char *, const char *> rows[] = {
        {"Crypto Material", "crypto_mat"}, {"Position", "p"},          {"Crypto Custom Mask", "custom_mask"},
        {"Diffuse Direct", "diffuse_d_*"}, {"Volume", "volume_*"},     {"Motion Vector", "motion_vector"},
    };
    // `at` throws on a missing key, so a renamed display name fails the test here instead of
    // comparing an empty token.
    for (const auto &[display, token] : rows) EXPECT_EQ(aovDisplayNames.at(display), token) << display;
    EXPECT_FALSE(aovDisplayNames.count("beauty")) << "tokens and other capitalisations are no keys";
    EXPECT_FALSE(aovDisplayNames.count("diffuse direct"));
}

TEST(StaticTables, AssTypesAlphabetAndNodeIds) {
    EXPECT_EQ(assTypeTranslation.size(), 6u);
    EXPECT_EQ(assTypeTranslation.at("standard_surface"), "aiStandardSurface");
    EXPECT_EQ(assTypeTranslation.at("color_correct"), "aiColorCorrect");
    // Fatal on purpose: the indexing and `substr(62)` below need the full length.
    ASSERT_EQ(base64Alphabet.size(), 64u);
    EXPECT_EQ(base64Alphabet[0], 'A');
    EXPECT_EQ(base64Alphabet[26], 'a');
    EXPECT_EQ(base64Alphabet[52], '0');
    EXPECT_EQ(base64Alphabet.substr(62), "+/");
    EXPECT_EQ(KestraNode::KestraRandomColorId.id(), 0x80009u);
    EXPECT_EQ(KestraNode::KestraCompositeId.id(), 0x80010u) << "0x8000A to 0x8000F are skipped";
    EXPECT_EQ(KestraNode::GemSurfaceId.id(), 0x80006u);
    EXPECT_EQ(KestraNode::KestraAmbientOcclusionId.id(), 0x80017u);
}

} // namespace
} // namespace orvane::orvane_maya
