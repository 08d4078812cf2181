#pragma once
// Starts every light's mixture from the scene's caustic casters. At
// construction every instance of every caster mesh gets 8 scene Gaussians
// (a centre and a radius in guiding space: four Lloyd iterations of k-means
// over the instance's world-space vertices, the radius the largest distance
// from a centre to one of its vertices; clusters left without a vertex are
// dropped), and the list is put in kd order. Initialize then matches every
// stored photon to a scene Gaussian by one descent of that implicit
// kd-tree (no backtracking: the nearest on the path), and each light's 32
// components become the 32 scene Gaussians its photons found most often
// (ties: the lower list index), the rest filled with entries (32 m + j)
// mod G; widths 1.5 x the radius within [0.01, maxSigma - 0.001], equal
// raw weights 1/32. Floats after the last whole block become 0.
//
// A scene without a caster vertex yields no scene Gaussian: Usable() is
// false and Initialize writes nothing and fails (owners take the k-means
// initializer instead).
//
// The photon store and the device scene are bound into the kernels: both
// must outlive the initializer.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidingInitializer.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/Photon.h"

#include <orvane/compute/Kernel.h>

#include <memory>
#include <utility>
#include <vector>

namespace orvane::compute {
class Device;
}

namespace orvane {

class DeviceResource;

// Among the matches whose x is `value`, the distinct y values, most frequent
// first (equal counts: the lower y first), at most n of them.
std::vector<uint32_t> findTopNCandidates(const std::vector<compute::uint2> &matches, uint32_t value, size_t n);
// The order of findTopNCandidates: the higher count (second) first.
bool frequencyComparator(const std::pair<uint32_t, uint32_t> &a, const std::pair<uint32_t, uint32_t> &b) noexcept;

// Puts the list in kd order: the entry (n - 1) / 2 splits the rest by the
// depth's axis (x, y, z cyclically), recursively on both halves.
void OrderSceneGaussiansKd(std::vector<compute::float4> &list);
// The index of the nearest of the scene Gaussians on p's descent of the
// kd-ordered list (a point on a splitting plane goes to the lower half);
// 0 when none lies within a squared distance of 100000.
uint32_t MatchSceneGaussian(const compute::float4 *list, uint32_t count, const compute::float3 &p) noexcept;

class PrefittingGuidingInitializer final : public GuidingInitializer {
public:
    static constexpr uint32_t kClustersPerInstance = 8;
    // The most clusters one fit takes.
    static constexpr uint32_t kMaxClusters = 42;
    static constexpr uint32_t kIterations = 4;
    static constexpr uint32_t kBlock = 128;
    static constexpr uint32_t kComponents = 32;

    // capacity: the largest photon count Initialize will be given.
    PrefittingGuidingInitializer(const DeviceResource *resource, compute::Device &device, uint32_t capacity,
                                 const PhotonStore &photons, float maxSigma, float guidingScale,
                                 compute::float3 guidingOffset);
    ~PrefittingGuidingInitializer() override;

    bool Initialize(compute::Stream &stream, uint32_t photonCount,
                    compute::Buffer<float> &mixtureParameters) override;

    // Fits up to `clusterCount` scene Gaussians to the vertices of accel
    // instance `instanceId` (its mesh has `vertexCount` positions in
    // `positions`) and appends them to the list, unordered. Nothing for no
    // vertex or no cluster; at most kMaxClusters.
    void CalculateSceneGaussians(compute::Device &device, compute::Stream &stream, uint32_t instanceId,
                                 uint32_t clusterCount, uint32_t vertexCount,
                                 const compute::BufferView<compute::float3> &positions);
    // Appends kClustersPerInstance-cluster fits of every instance of every
    // caster mesh, in the scene's mesh-record order and instance order.
    void FitCasters(compute::Device &device, compute::Stream &stream);
    const std::vector<compute::float4> &SceneGaussians() const noexcept { return sceneGaussians; }
    // Whether construction found any scene Gaussian to start from.
    bool Usable() const noexcept { return sceneGaussianBuffer.size() > 0u; }
    // The raw width code of a scene Gaussian of radius r.
    float WidthCode(float radius) const noexcept;

private:
    const DeviceResource *resource;
    const PhotonStore &photons;
    uint32_t capacity;
    std::vector<compute::float4> sceneGaussians;
    compute::Buffer<compute::float4> sceneGaussianBuffer;
    compute::Buffer<compute::uint2> photonMatches;
    std::unique_ptr<compute::Shader<1, uint32_t>> matchShader;
};

} // namespace orvane
