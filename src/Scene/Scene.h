#pragma once
// The host-side scene: every object that is rendered (meshes, curves, point
// sets, Gaussian splat sets, volume bounds and assets, lights, surface and
// volume materials, textures, cameras, merged sub-scenes), held through
// shared ownership in one map per kind and keyed by the object's own id.
//
// Besides storage the scene records what changed since the render core last
// rebuilt (scene-wide MODIFY_FLAG bits and a per-geometry mask), offers the
// editing guard and the scene lock that keep hosts and the render core apart,
// loads textures in parallel on a process-wide task arena with a process-wide
// texture cache, resolves asset paths, and writes cryptomatte manifests.
//
// Threading: edits, look-ups and listings of one scene run on one thread at a
// time (the scene lock and the editing guard are conventions between its
// users). Only the texture maps are touched by the loading threads, always
// under textureMapLock; the material map is guarded by materialLock.

#include "Scene/Bitmask.h"
#include "Scene/TransformMatrix.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvane {

class Camera;
class Curve;
class GaussianSplatting;
class GraphVolumeMaterial;
class Light;
class Material;
class Mesh;
class Mutex;
class Points;
class Texture;
struct TextureBytes;
class VolumeAsset;
class VolumeBound;

class Scene {
public:
    // Scene-wide modification bits.
    enum MODIFY_FLAG : uint32_t {
        MODIFY_NONE = 0,
        MODIFY_GEOMETRY = 1, // meshes, curves, points, splats or volume bounds added, removed or marked
        MODIFY_LIGHT = 2,    // a light added or removed
        MODIFY_MATERIAL = 4, // a material or a volume asset added
        MODIFY_TEXTURE = 8,  // a texture or a volume asset added, or a new texture path registered
        MODIFY_CAMERA = 16,  // a camera added
    };

    // What changed about one geometry.
    enum GEOM_MODIFICATION_FLAG : uint32_t {
        GEOM_NONE = 0,
        GEOM_TRANSFORM = 1,        // only motion samples or instance transforms
        GEOM_DATA = 2,             // topology, points or primvars
        GEOM_MATERIAL = 4,         // the material binding
        GEOM_VOLUME_MATERIAL = 32, // the volume material of a volume bound was replaced
        GEOM_ALL = 0xFFFFFFFFu,    // added or removed
    };

    // What a texture is used for.
    enum TEXTURE_PURPOSE : uint32_t {
        TEXTURE_PURPOSE_NONE = 0,
        TEXTURE_PURPOSE_SURFACE = 1,
        TEXTURE_PURPOSE_DISPLACEMENT = 2,
        TEXTURE_PURPOSE_LIGHT = 4,
        TEXTURE_PURPOSE_ALL = 7,
    };

    // Raises the scene's edit count while it lives. Move-only: a moved-from
    // guard releases nothing, so every increment meets exactly one decrement.
    class SceneEditingGuard {
    public:
        explicit SceneEditingGuard(Scene *scene) noexcept;
        ~SceneEditingGuard();
        SceneEditingGuard(SceneEditingGuard &&other) noexcept;
        SceneEditingGuard &operator=(SceneEditingGuard &&other) noexcept;
        SceneEditingGuard(const SceneEditingGuard &) = delete;
        SceneEditingGuard &operator=(const SceneEditingGuard &) = delete;

    private:
        void Release() noexcept;
        Scene *scene;
    };

    // Counters of the process's texture loads since start-up.
    struct TextureLoadCounters {
        uint64_t queued = 0;
        uint64_t started = 0;
        uint64_t finished = 0;
    };

    // Adds the default materials "default" (a grey standard_surface) and
    // "defaultVol" (a standard_volume of density scale 0.2), so a new scene
    // reports MODIFY_MATERIAL. A node type the registry lacks is logged and
    // leaves that material without a root.
    Scene(const std::string &name, bool allowCompression);
    // Waits for every queued texture load of the process first, so no load
    // can still write into the scene.
    virtual ~Scene();
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    const std::string &Id() const { return name; }
    // Always false: nothing sets it. Would skip subdivision and cap textures
    // (other than light textures) at 512 pixels.
    bool Economy() const { return economy; }

    // ---- adding (an existing id is replaced) ----
    // The calls that add, remove or apply return false, the scene unchanged,
    // for a null object or a name the scene does not hold (an error is
    // logged) and for an empty id (the warning "The <kind> doesn't have an
    // id. This is not allowed."); true otherwise.
    virtual bool AddMesh(std::shared_ptr<Mesh> mesh);
    virtual bool AddCurve(std::shared_ptr<Curve> curve);
    virtual bool AddPoints(std::shared_ptr<Points> points);
    virtual bool AddVolumeBound(std::shared_ptr<VolumeBound> bound);
    virtual bool AddLight(std::shared_ptr<Light> light);
    // Loads the textures of the light's graph and its IES profile (light purpose).
    virtual bool ApplyLightResource(const std::string &lightName);
    // Under materialLock. A material with an attached geometry material marks
    // the first mesh that uses it with GEOM_DATA.
    virtual bool AddMaterial(std::shared_ptr<Material> material);
    // Loads the textures of a graph material (surface purpose) and of its
    // geometry material (displacement purpose).
    virtual bool ApplyMaterialResource(const std::string &materialName);
    // Registers the path (or its UDIM tiles) and queues every path that
    // neither this scene nor the process cache holds. Returns at once.
    virtual bool LoadTexture(const std::string &path, TEXTURE_PURPOSE purpose);

    bool AddGaussianSplatting(std::shared_ptr<GaussianSplatting> splats);
    // Marks every volume bound using it with GEOM_VOLUME_MATERIAL.
    bool AddVolumeMaterial(std::shared_ptr<GraphVolumeMaterial> material);
    bool AddVolumeAsset(std::shared_ptr<VolumeAsset> asset);
    // Stored under its name, also an empty one.
    bool AddCamera(std::shared_ptr<Camera> camera);
    // Stored under the texture's path with exactly `purpose`.
    bool AddTexture(std::shared_ptr<Texture> texture, TEXTURE_PURPOSE purpose);

    // ---- finding one object ----
    std::shared_ptr<Mesh> GetMesh(const std::string &id);
    std::shared_ptr<Curve> GetCurve(const std::string &id);
    std::shared_ptr<GaussianSplatting> GetGaussianSplatting(const std::string &id) const;
    std::shared_ptr<Light> GetLight(const std::string &name);
    std::shared_ptr<VolumeBound> GetVolumeBound(const std::string &id);
    // Empty while the texture is still loading.
    std::shared_ptr<Texture> GetTexture(const std::string &path) const;
    const VolumeAsset *GetVolumeAsset(const std::string &id) const;
    Scene *GetSubscene(const std::string &name) const;
    // Null when absent or not valid.
    const Material *GetMaterial(const std::string &name) const;
    // The named material when it is valid, otherwise "defaultVol".
    const GraphVolumeMaterial *GetVolumeMaterial(const std::string &name) const;
    // The named camera, otherwise some stored camera; null when there is none.
    const Camera *GetCamera(const std::string &name) const;
    TEXTURE_PURPOSE GetTexturePurpose(const std::string &path) const;

    // ---- listing (the vector is cleared first unless stated) ----
    void GetAllMeshes(std::vector<const Mesh *> &out) const; // visible meshes only
    void GetAllCurves(std::vector<const Curve *> &out) const;
    void GetAllPoints(std::vector<const Points *> &out) const;
    void GetAllVolumeBounds(std::vector<const VolumeBound *> &out) const;
    void GetAllVolumeAssets(std::vector<const VolumeAsset *> &out) const;
    void GetAllCameras(std::vector<const Camera *> &out) const;
    // Sets holding at least one splat; appends without clearing.
    void GetAllGaussianSplattings(std::vector<const GaussianSplatting *> &out) const;
    void GetAllLights(std::vector<std::shared_ptr<const Light>> &out) const;
    void GetAllMaterials(std::vector<std::shared_ptr<const Material>> &out) const; // under materialLock
    // Loaded textures whose purpose shares a bit with `mask` (7: all).
    void GetAllTextures(std::vector<const Texture *> &out, TEXTURE_PURPOSE mask) const;
    void GetAllSubscenes(std::vector<std::shared_ptr<const Scene>> &out) const;

    bool HasMesh() const { return !meshes.empty(); }
    bool HasCurve() const { return !curves.empty(); }
    bool HasPoints() const { return !points.empty(); }
    bool HasGS() const { return !gaussianSplattings.empty(); }
    bool HasVolumeBound() const { return !volumeBounds.empty(); }
    bool HasLight() const { return !lights.empty(); }

    // ---- removing ----
    // Marks the id fully modified even when it is not stored (and still
    // returns false then).
    bool RemoveMesh(const std::string &id);
    bool RemoveCurve(const std::string &id);
    bool RemovePoints(const std::string &id);
    bool RemoveVolumeBound(const std::string &id);
    bool RemoveLight(const std::string &name);
    // Changes no modification bit.
    bool RemoveMaterial(const std::string &name);

    // ---- modification bits ----
    MODIFY_FLAG GetModifyFlag() const { return static_cast<MODIFY_FLAG>(modifyFlags); }
    const std::unordered_map<std::string, Bitmask<GEOM_MODIFICATION_FLAG>> &GeometryModifications() const {
        return geometryModifications;
    }
    // ORs `mask` into the id's entry (the id need not be stored) and raises
    // MODIFY_GEOMETRY. A transform or data change of a stored mesh also drops
    // its bounds cache.
    void MarkGeometryModified(const std::string &id, Bitmask<GEOM_MODIFICATION_FLAG> mask);
    void ClearModifyFlags();
    // Counts every raised modification bit. A rebuild notes it when it starts
    // and passes it to ClearModifyFlags(consumed): when nothing was raised in
    // between, every bit is cleared; otherwise all bits are kept, so an edit
    // made during the rebuild is applied by the next one (the consumed work is
    // redone, never lost).
    uint64_t ModifySequence() const { return modifySequence.load(std::memory_order_acquire); }
    void ClearModifyFlags(uint64_t consumed);

    // ---- editing guard and lock ----
    SceneEditingGuard BeginEditing();
    bool IsEditing() const { return editCount.load() != 0; }
    // The scene lock serialises a host's edits with the render side's
    // preparation and rebuild. SetLock(true) waits until the lock is free and
    // takes it; SetLock(false) releases it. TryLock takes a free lock in one
    // step and reports whether it did, for callers that must not wait (a
    // host's edit pass on its main thread postpones instead).
    void SetLock(bool locked);
    bool TryLock();
    bool SceneLocked() const { return sceneLock.load(); }

    // ---- texture compression ----
    // Off whatever `on` says when the scene was constructed with compression
    // disallowed.
    void SetTextureCompression(bool on) { textureCompression.store(!forceNoCompression && on); }
    bool TextureCompression() const { return textureCompression.load(); }
    bool ForceNoCompression() const { return forceNoCompression; }

    // ---- textures that no file holds ----
    // Keeps the contents of a texture or IES profile that no file holds (a
    // member of a package, read by the host) under its path: a load of that
    // path from now on decodes them as it would the file, in place of
    // resolving the path. Replaces earlier contents of the path; a texture
    // this scene or the process cache holds already stays as it is. Null
    // contents forget the path's.
    void AddTextureContents(const std::string &path, std::shared_ptr<const TextureBytes> contents);
    // The contents kept under the path; null for a path a file holds.
    std::shared_ptr<const TextureBytes> TextureContents(const std::string &path) const;

    // ---- texture loading (process-wide) ----
    // Blocks until every queued texture load of the process has finished.
    void FinishLoading();
    // Forgets the process texture cache; textures held by scenes stay alive.
    static void FlushAssets();
    static TextureLoadCounters GetTextureLoadCounters();

    // ---- asset paths (process-wide; change them only while no load runs) ----
    static std::string ResolveAssetPath(const std::string &path);
    // The paths LoadTexture registers for `path`: the path itself, or for a
    // file name with a "<UDIM>"/"<udim>" token the tiles 1001 to 1990 found
    // beside the resolved file, in byte order (possibly none). Directory
    // listings are cached for the process. Filesystem errors while listing
    // propagate.
    static std::vector<std::string> TexturePaths(const std::string &path);
    // Creates the folder (and its parents) and opens the cache index in it;
    // the empty string closes the index. Throws std::filesystem_error when the
    // folder cannot be created.
    static void SetTextureDirectory(const std::string &dir);
    static std::string GetTextureDirectory();
    // Blank-separated list of root folders tried as plain prefixes.
    static void SetTextureRoots(const std::string &roots);
    static void AddAlternativeTexture(const std::string &fileName, const std::string &path);
    // The cache file of a resolved texture path inside the texture directory,
    // named through the index; empty without a texture directory.
    static std::string ResolveTextureCachePath(const std::string &resolvedPath);

    // ---- cryptomatte manifests: JSON objects name -> "%08x" MurmurHash3 id ----
    std::string GetMaterialManifest() const;
    std::string GetPrimManifest() const; // meshes, then curves

    // ---- sub-scenes ----
    // Places the sub-scene's meshes by the `count` placements (shared, changed
    // in place; a mesh's own transform applies first, then the placement, as
    // a host's proxy node moves the whole sub-scene) and adds them with its textures, cameras, lights and
    // materials; remembers the sub-scene under its name unless taken.
    bool AddSubscene(std::shared_ptr<Scene> sub, const TransformMatrix *placements, unsigned int count);

protected:
    // Sets the id's entry to GEOM_ALL (replacing) and raises MODIFY_GEOMETRY.
    void MarkGeometryReplaced(const std::string &id);
    // Drops the bounds cache of the stored mesh `id` when `mask` holds a
    // transform or data bit.
    void DropMeshBounds(const std::string &id, Bitmask<GEOM_MODIFICATION_FLAG> mask);
    void RaiseFlag(MODIFY_FLAG flag) {
        modifyFlags |= flag;
        modifySequence.fetch_add(1, std::memory_order_acq_rel);
    }

    static Mutex materialLock;   // every scene's material map
    static Mutex textureMapLock; // every scene's texture maps and the process texture cache

    std::string name;
    std::atomic<int32_t> editCount{0};
    uint32_t modifyFlags = MODIFY_NONE;
    std::atomic<uint64_t> modifySequence{0};
    bool economy = false;
    bool forceNoCompression;
    std::atomic<bool> textureCompression; // read by the loading threads
    std::atomic<bool> sceneLock{false};

    std::unordered_map<std::string, std::shared_ptr<Mesh>> meshes;
    std::unordered_map<std::string, std::shared_ptr<GaussianSplatting>> gaussianSplattings;
    std::unordered_map<std::string, std::shared_ptr<Curve>> curves;
    std::unordered_map<std::string, std::shared_ptr<Points>> points;
    std::unordered_map<std::string, std::shared_ptr<Light>> lights;
    std::unordered_map<std::string, std::shared_ptr<Material>> materials;
    std::unordered_map<std::string, std::shared_ptr<Texture>> textures; // empty pointer while loading
    std::unordered_map<std::string, std::shared_ptr<VolumeBound>> volumeBounds;
    std::unordered_map<std::string, std::shared_ptr<VolumeAsset>> volumeAssets;
    std::unordered_map<std::string, std::shared_ptr<Camera>> cameras;
    std::unordered_map<std::string, std::shared_ptr<GraphVolumeMaterial>> volumeMaterials;
    std::unordered_map<std::string, std::shared_ptr<Scene>> subscenes;
    std::unordered_map<std::string, Bitmask<GEOM_MODIFICATION_FLAG>> geometryModifications;
    std::unordered_map<std::string, TEXTURE_PURPOSE> texturePurposes;
    std::unordered_map<std::string, std::shared_ptr<const TextureBytes>> textureContents; // under textureMapLock

private:
    friend struct TextureLoadTask;
    void AddDefaultMaterials();
};

// The placement product of two transforms: reading each matrix as 16 floats
// in memory order, element (r, c) = m[4r + c], the result is the row-by-column
// product a x b of those arrays. With the column-major float4x4 of the kernel
// layer that is b * a in column-vector terms (a is applied first). The
// decomposed fields of the result are the defaults, not derived.
TransformMatrix mul(const TransformMatrix &a, const TransformMatrix &b);

} // namespace orvane
