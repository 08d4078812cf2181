#pragma once
// Dense layers of small fully connected networks evaluated inside one
// kernel thread, their weights in one flat float buffer and no bias terms.
// A layer of n_in inputs and n_out outputs takes n_in * n_out floats from
// its offset, one row per output: the weight from input j to output i is at
// offset + i * n_in + j.
//
// nn::NNForward evaluates a multilayer perceptron: L >= 1 rectified hidden
// layers of width h, then a linear output layer. For input size a and
// output size m, hidden layer 0 starts at 0, hidden layer k >= 1 at
// h (a + h (k - 1)) and the output layer at h (a + h (L - 1)); the network
// takes a h + (L - 1) h^2 + h m floats. The activations alternate between
// two local arrays of kNNMaxWidth floats, so h is at most kNNMaxWidth.

#include <orvane/compute/Buffer.h>

#include <array>
#include <cstdint>

namespace orvane {

inline constexpr uint32_t kNNMaxWidth = 256;

namespace detail_nn {
template <bool Rectified>
inline void Dense(int nIn, int nOut, const float *input, float *output, const compute::BufferView<float> &weights,
                  uint32_t offset) noexcept {
    for (int i = 0; i < nOut; ++i) {
        const uint32_t row = offset + static_cast<uint32_t>(nIn * i);
        float acc = 0.0f;
        for (int j = 0; j < nIn; ++j) acc += weights[row + static_cast<uint32_t>(j)] * input[j];
        output[i] = Rectified ? (acc > 0.0f ? acc : 0.0f) : acc;
    }
}
} // namespace detail_nn

// output[i] = max(0, sum_j w[offset + i n_in + j] input[j]).
inline void NNLayerRelu(int nIn, int nOut, const float *input, float *output,
                        const compute::BufferView<float> &weights, uint32_t offset) noexcept {
    detail_nn::Dense<true>(nIn, nOut, input, output, weights, offset);
}

// output[i] = sum_j w[offset + i n_in + j] input[j].
inline void NNLayer(int nIn, int nOut, const float *input, float *output, const compute::BufferView<float> &weights,
                    uint32_t offset) noexcept {
    detail_nn::Dense<false>(nIn, nOut, input, output, weights, offset);
}

namespace nn {

// The network of `layers` hidden layers of width `hidden` from inputSize
// inputs to outputSize outputs. Without a hidden layer, or wider than
// kNNMaxWidth, it has no layout: the outputs are 0.
inline void NNForward(const float *input, float *output, const compute::BufferView<float> &weights,
                      uint32_t inputSize, uint32_t outputSize, uint32_t hidden, uint32_t layers) noexcept {
    if (layers < 1u || hidden < 1u || hidden > kNNMaxWidth) {
        for (uint32_t i = 0; i < outputSize; ++i) output[i] = 0.0f;
        return;
    }
    std::array<float, kNNMaxWidth> a, b;
    const int h = static_cast<int>(hidden);
    NNLayerRelu(static_cast<int>(inputSize), h, input, a.data(), weights, 0u);
    // Hidden layer k writes the first array when k is even, the second when
    // it is odd.
    for (uint32_t k = 1; k < layers; ++k) {
        const bool odd = (k & 1u) != 0u;
        NNLayerRelu(h, h, odd ? a.data() : b.data(), odd ? b.data() : a.data(), weights,
                    hidden * (inputSize + hidden * (k - 1u)));
    }
    const float *last = (layers & 1u) != 0u ? a.data() : b.data();
    NNLayer(h, static_cast<int>(outputSize), last, output, weights, hidden * (inputSize + hidden * (layers - 1u)));
}

} // namespace nn

} // namespace orvane
