#pragma once
// The light table of a DeviceResource: the ordered lights, their group
// numbers and the sampling data that some light types need. The lighting
// build fills it (clearing lights and lightGroups first) through the light
// pdf builders; the light samplers, the photon mappers and the light nodes
// read it. Keys of the per-light maps are the functions of DeviceKeys.h.

#include "Internal/Records/DeviceKeys.h"
#include "Internal/Records/DeviceTableTypes.h"

#include <orvane/compute/Buffer.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

class Distribution2D;
class Light;

struct DeviceLighting {
    template <typename T>
    using Map = DeviceMap<T>;

    std::vector<std::shared_ptr<Light>> lights; // ascending name order
    Map<uint32_t> lightGroups;                  // by first appearance in `lights`
    Map<float> sdfLightPower;                   // SDF light name -> volume of its solid
    // Importance maps of textured dome lights under LightDistributionKey;
    // each also has a texture slot of that name.
    Map<std::shared_ptr<const Distribution2D>> lightDistributions;
    // What each of those maps was made of (a hash of the light's graph and
    // the shader settings): a map whose light now emits otherwise is made
    // again.
    Map<uint64_t> lightDistributionSources;
    // Proxy data of Gaussian-splat lights under LightDistributionKey, also
    // bound in the texture bindless array at the texture slot of that name.
    Map<compute::ByteBuffer> splatLightData;
    // Fitted mixtures of volume lights under VolumeLightMixtureKey, also bound
    // in the texture bindless array at VolumeLightMixtureSlot.
    Map<SharedBuffer<float>> namedBuffers;
    // The render setting "domeLightVisible" of the last preparation: false
    // hides dome lights from camera rays (they still light the scene).
    bool domeLightVisible = true;
};

} // namespace orvane
