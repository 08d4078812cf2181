#pragma once
// The vocabulary of arbitrary output variables: the feature AOVs by number and by
// name, the display names of the light-path AOV rules, and the codes of the
// light-path components. Filled while the library loads; afterwards they change
// only through subscript lookups of absent keys (which add an empty row), so
// readers that may subscript must not run alongside other readers.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

namespace orvane {

enum FEATURE_AOV_TYPE : uint32_t {
    AOV_NORMAL = 0,
    AOV_ALBEDO = 1,
    AOV_DEPTH = 2,
    AOV_AO = 3,
    AOV_CRYPTO_PRIM = 4,
    AOV_CRYPTO_MAT = 5,
    AOV_CUSTOM_MASK = 6,
    AOV_MOTION_VECTOR = 7,
    AOV_BACKWARD_MOTION_VECTOR = 8,
    AOV_VOLUME_OPACITY = 9,
    AOV_P = 10,
    AOV_DEBUG = 11,
    AOV_NOT_FEATURE = 12, // a name that is no feature AOV; never a table row
};

extern std::map<FEATURE_AOV_TYPE, std::string> aov_type_to_name;
extern std::unordered_map<std::string, FEATURE_AOV_TYPE> name_to_aov_type;
// Keys are the literal rule names ("diffuse_d_*"), not patterns.
extern std::map<std::string, std::string> lpe_display_names;
// The bit number of each light-path component in the path-classification mask:
// its mask bit is 1 << code.
extern std::unordered_map<std::string, uint32_t> name_to_component;

} // namespace orvane
