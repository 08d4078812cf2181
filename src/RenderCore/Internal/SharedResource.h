#pragma once
// The process-wide lookup textures of the gradient noise, on the shared
// device: a 256 x 256 texture of hashed permutation values and a 256 x 1
// texture of permuted gradient directions, in one bindless array of 16 slots
// (slot 0 and slot 1, point filtering, repeat addressing). RenderCore::
// Initialize builds them right after the shared utility shaders; they are
// generated on the device by two kernels from a permutation drawn on the
// host with a fixed seed (BuildNoisePermutation), so they hold exactly the
// texels of the process-wide NoiseTables that kernel code reads.

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Image.h>

#include <memory>

namespace orvane {

// The resources themselves.
struct ResourcePackage {
    compute::BindlessArray bindless;       // 16 slots: 0 permutation, 1 gradient
    compute::Image<float> permutationImage; // 256 x 256, four 8-bit unorm channels: (AA, AB, BA, BB) / 255
    compute::Image<float> gradientImage;    // 256 x 1, same storage: ((g + 1) / 2, 1)
};

class SharedResource {
public:
    // The process-wide instance, created on first use; it lives until the
    // process ends.
    static SharedResource *Manager();
    // Releases the package; nothing when there is none.
    static void Reset();
    // Builds a new package on `device`, replacing an earlier one, and waits
    // until the device has filled it. Every call rebuilds.
    void Init(compute::Device *device);
    // The package's bindless array. Valid between Init and Reset only, which
    // the core's start-up order guarantees for every kernel build.
    compute::BindlessArray &ResourceBindless();
    // The package, or null between Reset and Init.
    const ResourcePackage *Package() const;

private:
    SharedResource() = default;
};

} // namespace orvane
