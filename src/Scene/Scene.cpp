/*
 * Stores, finds, lists and removes the objects of a scene, with small templates doing the map work
 * for the different kinds. An add takes the key from the object itself, stores the object, then
 * records the change so that the next rebuild sees it; geometry also gets an entry of its own
 * under its id. Cameras and textures do not go through StoreById, so an empty key is accepted for
 * them. Construction adds the two default materials, and destruction waits for texture loads
 * before it empties the maps. The locks are not recursive: code that holds one must not call a
 * method that takes it again.
 */
#include "Scene/Scene.h"

#include "Internal/Logger.h"
#include "Scene/Camera.h"
#include "Scene/Curve.h"
#include "Scene/GaussianSplatting.h"
#include "Scene/Mutex.h"
#include "Scene/ShaderGraph/GraphGeometryMaterial.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Points.h"
#include "Scene/Textures/Texture.h"
#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"

#include <exception>
#include <utility>

namespace orvane {

Mutex Scene::materialLock;
Mutex Scene::textureMapLock;

namespace {

// Stores `object` under `key`. A null object is refused with an error naming
// the scene and `kind`; an empty key with the scene's own warning.
template <typename Map, typename Ptr>
bool StoreById(const std::string &scene, Map &map, const std::string &key, Ptr object, const char *kind) {
    // Null is tested before the key because the callers pass an empty key along with a null
    // object; the other order would report a missing id instead.
    if (!object) {
        logger::error("Scene '{}': no {} to add (null)", scene, kind);
        return false;
    }
    if (key.empty()) {
        logger::warning("The {} doesn't have an id. This is not allowed.", kind);
        return false;
    }
    // Replacing drops only the map's reference to the earlier object, which lives on while someone
    // else shares it.
    map[key] = std::move(object);
    return true;
}

// Returns a copy of the stored pointer, or an empty one when the key is absent. Unlike operator[],
// it never inserts an entry, so it also works on const maps.
template <typename Map>
typename Map::mapped_type FindShared(const Map &map, const std::string &key) {
    const auto it = map.find(key);
    return it != map.end() ? it->second : typename Map::mapped_type{};
}

// The order is that of the hash map, hence unspecified. The raw pointers stay valid only while
// something, normally the map, still owns the objects.
template <typename Map, typename Out>
void ListRaw(const Map &map, std::vector<Out> &out) {
    out.clear();
    out.reserve(map.size());
    for (const auto &[key, object] : map) out.push_back(object.get());
}

} // namespace

Scene::Scene(const std::string &name_, bool allowCompression)
    : name{name_}, forceNoCompression{!allowCompression}, textureCompression{allowCompression} {
    AddDefaultMaterials();
}

void Scene::AddDefaultMaterials() {
    std::shared_ptr<GraphMaterial> surface = GraphMaterial::Create("default");
    // CreateNode gives null for a node type that is not registered; the material is then still
    // added, just without a root.
    if (GraphNode *s = surface->CreateNode("standard_surface", "s").get()) {
        s->SetValue("base_color", compute::float3{0.5f, 0.5f, 0.5f}, false);
        s->SetValue("specular", 0.0f, false);
        s->SetValue("specular_roughness", 1.0f, false);
        surface->SetRoot("s");
    } else {
        logger::warning("The default material of scene '{}' has no root: the node type \"standard_surface\" "
                        "is not registered.",
                        name);
    }
    // During construction a virtual call runs Scene's own AddMaterial, so an override in a derived
    // class does not see this material.
    AddMaterial(std::move(surface));

    std::shared_ptr<GraphVolumeMaterial> volume = GraphVolumeMaterial::Create("defaultVol");
    if (GraphNode *s = volume->CreateNode("standard_volume", "s").get()) {
        s->SetValue("density_scale", 0.2f, false);
        volume->SetRoot("s");
    } else {
        logger::warning("The default volume material of scene '{}' has no root: the node type "
                        "\"standard_volume\" is not registered.",
                        name);
    }
    // A new scene has no volume bounds, so this raises no bit; its MODIFY_MATERIAL comes from the
    // surface material above.
    AddVolumeMaterial(std::move(volume));
}

Scene::~Scene() {
    // Loads hold a pointer to their scene: none may outlive it. A destructor
    // must not throw; FinishLoading does not, but a failing wait would
    // otherwise end the process.
    try {
        // Must stay ahead of the clearing below, since a running load may still write into the
        // texture maps.
        FinishLoading();
    } catch (const std::exception &e) {
        logger::error("Waiting for texture loads of scene '{}' failed: {}", name, e.what());
    }
    // Maps that are not cleared here, such as the cameras, splats and sub-scenes, are released
    // with the members after this body.
    points.clear();
    meshes.clear();
    curves.clear();
    lights.clear();
    {
        LockGuard guard{materialLock};
        materials.clear();
    }
    {
        LockGuard guard{textureMapLock};
        textures.clear();
        texturePurposes.clear();
    }
    volumeAssets.clear();
    volumeBounds.clear();
    volumeMaterials.clear();
}

// ---- adding ------------------------------------------------------------------------

bool Scene::AddMesh(std::shared_ptr<Mesh> mesh) {
    // The id is copied because `mesh` is empty after the move into StoreById, and the marking
    // below still needs it.
    const std::string id = mesh ? mesh->id : std::string{};
    // Stays valid after the move: on success the map owns the mesh, and on failure the pointer is
    // not used.
    Mesh *raw = mesh.get();
    if (!StoreById(name, meshes, id, std::move(mesh), "mesh")) return false;
    // A host may hand the same mesh again after editing it in place (and a
    // sub-scene merge does): its bounds must be recomputed.
    raw->MarkModified();
    MarkGeometryReplaced(id);
    return true;
}

bool Scene::AddCurve(std::shared_ptr<Curve> curve) {
    const std::string id = curve ? curve->id : std::string{};
    if (!StoreById(name, curves, id, std::move(curve), "curve")) return false;
    // Modification entries are keyed by id alone, so a curve and a mesh with the same id share one
    // entry.
    MarkGeometryReplaced(id);
    return true;
}

bool Scene::AddPoints(std::shared_ptr<Points> set) {
    const std::string id = set ? set->id : std::string{};
    if (!StoreById(name, points, id, std::move(set), "point set")) return false;
    MarkGeometryReplaced(id);
    return true;
}

bool Scene::AddVolumeBound(std::shared_ptr<VolumeBound> bound) {
    const std::string id = bound ? bound->id : std::string{};
    if (!StoreById(name, volumeBounds, id, std::move(bound), "volume")) return false;
    MarkGeometryReplaced(id);
    return true;
}

bool Scene::AddGaussianSplatting(std::shared_ptr<GaussianSplatting> splats) {
    const std::string id = splats ? splats->id : std::string{};
    if (!StoreById(name, gaussianSplattings, id, std::move(splats), "gaussian splatting")) return false;
    MarkGeometryReplaced(id);
    return true;
}

bool Scene::AddLight(std::shared_ptr<Light> light) {
    const std::string key = light ? light->name : std::string{};
    if (!StoreById(name, lights, key, std::move(light), "light")) return false;
    RaiseFlag(MODIFY_LIGHT);
    return true;
}

bool Scene::AddMaterial(std::shared_ptr<Material> material) {
    // Held to the end of the method. A replaced material whose last owner was the map is destroyed
    // under this lock, so its destructor must not take materialLock.
    LockGuard guard{materialLock};
    const std::string key = material ? material->Name() : std::string{};
    // Read now because the move on the next line empties `material`.
    const bool hasGeometryMaterial = material && material->AttachedGeometryMaterial() != nullptr;
    if (!StoreById(name, materials, key, std::move(material), "material")) return false;
    RaiseFlag(MODIFY_MATERIAL);
    if (!hasGeometryMaterial) return true;
    // The displacement of the first mesh that uses the material changes its
    // data. Only that mesh: the others are marked by their hosts.
    for (const auto &[id, mesh] : meshes) {
        if (mesh->materialId != key) continue;
        // ORs the bit in, so a mesh already marked GEOM_ALL since the last rebuild keeps that
        // mark.
        geometryModifications[id] |= GEOM_DATA;
        DropMeshBounds(id, GEOM_DATA);
        RaiseFlag(MODIFY_GEOMETRY);
        // Which mesh counts as first depends on the hash map's iteration order.
        break;
    }
    return true;
}

bool Scene::AddVolumeMaterial(std::shared_ptr<GraphVolumeMaterial> material) {
    const std::string key = material ? material->GraphName() : std::string{};
    if (!StoreById(name, volumeMaterials, key, std::move(material), "material")) return false;
    // Here every user is marked, not just one. A material that no bound uses is stored without
    // raising a bit; a bound added later is marked GEOM_ALL by its own add.
    for (const auto &[id, bound] : volumeBounds) {
        if (bound->materialId != key) continue;
        geometryModifications[id] |= GEOM_VOLUME_MATERIAL;
        RaiseFlag(MODIFY_GEOMETRY);
    }
    return true;
}

bool Scene::AddVolumeAsset(std::shared_ptr<VolumeAsset> asset) {
    const std::string id = asset ? asset->name : std::string{};
    if (!StoreById(name, volumeAssets, id, std::move(asset), "volume")) return false;
    // Both bits go in one call, so the modify sequence advances by one. The cast is needed because
    // OR-ing two enumerators yields an integer.
    RaiseFlag(static_cast<MODIFY_FLAG>(MODIFY_MATERIAL | MODIFY_TEXTURE));
    return true;
}

bool Scene::AddCamera(std::shared_ptr<Camera> camera) {
    if (!camera) {
        logger::error("Scene '{}': no camera to add (null)", name);
        return false;
    }
    const std::string key = camera->name;
    cameras[key] = std::move(camera);
    RaiseFlag(MODIFY_CAMERA);
    return true;
}

bool Scene::AddTexture(std::shared_ptr<Texture> texture, TEXTURE_PURPOSE purpose) {
    if (!texture) {
        logger::error("Scene '{}': no texture to add (null)", name);
        return false;
    }
    {
        // Covers both maps together, so a loading thread never sees the purpose without the
        // texture entry.
        LockGuard guard{textureMapLock};
        const std::string key = texture->path;
        // Overwrites instead of merging: a path registered for surfaces (1) and added here for
        // lights (4) ends up as 4, not 5.
        texturePurposes[key] = purpose;
        textures[key] = std::move(texture);
    }
    RaiseFlag(MODIFY_TEXTURE);
    return true;
}

// ---- resources of lights and materials ---------------------------------------------

bool Scene::ApplyLightResource(const std::string &lightName) {
    const auto it = lights.find(lightName);
    if (it == lights.end()) {
        logger::error("Scene '{}': no light named \"{}\" to load the resources of", name, lightName);
        return false;
    }
    const std::shared_ptr<Light> light = it->second; // LoadTexture may be overridden: keep it alive
    std::vector<std::string> paths;
    light->GetTextureList(paths);
    for (const std::string &path : paths) LoadTexture(path, TEXTURE_PURPOSE_LIGHT);
    // The profile is a member of the light, apart from the graph's texture list, and is optional.
    if (!light->iesFile.empty()) LoadTexture(light->iesFile, TEXTURE_PURPOSE_LIGHT);
    return true;
}

// True means that the material exists, not that its textures are ready: LoadTexture only queues
// them, and its results are not passed on.
bool Scene::ApplyMaterialResource(const std::string &materialName) {
    std::shared_ptr<Material> material;
    {
        LockGuard guard{materialLock};
        // The shared copy keeps the material alive once the lock is released, so the loads below
        // run without holding materialLock.
        material = FindShared(materials, materialName);
    }
    if (!material) {
        logger::error("Scene '{}': no material named \"{}\" to load the resources of", name, materialName);
        return false;
    }
    std::vector<std::string> paths;
    // Other kinds of material have no texture list to read here, but their attached geometry
    // material is still handled below.
    if (const auto *graph = dynamic_cast<const GraphMaterial *>(material.get())) {
        graph->GetTextureList(paths);
        for (const std::string &path : paths) LoadTexture(path, TEXTURE_PURPOSE_SURFACE);
    }
    if (const GraphGeometryMaterial *geometry = material->AttachedGeometryMaterial()) {
        // Emptied so that no surface path can be registered again with the displacement purpose.
        paths.clear();
        geometry->GetTextureList(paths);
        for (const std::string &path : paths) LoadTexture(path, TEXTURE_PURPOSE_DISPLACEMENT);
    }
    return true;
}

// ---- finding -----------------------------------------------------------------------

std::shared_ptr<Mesh> Scene::GetMesh(const std::string &id) { return FindShared(meshes, id); }
std::shared_ptr<Curve> Scene::GetCurve(const std::string &id) { return FindShared(curves, id); }
std::shared_ptr<GaussianSplatting> Scene::GetGaussianSplatting(const std::string &id) const {
    return FindShared(gaussianSplattings, id);
}
std::shared_ptr<Light> Scene::GetLight(const std::string &lightName) { return FindShared(lights, lightName); }
std::shared_ptr<VolumeBound> Scene::GetVolumeBound(const std::string &id) { return FindShared(volumeBounds, id); }

// The pointer is copied under the lock, so the caller's texture survives a later replacement in
// the map.
std::shared_ptr<Texture> Scene::GetTexture(const std::string &path) const {
    LockGuard guard{textureMapLock};
    return FindShared(textures, path);
}

// The temporary shared pointer ends with the statement; the result is kept alive by the map and is
// valid until the asset is replaced or the scene destroyed.
const VolumeAsset *Scene::GetVolumeAsset(const std::string &id) const { return FindShared(volumeAssets, id).get(); }

Scene *Scene::GetSubscene(const std::string &subsceneName) const { return FindShared(subscenes, subsceneName).get(); }

const Material *Scene::GetMaterial(const std::string &materialName) const {
    const auto it = materials.find(materialName);
    return it != materials.end() && it->second->Valid() ? it->second.get() : nullptr;
}

const GraphVolumeMaterial *Scene::GetVolumeMaterial(const std::string &materialName) const {
    const auto it = volumeMaterials.find(materialName);
    if (it != volumeMaterials.end() && it->second->Valid()) return it->second.get();
    // The fallback is not tested for validity, so it may be a material without a root. Null comes
    // back only when "defaultVol" is not stored.
    return FindShared(volumeMaterials, "defaultVol").get();
}

const Camera *Scene::GetCamera(const std::string &cameraName) const {
    if (const auto it = cameras.find(cameraName); it != cameras.end()) return it->second.get();
    // An unknown name gives whichever camera the hash map yields first, so callers should not rely
    // on which one it is.
    return cameras.empty() ? nullptr : cameras.begin()->second.get();
}

Scene::TEXTURE_PURPOSE Scene::GetTexturePurpose(const std::string &path) const {
    LockGuard guard{textureMapLock};
    const auto it = texturePurposes.find(path);
    // NONE is also a value that can be stored, so this result does not prove that the path is
    // unknown.
    return it != texturePurposes.end() ? it->second : TEXTURE_PURPOSE_NONE;
}

// ---- listing -----------------------------------------------------------------------

void Scene::GetAllMeshes(std::vector<const Mesh *> &out) const {
    out.clear();
    for (const auto &[id, mesh] : meshes)
        if (mesh->visible) out.push_back(mesh.get());
}

void Scene::GetAllCurves(std::vector<const Curve *> &out) const { ListRaw(curves, out); }
void Scene::GetAllPoints(std::vector<const Points *> &out) const { ListRaw(points, out); }
void Scene::GetAllVolumeBounds(std::vector<const VolumeBound *> &out) const { ListRaw(volumeBounds, out); }
void Scene::GetAllVolumeAssets(std::vector<const VolumeAsset *> &out) const { ListRaw(volumeAssets, out); }
void Scene::GetAllCameras(std::vector<const Camera *> &out) const { ListRaw(cameras, out); }

// A caller that passes the same vector twice without clearing it gets each set twice.
void Scene::GetAllGaussianSplattings(std::vector<const GaussianSplatting *> &out) const {
    for (const auto &[id, set] : gaussianSplattings)
        if (!set->splats.empty()) out.push_back(set.get());
}

// Hands out shared pointers, so a listed light stays alive even if it is removed from the scene
// meanwhile.
void Scene::GetAllLights(std::vector<std::shared_ptr<const Light>> &out) const {
    out.clear();
    for (const auto &[key, light] : lights) out.push_back(light);
}

void Scene::GetAllMaterials(std::vector<std::shared_ptr<const Material>> &out) const {
    LockGuard guard{materialLock};
    out.clear();
    for (const auto &[key, material] : materials) out.push_back(material);
}

void Scene::GetAllTextures(std::vector<const Texture *> &out, TEXTURE_PURPOSE mask) const {
    LockGuard guard{textureMapLock};
    out.clear();
    for (const auto &[path, texture] : textures) {
        // A path is registered with an empty pointer while its load runs.
        if (!texture) continue;
        const auto purpose = texturePurposes.find(path);
        // Purpose 4 passes masks 4 and 7 but not 1 or 2. A texture with purpose NONE is never
        // listed, not even with mask 7.
        if (purpose != texturePurposes.end() && (purpose->second & mask) != 0u) out.push_back(texture.get());
    }
}

void Scene::GetAllSubscenes(std::vector<std::shared_ptr<const Scene>> &out) const {
    out.clear();
    for (const auto &[key, sub] : subscenes) out.push_back(sub);
}

// ---- removing ----------------------------------------------------------------------

namespace {

// Returns false so that callers can write `found || ReportMissing(...)`, which logs only when
// nothing was erased.
bool ReportMissing(const std::string &scene, const char *kind, const std::string &id) {
    logger::error("Scene '{}': no {} named \"{}\" to remove", scene, kind, id);
    return false;
}

} // namespace

bool Scene::RemoveMesh(const std::string &id) {
    const bool found = meshes.erase(id) != 0;
    // The entry remains after the mesh is gone, so whoever reads the modifications must expect ids
    // that no longer have a stored object.
    MarkGeometryReplaced(id);
    return found || ReportMissing(name, "mesh", id);
}

bool Scene::RemoveCurve(const std::string &id) {
    const bool found = curves.erase(id) != 0;
    MarkGeometryReplaced(id);
    return found || ReportMissing(name, "curve", id);
}

bool Scene::RemovePoints(const std::string &id) {
    const bool found = points.erase(id) != 0;
    MarkGeometryReplaced(id);
    return found || ReportMissing(name, "point set", id);
}

bool Scene::RemoveVolumeBound(const std::string &id) {
    // An unknown id returns before the mark, so the modification bits stay as they were.
    if (volumeBounds.erase(id) == 0) return ReportMissing(name, "volume", id);
    MarkGeometryReplaced(id);
    return true;
}

bool Scene::RemoveLight(const std::string &lightName) {
    if (lights.erase(lightName) == 0) return ReportMissing(name, "light", lightName);
    RaiseFlag(MODIFY_LIGHT);
    return true;
}

// Meshes that name the material keep their materialId, and GetMaterial gives null for it until a
// material of that name is added again.
bool Scene::RemoveMaterial(const std::string &materialName) {
    LockGuard guard{materialLock};
    if (materials.erase(materialName) == 0) return ReportMissing(name, "material", materialName);
    return true;
}

} // namespace orvane
