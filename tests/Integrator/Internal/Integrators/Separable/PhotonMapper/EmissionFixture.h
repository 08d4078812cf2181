#pragma once
// What the photon emission tests sample lights with: the start a light's
// shape gives (through the shapes' dispatch, as the light sampler's
// EmitLight does); for the learned strategies a learned von Mises-Fisher
// block and a Gaussian mixture far from any light's own distribution; and a
// CPU device, an LCG sampler and a dome map brighter towards one corner,
// bound in slot 0 of a bindless array.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MixtureEmission.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/VMFMixture.h"
#include "Integrator/Internal/LightSampler/LightTableEntry.h"
#include "Integrator/Internal/LightSampler/Lights/LightShapes.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Internal/Utility/Distributions/Distribution2D.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <memory>
#include <span>
#include <vector>

namespace orvane::test {

// The start of a photon of a light of the type and shape record for the
// 2-D sample u; `map` is a dome's importance map (not owned), or null.
inline LightEmitter ShapeStart(uint32_t type, const LightShapeClosure &closure, const compute::float2 &u,
                               const Distribution2D *map = nullptr) {
    LightTableEntry e;
    e.type = type;
    e.closure = closure;
    e.domeImage = std::shared_ptr<const Distribution2D>(std::shared_ptr<const Distribution2D>{}, map);
    return EmitEntryShape(e, LightShapeContext{}, u);
}

// A von Mises-Fisher block (VMFMixture.h) of two sharp lobes towards +x and down, with nearly all the weight, and 30
// broad ones: far from any light's own distribution.
inline std::vector<float> SkewedVMFBlock() {
    std::vector<float> block(VMF_PARAMETERS_PER_LIGHT, 0.0f);
    for (uint32_t j = 0; j < VMF_LOBE_COUNT; ++j) {
        block[4 * j] = 0.1f * static_cast<float>(j % 7) - 0.3f;
        block[4 * j + 1] = 0.2f * static_cast<float>(j % 5) - 0.4f;
        block[4 * j + 2] = 0.3f;
        block[4 * j + 3] = j < 2 ? 3.5f : -1.0f;
        block[128 + j] = j < 2 ? 3.0f : 0.0f;
    }
    // Lobe 0 along about +x (y 0, z 0), lobe 1 about -y.
    block[0] = 0.0f, block[1] = 0.0f, block[2] = 4.0f;
    block[4] = -4.0f, block[5] = 0.5f, block[6] = 0.5f;
    return block;
}

// A Gaussian emission mixture (MixtureEmission.h) of two narrow components off to one side of everything and 30 broad ones
// at the origin with little weight: a mixture far from any light's own
// strategy.
inline EmissionMixture SkewedEmissionMixture() {
    std::vector<float> block(EmissionMixture::kParameterCount, 0.0f);
    for (unsigned k = 0; k < 32; ++k) {
        block[4 * k + 3] = k < 2 ? -2.0f : 3.0f;
        block[128 + k] = k < 2 ? 3.0f : 0.0f;
    }
    block[0] = 30.0f; block[1] = 8.0f; block[2] = 2.0f;
    block[4] = -5.0f; block[5] = 20.0f; block[6] = -12.0f;
    EmissionMixture m;
    m.fill_parameters(block.data(), 0.25f);
    return m;
}

struct Emitters {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    std::unique_ptr<Sampler> sampler = Sampler::GetSampler(SAMPLER_TYPE_LCG, 0u, &device, &stream);
    compute::Image<float> map;
    compute::BindlessArray bindless{1};
    Emitters() {
        std::vector<float> weights(16 * 8);
        for (uint32_t i = 0; i < weights.size(); ++i) weights[i] = 1.0f + static_cast<float>(i % 16 + 3 * (i / 16));
        map = Distribution2D::BuildDistribution2D(device, stream, std::span<const float>{weights}, 16, 8);
        bindless.emplace_on_update(0u, map, compute::TextureSampler::point_edge());
        stream << bindless.update() << compute::synchronize();
    }
};

} // namespace orvane::test
