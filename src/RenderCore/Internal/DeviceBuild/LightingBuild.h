#pragma once
// The lighting step of a full rebuild: brings every light's shader graph up
// to date with its settings, orders the lights by name (so the device light
// list is the same whatever order the host added them in), numbers the light
// groups by first appearance in that order, and builds the extra sampling
// data of textured dome, SDF, volume and Gaussian-splat lights.
//
// Writes DeviceLighting::lights and lightGroups (both replaced); the pdf
// builders write their own members. With a dome builder, importance maps of
// lights that no longer have one (removed, or a dome now of one colour) are
// dropped. While it runs the render settings carry
// "jit" = true, so the node code that the builders record bakes constant
// parameters; the host's value is restored afterwards, also on an exception.
// The caller sets the render core's re-preparation flag: the light list is
// baked into the recorded kernels.

#include <functional>

namespace orvane::compute {
class Device;
class Stream;
} // namespace orvane::compute

namespace orvane {

class DeviceResource;
class GaussianSplatting;
class Light;
class RenderSettings;
class Scene;
struct ShaderSettings;

// The builders of per-light sampling data (the texture-node and scene-light
// library provides them). An empty function builds nothing for its type.
struct LightPdfBuilders {
    using Builder = std::function<void(const Light &, DeviceResource &, compute::Device &, compute::Stream &)>;
    Builder forLight;       // importance map of a dome light whose graph has more than its root node
    Builder forSDFLight;    // emitting-volume estimate of an SDF light
    Builder forVolumeLight; // fitted mixture of a volume light
    std::function<void(const GaussianSplatting &, const Light &, DeviceResource &, compute::Device &,
                       compute::Stream &)>
        forGSLight;         // proxy data of a Gaussian-splat light
};

// `shaderSettings` is the render core's record that ShaderNode consults; it is
// installed again when the step ends.
void BuildLighting(Scene &scene, DeviceResource &resource, RenderSettings &settings,
                   const ShaderSettings *shaderSettings, compute::Device &device, compute::Stream &stream,
                   const LightPdfBuilders &builders = {});

} // namespace orvane
