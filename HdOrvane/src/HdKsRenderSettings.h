#pragma once
// How render-setting values are read (the fallbacks for other value types),
// and the delegate's own settings that no table of the core holds.

#include <pxr/base/vt/value.h>

#include <cstdint>
#include <optional>
#include <string>

namespace HdKsSettingReading {
// A bool, else false.
bool Bool(const PXR_NS::VtValue &value);
// A bool, or a 64-bit integer above 0.
bool BoolOrPositiveInt64(const PXR_NS::VtValue &value);
// An int, or a 64-bit integer's low 32 bits; else 0.
int32_t Int(const PXR_NS::VtValue &value);
// A float, or a double rounded to float; else 0.
float Float(const PXR_NS::VtValue &value);
// A float, else the value read strictly as a double.
float FloatElseDouble(const PXR_NS::VtValue &value);
// The target of "sampleCount": 2 to the power of the value, the exponent
// clamped to 0..16.
uint32_t SampleTarget(const PXR_NS::VtValue &value);

// "subdivisionLevel": the level USD's subdivision meshes (subdivisionScheme
// other than "none", without a level of the renderer's own attributes) are
// refined to, 0 (their control cages) to 15. The default, 2, turns every
// quad of a cage into 16: the refined faces' area is then within 6 % of the
// limit surface's for a cube of six quads and the silhouette within 1 % for
// the sphere UsdImaging makes; each further level divides that error by
// about four and multiplies memory and build time by four.
constexpr int32_t kDefaultSubdivisionLevel = 2;
constexpr const char *kSubdivisionLevelKey = "subdivisionLevel";
// The level a value gives: a whole number from 0 to 15 (int or 64-bit);
// nothing for anything else.
std::optional<int32_t> SubdivisionLevelOf(const PXR_NS::VtValue &value);

// The delegate's own settings that hosts give as text, from a command line
// or a file ("subdivisionLevel"): the Hydra value for `key`, or nothing when
// the delegate has no setting of that name (the core's settings take it).
// Throws std::invalid_argument, naming the setting, for a value it refuses.
std::optional<PXR_NS::VtValue> DelegateSettingFromText(const std::string &key, const std::string &text);
} // namespace HdKsSettingReading
