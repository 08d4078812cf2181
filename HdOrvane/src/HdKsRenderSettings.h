#pragma once
// How render-setting values are read (the fallbacks for other value types).

#include <pxr/base/vt/value.h>

#include <cstdint>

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
} // namespace HdKsSettingReading
