#pragma once
// The guided Markov-chain photon mapper: the shared chain machinery
// (MarkovChainPhotonMapper.h) with one chain step per emission pass, a
// chain per photon of the map, and a fixed Gaussian small step of
// 0.001 per dimension. Its fraction counts large steps in units of 64;
// until 64 were taken (the first gather after a bootstrap) the bootstrap's
// own fraction of acceptable fresh paths stands in, which estimates the
// same number.
//
// Compile also keeps a copy of its caustic casters' scene Gaussians (in
// world units; PrefittingGuidingInitializer.h): every caster instance's
// fit in kd order, then again in instance order, at most
// kSceneGaussianCapacity entries (a warning when more are left out).
// None of the mapper's kernels reads them.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MarkovChainPhotonMapper.h"

#include <memory>

namespace orvane {

class GuidedMCMCPhotonMapper : public MarkovChainPhotonMapper {
public:
    struct Sizes {
        uint32_t chains = 1u << 20;
        uint32_t bootstrapDispatches = 64;
        uint32_t candidateCapacity = 1u << 22;
    };
    static constexpr float kSmallStepSigma = 0.001f;
    static constexpr uint32_t kSceneGaussianCapacity = 1024;

    // Null, with an error logged, for sizes it refuses: no chains, no
    // bootstrap dispatch or candidate slot, or more chains than the photon
    // tree holds.
    static std::unique_ptr<GuidedMCMCPhotonMapper> Create(compute::Device &device, const Sizes &sizes);
    static std::unique_ptr<GuidedMCMCPhotonMapper> Create(compute::Device &device) { return Create(device, Sizes{}); }

    // The acceptable fraction f as the normalisation uses it: of the large
    // steps, (accepted / 64) / (taken / 64); while fewer than 64 were taken,
    // the bootstrap's fraction of acceptable paths; 1 without either.
    static float AcceptedFraction(uint32_t taken, uint32_t accepted, uint32_t bootstrapFound = 0u,
                                  uint64_t bootstrapPaths = 0u) noexcept;
    // The small step's Gaussian offset from two uniform numbers.
    static float SmallStepOffset(float a, float b) noexcept;

    void Compile(compute::Device &device, const DeviceResource *resource, const IntegratorOptions &options,
                 const PhotonMapperComponents &components, compute::uint2 resolution) override;

    // For tests.
    const Sizes &SizesOf() const noexcept { return sizes; }
    // The casters' scene Gaussians (x, y, z the centre, w the radius) and
    // how many of the store's entries hold one.
    const compute::Buffer<compute::float4> &SceneGaussianStore() const noexcept { return sceneGaussianStore; }
    uint32_t SceneGaussianCount() const noexcept { return sceneGaussianCount; }

protected:
    GuidedMCMCPhotonMapper(compute::Device &device, const Sizes &sizes);

    void ProposeSmallStep(uint32_t t, uint32_t pass, SamplerState &fresh, float *chain) const override;
    // Refits the casters' scene Gaussians into the store.
    void FitGaussians(compute::Device &device, const DeviceResource *resource);
    float Fraction(uint32_t taken, uint32_t accepted, uint32_t bootstrapFound,
                   uint64_t bootstrapPaths) const noexcept override {
        return AcceptedFraction(taken, accepted, bootstrapFound, bootstrapPaths);
    }

private:
    Sizes sizes;
    compute::Buffer<compute::float4> sceneGaussianStore;
    uint32_t sceneGaussianCount = 0;
};

} // namespace orvane
