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
float3 Clamp01(const Output &o, size_t k) noexcept { return float3{Clamp01(o[k]), Clamp01(o[k + 1]), Clamp01(o[k + 2])}; }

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

const NetworkWeights &DefaultNetworkWeights() {
    static const NetworkWeights weights = MakeDefaultWeights();
    return weights;
}

bool LoadNetworkWeights(const std::string &path, NetworkWeights &weights) {
    std::vector<float> data;
    if (!orvane::neural::ReadFloatFile(path, kWeightCount * sizeof(float), data) || data.size() != kWeightCount) {
        orvane::logger::warning("neural decoder weights {}: not a file of {} floats; weights unchanged", path,
                                kWeightCount);
        return false;
    }
    size_t o = 0;
    for (float &v : weights.w1) v = data[o++];
    for (float &v : weights.b1) v = data[o++];
    for (float &v : weights.w2) v = data[o++];
    for (float &v : weights.b2) v = data[o++];
    return true;
}

StandardMaterialParameters DecodeOutputs(const Output &o) noexcept {
    StandardMaterialParameters p;
    p.tangentNormal = float2{o[0], o[1]};
    p.baseColor = Clamp01(o, 2);
    p.subsurfaceColor = Clamp01(o, 5);
    p.specularColor = Clamp01(o, 8);
    p.transmissionColor = Clamp01(o, 11);
    p.metalness = Clamp01(o[14]);
    p.coat = Clamp01(o[15]);
    p.specularWeight = Clamp01(o[16]);
    p.baseWeight = Clamp01(o[17]);
    p.subsurfaceWeight = Clamp01(o[18]);
    p.diffuseRoughness = Clamp01(o[19]);
    p.coatRoughness = Clamp01(o[20]);
    p.specularRoughness = Clamp01(o[21]);
    p.specularIOR = Clamp01(o[22]);
    p.transmissionWeight = Clamp01(o[23]);
    p.transmissionDepth = Clamp01(o[24]);
    p.transmissionScatter = Clamp01(o, 25);
    p.extraRoughness = Clamp01(o[28]);
    p.dispersion = Clamp01(o[29]);
    p.thinWalled = Clamp01(o[30]) > 0.5f;
    p.specularAnisotropy = Clamp01(o[31]);
    p.specularRotation = Clamp01(o[32]);
    p.subsurfaceRadius = Clamp01(o, 33);
    p.subsurfaceAnisotropy = Clamp01(o[36]);
    return p;
}

} // namespace decoder
