#include "Integrator/Internal/LightSampler/Lights/SDFLight.h"

#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/Hsv.h"
#include "Scene/Light.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// Volume of the SDF light's solid at size (1, 1, 1), counted on a grid of
// cell centres over the box that holds it (|q| <= 0.06 on every axis). The
// solid scales with size per axis, so a light's volume is this times
// size.x size.y size.z.
float UnitSDFVolume() {
    static const float volume = [] {
        constexpr int n = 160;
        constexpr float half = 0.064f, cell = 2.0f * half / n;
        long long inside = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k) {
                    const compute::float3 q{-half + (i + 0.5f) * cell, -half + (j + 0.5f) * cell,
                                            -half + (k + 0.5f) * cell};
                    if (sdf_unit_shape(q) <= 0.0f) ++inside;
                }
        return static_cast<float>(static_cast<double>(inside) * cell * cell * cell);
    }();
    return volume;
}

} // namespace

compute::float3 ColorFunction(const compute::float3 &x) {
    return kernel_math::hsvtorgb(compute::float3{std::clamp(x.x, -0.5f, 0.5f) + 0.5f, 0.8f, 0.8f});
}

bool SDFLightShape::Snapshot(LightTableEntry &e, const DeviceResource *resource) {
    const Light &light = *e.light;
    LightShapeClosure &c = e.closure;
    c.size = light.size;
    float volume = 0.0f;
    if (resource != nullptr) {
        const auto v = resource->lighting.sdfLightPower.find(light.name);
        if (v != resource->lighting.sdfLightPower.end()) volume = v->second;
    }
    if (!(volume > 0.0f)) volume = UnitSDFVolume() * c.size.x * c.size.y * c.size.z;
    if (!(volume > 0.0f) || !std::isfinite(volume)) {
        logger::warning("light '{}': the SDF light's solid has no volume (size {}, {}, {}); the light is left out",
                        light.name, c.size.x, c.size.y, c.size.z);
        return false;
    }
    c.multipliers.z = volume;
    return true;
}

} // namespace orvane
