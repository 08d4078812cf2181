#pragma once
// What the photon emission tests sample lights with: the start a light's
// shape gives (through the shapes' dispatch, as the light sampler's
// EmitLight does), and for the learned mappers a CPU device, an LCG sampler
// and a dome map brighter towards one corner, bound in slot 0 of a bindless
// array.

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
