#pragma once
// A photon mapper that learns, for every light, where its photons should
// go: a mixture of 32 von Mises-Fisher lobes over emission directions (for
// directional lights over the scene disk, VMFEmission.h), 160 raw floats a
// light. Emission pass k draws the light from a one-cell light grid (fed
// by the gather, rebuilt after every second emission) and mixes the
// learned distribution into the light's own with the fraction
// min(0.75, 0.01 k), so every pass stays unbiased whatever the mixtures
// hold. After each gathering pass the photons the gather used train their
// light's mixture by one Adam step on their negative log-likelihood, each
// weighted by the square root of its use count (VMFTraining.h), summed in
// an order the photons fix, not the one their threads stored them in
// (PhotonGradientSums.h).
//
// The raw floats start uniform in [-1, 1): random axes, concentrations
// between 1/e and e, nearly equal weights. Recompiling starts again.
//
// Without lights there are no parameters, optimizer or grid: the base's
// emission kernel stays empty and PostRender only waits for the stream.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonGradientSums.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/VMFMixture.h"

#include <memory>

namespace orvane {

class AdamOptimizer;

class vmfPhotonMapper : public PhotonMapper {
public:
    explicit vmfPhotonMapper(compute::Device &device);
    ~vmfPhotonMapper() override;

    void Compile(compute::Device &device, const DeviceResource *resource, const IntegratorOptions &options,
                 const PhotonMapperComponents &components, compute::uint2 resolution) override;
    // After a gathering pass: reads back and clears the gather counter,
    // trains once on the stored photons and, after an odd number of
    // emissions, rebuilds the light grid.
    void PostRender(compute::Stream &stream) override;
    // "debug" (when registered): the sum over lights of the learned
    // densities as an equal-area latitude-longitude image, y up (pixel
    // (x, y) shows the direction of cylinder coordinates (x / W, y / H)).
    void Debug(const DeviceResource *resource, uint32_t pixel, const compute::float3 &direction,
               const compute::float3 &origin) const override;
    // One training step on the first n stored photons (at most the store)
    // with the learning rate of the current emission count.
    void Train(compute::Stream &stream, uint32_t n);

    // For tests: the parameter blocks (VMF_PARAMETERS_PER_LIGHT per light),
    // the gather counter as the last gathering pass read it.
    const compute::Buffer<float> &Parameters() const noexcept { return vmfParameters; }
    uint32_t GatherCount() const noexcept { return gatherCounterValue; }

protected:
    PhotonSample SamplePhotonEmission(uint32_t pass, const DeviceResource *resource, const LightSampler *lightSampler,
                                      SamplerState &emission, SamplerState &selection) const override;

private:
    std::shared_ptr<compute::Shader<1>> initShader;
    std::unique_ptr<PhotonGradientSums> gradientSums;
    compute::Buffer<float> vmfParameters;
    std::unique_ptr<AdamOptimizer> optimizer;
    uint32_t gatherCounterValue = 0;
    compute::uint2 debugResolution{0u};
    struct DebugSlot;
    std::shared_ptr<const DebugSlot> debugSlot;
};

} // namespace orvane
