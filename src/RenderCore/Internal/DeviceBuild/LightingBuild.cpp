#include "RenderCore/Internal/DeviceBuild/LightingBuild.h"

#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/RenderSettings.h"
#include "Scene/GaussianSplatting.h"
#include "Scene/Light.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/ShaderNode.h"
#include "Scene/ShaderGraph/ShaderSettingsScope.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace orvane {

void BuildLighting(Scene &scene, DeviceResource &resource, RenderSettings &settings,
                   const ShaderSettings *shaderSettings, compute::Device &device, compute::Stream &stream,
                   const LightPdfBuilders &builders) {
    std::vector<std::shared_ptr<const Light>> all;
    scene.GetAllLights(all);
    std::vector<std::shared_ptr<Light>> lights;
    lights.reserve(all.size());
    for (const auto &light : all) {
        if (!light) continue;
        std::shared_ptr<Light> changeable = scene.GetLight(light->name);
        if (!changeable) continue;
        changeable->ApplyNode();
        lights.push_back(std::move(changeable));
    }
    std::sort(lights.begin(), lights.end(), [](const auto &a, const auto &b) { return a->name < b->name; });

    // The builders record node code; with "jit" on it bakes the lights'
    // constant parameters instead of reading the parameter block.
    const TempBoolConfig jitOn{settings, "jit", true};
    ShaderSettings jitSettings = shaderSettings ? *shaderSettings : ShaderSettings{};
    jitSettings.jit = true;
    const ShaderSettingsScope scope{&jitSettings, shaderSettings};

    resource.lighting.lightGroups.clear();
    resource.lighting.lights.clear();
    std::unordered_set<std::string> domeMaps; // the importance maps of the lights built now
    for (const auto &light : lights) {
        resource.lighting.lightGroups.try_emplace(light->group,
                                                  static_cast<uint32_t>(resource.lighting.lightGroups.size()));
        switch (light->type) {
        case Light::DOME:
            // A dome light that is its root node alone emits a constant color:
            // uniform sampling is already exact.
            if (light->Nodes().size() > 1 && builders.forLight) {
                builders.forLight(*light, resource, device, stream);
                domeMaps.insert(LightDistributionKey(light->name));
            }
            break;
        case Light::SDF:
            if (builders.forSDFLight) builders.forSDFLight(*light, resource, device, stream);
            break;
        case Light::VOLUME:
            if (builders.forVolumeLight) builders.forVolumeLight(*light, resource, device, stream);
            break;
        case Light::GAUSSIAN_SPLAT: {
            logger::message("building GS lighting proxy");
            const std::shared_ptr<GaussianSplatting> splats = scene.GetGaussianSplatting(light->sourceId);
            if (!splats) {
                // Without its splats the light has nothing to emit from, and
                // its sampler would read proxy data that was never built.
                logger::warning("light '{}': its Gaussian splat set '{}' is not in the scene; the light is left out",
                                light->name, light->sourceId);
                continue;
            }
            if (builders.forGSLight) builders.forGSLight(*splats, *light, resource, device, stream);
            logger::message("building finish");
            break;
        }
        default: break;
        }
        resource.lighting.lights.push_back(light);
    }
    // A map outlives neither its light nor the graph it was made from (a dome
    // now of a constant colour would otherwise be sampled by its old map).
    if (builders.forLight) {
        std::erase_if(resource.lighting.lightDistributions,
                      [&](const auto &entry) { return !domeMaps.count(entry.first); });
        std::erase_if(resource.lighting.lightDistributionSources,
                      [&](const auto &entry) { return !domeMaps.count(entry.first); });
    }
}

} // namespace orvane
