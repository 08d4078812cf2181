/*
 * Feeds known samples to the variance kernels and checks the statistics they accumulate beside
 * each source AOV. A test registers the sources and their statistics, calls Finish to get the
 * film, lets CollectVarianceTargets group the targets by resolution, and builds a kernel for one
 * group. Sources hold running sums, so each pass first overwrites the source and then dispatches;
 * the kernel keeps what it needs from the previous update in the statistic AOVs.
 */
#include "Integrator/Internal/Kernels/Film/VarianceKernels.h"

#include "Integrator/Internal/IntegratorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvane {
namespace {

using compute::float4;

// Per-sample magnitudes fed to one pixel, one sample per pass.
const std::vector<float> kSamples = {1.0f, 4.0f, 2.0f, 8.0f, 0.5f, 3.0f};

// Sum of squared deviations from the mean, not divided by the count. It takes two passes over the
// data, which makes it an independent reference for the kernel's running update. For kSamples the
// mean is 18.5 / 6 = 3.083 and the result about 37.21.
double PopulationM2(const std::vector<float> &x) {
    double mean = 0.0;
    for (float v : x) mean += v;
    mean /= static_cast<double>(x.size());
    double m2 = 0.0;
    for (float v : x) m2 += (v - mean) * (v - mean);
    return m2;
}

TEST(VarianceKernelsTest, VarHoldsNAndMseHoldsNSquaredOverTheSameM2) {
    test::AOVLayout layout(1, 1);
    layout.Register("beauty");
    layout.RegisterStatistic("beauty", 1);
    layout.RegisterStatistic("beauty", 2);
    DeviceResource *resource = layout.Finish();
    auto groups = CollectVarianceTargets(resource->film);
    ASSERT_EQ(groups.size(), 1u);
    // Both statistics have the resolution of beauty, so they share one group and one kernel
    // updates them together.
    ASSERT_EQ(groups.begin()->second.size(), 2u);
    EXPECT_EQ(groups.begin()->second[0].varianceKind, 1u); // registration order
    auto kernel =
        BuildVarianceKernel(test::IntegratorTestDevice(), &resource->film, groups.begin()->second, true, nullptr);
    compute::Stream stream;
    float4 accumulated{0.0f};
    for (uint32_t f = 0; f < kSamples.size(); ++f) {
        // The sample's rgb has length kSamples[f]: (0.6, 0, 0.8) scaled.
        accumulated = accumulated + float4{0.6f * kSamples[f], 0.0f, 0.8f * kSamples[f], 1.0f};
        layout.At("beauty", 0) = accumulated;
        // Dispatching inside the loop gives each pass exactly one new sample; f counts passes from
        // 0.
        stream << kernel(f).dispatch(1u, 1u);
    }
    const double n = static_cast<double>(kSamples.size());
    const double m2 = PopulationM2(kSamples);
    const float4 var = layout.At("beauty_var", 0);
    const float4 mse = layout.At("beauty_mse", 0);
    EXPECT_NEAR(var.x, m2, 1e-4 * m2);
    // The two differ only in the divisor held in w: 37.21 / 6 = 6.20 is the variance of the
    // samples, and 37.21 / 36 = 1.03 that of their mean.
    EXPECT_EQ(var.x, mse.x);
    EXPECT_EQ(var.y, var.x);
    EXPECT_EQ(var.w, static_cast<float>(n));
    EXPECT_EQ(mse.w, static_cast<float>(n * n));
    // Aux: the source's rgb at the last update and the running sum of magnitudes.
    const float4 aux = layout.At("beauty_var_aux", 0);
    EXPECT_EQ(aux.x, accumulated.x);
    EXPECT_NEAR(aux.w, 18.5, 1e-4);
    EXPECT_NEAR(var.x / var.w, m2 / n, 1e-4);
}

TEST(VarianceKernelsTest, ConvergedPixelKeepsItsStatistics) {
    test::AOVLayout layout(2, 1);
    layout.Register("beauty");
    layout.RegisterStatistic("beauty", 1);
    DeviceResource *resource = layout.Finish();
    compute::Buffer<int32_t> mask = test::IntegratorTestDevice().create_buffer<int32_t>(2);
    // A mask value of 1 marks the pixel as converged, and 0 lets it update. Both pixels get the
    // same beauty value below, so only the mask can make their results differ.
    mask.write(0, 1);
    mask.write(1, 0);
    auto groups = CollectVarianceTargets(resource->film);
    auto kernel =
        BuildVarianceKernel(test::IntegratorTestDevice(), &resource->film, groups.begin()->second, true, &mask);
    layout.At("beauty", 0) = float4{5.0f, 0.0f, 0.0f, 1.0f};
    layout.At("beauty", 1) = float4{5.0f, 0.0f, 0.0f, 1.0f};
    compute::Stream stream;
    stream << kernel(0u).dispatch(2u, 1u);
    // The count in w stays at 0 for the masked pixel, while the other has counted one sample.
    EXPECT_EQ(layout.At("beauty_var", 0).w, 0.0f);
    EXPECT_EQ(layout.At("beauty_var", 1).w, 1.0f);
}

TEST(VarianceKernelsTest, OwnResolutionUpdatesOnlyWhenTheWeightChanged) {
    test::AOVLayout layout(1, 1);
    layout.Register("beauty");
    layout.Register("custom", 2, 1);
    layout.RegisterStatistic("custom", 1);
    DeviceResource *resource = layout.Finish();
    auto groups = CollectVarianceTargets(resource->film);
    ASSERT_EQ(groups.size(), 1u);
    // The key is the (width, height) of the targets, here 2 x 1 although the film is 1 x 1, and
    // the dispatches below cover that size.
    ASSERT_EQ(groups.begin()->first, (std::pair<uint32_t, uint32_t>{2u, 1u}));
    auto kernel =
        BuildVarianceKernel(test::IntegratorTestDevice(), &resource->film, groups.begin()->second, false, nullptr);
    compute::Stream stream;
    // Pass 0: two samples of magnitude 3 each land on pixel 0; pixel 1 gets none.
    layout.At("custom", 0) = float4{6.0f, 0.0f, 0.0f, 2.0f};
    // The weight rises from 0 to 2, so this is one update of magnitude 6 / 2 = 3, not two. The
    // next pass adds (7 - 6) / (3 - 2) = 1.
    stream << kernel(0u).dispatch(2u, 1u);
    // Pass 1: one sample of magnitude 1.
    layout.At("custom", 0) = float4{7.0f, 0.0f, 0.0f, 3.0f};
    stream << kernel(1u).dispatch(2u, 1u);
    // Pass 2: nothing new.
    stream << kernel(2u).dispatch(2u, 1u);
    // Updates saw per-weight magnitudes 3 and 1: mean 2, M2 = 2.
    const float4 v = layout.At("custom_var", 0);
    EXPECT_FLOAT_EQ(v.x, 2.0f);
    EXPECT_EQ(v.y, 3.0f); // the weight at the last update
    // Three passes ran and three samples arrived, but only two passes changed the weight.
    EXPECT_EQ(v.z, 2.0f); // updates counted
    EXPECT_EQ(v.w, 2.0f);
    const float4 untouched = layout.At("custom_var", 1);
    // Pixel 1 never gains weight, so no pass counts as an update for it.
    EXPECT_EQ(untouched.z, 0.0f);
    EXPECT_EQ(untouched.w, 0.0f);
}

TEST(VarianceKernelsTest, MissingSourceIsSkippedAndBeautyOffsetDefaultsToZero) {
    test::AOVLayout layout(1, 1);
    layout.Register("beauty");
    // The statistic's fields are filled in by hand so that it can name a source that is never
    // registered.
    AOV &orphan = layout.Register("gone_var");
    orphan.statistic = 1;
    orphan.statisticSource = "gone";
    DeviceResource *resource = layout.Finish();
    // The result has no group at all, not a group without targets, so a loop over the groups
    // builds no kernel.
    EXPECT_TRUE(CollectVarianceTargets(resource->film).empty());
    EXPECT_EQ(BeautyVarianceOffset(resource->film), 0u);
}

} // namespace
} // namespace orvane
