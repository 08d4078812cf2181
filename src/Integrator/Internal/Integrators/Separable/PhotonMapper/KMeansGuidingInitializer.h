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
// The photon store is bound into the kernels: it must outlive the
// initializer.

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
    // Photons one accumulation thread sums before its atomic flush.
    static constexpr uint32_t kBlock = 128;

    // capacity: the largest photon count Initialize will be given (> 0).
    KMeansGuidingInitializer(compute::Device &device, uint32_t capacity, const PhotonStore &photons, float maxSigma,
                             float guidingScale, compute::float3 guidingOffset);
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
    std::unique_ptr<compute::Shader<1, uint32_t>> seedShader;
    std::unique_ptr<compute::Shader<1, uint32_t>> assignShader;
    std::unique_ptr<compute::Shader<1>> clearShader;
    std::unique_ptr<compute::Shader<1, uint32_t>> accumulateShader;
    std::unique_ptr<compute::Shader<1>> updateShader;
    compute::float3 centresHost[kClusters] = {};
};

} // namespace orvane
