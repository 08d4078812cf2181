#pragma once
// The color-space conversions that end the post-process chain: one kernel
// per (source, target) pair over a float4 buffer, thread i converting element
// i from the input into the output (the stack passes one buffer as both).
// Every kernel writes alpha 1, except where noted, and none clamps.
//
// Choice by pair, tested in this order:
//   target ALPHA, any source         alpha view (a, a, a, 1)
//   LINEAR  -> SRGB / REC709         the sRGB / Rec.709 transfer curve
//   ACESCG  -> SRGB                  AP1 to Rec.709 primaries, then the sRGB curve
//   ACESCG  -> ACES_SRGB / REC709    ACES-fitted tone curve, then the sRGB curve /
//                                    the power 1 / 2.4
//   anything else                    copy (r, g, b, 1)
// so ACESCG -> LINEAR is a copy, and LINEAR -> ACES_SRGB maps no tone.

#include "Internal/TextureColorSpaces.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Kernel.h>

#include <cstdint>

namespace orvane {

enum class ToneCurve : uint32_t {
    COPY,
    ALPHA_VIEW,
    SRGB,
    REC709,
    ACESCG_TO_SRGB,
    ACES_FITTED_SRGB,
    ACES_FITTED_REC709,
};

// The curve of a pair, by the table above.
ToneCurve ToneCurveOf(COLOR_SPACE source, COLOR_SPACE target) noexcept;

// Per color: the Rec.709 transfer curve with its offset 0.0995 (not the
// 0.099 of ITU-R BT.709): 4.5 x below 0.018, else 1.099 x^0.45 - 0.0995.
float Rec709Encode(float x) noexcept;
// The fitted ACES reference rendering on AP1 colors: the saturation matrix,
// the fitted curve (v (v + 0.0245786) - 0.000090537) / (v (0.983729 v +
// 0.4329510) + 0.238081) per component, and the matrix back to Rec.709.
compute::float3 AcesFitted(const compute::float3 &c) noexcept;
// One element through a curve.
compute::float4 ApplyToneCurve(ToneCurve curve, const compute::float4 &p) noexcept;

// The kernel of a pair, for Device::compile<1>: the curve is fixed when the
// kernel is built.
struct TonemappingKernelBody {
    ToneCurve curve;
    void operator()(compute::BufferView<compute::float4> input, compute::BufferView<compute::float4> output) const {
        const compute::uint i = compute::dispatch_x();
        output.write(i, ApplyToneCurve(curve, input.read(i)));
    }
};

inline TonemappingKernelBody TonemappingKernel(COLOR_SPACE source, COLOR_SPACE target) noexcept {
    return TonemappingKernelBody{ToneCurveOf(source, target)};
}

using ConversionShader =
    compute::Shader<1, compute::BufferView<compute::float4>, compute::BufferView<compute::float4>>;

// The key of a pair in a cache of conversions: source << 16 | target.
constexpr uint32_t ConversionKey(COLOR_SPACE source, COLOR_SPACE target) noexcept {
    return static_cast<uint32_t>(source) << 16u | static_cast<uint32_t>(target);
}

} // namespace orvane
