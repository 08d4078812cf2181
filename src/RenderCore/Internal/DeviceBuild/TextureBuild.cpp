#include "RenderCore/Internal/DeviceBuild/TextureBuild.h"

#include "Internal/Logger.h"
#include "RenderCore/BuildResult.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/Textures/TextureCompression.h"
#include "Scene/ShaderGraph/GraphGeometryMaterial.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/Light.h"
#include "Scene/Scene.h"
#include "Scene/Textures/Texture.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Sampler.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace orvane {

void FindTextureTiles(const Scene &scene, const std::string &name, std::vector<std::string> &names) {
    ForEachUdimTile(name, [&](std::string tile, int) {
        if (scene.GetTexture(tile)) names.push_back(std::move(tile));
    });
}

namespace {

// Whether the texture's bytes hold the level that `view` describes, at the
// texture's offset for level `level`.
bool LevelInData(const Texture &texture, uint32_t level, const compute::ImageView<float> &view) {
    const int64_t offset = texture.MipmapOffset(level);
    return offset >= 0 && static_cast<uint64_t>(offset) <= texture.SizeInBytes() &&
           view.size_bytes() <= texture.SizeInBytes() - static_cast<uint64_t>(offset);
}

} // namespace

void UploadTextureIntoBindless(compute::Device &device, compute::Stream &stream, DeviceResource *resource,
                               const Texture *texture, uint32_t lod, bool allLevels) {
    if (!resource || !texture || !texture->valid || texture->type == TEXTURE_TYPE_NONE ||
        resource->textures.textureImages.count(texture->path))
        return;
    if (!resource->textures.textureBindless) {
        logger::error("texture '{}': no texture bindless array to bind it in", texture->path);
        return;
    }
    const compute::PixelStorage storage = TextureTypeToStorageType(texture->type);
    const uint32_t lastLevel = static_cast<uint32_t>(std::max(0, texture->mipLevels));
    const compute::uint2 full = texture->resolution;
    // The image starts at level `base` of the texture.
    const uint32_t base = std::min(lod, lastLevel);
    const compute::uint2 size{full.x >> base, full.y >> base};
    if (size.x == 0u || size.y == 0u) {
        logger::error("texture '{}': level {} of {}x{} has no pixels", texture->path, base, full.x, full.y);
        return;
    }
    // The processor backend would alias the host pixels; this layer's images
    // own their memory, so it gets the same one-level copy.
    const uint32_t levels = allLevels && device.backend_name() != "fallback"
                                ? std::min(lastLevel - base + 1u, compute::max_mip_levels(size))
                                : 1u;

    auto image = std::make_shared<compute::Image<float>>(device.create_image<float>(storage, size, levels));
    if (image->mip_levels() != levels) {
        logger::error("texture '{}': its {} levels from level {} do not fit a {}x{} image", texture->path, levels,
                      base, size.x, size.y);
        return;
    }
    for (uint32_t level = 0; level < levels; ++level)
        if (!LevelInData(*texture, base + level, image->view(level))) {
            logger::error("texture '{}': level {} lies outside its {} bytes", texture->path, base + level,
                          texture->SizeInBytes());
            return;
        }
    if (base != 0u)
        logger::message("texture '{}': LOD {}, resolution {}x{} (full: {}x{})", texture->path, base, size.x, size.y,
                        full.x, full.y);
    for (uint32_t level = 0; level < levels; ++level)
        stream << image->view(level).copy_from(texture->Data() + texture->MipmapOffset(base + level));
    stream << compute::synchronize();

    const uint32_t slot = NextTextureSlot(resource->textures);
    if (slot >= resource->textures.textureBindless->size()) {
        logger::error("texture '{}': all {} texture slots are taken", texture->path,
                      resource->textures.textureBindless->size());
        return;
    }
    resource->textures.textureBindless->emplace_on_update(slot, *image, compute::TextureSampler::anisotropic_edge());
    resource->textures.textureImages[texture->path] = std::move(image);
    resource->textures.textureSlots[texture->path] = slot;
}

namespace {

// The textures to upload, each once, in the order first named.
class TextureCollector {
public:
    explicit TextureCollector(std::unordered_map<std::string, const Texture *> candidates)
        : candidates{std::move(candidates)} {}

    void CollectTexture(const std::string &name) {
        if (listed.count(name)) return;
        const auto it = candidates.find(name);
        if (it == candidates.end()) return;
        listed.insert(name);
        uploads.push_back(it->second);
    }

    // UDIM names stand for their tiles 1001 to 1990 (a name with the marker
    // but no token is looked up as it is, once).
    void CollectTextureTiles(const std::string &name) {
        if (!IsUdimName(name)) {
            CollectTexture(name);
            return;
        }
        ForEachUdimTile(name, [this](const std::string &tile, int) { CollectTexture(tile); });
    }

    void CollectGraph(const NodeGraph &graph) {
        std::vector<std::string> names;
        graph.GetTextureList(names);
        for (const std::string &name : names) CollectTextureTiles(name);
    }

    const std::vector<const Texture *> &Uploads() const { return uploads; }

private:
    std::unordered_map<std::string, const Texture *> candidates;
    std::unordered_set<std::string> listed;
    std::vector<const Texture *> uploads;
};

constexpr uint32_t kLightTextureSide = 2048u;

} // namespace

void BuildTextures(Scene &scene, DeviceResource &resource, compute::Device &device, compute::Stream &stream,
                   BuildResult *result, ResourceLOD &resourceLOD) {
    std::vector<const Texture *> textures;
    scene.GetAllTextures(textures, Scene::TEXTURE_PURPOSE_ALL);
    std::unordered_map<std::string, const Texture *> candidates;
    for (const Texture *texture : textures)
        if (texture) candidates.emplace(texture->path, texture);
    TextureCollector collector{std::move(candidates)};

    std::vector<std::shared_ptr<const Material>> materials;
    scene.GetAllMaterials(materials);
    std::erase(materials, nullptr);
    std::sort(materials.begin(), materials.end(), [](const auto &a, const auto &b) { return a->Name() < b->Name(); });

    std::vector<std::shared_ptr<const Light>> lights;
    scene.GetAllLights(lights);
    std::erase(lights, nullptr);
    // The light graphs must reflect the lights' settings before their texture
    // lists are read.
    for (const auto &light : lights)
        if (const auto changeable = scene.GetLight(light->name)) changeable->ApplyNode();
    std::sort(lights.begin(), lights.end(), [](const auto &a, const auto &b) { return a->name < b->name; });

    for (const auto &material : materials) {
        const auto *graph = dynamic_cast<const GraphMaterial *>(material.get());
        if (!graph) continue;
        collector.CollectGraph(*graph);
        if (const GraphGeometryMaterial *displacement = graph->AttachedGeometryMaterial())
            collector.CollectGraph(*displacement);
    }
    for (const auto &light : lights) collector.CollectGraph(*light);

    // Dense volume textures were bound by the volume rebuild, which runs
    // first; they keep their slots (and textures avoid them).
    std::erase_if(resource.textures.textureSlots,
                  [&](const auto &entry) { return !resource.geometry.denseVolumes.count(entry.first); });
    std::erase_if(resource.textures.textureImages,
                  [&](const auto &entry) { return !resource.geometry.denseVolumes.count(entry.first); });
    // The light importance maps hold slots of the table just emptied and
    // were made from the textures replaced here; the lighting build, which
    // follows, makes them again.
    resource.lighting.lightDistributions.clear();
    resource.lighting.lightDistributionSources.clear();

    for (const Texture *texture : collector.Uploads()) {
        if (result && !ChargeBuildBudget(*result, texture->path, texture->SizeInBytes(), BUILD_ASSET_KIND::TEXTURE))
            continue;
        const uint32_t side = std::max(texture->resolution.x, texture->resolution.y);
        if (scene.GetTexturePurpose(texture->path) == Scene::TEXTURE_PURPOSE_LIGHT && side > kLightTextureSide)
            resourceLOD[texture->path] = static_cast<uint32_t>(
                std::ceil(std::log2(static_cast<float>(side) / static_cast<float>(kLightTextureSide))));
        const auto lod = resourceLOD.find(texture->path);
        // Every level from the chosen one on: texture lookups pick their own
        // level by their footprint within the uploaded chain.
        UploadTextureIntoBindless(device, stream, &resource, texture, lod == resourceLOD.end() ? 0u : lod->second,
                                  true);
    }
    if (resource.textures.textureBindless) stream << resource.textures.textureBindless->update();
    stream.synchronize();
}

} // namespace orvane
