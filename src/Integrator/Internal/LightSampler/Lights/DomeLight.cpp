#include "Integrator/Internal/LightSampler/Lights/DomeLight.h"

#include "Internal/Records/DeviceResource.h"
#include "Scene/Light.h"

namespace orvane {

bool DomeLightShape::Snapshot(LightTableEntry &e, const DeviceResource *resource) {
    e.domeImage = nullptr;
    if (resource == nullptr) return true;
    const auto map = resource->lightDistributions.find(e.light->name + "_dist");
    if (map != resource->lightDistributions.end()) e.domeImage = map->second;
    return true;
}

} // namespace orvane
