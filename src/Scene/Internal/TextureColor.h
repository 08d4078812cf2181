#pragma once
// The colour conversion of the texture nodes: a texel's colour space (by the
// name table of TextureColorSpaces.h) and the render's working space decide,
// while a plan is built, which of a few fixed conversions its steps apply.

#include "Internal/TextureColorSpaces.h"
#include "Internal/Utility/ColorTransform.h"

#include <cstdint>

namespace orvane {

enum class TextureConversion : uint32_t {
    NONE = 0,
    SRGB_TO_LINEAR,
    SRGB_TO_ACESCG,
    ACESCG_TO_LINEAR,
    LINEAR_TO_ACESCG,
};

// Texels of colour space `space` in a render whose working space is ACEScg
// (`acescg`) or linear Rec.709. `convertACEScg` is false for nodes that take
// ACEScg texels as they are in a linear render.
constexpr TextureConversion ChooseTextureConversion(COLOR_SPACE space, bool acescg, bool convertACEScg) noexcept {
    switch (space) {
        case COLOR_SPACE::SRGB: return acescg ? TextureConversion::SRGB_TO_ACESCG : TextureConversion::SRGB_TO_LINEAR;
        case COLOR_SPACE::ACESCG:
            return !acescg && convertACEScg ? TextureConversion::ACESCG_TO_LINEAR : TextureConversion::NONE;
        case COLOR_SPACE::LINEAR: return acescg ? TextureConversion::LINEAR_TO_ACESCG : TextureConversion::NONE;
        default: return TextureConversion::NONE;
    }
}

inline compute::float3 ConvertTextureColor(TextureConversion conversion, const compute::float3 &c) noexcept {
    switch (conversion) {
        case TextureConversion::SRGB_TO_LINEAR: return TransformColorSRGBToLinear(c);
        case TextureConversion::SRGB_TO_ACESCG: return TransformColorLinearToACEScg(TransformColorSRGBToLinear(c));
        case TextureConversion::ACESCG_TO_LINEAR: return TransformColorACEScgToLinear(c);
        case TextureConversion::LINEAR_TO_ACESCG: return TransformColorLinearToACEScg(c);
        default: return c;
    }
}

} // namespace orvane
