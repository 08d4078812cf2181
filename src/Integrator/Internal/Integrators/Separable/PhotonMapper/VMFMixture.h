#pragma once
// The learned emission directions of one light: a mixture of 32 von
// Mises-Fisher lobes decoded from a block of 160 raw floats (four per lobe,
// turned into an axis and a concentration by DecodeSG, then 32 raw weights
// that a softmax makes sum to 1), and the map between a concentration in
// (0, VMF_LAMBDA_SCALE) and an unbounded raw value.

#include "Internal/MachineLearning/LobeDecoding.h"
#include "Internal/MachineLearning/Sigmoid.h"
#include "Internal/MachineLearning/Softmax.h"
#include "Internal/Utility/Distributions/ExponentialMixture.h"
#include "Internal/Utility/Distributions/SG.h"

#include <cmath>
#include <cstdint>

namespace orvane {

inline constexpr uint32_t VMF_LOBE_COUNT = 32;
inline constexpr uint32_t VMF_PARAMETERS_PER_LIGHT = 5 * VMF_LOBE_COUNT;
inline constexpr uint32_t VMF_LAMBDA_SCALE = 25;

using VMFMixture = MixtureModel<SG, VMF_LOBE_COUNT>;

// sigmoid(x) times the scale.
inline float DecodeLambda(float x) noexcept { return nn::sigmoid(x) * static_cast<float>(VMF_LAMBDA_SCALE); }

// The inverse of DecodeLambda for lambda in (0, VMF_LAMBDA_SCALE).
inline float EncodeLambda(float lambda) noexcept {
    const float t = lambda / static_cast<float>(VMF_LAMBDA_SCALE);
    return std::log(t / (1.0f - t));
}

// Lobe j from floats 4j .. 4j + 3, weight j from float 4 * 32 + j.
inline VMFMixture DecodeVMFMixture(const float *block) noexcept {
    VMFMixture m;
    for (uint32_t j = 0; j < VMF_LOBE_COUNT; ++j) {
        DecodeSG(m.lobes[j], block, 4u * j);
        m.weights[j] = block[4u * VMF_LOBE_COUNT + j];
    }
    nn::softmax<VMF_LOBE_COUNT>(m.weights);
    return m;
}

} // namespace orvane
