#pragma once
// The numbers with which the shading stages fill a hit's closure. A material
// that chooses among its layers by them (a mix, by its weights) is shaded in
// a sample as the layer they pick: over a pixel's samples each layer takes
// its share, and the share no layer takes stays black, as in the path
// tracers. (One fixed pair picked the same layer in every sample: a mix of
// one white layer at weight 0.5 read 1.) The camera ray's hits and the hit
// GI shading shades take one pair, so that a material picks the same layer
// all along a sample's chain and GI shading shades the layer whose normal
// and roughness the mirror ray was sent by; the mirror ray's hit takes a
// pair of its own.
//
// The numbers hash the pixel and the sample, keyed by the render's seed and
// the hit: no generator the stages draw from gives them, so the stages'
// draws are as they were and none agrees with the choice. (The R2 sequence,
// spread evenly over a pixel's samples, agreed with the light samples'
// point sets: the white half mix read 0.497 at every seed.)

#include "Integrator/Internal/Integrators/AurenRT/AurenStageContext.h"
#include "Integrator/Internal/Sampler/XxHash32.h"

#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

enum class ClosureChoiceHit : uint32_t { Primary, Secondary };

inline compute::float2 ClosureChoice(const AurenStageContext &ctx, compute::uint2 pixel, uint32_t frame,
                                     ClosureChoiceHit hit) noexcept {
    constexpr uint32_t kClosureChoiceKey = 0xC1052E5Du;
    const uint32_t key = kClosureChoiceKey + ctx.sampleSeed * 0x9E3779B9u + 2u * static_cast<uint32_t>(hit);
    const auto number = [&](uint32_t k) {
        return static_cast<float>(xxhash32(compute::uint4{pixel.x, pixel.y, frame, key + k}) >> 8u) * 0x1p-24f;
    };
    return {number(0u), number(1u)};
}

} // namespace orvane
