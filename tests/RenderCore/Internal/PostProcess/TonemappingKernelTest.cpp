// The color conversions: which curve each pair gets and what it gives, run
// through compiled kernels, against values computed by hand from the curves.
#include "RenderCore/Internal/PostProcess/TonemappingKernel.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float4;
using CS = COLOR_SPACE;

// Compiles one kernel for each pair of color spaces, runs it on a single pixel and compares all
// four channels with the table. The rows cover the plain copies, the alpha view, the curves from
// linear and the tone-mapped paths from ACEScg. They also pin down the pairs that convert nothing.
TEST(TonemappingKernel, EachPairConvertsAsItsCurve) {
    struct Row {
        CS source, target;
        float4 in, out;
    };
    // Four different values, so swapped channels or a kept alpha cannot pass unnoticed.
    const float4 c{0.5f, 0.25f, 0.125f, 0.75f};
    // Small and negative inputs test the straight part of each curve: sRGB gives -0.5 * 12.92 =
    // -6.46, and Rec. 709 gives 0.01 * 4.5 = 0.045 and -1 * 4.5 = -4.5. Negative values are
    // therefore not clamped when the source is linear.
    const std::vector<Row> rows = {
        {CS::RAW, CS::RAW, c, {0.5f, 0.25f, 0.125f, 1.0f}},           // the copy sets alpha 1
        {CS::LINEAR, CS::LINEAR, c, {0.5f, 0.25f, 0.125f, 1.0f}},
        {CS::ACESCG, CS::LINEAR, c, {0.5f, 0.25f, 0.125f, 1.0f}},     // no primaries change
        {CS::LINEAR, CS::ACES_SRGB, c, {0.5f, 0.25f, 0.125f, 1.0f}},  // no tone mapping from linear
        {CS::RAW, CS::ALPHA, c, {0.75f, 0.75f, 0.75f, 1.0f}},
        {CS::ACESCG, CS::ALPHA, c, {0.75f, 0.75f, 0.75f, 1.0f}},
        {CS::LINEAR, CS::SRGB, {0.5f, 0.18f, -0.5f, 0.0f}, {0.735357f, 0.461356f, -6.46f, 1.0f}},
        {CS::LINEAR, CS::SRGB, float4{1.0f}, float4{1.0f}},
        {CS::LINEAR, CS::REC709, {1.0f, 0.5f, 0.01f, 0.0f}, {0.9995f, 0.705015f, 0.045f, 1.0f}},
        {CS::LINEAR, CS::REC709, {0.018f, -1.0f, 0.0f, 0.0f}, {0.0807479f, -4.5f, 0.0f, 1.0f}},
        {CS::ACESCG, CS::SRGB, c, {0.847051f, 0.505060f, 0.348983f, 1.0f}},
        {CS::ACESCG, CS::ACES_SRGB, float4{1.0f}, {0.808954f, 0.808954f, 0.808950f, 1.0f}},
        {CS::ACESCG, CS::ACES_SRGB, c, {0.733207f, 0.424487f, 0.266340f, 1.0f}},
        {CS::ACESCG, CS::REC709, c, {0.747115f, 0.454491f, 0.304588f, 1.0f}},
        {CS::RAW, CS::SRGB, c, {0.5f, 0.25f, 0.125f, 1.0f}}, // other sources copy
    };
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    compute::Buffer<float4> buffer(1);
    for (const Row &r : rows) {
        const std::string what = std::to_string(static_cast<int>(r.source)) + " -> " +
                                 std::to_string(static_cast<int>(r.target));
        buffer.write(0, r.in);
        // The pair is fixed when the kernel is built, not passed at dispatch, so each row compiles
        // its own shader.
        const ConversionShader shader = device.compile<1>(TonemappingKernel(r.source, r.target));
        // The same buffer is input and output, so this also shows that converting in place works.
        // The synchronize must come before the read, or the old pixel could be returned.
        stream << shader(buffer.view(), buffer.view()).dispatch(1u) << compute::synchronize();
        const float4 got = buffer.read(0);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], r.out[k], 2e-5f) << what << " channel " << k;
    }
}

} // namespace
} // namespace orvane
