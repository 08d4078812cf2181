// The softmax helpers: weights positive and summing to 1, the kernel forms'
// clamp at +-30 (the host form has none), and ranges that leave the rest of
// the array alone.

#include "Internal/MachineLearning/Softmax.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

TEST(Softmax, EdgeValuesOnDeviceAndHost) {
    struct Case {
        const char *name;
        float logits[4];
        float device0; // first weight of the kernel form
        float host0;   // first weight of the host form
    };
    const double e30 = std::exp(30.0), e40 = std::exp(40.0);
    const Case cases[] = {
        {"equal", {1.5f, 1.5f, 1.5f, 1.5f}, 0.25f, 0.25f},
        {"large equal", {1e6f, 1e6f, 1e6f, 1e6f}, 0.25f, 0.25f},
        {"above the clamp", {40.0f, 0.0f, 0.0f, 0.0f}, static_cast<float>(e30 / (e30 + 3.0)),
         static_cast<float>(e40 / (e40 + 3.0))},
        {"below the clamp", {-100.0f, -30.0f, -30.0f, -30.0f}, 1.0f / 4.0f, 0.0f},
        {"spread", {0.0f, 1.0f, 2.0f, 3.0f}, static_cast<float>(1.0 / (1 + std::exp(1.0) + std::exp(2.0) + std::exp(3.0))),
         static_cast<float>(1.0 / (1 + std::exp(1.0) + std::exp(2.0) + std::exp(3.0)))},
    };
    for (const Case &c : cases) {
        float device[4], host[4];
        for (int i = 0; i < 4; ++i) device[i] = host[i] = c.logits[i];
        nn::softmax<4, 0, 4>(device);
        nn::softmax<4>(host);
        float sd = 0.0f, sh = 0.0f;
        for (int i = 0; i < 4; ++i) {
            EXPECT_GT(device[i], 0.0f) << c.name;
            EXPECT_GE(host[i], 0.0f) << c.name;
            sd += device[i];
            sh += host[i];
        }
        EXPECT_NEAR(sd, 1.0f, 1e-6f) << c.name;
        EXPECT_NEAR(sh, 1.0f, 1e-6f) << c.name;
        EXPECT_NEAR(device[0], c.device0, 1e-6f) << c.name;
        EXPECT_NEAR(host[0], c.host0, 1e-6f) << c.name;
    }
}

TEST(Softmax, RangesLeaveTheRestUntouched) {
    float cell[64];
    for (int i = 0; i < 64; ++i) cell[i] = 0.1f * static_cast<float>(i) - 3.0f;
    float copy[64];
    for (int i = 0; i < 64; ++i) copy[i] = cell[i];
    nn::softmax<56, 64>(cell);
    for (int i = 0; i < 56; ++i) EXPECT_EQ(cell[i], copy[i]) << i;
    float sum = 0.0f;
    for (int i = 56; i < 64; ++i) sum += cell[i];
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    // The same eight values through the array form give the same weights.
    float eight[8];
    for (int i = 0; i < 8; ++i) eight[i] = copy[56 + i];
    nn::softmax<8, 0, 8>(eight);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(eight[i], cell[56 + i]) << i;
    float equal[8] = {2, 2, 2, 2, 2, 2, 2, 2};
    nn::softmax<8, 0, 8>(equal);
    for (float w : equal) EXPECT_FLOAT_EQ(w, 0.125f);
}

} // namespace
} // namespace orvane
