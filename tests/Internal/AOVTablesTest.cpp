/*
 * Pins the fixed lookup tables behind AOV names: the two maps between feature names and enum
 * numbers, the display names of light-path rules, and the component codes. Every expected entry is
 * looked up by key and the map's size is compared with the expected count, so a missing, changed
 * or additional entry makes a test fail.
 */
#include "Internal/AOVTables.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(AovTables, FeatureNamesAndNumbersAreInverse) {
    const char *names[] = {"normal",        "albedo",        "depth",
                           "ao",            "crypto_prim",   "crypto_mat",
                           "custom_mask",   "motion_vector", "backward_motion_vector",
                           "volume_opacity", "p",            "debug"};
    // Asserted before the loop: with exactly 12 entries on each side and 12 distinct pairs found,
    // neither map can hold a stray alias.
    ASSERT_EQ(aov_type_to_name.size(), 12u);
    ASSERT_EQ(name_to_aov_type.size(), 12u);
    for (uint32_t i = 0; i < 12; ++i) {
        const auto type = static_cast<FEATURE_AOV_TYPE>(i);
        EXPECT_EQ(aov_type_to_name.at(type), names[i]);
        EXPECT_EQ(name_to_aov_type.at(names[i]), type);
    }
    for (const char *notFeature : {"Normal", "beauty", "background", "normal "})
        EXPECT_EQ(name_to_aov_type.count(notFeature), 0u) << notFeature;
    // at() on AOV_NOT_FEATURE would throw, so a lookup that may meet it has to test for presence
    // first.
    EXPECT_EQ(aov_type_to_name.count(AOV_NOT_FEATURE), 0u);
}

TEST(AovTables, DisplayNamesAndComponentCodes) {
    const std::pair<const char *, const char *> display[] = {
        {"beauty", "beauty"},
        {"diffuse_d_*", "diffuse direct"},
        {"specular_d_*", "specular direct"},
        {"diffuse_i_*", "diffuse indirect"},
        {"specular_i_*", "specular indirect"},
        {"emission_*", "emission"},
        {"volume_*", "volume"},
        {"transmission_*", "transmission"},
        {"sss_*", "subsurface"},
        {"background", "background"},
    };
    EXPECT_EQ(lpe_display_names.size(), std::size(display));
    for (const auto &[key, name] : display) EXPECT_EQ(lpe_display_names.at(key), name) << key;
    EXPECT_EQ(lpe_display_names.count("diffuse_d_key"), 0u) << "keys are literal rules, not patterns";

    const std::pair<const char *, uint32_t> codes[] = {{"diffuse", 0}, {"specular", 1}, {"transmission", 2},
                                                       {"sss", 3},     {"emission", 4}, {"volume", 5}};
    EXPECT_EQ(name_to_component.size(), std::size(codes));
    for (const auto &[component, code] : codes) EXPECT_EQ(name_to_component.at(component), code) << component;
}

} // namespace
} // namespace orvane
