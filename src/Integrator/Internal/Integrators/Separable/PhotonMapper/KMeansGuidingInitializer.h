#pragma once
// Starts every light's mixture from the same 32 clusters of the photons'
// first hits: four Lloyd iterations of k-means in guiding space, seeded
// with photons 0, s, 2s, ... 31s (s = n / 32; all photon 0 when n < 32),
// each seed mapped into guiding space like the points it is compared with.
// A cluster that receives no photon moves to the origin and stays a
// candidate. Every block then holds the 32 centres as means, raw width 0
// (half the largest width) and equal raw weights 1/32; floats after the
// last whole block become 0.
//
// The photons are taken in the order `order` gives (photon i of the pass is
// the store's order[i]: the guided mapper's order of the photons' contents,
// not the one their threads stored them in), else in the store's; each block of
// kBlock photons sums its clusters' members in that order, and the blocks'
// sums are added in theirs, so the centres are the same at any thread count.
//
// The photon store (and the order) are bound into the kernels: they must
// outlive the initializer.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidingInitializer.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/Photon.h"

#include <orvane/compute/Kernel.h>

#include <memory>

namespace orvane::compute {
class Device;
}

namespace orvane {

class KMeansGuidingInitializer final : public GuidingInitializer {
public:
    static constexpr uint32_t kClusters = 32;
    static constexpr uint32_t kIterations = 4;
    // Photons one accumulation thread sums into its block's partial sums.
    static constexpr uint32_t kBlock = 128;

    // capacity: the largest photon count Initialize will be given (> 0).
    KMeansGuidingInitializer(compute::Device &device, uint32_t capacity, const PhotonStore &photons, float maxSigma,
                             float guidingScale, compute::float3 guidingOffset,
                             const compute::Buffer<uint32_t> *order = nullptr);
    ~KMeansGuidingInitializer() override;

    bool Initialize(compute::Stream &stream, uint32_t photonCount,
                    compute::Buffer<float> &mixtureParameters) override;

    // The centres of the last Initialize, in guiding space.
    const compute::float3 *Centres() const noexcept { return centresHost; }

private:
    const PhotonStore &photons;
    uint32_t capacity;
    compute::Buffer<float> clusterSums; // 3 per cluster: the centres between iterations
    compute::Buffer<uint32_t> clusterCounts;
    compute::Buffer<uint32_t> photonClusters;
    // Each accumulation block's sums (3 per cluster) and member counts.
    compute::Buffer<float> blockSums;
    compute::Buffer<uint32_t> blockCounts;
    const compute::Buffer<uint32_t> *order;
    std::unique_ptr<compute::Shader<1, uint32_t>> seedShader;
    std::unique_ptr<compute::Shader<1, uint32_t>> assignShader;
    std::unique_ptr<compute::Shader<1>> clearShader;
    std::unique_ptr<compute::Shader<1, uint32_t>> accumulateShader;
    std::unique_ptr<compute::Shader<1, uint32_t>> updateShader;
    compute::float3 centresHost[kClusters] = {};
};

} // namespace orvane
