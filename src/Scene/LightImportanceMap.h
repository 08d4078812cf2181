#pragma once
// The importance map of a dome light whose emission other nodes drive: the
// light's radiance, the mean of its channels times sin(theta), tabulated on a
// 2048 x 2048 latitude-longitude grid of the dome's (u, v) square (texel
// centres, theta = pi v), with a floor of 1e-5 so that every direction stays
// samplable. It becomes a Distribution2D in the resource's
// lightDistributions under LightDistributionKey, with a texture slot
// of that name, which the light node writes into the dome's shape record.
// A map is kept while what it was made of stays: a hash of the light's graph
// (every node's type, stored values, links and animated inputs; the light's
// own settings are its root node's values) and of the shader settings,
// recorded beside it in lightDistributionSources. Any change there (a sun
// that moves, a new exposure, another texture name) makes it again. The
// texture build, which may change texture contents, drops every map.

#include <cstdint>
#include <vector>

namespace orvane::compute {
class Device;
class Stream;
} // namespace orvane::compute

namespace orvane {

class DeviceResource;
class Light;

inline constexpr uint32_t kLightImportanceMapSide = 2048;

void GeneratePDFForLight(const Light &light, DeviceResource &resource, compute::Device &device,
                         compute::Stream &stream);

// The weights of the map, row-major, at any resolution (the builder uses
// kLightImportanceMapSide on both axes).
std::vector<float> LightImportanceWeights(const Light &light, const DeviceResource &resource, compute::Device &device,
                                          compute::Stream &stream, uint32_t width, uint32_t height);

} // namespace orvane
