// Dense layers: the worked one-neuron network, and networks of one, two and
// three hidden layers against a plain evaluation of the same weights.

#include "Internal/MachineLearning/DenseLayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace orvane {
namespace {

// The network reads its weights through a view of this buffer, so both tests keep the returned
// buffer in a named local that outlives the call.
compute::Buffer<float> Upload(const std::vector<float> &w) {
    compute::Buffer<float> b{w.size()};
    std::copy(w.begin(), w.end(), b.data());
    return b;
}

TEST(DenseLayers, WorkedNetwork) {
    // The first two weights feed the single hidden neuron and the third scales its output. Input
    // {3, 1} gives max(3 - 1, 0) = 2, times 2 is 4; input {1, 3} gives -2, which is rectified to
    // 0.
    const compute::Buffer<float> w = Upload({1, -1, 2});
    const struct {
        float in[2];
        float out;
    } cases[] = {{{3, 1}, 4}, {{1, 3}, 0}};
    for (const auto &c : cases) {
        // Starting at -1 makes the expected 0 of the second case prove that the call wrote its
        // result.
        float out = -1.0f;
        nn::NNForward(c.in, &out, w.view(), 2, 1, 1, 1);
        EXPECT_EQ(out, c.out);
    }
    // The layers alone: rectified and linear.
    const float in[2] = {1, 3};
    float out = 0.0f;
    NNLayerRelu(2, 1, in, &out, w.view(), 0);
    EXPECT_EQ(out, 0.0f);
    // Same weights and input as the rectified call, but the negative sum 1 - 3 = -2 comes through
    // unchanged.
    NNLayer(2, 1, in, &out, w.view(), 0);
    EXPECT_EQ(out, -2.0f);
}

// The network written out layer by layer with its own index arithmetic.
std::vector<float> Reference(const std::vector<float> &w, const std::vector<float> &x, uint32_t m, uint32_t h,
                             uint32_t layers) {
    std::vector<float> act = x;
    size_t offset = 0;
    // Runs layers + 1 times, once for each hidden layer and once for the output layer, which alone
    // is left linear so that results can be negative.
    for (uint32_t k = 0; k <= layers; ++k) {
        const size_t nIn = act.size(), nOut = k == layers ? m : h;
        std::vector<float> next(nOut, 0.0f);
        for (size_t i = 0; i < nOut; ++i) {
            float acc = 0.0f;
            // Weights are stored one output neuron after another, nIn values each, with no bias
            // terms.
            for (size_t j = 0; j < nIn; ++j) acc += w[offset + i * nIn + j] * act[j];
            next[i] = k == layers ? acc : std::max(acc, 0.0f);
        }
        offset += nIn * nOut;
        act = next;
    }
    return act;
}

TEST(DenseLayers, DeeperNetworksMatchAPlainEvaluation) {
    const uint32_t a = 3, h = 5, m = 2;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> uni(-1.0f, 1.0f);
    for (const uint32_t layers : {1u, 2u, 3u}) {
        // For 1, 2 and 3 hidden layers this is 25, 50 and 75 weights: 3 * 5 into the first layer,
        // 5 * 5 between hidden layers and 5 * 2 into the outputs.
        std::vector<float> w(a * h + (layers - 1) * h * h + h * m);
        for (float &v : w) v = uni(rng);
        const compute::Buffer<float> buffer = Upload(w);
        for (int k = 0; k < 20; ++k) {
            const std::vector<float> x = {uni(rng), uni(rng), uni(rng)};
            const std::vector<float> expected = Reference(w, x, m, h, layers);
            float out[2] = {-9.0f, -9.0f};
            nn::NNForward(x.data(), out, buffer.view(), a, m, h, layers);
            for (uint32_t i = 0; i < m; ++i) EXPECT_NEAR(out[i], expected[i], 1e-6f) << layers << " layers";
        }
    }
}

} // namespace
} // namespace orvane
