/*
 * Sums the gradients of a pass's photons per light so that the floating-point result does not
 * depend on how threads were scheduled. Sum sorts the training photons, groups the sorted places
 * into chunks of one light each, adds up each chunk in parallel and then adds each light's chunks
 * to its block. The stages hand over through shared buffers and the ordered count, so they must
 * run on the stream in exactly that order.
 */
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonGradientSums.h"

#include "Internal/MachineLearning/GroupedChunks.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace orvane {

using namespace compute;

PhotonGradientSums::PhotonGradientSums(Device &device, const PhotonStore &store, const Buffer<uint32_t> &useCounts,
                                       uint32_t lightCount, uint32_t floats, LightOf light, Gradient grad)
    : photons{store}, uses{useCounts}, lights{lightCount}, width{floats}, lightOf{std::move(light)},
      gradient{std::move(grad)} {
    // The upper bound protects the fixed kMaxWidth arrays on the chunk kernel's stack, and Sum
    // divides by the width.
    if (width == 0u || width > kMaxWidth) throw std::invalid_argument("PhotonGradientSums: 1 to 160 floats a light");
    const uint32_t capacity = std::max(photons.Capacity(), 1u);
    // Full chunks number at most capacity / 256, and each of the lights + 1 groups can add one
    // partly filled chunk. With 2^20 photons and 10 lights that is 4096 + 11 = 4107.
    const uint32_t maxChunks = capacity / kChunk + lights + 1u;
    order = device.create_buffer<uint32_t>(capacity);
    grouped = device.create_buffer<uint32_t>(capacity);
    chunks = device.create_buffer<uint32_t>(size_t{3} * maxChunks);
    lightChunks = device.create_buffer<uint32_t>(size_t{lights} + 2u);
    chunkSums = device.create_buffer<float>(size_t{width} * maxChunks);
    // One thread a chunk: its photons' gradients, in order.
    chunkShader = device.compile<1>(
        [this](uint32_t n) {
            const uint32_t c = dispatch_x();
            // The dispatch covers every allocated chunk, because the real number is known only
            // once the grouping has run. Entry `lights` is the first chunk of the photons that
            // train nothing, so threads from there on leave.
            if (c >= lightChunks.read(lights)) return;
            const uint32_t first = chunks.read(3u * c), end = chunks.read(3u * c + 1u), light = chunks.read(3u * c + 2u);
            float sum[kMaxWidth] = {}, grad[kMaxWidth];
            for (uint32_t k = first; k < end; ++k) {
                // Two lookups: grouped gives a place in the sorted order, and order gives the
                // photon's slot at that place.
                if (!gradient(order.read(grouped.read(k)), light, n, grad)) continue;
                for (uint32_t j = 0; j < width; ++j) sum[j] += grad[j];
            }
            float *out = chunkSums.data() + size_t{c} * width;
            for (uint32_t j = 0; j < width; ++j) out[j] = sum[j];
        },
        ShaderOption{}, uint3{1u, 1u, 1u});
    // One thread a light: its chunks, in order.
    lightShader = device.compile<1>(
        [this](BufferView<float> gradients) {
            const uint32_t light = dispatch_x();
            AddGroupChunkSums(lightChunks.data(), chunkSums.data(), width, light,
                              gradients.data() + size_t{light} * width);
        },
        ShaderOption{}, uint3{1u, 1u, 1u});
}

Command PhotonGradientSums::OrderPhotons(uint32_t n) const { return Order(n, false); }

// n must not exceed the store's capacity; Sum clamps it, OrderPhotons passes it on as given.
// Floats are compared as bit patterns, so -1 sorts after 1, which is enough for a repeatable
// order. The slot stays out of the comparison because it is where the photon landed, not what it
// is.
Command PhotonGradientSums::Order(uint32_t n, bool trainingOnly) const {
    return Command{[this, n, trainingOnly] {
        struct Key {
            uint32_t light, x, y, z, pdf, uses, slot;
            auto Tied() const noexcept { return std::tie(light, x, y, z, pdf, uses); }
        };
        std::vector<Key> keys;
        keys.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            if (trainingOnly && lightOf(i) >= lights) continue;
            const float3 p = photons.InitialPos(i);
            keys.push_back(Key{photons.LightIdx(i),
                          std::bit_cast<uint32_t>(p.x),
                          std::bit_cast<uint32_t>(p.y),
                          std::bit_cast<uint32_t>(p.z),
                          std::bit_cast<uint32_t>(photons.Read(i).pdf),
                          uses.read(i),
                          i});
        }
        std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) { return a.Tied() < b.Tied(); });
        // Set when the command runs, not when it is recorded, so later commands must read it
        // inside their own bodies.
        ordered = static_cast<uint32_t>(keys.size());
        for (uint32_t i = 0; i < ordered; ++i) order.write(i, keys[i].slot);
    }};
}

void PhotonGradientSums::Sum(Stream &stream, uint32_t n, BufferView<float> gradients) const {
    if (n == 0u) return;
    n = std::min(n, photons.Capacity());
    // Only the photons that train are sorted: most photons of a pass go
    // unused.
    stream << Order(n, true) << Command{[this] {
        // The min folds every "trains nothing" answer into the one extra group behind the lights.
        GroupIntoChunks(
            ordered, lights + 1u, kChunk, [this](uint32_t k) { return std::min(lightOf(order.read(k)), lights); },
            grouped.data(), chunks.data(), lightChunks.data());
    }} << chunkShader(n).dispatch(static_cast<uint32_t>(chunkSums.size() / width))
           << lightShader(gradients).dispatch(lights);
}

} // namespace orvane
