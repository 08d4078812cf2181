#pragma once
// A photon mapper whose emission is guided by a learned mixture of 32
// Gaussians per light in guiding space, world space times guidingScale
// (40 over the scene box's largest extent, so the scene spans at most 40
// units). Emission pass k draws the light from a one-cell light
// distribution grid (fed by the gather, rebuilt after every second
// emission) and the direction or the scene-disk start from the light's
// mixture with the guiding fraction w (MixtureEmission.h), so every pass
// stays unbiased whatever the mixtures hold.
//
// The mixtures start as 32 coincident components at the guiding origin
// with equal weights; after the first gathering pass the guiding
// initializer replaces them and is dropped once it has succeeded: the
// caustic casters' scene Gaussians nearest to the photons
// (PrefittingGuidingInitializer.h), or, in a scene without casters, the
// k-means of the photons' first hits. Every gathering pass up to emission 512
// then takes one Adam step on the weighted negative log-likelihood of the
// used photons' first hits (MixtureTraining.h), summed in an order the
// photons themselves fix, not the order their threads stored them in: the
// photons sorted by light and content (the k-means takes them so too),
// each chunk of one light summed in order, then each light's chunks in
// theirs (PhotonGradientSums.h). Earlier passes are kept:
// emission is unbiased under any mixture, so nothing needs discarding.
//
// Without lights there are no parameters, grid or initializer: the base's
// emission kernel stays empty and PostRender only waits for the stream.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidingInitializer.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonGradientSums.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonMapper.h"
#include "Internal/Utility/Distributions/Gaussian3D.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvane {

class AdamOptimizer;

class GuidedPhotonMapper : public PhotonMapper {
public:
    static constexpr uint32_t kComponents = 32;
    static constexpr uint32_t kBlockFloats = G3DMixture<kComponents>::kParameterCount;
    // The largest component width in guiding space.
    static constexpr float kMaxSigma = 0.25f;
    // The scene extent a flat or empty box is clamped to.
    static constexpr float kMinSceneExtent = 1e-4f;

    // Where the mixtures start: the casters' scene Gaussians (the k-means
    // of the photons in a scene without any), or the k-means always.
    enum class Start { Casters, KMeans };
    explicit GuidedPhotonMapper(compute::Device &device, Start start = Start::Casters);
    ~GuidedPhotonMapper() override;

    void Compile(compute::Device &device, const DeviceResource *resource, const IntegratorOptions &options,
                 const PhotonMapperComponents &components, compute::uint2 resolution) override;
    // After a gathering pass: runs the initializer until it succeeds,
    // trains, and rebuilds the light grid after odd emission counts.
    void PostRender(compute::Stream &stream) override;
    // "debug" (when registered) shows the sum over lights of the mixtures'
    // directional densities along the pixel's camera ray.
    void Debug(const DeviceResource *resource, uint32_t pixel, const compute::float3 &direction,
               const compute::float3 &origin) const override;
    // One training step on the first n stored photons, with the learning
    // rate of the current emission count (none past kLastTrainedPass).
    void Train(compute::Stream &stream, uint32_t n);

    static constexpr uint32_t kLastTrainedPass = 512;
    static float LearningRate(uint32_t pass) noexcept {
        return 0.0015f + 0.0085f * std::exp(-0.025f * static_cast<float>(pass));
    }

    // The guiding fraction of emission pass k: under the k-means
    // initializer it grows with the passes; mixtures started from the
    // casters guide 0.9 of the photons from pass 1 on.
    static float GuidingFraction(uint32_t pass, bool prefitted = false) noexcept {
        if (prefitted) return pass < 1u ? 0.0f : 0.9f;
        return std::min(0.75f, 0.01f * static_cast<float>(pass));
    }
    static float DecodeSigma(float raw) noexcept { return DecodeMixtureSigma(raw, kMaxSigma); }
    static float EncodeSigma(float sigma) noexcept { return EncodeMixtureSigma(sigma, kMaxSigma); }

    // For tests: the parameter blocks (kBlockFloats per light), the scale.
    const compute::Buffer<float> &MixtureParameters() const noexcept { return mixtureParameters; }
    float GuidingScale() const noexcept { return guidingScale; }
    bool HasInitializer() const noexcept { return initializer != nullptr; }
    // Whether the mixtures start from the casters' scene Gaussians (else
    // from the k-means of the photons).
    bool Prefitted() const noexcept { return prefitted; }

protected:
    PhotonSample SamplePhotonEmission(uint32_t pass, const DeviceResource *resource, const LightSampler *lightSampler,
                                      SamplerState &emission, SamplerState &selection) const override;

private:
    float guidingScale = 1.0f;
    compute::float3 guidingOffset{0.0f};
    Start start = Start::Casters;
    bool prefitted = false;
    compute::Buffer<float> mixtureParameters;
    std::unique_ptr<PhotonGradientSums> gradientSums;
    std::unique_ptr<GuidingInitializer> initializer;
    std::unique_ptr<AdamOptimizer> optimizer;
    struct DebugSlot;
    std::shared_ptr<const DebugSlot> debugSlot;
};

// 40 over the largest extent of the box (each extent at least
// kMinSceneExtent; 1 for a box that is not finite).
float GuidingScaleOf(const compute::float3 &lower, const compute::float3 &upper) noexcept;

} // namespace orvane
