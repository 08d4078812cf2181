// Adam: the first step's size, convergence on a quadratic, the count-divided
// step, the reset of a step that cannot be taken, and the empty-buffer error.

#include "Internal/MachineLearning/AdamOptimizer.h"
#include "Internal/MachineLearning/Polynomial.h"
#include "Internal/MachineLearning/Sigmoid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace orvane {
namespace {

using compute::Buffer;

Buffer<float> Params(std::initializer_list<float> values) {
    Buffer<float> b{values.size()};
    size_t i = 0;
    for (float v : values) b.write(i++, v);
    return b;
}

TEST(AdamOptimizer, FirstStepMovesEachParameterByTheLearningRate) {
    Buffer<float> p = Params({1.0f, -2.0f, 0.5f});
    AdamOptimizer adam{p, nullptr, false};
    adam.Initialize().execute();
    adam.ZeroGrad().execute();
    const float g[3] = {3.0f, -0.01f, 0.0f};
    for (uint32_t i = 0; i < 3; ++i) adam.Gradients().write(i, g[i]);
    EXPECT_EQ(adam.StepIndex(), 0);
    adam.Step(0.1f).execute();
    EXPECT_EQ(adam.StepIndex(), 1);
    // Bias-corrected first step: lr * g / (|g| + eps).
    EXPECT_NEAR(p.read(0), 0.9f, 1e-6f);
    EXPECT_NEAR(p.read(1), -1.9f, 1e-5f);
    EXPECT_EQ(p.read(2), 0.5f);
}

TEST(AdamOptimizer, ConvergesOnAQuadratic) {
    // f = sum a_i (x_i - c_i)^2 with very different curvatures.
    const float a[4] = {0.01f, 1.0f, 10.0f, 1000.0f};
    const float c[4] = {3.0f, -1.0f, 0.25f, 2.0f};
    Buffer<float> p = Params({0.0f, 0.0f, 0.0f, 0.0f});
    AdamOptimizer adam{p, nullptr, false};
    adam.Initialize().execute();
    for (int step = 0; step < 3000; ++step) {
        adam.ZeroGrad().execute();
        for (uint32_t i = 0; i < 4; ++i) adam.Gradients().write(i, 2.0f * a[i] * (p.read(i) - c[i]));
        adam.Step(0.05f).execute();
    }
    for (uint32_t i = 0; i < 4; ++i) EXPECT_NEAR(p.read(i), c[i], 2e-3f) << i;
}

TEST(AdamOptimizer, CountsAverageContributions) {
    Buffer<float> p = Params({1.0f});
    Buffer<float> q = Params({1.0f});
    AdamOptimizer counted{p, nullptr, true};
    AdamOptimizer plain{q, nullptr, false};
    for (AdamOptimizer *o : {&counted, &plain}) {
        o->Initialize().execute();
        o->ZeroGrad().execute();
    }
    // Two contributions of 1 and 3 average to 2 with counts.
    counted.InKernelAccumulateGradient(0, 1.0f);
    counted.InKernelAccumulateGradient(0, 3.0f);
    EXPECT_EQ(counted.Counts().read(0), 2.0f);
    plain.InKernelAccumulateGradient(0, 2.0f);
    counted.Step(0.1f).execute();
    plain.Step(0.1f).execute();
    EXPECT_FLOAT_EQ(p.read(0), q.read(0));
    // ZeroGrad clears counts too.
    counted.ZeroGrad().execute();
    EXPECT_EQ(counted.Counts().read(0), 0.0f);
    EXPECT_EQ(counted.Gradients().read(0), 0.0f);
}

// A step that cannot be taken (a NaN or infinite gradient, one whose square
// overflows, no sample in the pass with counts kept) leaves the parameter as
// it is and resets its moments; the next good step starts from zero moments
// while the step number counts on (step 3 here), and the other parameter is
// not disturbed.
TEST(AdamOptimizer, AStepThatCannotBeTakenResetsTheMoments) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char *what;
        bool counts;
        float bad; // the second pass's sample of parameter 0; NaN: none at all
        bool sampled;
    } cases[] = {
        {"NaN gradient", false, std::numeric_limits<float>::quiet_NaN(), true},
        {"+inf gradient", false, inf, true},
        {"-inf gradient", false, -inf, true},
        {"square overflows", false, 1e30f, true},
        {"NaN sample with counts", true, std::numeric_limits<float>::quiet_NaN(), true},
        {"no sample with counts", true, 0.0f, false},
    };
    constexpr float kRate = 0.01f, kGood = 0.5f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Buffer<float> p = Params({1.0f, 1.0f});
        AdamOptimizer adam{p, nullptr, c.counts};
        adam.Initialize().execute();
        const auto pass = [&](bool first, float value0) {
            adam.ZeroGrad().execute();
            if (first) adam.InKernelAccumulateGradient(0, value0);
            adam.InKernelAccumulateGradient(1, kGood);
            adam.Step(kRate).execute();
        };
        pass(true, kGood);
        const float before = p.read(0);
        ASSERT_NE(adam.Moments().read(0).x, 0.0f);
        pass(c.sampled, c.bad);
        EXPECT_EQ(p.read(0), before);
        EXPECT_EQ(adam.Moments().read(0).x, 0.0f);
        EXPECT_EQ(adam.Moments().read(0).y, 0.0f);
        // Parameter 1 took two ordinary steps of very nearly the rate each.
        EXPECT_NEAR(p.read(1), 1.0f - 2.0f * kRate, 1e-5f);
        // From zero moments at step 3: m = 0.1 g, v = 0.001 g^2, corrected by
        // 1 - 0.9^3 and 1 - 0.999^3.
        pass(true, kGood);
        const double move = kRate * (0.1 / (1.0 - std::pow(0.9, 3))) / std::sqrt(0.001 / (1.0 - std::pow(0.999, 3)));
        EXPECT_NEAR(before - p.read(0), move, 1e-6);
        EXPECT_NEAR(adam.Moments().read(0).x, 0.1f * kGood, 1e-6f);
    }
}

TEST(AdamOptimizer, RefusesAnEmptyParameterBuffer) {
    Buffer<float> empty;
    EXPECT_THROW((AdamOptimizer{empty, nullptr, false}), std::invalid_argument);
}

TEST(MachineLearningHelpers, SigmoidAndPolynomialValues) {
    EXPECT_EQ(nn::sigmoid(0.0f), 0.5f);
    EXPECT_EQ(nn::sigmoid(100.0f), 1.0f / (1.0f + std::exp(-50.0f)));
    EXPECT_NEAR(nn::sigmoid(-100.0f), 1.9287e-22f, 1e-25f);
    EXPECT_GT(nn::sigmoid(-100.0f), 0.0f);
    EXPECT_NEAR(nn::sigmoid(2.0f) + nn::sigmoid(-2.0f), 1.0f, 1e-6f);
    const uint32_t counts[4][2] = {{0, 1}, {1, 3}, {2, 6}, {3, 10}};
    for (const auto &c : counts) EXPECT_EQ(POLYNOMIAL_PARAMS_PER_OUTPUT(c[0]), c[1]);
    const float coefficients[8] = {9.0f, 9.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    EXPECT_FLOAT_EQ(EvaluatePolynomial({0.5f, -0.25f}, coefficients, 2u), 3.125f);
    EXPECT_FLOAT_EQ(EvaluatePolynomial({0.0f, 0.0f}, coefficients, 2u), 1.0f);
}

} // namespace
} // namespace orvane
