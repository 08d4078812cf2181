#pragma once
// The volume of an SDF light's solid, estimated by Monte Carlo: 2^24 points
// drawn uniformly in the light's size box (centred on its origin), the
// fraction with a signed distance of at most 0 times the box volume, stored
// in the resource's sdfLightPower under the light's name on every build.
// The points' seed is the next number of the light build's private
// generator; the same seed gives the same count.

#include <cstdint>

namespace orvane::compute {
class Device;
class Stream;
} // namespace orvane::compute

namespace orvane {

class DeviceResource;
class Light;

inline constexpr uint32_t kSDFLightVolumeSamples = 1u << 24;

void GeneratePDFForSDFLight(const Light &light, DeviceResource &resource, compute::Device &device,
                            compute::Stream &stream);

} // namespace orvane
