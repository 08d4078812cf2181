/*
 * Copies a splat light's lobe table into its table entry and marks it present through dataIndex,
 * which LobeTable tests before handing out shapeData.
 */
#include "Integrator/Internal/LightSampler/Lights/GaussianSplatLight.h"

#include "Internal/Records/DeviceResource.h"
#include "Scene/Light.h"

#include <cstring>

namespace orvane {

bool GaussianSplatLightShape::Snapshot(LightTableEntry &e, const DeviceResource *resource) {
    const Light &light = *e.light;
    LightShapeClosure &c = e.closure;
    c.dataIndex = -1;
    if (resource == nullptr) return true;
    const auto t = resource->lighting.splatLightData.find(LightDistributionKey(light.name));
    constexpr size_t floats = kGSLightLobes * kGSLightLobeFloats;
    // A missing or short table (under 384 floats) still keeps the light: nothing is sampled, but
    // Evaluate adds the splats' radiance.
    if (t == resource->lighting.splatLightData.end() || t->second.size() < floats * sizeof(float) || !t->second.data())
        return true;
    e.shapeData.resize(floats);
    std::memcpy(e.shapeData.data(), t->second.data(), floats * sizeof(float));
    c.dataIndex = 0;
    return true;
}

} // namespace orvane
