#pragma once
// The decoder of neural materials: a fixed two-layer perceptron, 15 latent
// inputs -> 64 hidden units (ReLU) -> 37 outputs, whose outputs become the
// standard-surface parameters of a shading point. The latent fetch of the
// neural material handler feeds it; the material bake produces the same
// parameter record from a material's closure.
//
// The network's 3,429 weights are a table of the handler, read once when the
// handler is built (from a weight file, or the built-in untrained table) and
// only read while shading. Evaluation is straight-line code over that table
// with every product and every sum a separate operation.

#include <orvane/compute/Math.h>

#include <array>
#include <cstddef>
#include <string>

// The standard-surface parameters of one shading point, in the order of the
// decoder's outputs. A kernel record (alignment 16, float3 takes 16 bytes).
// Every member starts at zero.
struct alignas(16) StandardMaterialParameters {
    orvane::compute::float2 tangentNormal{};
    orvane::compute::float3 baseColor{};
    orvane::compute::float3 subsurfaceColor{};
    orvane::compute::float3 specularColor{};
    orvane::compute::float3 transmissionColor{};
    float metalness = 0.0f;
    float coat = 0.0f;
    float specularWeight = 0.0f;
    float baseWeight = 0.0f;
    float subsurfaceWeight = 0.0f;
    float diffuseRoughness = 0.0f;
    float coatRoughness = 0.0f;
    float specularRoughness = 0.0f;
    float specularIOR = 0.0f;
    float transmissionWeight = 0.0f;
    float transmissionDepth = 0.0f;
    orvane::compute::float3 transmissionScatter{};
    float extraRoughness = 0.0f;
    float dispersion = 0.0f;
    bool thinWalled = false;
    float specularAnisotropy = 0.0f;
    float specularRotation = 0.0f;
    orvane::compute::float3 subsurfaceRadius{};
    float subsurfaceAnisotropy = 0.0f;
};

namespace decoder {

inline constexpr size_t kInputs = 15;
inline constexpr size_t kHidden = 64;
inline constexpr size_t kOutputs = 37;

using Latent = std::array<float, kInputs>;
using Output = std::array<float, kOutputs>;

// The network's constants. w1 is row-major 64 x 15 (row j: the weights of
// hidden unit j), w2 row-major 37 x 64 (row k: the weights of output k).
struct NetworkWeights {
    std::array<float, kHidden * kInputs> w1{};
    std::array<float, kHidden> b1{};
    std::array<float, kOutputs * kHidden> w2{};
    std::array<float, kOutputs> b2{};
};
// Floats of a weight file: w1, b1, w2, b2 one after the other.
inline constexpr size_t kWeightCount = kHidden * kInputs + kHidden + kOutputs * kHidden + kOutputs;
static_assert(kWeightCount == 3429);

// The table used when no trained weights are given: zero weights and hidden
// biases, and output biases that decode, for every latent, to a neutral
// dielectric (grey base, unit specular weight, roughness 0.2, flat normal).
const NetworkWeights &DefaultNetworkWeights();

// Reads a weight file: exactly 3,429 raw little-endian 32-bit floats (13,716
// bytes), no header. A file that cannot be opened or has another size is
// reported with a warning; `weights` is then left as it was and the result
// is false.
bool LoadNetworkWeights(const std::string &path, NetworkWeights &weights);

// The network: hidden[j] = max(b1[j] + sum_i w1[j][i] * input[i], 0) with
// the sum taken in increasing i, output[k] = b2[k] + sum_j w2[k][j] *
// hidden[j] in increasing j, no output activation. Writes all 37 outputs.
inline void MLP(const NetworkWeights &w, const Latent &input, Output &output) noexcept {
    std::array<float, kHidden> hidden;
    for (size_t j = 0; j < kHidden; ++j) {
        float acc = w.b1[j];
        for (size_t i = 0; i < kInputs; ++i) {
            const float product = w.w1[j * kInputs + i] * input[i];
            acc = acc + product;
        }
        hidden[j] = acc > 0.0f ? acc : 0.0f;
    }
    for (size_t k = 0; k < kOutputs; ++k) {
        float acc = w.b2[k];
        for (size_t j = 0; j < kHidden; ++j) {
            const float product = w.w2[k * kHidden + j] * hidden[j];
            acc = acc + product;
        }
        output[k] = acc;
    }
}

// The parameters as the 37 outputs in output order, and back, unclamped:
// tangentNormal (0, 1), baseColor (2-4), subsurfaceColor (5-7),
// specularColor (8-10), transmissionColor (11-13), metalness, coat,
// specularWeight, baseWeight, subsurfaceWeight, diffuseRoughness,
// coatRoughness, specularRoughness, specularIOR, transmissionWeight,
// transmissionDepth (14-24), transmissionScatter (25-27), extraRoughness,
// dispersion, thinWalled (28-30; 1 or 0, read back as above 0.5),
// specularAnisotropy, specularRotation (31, 32), subsurfaceRadius (33-35),
// subsurfaceAnisotropy (36).
Output ParametersToOutputs(const StandardMaterialParameters &p) noexcept;
StandardMaterialParameters OutputsToParameters(const Output &o) noexcept;

// The parameters of a latent: every output clamped to [0, 1] except the
// tangent-space normal (outputs 0 and 1); thinWalled is clamp(o[30]) > 0.5.
StandardMaterialParameters DecodeOutputs(const Output &o) noexcept;

inline StandardMaterialParameters DecodeParameters(const NetworkWeights &w, const Latent &latent) noexcept {
    Output output;
    MLP(w, latent, output);
    return DecodeOutputs(output);
}

} // namespace decoder
