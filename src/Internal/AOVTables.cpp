/*
 * Defines the tables that turn AOV and light-path names into numbers, names or display text. The
 * first two mirror each other, so a feature AOV needs a row in both.
 */
#include "Internal/AOVTables.h"

namespace orvane {

std::map<FEATURE_AOV_TYPE, std::string> aov_type_to_name = {
    {AOV_NORMAL, "normal"},
    {AOV_ALBEDO, "albedo"},
    {AOV_DEPTH, "depth"},
    {AOV_AO, "ao"},
    {AOV_CRYPTO_PRIM, "crypto_prim"},
    {AOV_CRYPTO_MAT, "crypto_mat"},
    {AOV_CUSTOM_MASK, "custom_mask"},
    {AOV_MOTION_VECTOR, "motion_vector"},
    {AOV_BACKWARD_MOTION_VECTOR, "backward_motion_vector"},
    {AOV_VOLUME_OPACITY, "volume_opacity"},
    {AOV_P, "p"},
    {AOV_DEBUG, "debug"},
};

// A subscript on an absent name yields 0, which equals AOV_NORMAL, so test membership with find or
// count.
std::unordered_map<std::string, FEATURE_AOV_TYPE> name_to_aov_type = {
    {"normal", AOV_NORMAL},
    {"albedo", AOV_ALBEDO},
    {"depth", AOV_DEPTH},
    {"ao", AOV_AO},
    {"crypto_prim", AOV_CRYPTO_PRIM},
    {"crypto_mat", AOV_CRYPTO_MAT},
    {"custom_mask", AOV_CUSTOM_MASK},
    {"motion_vector", AOV_MOTION_VECTOR},
    {"backward_motion_vector", AOV_BACKWARD_MOTION_VECTOR},
    {"volume_opacity", AOV_VOLUME_OPACITY},
    {"p", AOV_P},
    {"debug", AOV_DEBUG},
};

// Sorted by key, so iteration starts at "background", not in the order written here.
std::map<std::string, std::string> lpe_display_names = {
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

// Codes must stay distinct: "sss" is 3, so its mask is 1 << 3 = 8.
std::unordered_map<std::string, uint32_t> name_to_component = {
    {"diffuse", 0}, {"specular", 1}, {"transmission", 2}, {"sss", 3}, {"emission", 4}, {"volume", 5},
};

} // namespace orvane
