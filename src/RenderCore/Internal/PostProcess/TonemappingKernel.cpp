/*
 * Picks a tone curve for a pair of color spaces and applies it to one pixel. ToneCurveOf makes the
 * choice once, when a kernel is built, and ApplyToneCurve then runs that curve for each element.
 * The functions share no state. The stored alpha matters just for the alpha view; every result has
 * alpha 1.
 */
#include "RenderCore/Internal/PostProcess/TonemappingKernel.h"

#include "Internal/Utility/ColorTransform.h"

#include <cmath>

namespace orvane {

using namespace compute;

ToneCurve ToneCurveOf(COLOR_SPACE source, COLOR_SPACE target) noexcept {
    if (target == COLOR_SPACE::ALPHA) return ToneCurve::ALPHA_VIEW;
    if (source == COLOR_SPACE::LINEAR) {
        if (target == COLOR_SPACE::SRGB) return ToneCurve::SRGB;
        if (target == COLOR_SPACE::REC709) return ToneCurve::REC709;
        return ToneCurve::COPY;
    }
    // Unlike the LINEAR block, this one falls through for other targets, so ACESCG to RAW ends at
    // the COPY below.
    if (source == COLOR_SPACE::ACESCG) {
        if (target == COLOR_SPACE::SRGB) return ToneCurve::ACESCG_TO_SRGB;
        if (target == COLOR_SPACE::ACES_SRGB) return ToneCurve::ACES_FITTED_SRGB;
        if (target == COLOR_SPACE::REC709) return ToneCurve::ACES_FITTED_REC709;
    }
    return ToneCurve::COPY;
}

float Rec709Encode(float x) noexcept {
    // Both branches are formed and the comparison picks one, as a GPU would.
    const float lo = 4.5f * x;
    // For a negative x this power is NaN, but the comparison then picks lo, so the result is
    // simply 4.5 x.
    const float hi = 1.099f * std::pow(x, 0.45f) - 0.0995f;
    return x < 0.018f ? lo : hi;
}

float3 AcesFitted(const float3 &c) noexcept {
    // Each row sums to 1, so grey stays grey: (1, 1, 1) passes unchanged, the curve makes each
    // component about 0.619, and the last matrix, whose rows also sum to about 1, keeps it there.
    const float3 v{0.970889f * c.x + 0.026963f * c.y + 0.002148f * c.z,
                   0.010889f * c.x + 0.986963f * c.y + 0.002148f * c.z,
                   0.010889f * c.x + 0.026963f * c.y + 0.962148f * c.z};
    float3 f;
    for (size_t k = 0; k < 3; ++k)
        f[k] = (v[k] * (v[k] + 0.0245786f) - 0.000090537f) / (v[k] * (0.983729f * v[k] + 0.4329510f) + 0.238081f);
    return float3{1.60475f * f.x - 0.53108f * f.y - 0.07367f * f.z,
                  -0.10208f * f.x + 1.10813f * f.y - 0.00605f * f.z,
                  -0.00327f * f.x - 0.07276f * f.y + 1.07602f * f.z};
}

float4 ApplyToneCurve(ToneCurve curve, const float4 &p) noexcept {
    const float3 c = p.xyz();
    switch (curve) {
    case ToneCurve::ALPHA_VIEW: return float4{p.w, p.w, p.w, 1.0f};
    case ToneCurve::SRGB: return float4{TransformColorLinearToSRGB(c), 1.0f};
    case ToneCurve::REC709: return float4{Rec709Encode(c.x), Rec709Encode(c.y), Rec709Encode(c.z), 1.0f};
    case ToneCurve::ACESCG_TO_SRGB: return float4{TransformColorLinearToSRGB(TransformColorACEScgToLinear(c)), 1.0f};
    case ToneCurve::ACES_FITTED_SRGB: return float4{TransformColorLinearToSRGB(AcesFitted(c)), 1.0f};
    case ToneCurve::ACES_FITTED_REC709: {
        const float3 t = AcesFitted(c);
        constexpr float e = 1.0f / 2.4f;
        return float4{std::pow(t.x, e), std::pow(t.y, e), std::pow(t.z, e), 1.0f};
    }
    case ToneCurve::COPY: break;
    }
    return float4{c, 1.0f};
}

} // namespace orvane
