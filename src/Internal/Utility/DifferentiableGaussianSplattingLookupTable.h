#pragma once
// A trainable function from points of a D-dimensional domain to C values:
// R^D isotropic Gaussians, each with a mean, a standard deviation and C
// values, starting on a regular grid over the unit cube. A query blends the
// values of the two Gaussians whose means are nearest to it (found through
// a kd-tree over the means) with normalised Gaussian weights. Training moves
// means, deviations and values by Adam on the mean squared error of a batch
// of (input, target) samples and then rebuilds the kd-tree.
//
// The weights are normalised against the larger of the two log-weights, so
// a query far from both Gaussians gets the nearer one's values instead of
// 0 / 0. The gradient of the loss is derived by hand (Blend and
// BlendGradient, the same formulas in any precision).
//
// The table owns its buffers, optimisers and kernels; kernels that evaluate
// it read its buffers while they run, so it must outlive them.

#include "Internal/MachineLearning/AdamOptimizer.h"
#include "Internal/Utility/KdTreeBuilder.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace orvane {

namespace compute {
class Device;
}

class DifferentiableGaussianSplattingLookupTable {
public:
    // Neighbours blended per query.
    static constexpr int kNeighbours = 2;
    // Per-thread copies are fixed arrays: the largest dimension and channel
    // count a table accepts.
    static constexpr int kMaxDimension = 8;
    static constexpr int kMaxChannels = 16;

    // Throws std::invalid_argument (after logging) for a resolution below 2
    // (the grid's spacing would be 0 / 0), a dimension below 1 or above
    // kMaxDimension, a channel count below 1 or above kMaxChannels, or more
    // than 2^31 Gaussians.
    DifferentiableGaussianSplattingLookupTable(compute::Device &device, int dimension, int channels, int resolution);
    DifferentiableGaussianSplattingLookupTable(const DifferentiableGaussianSplattingLookupTable &) = delete;
    DifferentiableGaussianSplattingLookupTable &operator=(const DifferentiableGaussianSplattingLookupTable &) = delete;

    // Parameters on the grid (deviation sqrt(2) / 2, so 2 sigma^2 = 1; every
    // value 0.5), optimiser state reset, kd-tree built; waits for the stream.
    void Initialize(compute::Stream &stream);
    // One Adam step over `count` samples: inputs holds count x D floats,
    // targets count x C. Returns without waiting; the rebuilt kd-tree is the
    // last command.
    void Train(compute::Stream &stream, compute::Buffer<float> &inputs, compute::Buffer<float> &targets, int count,
               float learningRate);

    // Kernel side: the table at x (D values) into out (C values).
    void KernelEvaluate(const float *x, float *out) const noexcept;

    int Dimension() const noexcept { return dimension; }
    int Channels() const noexcept { return channels; }

    // The blend of kNeighbours Gaussians at x: sigmas[k], means[k x D + d],
    // values[k x C + j]; weights (optional) receives the normalised weights.
    template <typename T>
    static void Blend(int D, int C, const T *sigmas, const T *means, const T *values, const T *x, T *out,
                      T *weights = nullptr) noexcept;
    // The loss scale x sum_j (y_j - out_j)^2 of that blend, returned, and
    // its gradient with respect to the neighbours' values, means and sigmas
    // (same layouts), written.
    template <typename T>
    static T BlendGradient(int D, int C, const T *sigmas, const T *means, const T *values, const T *x, const T *y,
                           T scale, T *gradSigmas, T *gradMeans, T *gradValues) noexcept;

protected:
    // The kNeighbours Gaussians nearest to a query, copied per thread.
    struct NDGaussians {
        uint32_t indices[kNeighbours] = {};
        float sigmas[kNeighbours] = {};
        float means[kNeighbours * kMaxDimension] = {};
        float values[kNeighbours * kMaxChannels] = {};
    };

    uint32_t ElementCount() const noexcept;
    void BuildAccelerationStructure(compute::Stream &stream);
    // The two nearest means within squared distance 5 of x, nearest first;
    // a slot left empty holds Gaussian 0. A candidate as near as a kept one
    // goes behind it.
    void KNNSearch(NDGaussians &g, const float *x) const noexcept;
    void EvaluateMixture(const NDGaussians &g, const float *x, float *out) const noexcept;

    compute::Buffer<float> sigmaBuffer;
    compute::Buffer<float> meanBuffer;
    compute::Buffer<float> valueBuffer;
    compute::Buffer<uint32_t> indexBuffer;
    std::optional<AdamOptimizer> sigmaOptimizer;
    std::optional<AdamOptimizer> meanOptimizer;
    std::optional<AdamOptimizer> valueOptimizer;
    int resolution;
    int dimension;
    int channels;
    compute::Shader<1> initShader;
    compute::Shader<1> resetIndexShader;
    compute::Shader<1, compute::BufferView<float>, compute::BufferView<float>> trainShader;
    KdTreeBuilder kdTreeBuilder;
};

template <typename T>
void DifferentiableGaussianSplattingLookupTable::Blend(int D, int C, const T *sigmas, const T *means,
                                                       const T *values, const T *x, T *out, T *weights) noexcept {
    // log w_k = -d_k^2 / (2 s_k^2) - (D / 2) log(2 pi s_k^2)
    T logW[kNeighbours];
    T largest = -std::numeric_limits<T>::infinity();
    for (int k = 0; k < kNeighbours; ++k) {
        const T s = sigmas[k];
        T d2 = T(0);
        for (int d = 0; d < D; ++d) {
            const T diff = means[k * D + d] - x[d];
            d2 += diff * diff;
        }
        logW[k] = -d2 / (T(2) * s * s) - T(0.5) * T(D) * std::log(T(6.283185307179586) * s * s);
        largest = std::max(largest, logW[k]);
    }
    T w[kNeighbours];
    T total = T(0);
    for (int k = 0; k < kNeighbours; ++k) {
        w[k] = std::exp(logW[k] - largest);
        total += w[k];
    }
    for (int j = 0; j < C; ++j) out[j] = T(0);
    for (int k = 0; k < kNeighbours; ++k) {
        w[k] /= total;
        if (weights != nullptr) weights[k] = w[k];
        for (int j = 0; j < C; ++j) out[j] += values[k * C + j] * w[k];
    }
}

template <typename T>
T DifferentiableGaussianSplattingLookupTable::BlendGradient(int D, int C, const T *sigmas, const T *means,
                                                            const T *values, const T *x, const T *y, T scale,
                                                            T *gradSigmas, T *gradMeans, T *gradValues) noexcept {
    T out[kMaxChannels];
    T w[kNeighbours];
    Blend(D, C, sigmas, means, values, x, out, w);
    // dL/dout_j
    T loss = T(0);
    T gOut[kMaxChannels];
    for (int j = 0; j < C; ++j) {
        const T r = y[j] - out[j];
        loss += r * r;
        gOut[j] = T(-2) * scale * r;
    }
    // dL/dw_k = sum_j gOut_j v_kj; through the normalisation (a softmax of
    // the log-weights) dL/dlogW_m = w_m (dL/dw_m - sum_k w_k dL/dw_k).
    T gW[kNeighbours];
    T mean = T(0);
    for (int k = 0; k < kNeighbours; ++k) {
        gW[k] = T(0);
        for (int j = 0; j < C; ++j) {
            gW[k] += gOut[j] * values[k * C + j];
            gradValues[k * C + j] = gOut[j] * w[k];
        }
        mean += w[k] * gW[k];
    }
    for (int k = 0; k < kNeighbours; ++k) {
        const T gLog = w[k] * (gW[k] - mean);
        const T s = sigmas[k];
        T d2 = T(0);
        for (int d = 0; d < D; ++d) {
            const T diff = x[d] - means[k * D + d];
            d2 += diff * diff;
            // dlogW/dmu = (x - mu) / s^2
            gradMeans[k * D + d] = gLog * diff / (s * s);
        }
        // dlogW/ds = d^2 / s^3 - D / s
        gradSigmas[k] = gLog * (d2 / (s * s * s) - T(D) / s);
    }
    return scale * loss;
}

} // namespace orvane
