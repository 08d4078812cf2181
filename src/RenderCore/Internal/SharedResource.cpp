/*
 * Generates the noise lookup textures on the device and publishes them as one package. Init does
 * the slow work, compiling two kernels and waiting for them, on a local package and takes the
 * mutex only to swap the finished one in. Readers therefore see the previous package, or null,
 * until the new one is complete.
 */
#include "RenderCore/Internal/SharedResource.h"

#include "Internal/Utility/NoiseTables.h"

#include <orvane/compute/Kernel.h>
#include <orvane/compute/Sampler.h>
#include <orvane/compute/Stream.h>

#include <array>
#include <mutex>

namespace orvane {

using namespace compute;

namespace {

// Guards both pointers below, but not the use of what they point to.
std::mutex resourceMutex;
std::unique_ptr<SharedResource> instance;
std::unique_ptr<ResourcePackage> resourcePackage;

// The 16 gradients of improved noise (Perlin 2002): the 12 cube-edge
// midpoints and four of them again, so that a lookup can take 4 bits.
constexpr float kGradients[16][3] = {
    {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1}, {1, 0, -1},  {-1, 0, -1},
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0},  {0, -1, 1}, {-1, 1, 0}, {0, -1, -1},
};

} // namespace

SharedResource *SharedResource::Manager() {
    std::lock_guard lock{resourceMutex};
    if (!instance) instance.reset(new SharedResource());
    return instance.get();
}

void SharedResource::Reset() {
    std::lock_guard lock{resourceMutex};
    resourcePackage.reset();
}

void SharedResource::Init(Device *device) {
    if (!device) return;
    const std::array<uint32_t, 512> perm = noise::BuildNoisePermutation();
    auto package = std::make_unique<ResourcePackage>(ResourcePackage{
        device->create_bindless_array(16), device->create_image<float>(PixelStorage::BYTE4, uint2{256u, 256u}, 1u),
        device->create_image<float>(PixelStorage::BYTE4, uint2{256u, 1u}, 1u)});

    // The table goes into both kernels as a constant; the images are bound
    // by the kernels themselves.
    const ImageView<float> permutation = package->permutationImage.view(0u);
    // Kernel indices stay inside the 512 entries as long as the entries are at most 255, which the
    // division by 255 implies: the largest is perm[x + 1] + y + 1 = 255 + 255 + 1 = 511.
    const ImageView<float> gradient = package->gradientImage.view(0u);
    auto permutationKernel = device->compile<2>([perm, permutation] {
        const uint x = dispatch_x(), y = dispatch_y();
        const uint A = perm[x] + y, B = perm[x + 1u] + y;
        permutation.write(uint2{x, y}, float4{float(perm[A]), float(perm[A + 1u]), float(perm[B]), float(perm[B + 1u])} /
                                           255.0f);
    });
    // Components -1, 0 and 1 become 0, 0.5 and 1 to fit unorm storage. An entry of 18 picks
    // gradient 18 % 16 = 2, {1, -1, 0}, stored as (1, 0, 0.5, 1).
    auto gradientKernel = device->compile<1>([perm, gradient] {
        const uint x = dispatch_x();
        const float *g = kGradients[perm[x] % 16u];
        gradient.write(uint2{x, 0u}, float4{(g[0] + 1.0f) * 0.5f, (g[1] + 1.0f) * 0.5f, (g[2] + 1.0f) * 0.5f, 1.0f});
    });

    package->bindless.emplace_on_update(0, package->permutationImage, TextureSampler::point_repeat());
    package->bindless.emplace_on_update(1, package->gradientImage, TextureSampler::point_repeat());

    // The slot updates queued above take effect with bindless.update(), and synchronize() blocks
    // until the images are written, so nobody can fetch a package that is still being filled.
    Stream stream = device->create_stream();
    stream << permutationKernel().dispatch(uint2{256u, 256u}) << gradientKernel().dispatch(256u)
           << package->bindless.update() << synchronize();

    std::lock_guard lock{resourceMutex};
    resourcePackage = std::move(package);
}

// The reference dies with its package, at the next Init or Reset.
BindlessArray &SharedResource::ResourceBindless() {
    std::lock_guard lock{resourceMutex};
    return resourcePackage->bindless;
}

const ResourcePackage *SharedResource::Package() const {
    std::lock_guard lock{resourceMutex};
    return resourcePackage.get();
}

} // namespace orvane
