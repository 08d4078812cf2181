#pragma once
// The photon mapper the separable integrator uses: the base mapper's store,
// tracing, tree and gather, plus learning, per light, of which photons the
// camera pass used. Every light has a 128 x 128 histogram over the unit
// square that its guide distribution samples (HistogramCoordinates.h); a
// used photon adds its use count to a 2 x 2 footprint at its first hit's
// bin (folding at row and column 127). After every gathering pass the
// histograms become the lights' guide distributions (Distribution2D, in a
// bindless array of the mapper's own, slot l for light l). Histograms start
// at 1 in every bin and only grow until the next Compile, so no cell of a
// guide ever has zero probability; the uses are counted in integers, so a
// bin holds the same whatever order its photons were recorded in.
//
// Emission pass k draws the light from a one-cell light distribution grid
// (which the gather feeds) and, for point, sphere and rectangle lights the
// direction, for directional lights the start point on the scene disk,
// from the guide with probability p = min(0.75, 0.01 k), else by the base
// strategy; either way its density is the mixture (1 - p) base + p guide.
// Domes are emitted as in the base. With "photonUseGuide" off p stays 0:
// every photon takes the base strategy while the histograms still learn.
//
// Without lights there are no histograms, images, grid or their kernels,
// and PostRender only waits for the stream.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/HistogramCoordinates.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonMapper.h"
#include "Internal/Utility/Distributions/Distribution2D.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Image.h>

#include <memory>
#include <vector>

namespace orvane {

class H2DPhotonMapper : public PhotonMapper {
public:
    explicit H2DPhotonMapper(compute::Device &device);
    ~H2DPhotonMapper() override;

    // Fresh uniform histograms and guides and a fresh grid for the table's
    // lights, then the base Compile (whose emission kernel reads them).
    void Compile(compute::Device &device, const DeviceResource *resource, const IntegratorOptions &options,
                 const PhotonMapperComponents &components, compute::uint2 resolution) override;
    // After a gathering pass: records the use counts into the histograms,
    // rebuilds every guide and, every second time, the light grid.
    void PostRender(compute::Stream &stream) override;
    // "debug_<l>" (when registered) shows light l's guide density over the
    // frame (stretched over the unit square), "debug" their sum.
    void Debug(const DeviceResource *resource, uint32_t pixel, const compute::float3 &direction,
               const compute::float3 &origin) const override;

    // For tests: the host copy of the histograms (light l at l x 16384), as
    // of the last rebuild, and light l's guide (valid while the mapper is).
    const std::vector<float> &Histograms() const noexcept { return histogramHost; }
    Distribution2D Guide(uint32_t light) const noexcept;
    uint32_t GuidedLightCount() const noexcept { return static_cast<uint32_t>(guideDistributions.size()); }

    // The guide probability of emission pass k.
    static float GuideProbability(uint32_t pass) noexcept {
        return std::min(0.75f, static_cast<float>(pass) * 0.01f);
    }

protected:
    PhotonSample SamplePhotonEmission(uint32_t pass, const DeviceResource *resource, const LightSampler *lightSampler,
                                      SamplerState &emission, SamplerState &selection) const override;

private:
    // Adds the use counts of the stored photons into the histograms.
    void RecordPhoton(uint32_t i) const noexcept;
    void RebuildGuides(compute::Stream &stream);

    std::shared_ptr<compute::Shader<2>> histogramShader;
    std::shared_ptr<compute::Shader<1>> recordShader;
    // Per light and bin: the uses recorded so far; the histogram is 1 plus
    // that.
    compute::Buffer<compute::ulong> useCounts;
    compute::Buffer<float> histogramBuffer;
    std::vector<float> histogramHost;
    std::vector<compute::Image<float>> guideDistributions;
    std::unique_ptr<compute::BindlessArray> guideArray;
    // "photonUseGuide" of the last Compile.
    bool guiding = true;
    // The debug AOVs the camera pass writes, found at Compile.
    struct DebugSlots;
    std::shared_ptr<const DebugSlots> debugSlots;
};

} // namespace orvane
