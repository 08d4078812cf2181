#pragma once
// Insertion of one weighted sample of one id into the cryptomatte AOVs of a
// pixel: three rank layers of two (id, coverage) pairs each, and the preview.
//
// A layer element holds slot 0 in (x, y) and slot 1 in (z, w); an id is
// stored as hash_to_float(id), which is never 0.0, so 0.0 marks an empty
// slot. The six slots of a pixel are taken in the order layer 0 slot 0,
// layer 0 slot 1, layer 1 slot 0, ... by first arrival: the first slot that
// already holds the id or is empty receives the sample's weight, and a slot
// keeps its id for good (no sorting by coverage here). With all six slots
// taken by other ids the sample reaches the preview only. The preview
// accumulates (hash_to_rgb(id) x weight, weight) like any accumulated AOV.
//
// Plain reads and writes: the caller's thread must own the pixel's elements
// (one thread per pixel).

#include "Internal/Utility/CryptomatteHash.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

// Offsets (first elements in the AOV buffer) of one cryptomatte AOV: its
// preview and its layers of rank 0, 1 and 2.
struct CryptomatteOffsets {
    uint64_t preview = 0;
    uint64_t layers[3] = {0, 0, 0};
};

inline void WriteCryptomatte(compute::uint id, compute::uint pixelIndex, const compute::BufferView<compute::float4> &buffer,
                             uint64_t previewOffset, const uint64_t *layerOffsets, float weight) noexcept {
    using compute::float4;
    // Kernels address the AOV buffer with 32-bit offsets.
    auto element = [pixelIndex](uint64_t offset) {
        return static_cast<size_t>(static_cast<uint32_t>(offset)) + pixelIndex;
    };
    const float h = hash_to_float(id);
    for (uint32_t layer = 0; layer < 3u; ++layer) {
        float4 data = buffer.read(element(layerOffsets[layer]));
        int slot = -1;
        if (data.x == h || data.x == 0.0f) slot = 0;
        else if (data.z == h || data.z == 0.0f) slot = 1;
        if (slot < 0) continue;
        data[2 * slot] = h;
        data[2 * slot + 1] += weight;
        buffer.write(element(layerOffsets[layer]), data);
        break;
    }
    const size_t preview = element(previewOffset);
    const compute::float3 color = hash_to_rgb(id) * weight;
    buffer.write(preview, buffer.read(preview) + float4{color.x, color.y, color.z, weight});
}

inline void WriteCryptomatte(compute::uint id, compute::uint pixelIndex, const compute::BufferView<compute::float4> &buffer,
                             const CryptomatteOffsets &offsets, float weight) noexcept {
    WriteCryptomatte(id, pixelIndex, buffer, offsets.preview, offsets.layers, weight);
}

} // namespace orvane
