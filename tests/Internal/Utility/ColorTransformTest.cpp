/*
 * Checks color conversions against known values: the ACEScg and linear matrices, the sRGB transfer
 * curve, and two separate mappings from temperature to RGB. Exact comparisons mark results that
 * must not drift by even one rounding step, while the others allow a small tolerance.
 */
#include "Internal/Utility/ColorTransform.h"

#include <gtest/gtest.h>

using namespace orvane;
using compute::float3;

namespace {
// Compares channel by channel, so a failure shows which one is off; the text in "what" identifies
// the case.
void expect_near(float3 a, float3 b, float eps, const std::string &what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}
} // namespace

TEST(ColorTransform, GamutMatricesKeepWhiteAndInvertEachOther) {
    // Equal channels must stay equal through the change of primaries, or neutral greys would pick
    // up a tint.
    expect_near(TransformColorACEScgToLinear(float3{1.0f}), float3{1.0f}, 2e-6f, "white to linear");
    expect_near(TransformColorLinearToACEScg(float3{1.0f}), float3{1.0f}, 2e-6f, "white to ACEScg");
    for (const float3 c : {float3{1, 0, 0}, float3{0.2f, 0.7f, 0.1f}, float3{0, 0, 3}}) {
        expect_near(TransformColorACEScgToLinear(TransformColorLinearToACEScg(c)), c, 1e-4f, "round trip");
    }
    // Out-of-gamut colors pass through unclamped.
    EXPECT_LT(TransformColorACEScgToLinear(float3{0, 1, 0}).x, 0.0f);
}

TEST(ColorTransform, SrgbTransferFunctionBothWays) {
    const float3 edge = TransformColorLinearToSRGB(float3{0.0031308f, 1.0f, -0.5f});
    // The threshold itself belongs to the linear segment, so the result is exactly 12.92 times the
    // input. Negative input takes that segment too, as a power of a negative number would give
    // NaN.
    EXPECT_EQ(edge.x, 12.92f * 0.0031308f);
    EXPECT_NEAR(edge.y, 1.0f, 1e-6f);
    EXPECT_EQ(edge.z, 12.92f * -0.5f);
    const float3 dec = TransformColorSRGBToLinear(float3{0.04045f, 1.0f, -0.5f});
    EXPECT_NEAR(dec.x, 0.0031308f, 1e-7f);
    EXPECT_NEAR(dec.y, 1.0f, 1e-6f);
    // 0.07739938 is 1/12.92, the slope of the decoding curve's linear part.
    EXPECT_EQ(dec.z, -0.5f * 0.07739938f);
    for (float v = 0.0f; v <= 1.0f; v += 0.01f) {
        EXPECT_NEAR(TransformColorSRGBToLinear(TransformColorLinearToSRGB(float3{v})).x, v, 2e-6f) << v;
    }
}

// sRGB texels of 0 and 255 decode to 0 and 1 exactly, as raw ones do.
TEST(ColorTransform, SrgbDecodingKeepsTheEndsExact) {
    const float3 ends = TransformColorSRGBToLinear(float3{0.0f, 255.0f / 255.0f, 0.0f / 255.0f});
    EXPECT_EQ(ends.x, 0.0f);
    EXPECT_EQ(ends.y, 1.0f);
    EXPECT_EQ(ends.z, 0.0f);
}

TEST(ColorTransform, ColorTemperatureToRgbValues) {
    struct Case { float kelvin; float3 rgb; };
    // Temperatures are clamped: 1000 gives the 1667 color and 40000 the 25000 color. NaN ends up
    // at the low end instead of spreading into the result.
    const Case cases[] = {{1000, {1, 0.6967f, 0.6320f}},   {1667, {1, 0.6967f, 0.6320f}},
                          {3000, {1, 0.7172f, 0.5414f}},   {6500, {1, 0.9436f, 0.9928f}},
                          {10000, {0.7884f, 0.8347f, 1}},  {25000, {0.9066f, 0.9269f, 1}},
                          {40000, {0.9066f, 0.9269f, 1}},  {NAN, {1, 0.6967f, 0.6320f}}};
    for (const Case &c : cases) expect_near(ColorTemperatureToRGB(c.kelvin), c.rgb, 1e-4f, std::to_string(c.kelvin));
}

TEST(ColorTransform, BlackbodySplineThroughTheTable) {
    struct Case { float kelvin; float3 rgb; float eps; };
    // The table runs from 1000 to 10000, and temperatures outside it take the color of the nearest
    // end.
    const Case cases[] = {{500, {1, 0.02749f, 0}, 1e-6f},          {1000, {1, 0.02749f, 0}, 1e-6f},
                          {3000, {1, 0.476725f, 0.153601f}, 1e-5f}, {6500, {1, 0.942771f, 0.991642f}, 1e-5f},
                          {10000, {0.609681f, 0.695588f, 1}, 1e-6f}, {20000, {0.609681f, 0.695588f, 1}, 1e-6f}};
    for (const Case &c : cases) expect_near(BlackbodyTemperatureToRGB(c.kelvin), c.rgb, c.eps, std::to_string(c.kelvin));
    // The spline overshoots slightly between table points, and the result is not clamped: blue
    // dips below 0 here and rises above 1 at 6750.
    EXPECT_NEAR(BlackbodyTemperatureToRGB(1250).z, -0.0005f, 2e-4f);
    EXPECT_NEAR(BlackbodyTemperatureToRGB(6750).z, 1.0031f, 2e-4f);
}
