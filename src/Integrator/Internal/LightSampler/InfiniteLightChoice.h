#pragma once
// The choice among a light table's infinite lights (its tail: directional,
// dome and Gaussian-splat lights), shared by the uniform sampler and the
// samplers built on it: each light in proportion to its power, the light
// that a surface facing it receives, rather than each alike. A sun of
// irradiance 3 beside a textured sky of mean radiance 0.3 then gets about
// three of four samples, which is where the light comes from.
//
// The power of an infinite light is measured once, when the table is built,
// from the light's own shape and emission seen from the scene's centre: the
// mean of radiance x emission / density over a fixed set of samples of its
// shape, the integral of its radiance over the directions it covers. A
// directional light's is its irradiance at normal incidence (the disc is
// small); a dome's is 4 pi times its mean radiance, of which a surface facing
// any way receives a quarter, pi times the mean (exactly so for a constant
// dome): the dome's share is that quarter. A Gaussian-splat light counts as
// a dome. Each times the larger of its diffuse and specular multipliers.
//
// A dome of one radiance without an importance image is sampled uniformly
// over the sphere, which draws its directions no closer to what it lights
// than any scattered ray does (a ray follows its lobe, the cosine at least,
// and finds the same radiance everywhere): it takes no share by power, only
// the uniform part below. Its light then comes mostly by the scattered rays,
// weighed against the density its samples are actually drawn with (the
// table reports an infinite light's density times its probability here, see
// LightTableEntry::choiceDensity), and the sun beside it takes 0.95 of the
// samples instead of 0.74: next-event estimation's samples of the sun
// carry no noise of their own where it is unshadowed.
//
// The probabilities mix that share, 9 parts in 10, with a uniform choice, 1
// in 10, so that no light is starved by a power the measure got wrong (an
// emission that varies where the samples did not look): every light keeps
// at least a tenth of its uniform probability, and a light the scattered
// rays find always has a light sample to be weighed against. A single
// infinite light is chosen with probability 1; without a measurable power
// (none, or not finite, or only constant domes) the choice is uniform.
//
// Host side: Build; kernel side: Pick and Probability, read-only.

#include "Integrator/Internal/LightSampler/LightTableEntry.h"

#include <orvane/compute/Math.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace orvane {

struct LightShapeContext;

class InfiniteLightChoice {
public:
    // The share of the choice that is uniform.
    static constexpr float kUniformShare = 0.1f;

    // The emission of a table entry toward `point` along `towardLight` at
    // `distance`, where its sample has coordinates uv (the sampler's own
    // emission query).
    using Emission = std::function<compute::float3(const LightTableEntry &, const compute::float3 &point,
                                                   const compute::float3 &towardLight, float distance,
                                                   const compute::float2 &uv)>;

    // Over the entries from `first` to the table's end, the infinite lights,
    // seen from `centre`.
    void Build(const std::vector<LightTableEntry> &entries, uint32_t first, const LightShapeContext &context,
               const compute::float3 &centre, const Emission &emission);

    uint32_t Count() const noexcept { return static_cast<uint32_t>(probabilities.size()); }

    // The table index of the light that u in [0, 1) chooses, and its
    // probability; Count() must not be 0.
    uint32_t Pick(float u, float &probability) const noexcept {
        const uint32_t n = Count();
        uint32_t k = 0;
        while (k + 1u < n && !(u < cumulative[k])) ++k;
        probability = probabilities[k];
        return first + k;
    }
    // The probability of table index `index` (0 outside the infinite lights).
    float Probability(uint32_t index) const noexcept {
        return index >= first && index - first < Count() ? probabilities[index - first] : 0.0f;
    }
    // The powers Build measured, per infinite light (tests, diagnostics;
    // a constant dome's too, which the probabilities leave out).
    const std::vector<float> &Powers() const noexcept { return powers; }

private:
    uint32_t first = 0;
    std::vector<float> powers;
    std::vector<float> probabilities;
    std::vector<float> cumulative; // the last is 1
};

} // namespace orvane
