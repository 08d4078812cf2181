/*
 * Provides the network's weights and translates between its flat output array and the named
 * material parameters. Weights start as a built-in table and can be replaced as a whole from a
 * file. ParametersToOutputs and OutputsToParameters mirror each other index by index, so a change
 * to one needs the same change in the other, in the default biases and in the sample layout of the
 * bake file. DecodeOutputs adds the clamping and then goes through the same mapping.
 */
#include "Integrator/Internal/MaterialHandler/NeuralMaterialDecoder.h"

#include "Integrator/Internal/MaterialHandler/NeuralMaterialHandlerFiles.h"
#include "Internal/Logger.h"

#include <vector>

namespace decoder {

using orvane::compute::float2;
using orvane::compute::float3;

namespace {

// NaN gives 0, so a decoded color is always a number.
float Clamp01(float v) noexcept { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
void Put3(Output &o, size_t k, const float3 &v) noexcept { o[k] = v.x, o[k + 1] = v.y, o[k + 2] = v.z; }
float3 Get3(const Output &o, size_t k) noexcept { return float3{o[k], o[k + 1], o[k + 2]}; }

// Only the output biases are set; the other arrays stay zero. Every hidden unit is then 0, even
// for a NaN latent, because the ReLU comparison turns NaN into 0, and the outputs equal the
// biases.
NetworkWeights MakeDefaultWeights() {
    NetworkWeights w;
    // Output biases in output order (see DecodeOutputs).
    const float b2[kOutputs] = {
        0.0f, 0.0f,             // tangent-space normal: flat
        0.8f, 0.8f, 0.8f,       // base color
        1.0f, 1.0f, 1.0f,       // subsurface color
        1.0f, 1.0f, 1.0f,       // specular color
        1.0f, 1.0f, 1.0f,       // transmission color
        0.0f, 0.0f,             // metalness, coat
        1.0f, 1.0f,             // specular weight, base weight
        0.0f, 0.0f,             // subsurface weight, diffuse roughness
        0.1f, 0.2f,             // coat roughness, specular roughness
        0.25f,                  // specular IOR, normalized: 1 + 2 * 0.25 = 1.5
        0.0f, 0.0f,             // transmission weight, depth
        0.0f, 0.0f, 0.0f,       // transmission scatter
        0.0f, 0.0f, 0.0f,       // extra roughness, dispersion, thin walled
        0.0f, 0.0f,             // specular anisotropy, rotation
        1.0f, 1.0f, 1.0f,       // subsurface radius
        0.0f,                   // subsurface anisotropy
    };
    for (size_t k = 0; k < kOutputs; ++k) w.b2[k] = b2[k];
    return w;
}

} // namespace

// The table is built on the first call, which C++ makes safe between threads, and the reference
// stays valid until the program exits.
const NetworkWeights &DefaultNetworkWeights() {
    static const NetworkWeights weights = MakeDefaultWeights();
    return weights;
}

bool LoadNetworkWeights(const std::string &path, NetworkWeights &weights) {
    std::vector<float> data;
    // The file is read into a separate buffer and its count checked first, so a failure cannot
    // leave the weights half replaced.
    if (!orvane::neural::ReadFloatFile(path, kWeightCount * sizeof(float), data) || data.size() != kWeightCount) {
        orvane::logger::warning("neural decoder weights {}: not a file of {} floats; weights unchanged", path,
                                kWeightCount);
        return false;
    }
    // One running offset walks the file: w1 starts at 0, b1 at 960, w2 at 1024 and b2 at 3392,
    // which ends at 3429.
    size_t o = 0;
    for (float &v : weights.w1) v = data[o++];
    for (float &v : weights.b1) v = data[o++];
    for (float &v : weights.w2) v = data[o++];
    for (float &v : weights.b2) v = data[o++];
    return true;
}

Output ParametersToOutputs(const StandardMaterialParameters &p) noexcept {
    Output o{};
    o[0] = p.tangentNormal.x, o[1] = p.tangentNormal.y;
    Put3(o, 2, p.baseColor);
    Put3(o, 5, p.subsurfaceColor);
    Put3(o, 8, p.specularColor);
    Put3(o, 11, p.transmissionColor);
    o[14] = p.metalness, o[15] = p.coat, o[16] = p.specularWeight, o[17] = p.baseWeight;
    o[18] = p.subsurfaceWeight, o[19] = p.diffuseRoughness, o[20] = p.coatRoughness;
    o[21] = p.specularRoughness, o[22] = p.specularIOR, o[23] = p.transmissionWeight, o[24] = p.transmissionDepth;
    Put3(o, 25, p.transmissionScatter);
    o[28] = p.extraRoughness, o[29] = p.dispersion, o[30] = p.thinWalled ? 1.0f : 0.0f;
    o[31] = p.specularAnisotropy, o[32] = p.specularRotation;
    Put3(o, 33, p.subsurfaceRadius);
    o[36] = p.subsurfaceAnisotropy;
    return o;
}

StandardMaterialParameters OutputsToParameters(const Output &o) noexcept {
    StandardMaterialParameters p;
    p.tangentNormal = float2{o[0], o[1]};
    p.baseColor = Get3(o, 2);
    p.subsurfaceColor = Get3(o, 5);
    p.specularColor = Get3(o, 8);
    p.transmissionColor = Get3(o, 11);
    p.metalness = o[14], p.coat = o[15], p.specularWeight = o[16], p.baseWeight = o[17];
    p.subsurfaceWeight = o[18], p.diffuseRoughness = o[19], p.coatRoughness = o[20];
    p.specularRoughness = o[21], p.specularIOR = o[22], p.transmissionWeight = o[23], p.transmissionDepth = o[24];
    p.transmissionScatter = Get3(o, 25);
    // The comparison is strict, so exactly 0.5 and NaN both read back as not thin walled.
    p.extraRoughness = o[28], p.dispersion = o[29], p.thinWalled = o[30] > 0.5f;
    p.specularAnisotropy = o[31], p.specularRotation = o[32];
    p.subsurfaceRadius = Get3(o, 33);
    p.subsurfaceAnisotropy = o[36];
    return p;
}

StandardMaterialParameters DecodeOutputs(const Output &o) noexcept {
    Output clamped = o;
    // Starts at 2 because the normal's x and y may be negative. An IOR output of 1.4 becomes 1,
    // and a negative roughness becomes 0.
    for (size_t k = 2; k < kOutputs; ++k) clamped[k] = Clamp01(o[k]);
    return OutputsToParameters(clamped);
}

} // namespace decoder
