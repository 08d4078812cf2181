/*
 * Holds the definitions of the lookup tables that the header declares extern; being objects built
 * at start-up, they must not be read from another source file's static initialisers.
 */
#include "nodes/StaticTables.h"

namespace orvane::orvane_maya {

// A map iterates by key, not in the order written here: "AO" comes first, then "Albedo".
const std::map<std::string, std::string> aovDisplayNames = {
    {"Beauty", "beauty"},
    {"Diffuse Direct", "diffuse_d_*"},
    {"Specular Direct", "specular_d_*"},
    {"Diffuse Indirect", "diffuse_i_*"},
    {"Specular Indirect", "specular_i_*"},
    {"Emission", "emission_*"},
    {"Volume", "volume_*"},
    {"Transmission", "transmission_*"},
    {"SSS", "sss_*"},
    {"Background", "background"},
    {"Normal", "normal"},
    {"Albedo", "albedo"},
    {"Depth", "depth"},
    {"AO", "ao"},
    {"Crypto Prim", "crypto_prim"},
    {"Crypto Material", "crypto_mat"},
    {"Crypto Custom Mask", "custom_mask"},
    {"Motion Vector", "motion_vector"},
    {"Volume Opacity", "volume_opacity"},
    {"Position", "p"},
};

// A const map has no operator[], so look a type up with find; one that is not listed has no
// translation.
const std::unordered_map<std::string, std::string> assTypeTranslation = {
    {"standard_surface", "aiStandardSurface"}, {"image", "aiImage"},           {"normal_map", "aiNormalMap"},
    {"triplanar", "aiTriplanar"},              {"mix_shader", "aiMixShader"}, {"color_correct", "aiColorCorrect"},
};

// A character's position is its 6-bit value: 'A' is 0, 'a' 26, '0' 52 and '/' 63.
const std::string base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace orvane::orvane_maya
