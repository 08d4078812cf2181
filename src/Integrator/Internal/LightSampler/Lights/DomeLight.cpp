/*
 * Gives a dome's table entry the importance image stored under its light's name, or null, which
 * makes sampling and evaluation uniform over the sphere.
 */
#include "Integrator/Internal/LightSampler/Lights/DomeLight.h"

#include "Internal/Records/DeviceResource.h"
#include "Scene/Light.h"

namespace orvane {

bool DomeLightShape::Snapshot(LightTableEntry &e, const DeviceResource *resource) {
    e.domeImage = nullptr;
    if (resource == nullptr) return true;
    const auto map = resource->lighting.lightDistributions.find(LightDistributionKey(e.light->name));
    if (map != resource->lighting.lightDistributions.end()) e.domeImage = map->second;
    return true;
}

} // namespace orvane
