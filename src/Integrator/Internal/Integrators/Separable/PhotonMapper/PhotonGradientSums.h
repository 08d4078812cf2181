#pragma once
// One training step's gradient of a photon mapper's per-light parameter
// blocks, summed in an order the photons fix, whatever the thread count:
// the photons of the pass that train, sorted by light and by what training
// reads of them (first hit, pdf, use count; photons alike in all of it are
// interchangeable), grouped by light, each chunk of kChunk photons of one
// light summed in order, then each light's chunks in theirs
// (GroupedChunks.h). The order of all the pass's photons is also there for
// the mappers' initializers (OrderPhotons).
//
// The photon store and use counts are bound into the kernels: they must
// outlive this.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/Photon.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Command.h>
#include <orvane/compute/Kernel.h>

#include <cstdint>
#include <functional>

namespace orvane {

namespace compute {
class Device;
class Stream;
} // namespace compute

class PhotonGradientSums {
public:
    static constexpr uint32_t kChunk = 256;
    static constexpr uint32_t kMaxWidth = 160;
    // The light whose block the photon at slot trains, or the light count
    // for none.
    using LightOf = std::function<uint32_t(uint32_t slot)>;
    // The photon's gradient (width floats) for its light's block, in a pass
    // of n photons; false: it adds nothing.
    using Gradient = std::function<bool(uint32_t slot, uint32_t light, uint32_t n, float *grad)>;

    // Throws std::invalid_argument for a width above kMaxWidth.
    PhotonGradientSums(compute::Device &device, const PhotonStore &photons, const compute::Buffer<uint32_t> &uses,
                       uint32_t lights, uint32_t width, LightOf lightOf, Gradient gradient);

    // The first n photons' slots in the order above, into Order().
    compute::Command OrderPhotons(uint32_t n) const;
    const compute::Buffer<uint32_t> &Order() const noexcept { return order; }
    // Orders the first n photons and adds each light's sum of their
    // gradients to its block of `gradients`.
    void Sum(compute::Stream &stream, uint32_t n, compute::BufferView<float> gradients) const;

private:
    // With trainingOnly only the photons that train a light, sorted.
    compute::Command Order(uint32_t n, bool trainingOnly) const;

    const PhotonStore &photons;
    const compute::Buffer<uint32_t> &uses;
    uint32_t lights, width;
    LightOf lightOf;
    Gradient gradient;
    // The photons' slots in order; the places of that order grouped by
    // light; the chunks (first, end, light); each light's first chunk (the
    // last group: photons that train nothing); each chunk's sum.
    compute::Buffer<uint32_t> order;
    compute::Buffer<uint32_t> grouped;
    compute::Buffer<uint32_t> chunks;
    compute::Buffer<uint32_t> lightChunks;
    compute::Buffer<float> chunkSums;
    // The photons the last Order sorted (set on the stream).
    mutable uint32_t ordered = 0;
    compute::Shader<1, uint32_t> chunkShader;
    compute::Shader<1, compute::BufferView<float>> lightShader;
};

} // namespace orvane
