#pragma once
// What the texture-node tests share: a DeviceResource holding a few small
// float images bound in its texture array and registered by name, as the
// texture build leaves them, and a plan runner that hands the resource to
// the plan.

#include "Scene/Internal/PatternNodeTestSupport.h"

#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Stream.h>

#include <functional>
#include <memory>
#include <string>

namespace orvane::test {

// The texel (i, j) of a coordinate ramp of n x n texels: its centre.
inline float4 RampTexel(uint32_t i, uint32_t j, uint32_t n) {
    return float4{(static_cast<float>(i) + 0.5f) / static_cast<float>(n),
                  (static_cast<float>(j) + 0.5f) / static_cast<float>(n), 0.25f, 0.75f};
}

// Adds a node that reads "in" as a float, for links into outputs that are
// published only when linked.
inline void AddSink(PatternGraph &g, const std::string &name) {
    g.nodes[name] = std::make_unique<ReaderNode<float>>(name);
}

class TextureSet {
public:
    TextureSet() { resource.textures.textureBindless = std::make_shared<compute::BindlessArray>(64); }

    // Registers an image of w x h texels under `name` in the next slot.
    uint32_t Add(const std::string &name, uint32_t w, uint32_t h, compute::PixelStorage storage,
                 const std::function<float4(uint32_t, uint32_t)> &texel,
                 compute::TextureSampler sampler = compute::TextureSampler::linear_point_edge(), uint32_t levels = 1) {
        auto image = std::make_shared<compute::Image<float>>(storage, compute::uint2{w, h}, levels);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) image->view().write(compute::uint2{x, y}, texel(x, y));
        const auto slot = static_cast<uint32_t>(resource.textures.textureSlots.size());
        resource.textures.textureBindless->emplace_on_update(slot, *image, sampler);
        resource.textures.textureSlots[name] = slot;
        resource.textures.textureImages[name] = image;
        compute::Stream stream;
        stream << resource.textures.textureBindless->update();
        stream.synchronize();
        return slot;
    }
    // A constant image of 4 x 4 texels.
    uint32_t AddConstant(const std::string &name, float4 value,
                         compute::PixelStorage storage = compute::PixelStorage::FLOAT4) {
        return Add(name, 4, 4, storage, [value](uint32_t, uint32_t) { return value; });
    }

    float4 Run(const ShaderPlan &plan, const ShaderGlobals &sg) const {
        ShadingPoint point;
        point.resource = &resource;
        return RunPlan(plan, sg, point);
    }

    DeviceResource resource;
};

} // namespace orvane::test
