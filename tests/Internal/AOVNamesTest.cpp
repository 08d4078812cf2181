// Host-side AOV names: feature types, display names of light-path rules and
// the cryptomatte layer names.

#include "Internal/AOVNames.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

TEST(AOVNames, LookupsAndTheirFallbacks) {
    struct Case {
        std::string name;
        FEATURE_AOV_TYPE type;
        std::string shown;
    };
    const Case cases[] = {
        {"beauty", AOV_NOT_FEATURE, "beauty"},          // not a feature AOV
        {"Normal", AOV_NOT_FEATURE, "Normal"},          // case matters
        {"p", AOV_P, "p"},
        {"crypto_mat", AOV_CRYPTO_MAT, "crypto_mat"},
        {"diffuse_d_*", AOV_NOT_FEATURE, "diffuse direct"},
        {"diffuse_d_key", AOV_NOT_FEATURE, "diffuse_d_key"}, // a group rule has no display name
        {"sss_*", AOV_NOT_FEATURE, "subsurface"},
        {"background", AOV_NOT_FEATURE, "background"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ParseAOVType(c.name), c.type) << c.name;
        EXPECT_EQ(IsFeatureAOV(c.name), c.type != AOV_NOT_FEATURE) << c.name;
        EXPECT_EQ(std::string(AOVName(c.name)), c.shown) << c.name;
    }
    for (uint32_t t = 0; t < 12; ++t)
        EXPECT_EQ(ParseAOVType(AOVName(static_cast<FEATURE_AOV_TYPE>(t))), static_cast<FEATURE_AOV_TYPE>(t));
    EXPECT_STREQ(AOVName(AOV_NOT_FEATURE), "");
    EXPECT_STREQ(AOVName(static_cast<FEATURE_AOV_TYPE>(99)), "");
}

TEST(AOVNames, CryptomatteLayerNames) {
    struct Case {
        FEATURE_AOV_TYPE type;
        int rank;
        const char *name;
    };
    const Case cases[] = {{AOV_CRYPTO_PRIM, 0, "crypto_prim00"}, {AOV_CRYPTO_MAT, 1, "crypto_mat01"},
                          {AOV_CRYPTO_MAT, 10, "crypto_mat010"}, {AOV_CRYPTO_PRIM, -1, "crypto_prim0-1"},
                          {AOV_NOT_FEATURE, 2, "02"}};
    for (const Case &c : cases) EXPECT_STREQ(CryptomatteAuxName(c.type, c.rank), c.name);
    // One result buffer: the next call overwrites the text behind the first pointer.
    const char *first = CryptomatteAuxName(AOV_CRYPTO_MAT, 1);
    CryptomatteAuxName(AOV_CRYPTO_PRIM, 2);
    EXPECT_STREQ(first, "crypto_prim02");
}

} // namespace
} // namespace orvane
