/*
 * Runs the film normalization shaders on a few pixels with known weights and reads the results
 * back. The fixture stores the weights in the film once, and its tests then load a separate image
 * and run normalize followed by unnormalize over it in place, so the second shader works on the
 * output of the first. The beauty kernel is tested without the fixture because it takes no image:
 * it reads and writes the AOVs registered in the layout.
 */
#include "Integrator/Internal/Kernels/Film/NormalizationKernels.h"

#include "Integrator/Internal/IntegratorTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace orvane {
namespace {

using compute::float4;

// value is an accumulated sum, so the pixel's mean is value / weight. Its fourth component
// deliberately differs from the weight, which shows whether a shader overwrites alpha or scales
// it.
struct PixelCase {
    float4 value;
    float weight;
};

// Weights 0 (never sampled), 1, fractional and large.
const std::vector<PixelCase> kPixels = {
    {float4{3.0f, 1.5f, 0.25f, 7.0f}, 0.0f},
    {float4{1.0f, 2.0f, 3.0f, 0.5f}, 1.0f},
    {float4{0.3f, 0.6f, 0.9f, 0.1f}, 0.3f},
    {float4{250.0f, 125.0f, 0.0f, 9.0f}, 500.0f},
};

class NormalizationKernelsTest : public ::testing::Test {
protected:
    // AOVs are registered before Finish, which yields the film that the kernels are built on. The
    // image has one element per weight, so index i means the same pixel in both.
    NormalizationKernelsTest() : layout(static_cast<uint32_t>(kPixels.size()), 1) {
        layout.Register("beauty");
        resource = layout.Finish();
        for (size_t i = 0; i < kPixels.size(); ++i) layout.Weight(i) = kPixels[i].weight;
        kernels = BuildNormalizationKernels(test::IntegratorTestDevice(), &resource->film);
        image = device().create_buffer<float4>(kPixels.size());
    }
    compute::Device &device() { return test::IntegratorTestDevice(); }
    void Load(const std::vector<float4> &values) {
        for (size_t i = 0; i < values.size(); ++i) image.write(i, values[i]);
    }
    void Run(const NormalizationKernels::ImageShader &shader) {
        stream << shader(image.view()).dispatch(static_cast<uint32_t>(kPixels.size()));
        stream.synchronize();
    }

    test::AOVLayout layout;
    DeviceResource *resource = nullptr;
    NormalizationKernels kernels;
    compute::Buffer<float4> image;
    compute::Stream stream;
};

TEST_F(NormalizationKernelsTest, UnsampledPixelIsBlackWithAlphaOne) {
    // Only pixel 0 is checked; the zeros just fill the rest of the image.
    Load({kPixels[0].value, {}, {}, {}});
    Run(kernels.normalize);
    const float4 v = image.read(0);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(v.w, 1.0f);
    // Unnormalizing multiplies by the weight 0, so alpha goes from 1 to 0 and the original sum (3,
    // 1.5, 0.25) is not recovered.
    Run(kernels.unnormalize);
    const float4 u = image.read(0);
    EXPECT_EQ(u.x, 0.0f);
    EXPECT_EQ(u.w, 0.0f);
}

TEST_F(NormalizationKernelsTest, NormalizeThenUnnormalizeRestoresSumsAndSetsAlphaToWeight) {
    std::vector<float4> values;
    for (const PixelCase &c : kPixels) values.push_back(c.value);
    Load(values);
    Run(kernels.normalize);
    // Starts at 1 because pixel 0 has weight 0: the expected quotient would divide by zero, and
    // its sum cannot be restored.
    for (size_t i = 1; i < kPixels.size(); ++i) {
        const float4 v = image.read(i);
        EXPECT_FLOAT_EQ(v.x, kPixels[i].value.x / kPixels[i].weight) << i;
        EXPECT_EQ(v.w, 1.0f) << i;
    }
    Run(kernels.unnormalize);
    for (size_t i = 1; i < kPixels.size(); ++i) {
        const float4 v = image.read(i);
        EXPECT_NEAR(v.x, kPixels[i].value.x, 1e-5f * kPixels[i].value.x) << i;
        EXPECT_NEAR(v.y, kPixels[i].value.y, 1e-5f * kPixels[i].value.y) << i;
        // The extra absolute 1e-7 covers pixel 3, whose z is 0 and would otherwise get a tolerance
        // of 0.
        EXPECT_NEAR(v.z, kPixels[i].value.z, 1e-5f * kPixels[i].value.z + 1e-7f) << i;
        // Alpha was set to 1 and then scaled by the weight, so pixel 2 ends at 0.3 and not at its
        // original 0.1.
        EXPECT_EQ(v.w, kPixels[i].weight) << i;
    }
}

TEST_F(NormalizationKernelsTest, CryptomatteIdsStayBitIdentical) {
    // Ids are hashes stored as float bits: NaN payloads, denormals, huge values.
    const uint32_t ids[][2] = {{0x7fc12345u, 0x00000001u}, {0x3f800001u, 0xff7fffffu},
                               {0x7f800000u, 0x80000000u}, {0x12345678u, 0x7fbfffffu}};
    std::vector<float4> values;
    for (size_t i = 0; i < kPixels.size(); ++i)
        values.push_back(float4{std::bit_cast<float>(ids[i][0]), 0.5f, std::bit_cast<float>(ids[i][1]), 0.25f});
    Load(values);
    for (const auto *shader : {&kernels.normalizeCryptomatte, &kernels.unnormalizeCryptomatte}) {
        Run(*shader);
        for (size_t i = 0; i < kPixels.size(); ++i) {
            const float4 v = image.read(i);
            // Compares bits, not floats: a NaN never equals itself, and -0 equals 0, so a float
            // comparison would fail on intact ids or miss a lost sign.
            EXPECT_EQ(std::bit_cast<uint32_t>(v.x), ids[i][0]) << i;
            EXPECT_EQ(std::bit_cast<uint32_t>(v.z), ids[i][1]) << i;
        }
    }
    // Coverage went through 1/w then w (and w * w for the unsampled pixel: 0).
    EXPECT_NEAR(image.read(2).y, 0.5f, 1e-6f);
    EXPECT_EQ(image.read(0).y, 0.0f);
}

TEST(BeautyNormalizationTest, CompositesBackgroundUnderCoverage) {
    // Two pixels, weight 2 and 0; beauty coverage 1 of weight 2 = alpha 0.5.
    test::AOVLayout layout(2, 1);
    layout.Register("beauty");
    layout.Register("background");
    DeviceResource *resource = layout.Finish();
    layout.Weight(0) = 2.0f;
    layout.At("beauty", 0) = float4{2.0f, 4.0f, 0.0f, 1.0f};
    layout.At("background", 0) = float4{4.0f, 0.0f, 8.0f, 2.0f};
    // Pixel 1 gets color but no weight, so it counts as unsampled and its color must be dropped.
    layout.At("beauty", 1) = float4{5.0f, 5.0f, 5.0f, 5.0f};
    NormalizationKernels kernels = BuildNormalizationKernels(test::IntegratorTestDevice(), &resource->film);
    compute::Stream stream;
    stream << kernels.beauty().dispatch(2u);
    const float4 b = layout.At("beauty", 0);
    // (1, 2, 0, 0.5) + (2, 0, 4) * (1 - 0.5)
    EXPECT_FLOAT_EQ(b.x, 2.0f);
    EXPECT_FLOAT_EQ(b.y, 2.0f);
    EXPECT_FLOAT_EQ(b.z, 2.0f);
    // The background adds color but no alpha: its own 2 / 2 = 1 leaves the beauty coverage at 0.5.
    EXPECT_FLOAT_EQ(b.w, 0.5f);
    const float4 unsampled = layout.At("beauty", 1);
    EXPECT_EQ(unsampled.x, 0.0f);
    // Unlike the image shader, which gives an unsampled pixel alpha 1, the beauty kernel leaves it
    // at 0.
    EXPECT_EQ(unsampled.w, 0.0f);
}

} // namespace
} // namespace orvane
