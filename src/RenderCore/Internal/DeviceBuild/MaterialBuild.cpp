/*
 * Turns the materials into numbered instances and a BSDF table indexed by type id. The scene
 * overload just collects the list and forwards it. The main overload sorts it, creates one
 * instance per valid material while gathering the used types, and then fills the table up to the
 * highest of them, so the second loop depends on the first having finished.
 */
#include "RenderCore/Internal/DeviceBuild/MaterialBuild.h"

#include "Integrator/Integrator.h"
#include "Scene/ShaderGraph/MaterialInstance.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/Material.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <algorithm>

namespace orvane {

void BuildMaterials(const Scene &scene, DeviceResource &resource, const ShaderSettings *settings,
                    Integrator *integrator, MaterialBuildOutput &output, const DummyBSDFFactory &makeDummy) {
    std::vector<std::shared_ptr<const Material>> materials;
    scene.GetAllMaterials(materials);
    BuildMaterials(std::move(materials), resource, settings, integrator, output, makeDummy);
}

void BuildMaterials(std::vector<std::shared_ptr<const Material>> materials, DeviceResource &resource,
                    const ShaderSettings *settings, Integrator *integrator, MaterialBuildOutput &output,
                    const DummyBSDFFactory &makeDummy) {
    // Installed before the first CreateInstance call below, and left in place on return.
    ShaderNode::SetGlobalSettings(settings);
    // Nulls must go before the sort, whose comparison dereferences both entries.
    std::erase(materials, nullptr);
    // Byte-wise name order makes material indices independent of the order in
    // which the host added the materials.
    std::sort(materials.begin(), materials.end(),
              [](const auto &a, const auto &b) { return a->Name() < b->Name(); });

    // These two get new objects instead of being cleared, so whoever still shares the old ones
    // keeps them intact.
    resource.shading.bsdfs = std::make_shared<Polymorphic<bsdf::BSDF>>();
    resource.shading.materials = std::make_shared<Polymorphic<MaterialInstance>>();
    resource.shading.materialUsage.clear();
    resource.shading.opacityMaterials.clear();
    resource.shading.materialBSDF.clear();
    resource.shading.materialIndices.clear();
    output.usedBSDFTypes.clear();
    output.bsdfTable.clear();

    // Starts below every type id, so that the first used type, even type 0, raises it.
    int64_t maxType = -1;
    for (const auto &material : materials) {
        // Invalid materials take no index, so the numbering has no gaps for them.
        if (!material->Valid()) continue;
        std::shared_ptr<MaterialInstance> instance{material->CreateInstance(&resource, material)};
        const uint32_t index = resource.shading.materials->emplace(std::move(instance));
        resource.shading.materialUsage[index] = 0u;
        resource.shading.materialIndices[material->Name()] = index;
        if (material->OpacityShader()) resource.shading.opacityMaterials.insert(index);
        const BSDF_TYPE type = material->BSDFId();
        if (resource.shading.materialBSDF.size() < index + 1u) resource.shading.materialBSDF.resize(index + 1u, 0u);
        resource.shading.materialBSDF[index] = type;
        if (output.usedBSDFTypes.insert(type).second) maxType = std::max<int64_t>(maxType, type);
    }

    // Every tag up to the highest used type exists, so a used type id is its
    // own tag; type 0 is the default the kernels fall back to.
    for (int64_t t = 0; t <= maxType; ++t) {
        const auto type = static_cast<BSDF_TYPE>(t);
        const bool used = t == 0 || output.usedBSDFTypes.count(type) != 0;
        std::shared_ptr<bsdf::BSDF> object;
        if (used && integrator) object = integrator->CreateBSDF(type);
        else if (!used && makeDummy) object = makeDummy();
        // A null object is added too; skipping it would shift the later tags away from their type
        // ids.
        resource.shading.bsdfs->emplace(std::move(object));
        output.bsdfTable.push_back({type, !used});
    }
}

} // namespace orvane
