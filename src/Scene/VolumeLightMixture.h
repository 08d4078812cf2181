#pragma once
// The sampling mixture of a volume light: 64 isotropic Gaussians over the
// volume's normalised box coordinates, fitted to the medium's emission by 32
// Adam steps on a Monte-Carlo gradient of the cross-entropy between the
// emission and the mixture. Published as 320 floats (per lobe its centre
// and its standard deviation, then the 64 weights, which sum to 1) in the
// named buffer table under VolumeLightMixtureKey and at the volume's
// bindless buffer slot VolumeLightMixtureSlot.
//
// Every build starts from the same parameters (the build's private
// generator, reseeded) and the same sample sequence. A light whose volume is
// not on the device gets nothing.

#include <cstdint>

namespace orvane::compute {
class Device;
class Stream;
} // namespace orvane::compute

namespace orvane {

class DeviceResource;
class Light;

inline constexpr uint32_t kVolumeLightLobes = 64;
inline constexpr uint32_t kVolumeLightParameters = 5 * kVolumeLightLobes; // 320
inline constexpr uint32_t kVolumeLightMixtureSeed = 2555555;

void GeneratePDFForVolumeLight(const Light &light, DeviceResource &resource, compute::Device &device,
                               compute::Stream &stream);

} // namespace orvane
