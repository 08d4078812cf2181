#pragma once
// The adaptive light sampler: the uniform sampler's light table, with the
// light chosen by a LightDistributionGrid that learns from every light
// sample which lights contribute where. One epoch of the grid spans two
// sample passes: a shading point's epoch is its sample index / 2, and
// PostSampling rebuilds the grid after every second pass.

#include "Integrator/Internal/LightSampler/LightUniformSampler.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Utility/Distributions/LightDistributionGrid.h"

#include <memory>

namespace orvane {

class LightAdaptiveSampler : public LightUniformSampler {
public:
    static constexpr uint32_t kCellsPerAxis = 128;
    static constexpr uint32_t kTableSize = 40009;

    LightAdaptiveSampler() = default;
    ~LightAdaptiveSampler() override = default;

    void PostSampling(uint32_t pass, compute::Stream *stream) override;
    // Records the sample's largest radiance component for its light, every
    // call (black samples count at least 1 in the grid).
    void RecordSampleResult(const ShaderGlobals &globals, const LightSample &sample, float weight,
                            SamplerState &sampler) const override;
    // `sampler` supplies every number; pdf 0 without lights.
    compute::uint SampleLightIndex(const ShaderGlobals &globals, SamplerState &sampler, SamplerState &selectSampler,
                                   float &pdf) const override;
    // The probability with which SampleLightIndex returns lightIndex.
    float SelectionPdf(const ShaderGlobals &globals, compute::uint lightIndex) const noexcept;

    uint32_t PassCount() const noexcept { return passCount; }
    const LightDistributionGrid *Grid() const noexcept { return distributionGrid.get(); }

protected:
    void Build(compute::Device *device, const DeviceResource *resource) override;

private:
    static uint32_t Epoch(const ShaderGlobals &globals) noexcept;

    std::unique_ptr<LightDistributionGrid> distributionGrid;
    uint32_t passCount = 0;
};

} // namespace orvane
