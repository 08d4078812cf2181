/*
 * Looks names up in the shared AOV tables and composes the two numbered kinds, cryptomatte ranks
 * and per-light debug AOVs. A failed lookup gives a fallback value, not an error.
 */
#include "Internal/AOVNames.h"

#include "Internal/Utility/StringUtils.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace orvane {

const char *AOVName(FEATURE_AOV_TYPE type) {
    const auto it = aov_type_to_name.find(type);
    return it != aov_type_to_name.end() ? it->second.c_str() : "";
}

const char *AOVName(const std::string &name) {
    const auto it = lpe_display_names.find(name);
    return it != lpe_display_names.end() ? it->second.c_str() : name.c_str();
}

const char *CryptomatteAuxName(FEATURE_AOV_TYPE type, int rank) {
    // Per thread, so that the host thread and a preparation thread never
    // overwrite each other's result.
    thread_local std::string text;
    // The buffer is rebuilt from the start, so an earlier result on this thread changes here.
    text = AOVName(type);
    text += '0';
    text += std::to_string(rank);
    return text.c_str();
}

bool IsFeatureAOV(const std::string &name) { return name_to_aov_type.find(name) != name_to_aov_type.end(); }

FEATURE_AOV_TYPE ParseAOVType(const std::string &name) {
    const auto it = name_to_aov_type.find(name);
    return it != name_to_aov_type.end() ? it->second : AOV_NOT_FEATURE;
}

std::string PerLightDebugAOV(uint32_t light) { return utility::Numbered(kPerLightDebugAOVPrefix, light); }

bool IsPerLightDebugAOV(const std::string &name) {
    const std::string_view prefix = kPerLightDebugAOVPrefix;
    // The size test comes first because all_of is true for an empty range: "debug_" fails,
    // "debug_12" passes, "debug_1a" fails. The cast keeps negative chars out of isdigit, where
    // they are undefined.
    return name.size() > prefix.size() && name.starts_with(prefix) &&
           std::all_of(name.begin() + long(prefix.size()), name.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

} // namespace orvane
