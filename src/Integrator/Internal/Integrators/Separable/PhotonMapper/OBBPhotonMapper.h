#pragma once
// A photon mapper that aims emission at the caustic casters: Compile fits
// one world-space axis-aligned box around the first instance of every mesh
// flagged as caustic caster, and every photon leaves its light toward a box
// (OBBEmission.h), weighted by the matching densities. Storage, tracing,
// the kd-tree and the gather are the base's; the gather counts the
// contributions it uses (the gather counter) and feeds a one-cell light
// grid, rebuilt after every second emission, that picks the light of each
// photon.
//
// A scene without casters gets no box and the base's emission; so does a
// photon for which no box is usable (see OBBEmission.h). Without lights
// there is no grid and the emission kernel stays empty. The boxes do not
// follow geometry that moves after Compile.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/OBBEmission.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonMapper.h"

#include <cstdint>
#include <memory>

namespace orvane {

class OBBPhotonMapper : public PhotonMapper {
public:
    // Box slots: two float3 corners each.
    static constexpr uint32_t kBufferElements = 1u << 20;
    static constexpr uint32_t kMaxBoxes = kBufferElements / 2u;
    // The corners of a slot that holds no box (an empty box).
    static constexpr float kResetExtent = 1e8f;

    explicit OBBPhotonMapper(compute::Device &device);
    ~OBBPhotonMapper() override;

    void Compile(compute::Device &device, const DeviceResource *resource, const IntegratorOptions &options,
                 const PhotonMapperComponents &components, compute::uint2 resolution) override;
    // Waits for the stream; after a pass without emission reads back and
    // clears the gather counter and, after an odd number of emissions,
    // rebuilds the light grid.
    void PostRender(compute::Stream &stream) override;
    // "debug" (when registered): white where the camera ray meets a box.
    void Debug(const DeviceResource *resource, uint32_t pixel, const compute::float3 &direction,
               const compute::float3 &origin) const override;

    uint32_t BoxCount() const noexcept { return obbCount; }
    OBBSet Boxes() const noexcept { return OBBSet{obbBuffer.data(), obbCount}; }
    // The gather counter as the last pass without emission read it.
    uint32_t GatherCount() const noexcept { return gatherCounterValue; }

protected:
    PhotonSample SamplePhotonEmission(uint32_t pass, const DeviceResource *resource, const LightSampler *lightSampler,
                                      SamplerState &emission, SamplerState &selection) const override;

private:
    uint32_t obbCount = 0;
    uint32_t gatherCounterValue = 0;
    compute::Buffer<compute::float3> obbBuffer;
    struct DebugSlot;
    std::shared_ptr<const DebugSlot> debugSlot;
};

} // namespace orvane
