/*
 * Rebuilds the volume part of the geometry: material instances, volume assets, and the
 * acceleration structure with its instance records. Meshes with a volume enter that structure as
 * their own triangles, while all volume bounds share one procedural primitive with a world-space
 * box each. Materials come first because placement looks up their tags, and assets second because
 * placement binds their grids. Meshes are then placed before bounds, which fixes how records line
 * up with instances, and a last step uploads the gathered host arrays and builds the structure.
 */
#include "RenderCore/Internal/DeviceBuild/VolumeUpload.h"

#include "Internal/Utility/NanovdbAccessor.h"
#include "Internal/Logger.h"
#include "RenderCore/Internal/DeviceBuild/TextureBuild.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/VolumeMaterialInstance.h"
#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Volume.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace orvane {

using compute::AABB;
using compute::Accel;
using compute::AccelBuildRequest;
using compute::AccelMotionOption;
using compute::AccelOption;
using compute::AccelUsageHint;
using compute::BindlessArray;
using compute::Buffer;
using compute::float3;
using compute::float4;
using compute::float4x4;

namespace {

// A name's position is its grid number g, which picks both the bindless slot and the flag bit in
// materialIdx, so the order is part of the record format.
constexpr const char *kGridNames[3] = {"density", "temperature", "heat"};
constexpr const char *kDefaultVolumeMaterial = "defaultVol";
// Starting value for the box search in VolumeWorldBox; box corners have to lie within this
// distance of the origin on each axis to be bounded correctly.
constexpr float kBoxStart = 1e8f;

AccelOption VolumeOption() {
    AccelOption option;
    option.hint = AccelUsageHint::FAST_TRACE;
    option.allow_compaction = false;
    option.allow_update = false;
    option.motion = AccelMotionOption{0u, 0.0f, 1.0f};
    return option;
}

// The sample at time 0, else the earliest one; the identity without samples.
float4x4 PlacementMatrix(const std::map<float, TransformMatrix> &samples) {
    if (samples.empty()) return compute::make_float4x4(1.0f);
    const auto atZero = samples.find(0.0f);
    // The map is sorted by time, so begin() is the earliest sample: with samples at 0.25 and 0.75
    // the one at 0.25 is used.
    return (atZero != samples.end() ? atZero->second : samples.begin()->second).matrix;
}

// Why the bytes cannot be a NanoVDB grid the kernels can walk; empty when
// they can. The readers check every load, so only the header is looked at.
std::string NanovdbProblem(const std::vector<uint8_t> &data) {
    if (data.size() < NanovdbAccessor::kRootTiles) return "it is shorter than a NanoVDB grid header";
    if (std::memcmp(data.data(), "NanoVDB", 7) != 0) return "it does not start with the NanoVDB magic number";
    return {};
}

std::string DenseProblem(const VolumeAsset &asset) {
    const auto &res = asset.resolution;
    if (res[0] <= 0 || res[1] <= 0 || res[2] <= 0) return "its resolution is not positive";
    // Widened before multiplying, since 2048 texels on each axis make 2^33, which 32 bits cannot
    // hold. A 2x3x4 volume has 24 texels and needs 96 bytes; surplus bytes are accepted.
    const uint64_t texels = uint64_t(res[0]) * uint64_t(res[1]) * uint64_t(res[2]);
    if (asset.data.size() < texels * sizeof(float))
        return "it holds " + std::to_string(asset.data.size()) + " bytes for " + std::to_string(texels) + " texels";
    return {};
}

// The state of one rebuild. The map of tags goes from material name to the tag written into
// records, records has one entry per placed volume, and boxes one per placed bound. Nothing clears
// these containers, so an object serves a single Run, and the build target must outlive it.
class VolumeBuild {
public:
    explicit VolumeBuild(GeometryBuildTarget &target)
        : target{target}, r{target.resource}, device{target.device}, stream{target.stream} {}

    void Run(const std::vector<const Mesh *> &volumeMeshes) {
        r.geometry.volumeAccel = std::make_shared<Accel>(device.create_accel(VolumeOption()));
        // An existing array is kept, since it also carries the bindings of textures and dense
        // volumes that are looked up by slot.
        if (!r.textures.textureBindless)
            r.textures.textureBindless =
                std::make_shared<BindlessArray>(device.create_bindless_array(textureBindlessSlots));

        std::vector<const VolumeBound *> bounds;
        target.scene.GetAllVolumeBounds(bounds);
        std::erase(bounds, nullptr);
        // Sorting by id makes tags and record indices independent of the order in which the scene
        // lists its bounds.
        std::sort(bounds.begin(), bounds.end(), [](const VolumeBound *a, const VolumeBound *b) { return a->id < b->id; });

        CollectMaterials(bounds, volumeMeshes);
        UploadAssets();
        for (const Mesh *mesh : volumeMeshes) PlaceMesh(*mesh);
        for (const VolumeBound *bound : bounds) PlaceBound(*bound);
        Finish();
    }

private:
    // Tag of the volume material that the scene gives for a material id.
    std::optional<uint32_t> TagOf(const std::string &materialId) const {
        // The lookup goes from id to material to name, so two ids that lead to materials of the
        // same name share one tag. An id without a volume material gives no tag, and the callers
        // choose the fallback.
        const GraphVolumeMaterial *material = target.scene.GetVolumeMaterial(materialId);
        if (!material) return std::nullopt;
        const auto it = tags.find(material->Name());
        if (it == tags.end()) return std::nullopt;
        return it->second;
    }

    // Creates one instance per distinct material name, in order of first use, bounds before
    // meshes. The value that emplace returns is the tag by which records refer to the instance, so
    // this has to finish before anything is placed.
    void CollectMaterials(const std::vector<const VolumeBound *> &bounds, const std::vector<const Mesh *> &meshes) {
        r.geometry.volumeMaterials = std::make_shared<Polymorphic<VolumeMaterialInstance>>();
        auto keep = [&](const std::string &materialId) {
            const GraphVolumeMaterial *material = target.scene.GetVolumeMaterial(materialId);
            if (!material || tags.count(material->Name())) return;
            std::shared_ptr<VolumeMaterialInstance> instance = material->CreateInstance(&r);
            tags[material->Name()] = r.geometry.volumeMaterials->emplace(std::move(instance));
        };
        for (const VolumeBound *bound : bounds) keep(bound->materialId);
        for (const Mesh *mesh : meshes)
            if (mesh) keep(mesh->materialId);
    }

    // Works in three passes: unbind the old grid slots, drop uploads whose asset is gone, then
    // upload the current assets. The bindless changes are only queued on the way and take effect
    // with the update at the end.
    void UploadAssets() {
        BindlessArray &bindless = *r.textures.textureBindless;
        const compute::BindlessArrayView view = bindless.view();
        // The grid slots of the previous placement; this one sets its own.
        for (const auto &[id, record] : r.geometry.volumeIndices)
            for (uint32_t g = 0; g < 3u; ++g) {
                const size_t slot = VolumeGridSlot(record, g);
                if (view.has_buffer(slot)) bindless.remove_buffer_on_update(slot);
            }
        r.geometry.volumeIndices.clear();

        std::vector<const VolumeAsset *> assets;
        target.scene.GetAllVolumeAssets(assets);
        // An asset filtered out here appears in neither name set below, so an upload left from an
        // earlier build under its name is dropped as well.
        std::erase_if(assets, [](const VolumeAsset *a) {
            return !a || a->data.empty() || (a->kind != VolumeAsset::DENSE_FLOAT && a->kind != VolumeAsset::NANOVDB_FLOAT);
        });
        // Names are kept apart by kind, so an asset that changed from dense to NanoVDB loses its
        // old volume and texture slot.
        std::unordered_set<std::string> dense, grids;
        for (const VolumeAsset *asset : assets)
            (asset->kind == VolumeAsset::DENSE_FLOAT ? dense : grids).insert(asset->name);
        // The iterator advances only past kept entries, because erase already returns the next
        // one. The texture slot is given up together with the volume that occupied it.
        for (auto it = r.geometry.denseVolumes.begin(); it != r.geometry.denseVolumes.end();) {
            if (dense.count(it->first)) {
                ++it;
                continue;
            }
            if (const auto slot = r.textures.textureSlots.find(it->first); slot != r.textures.textureSlots.end()) {
                if (view.has_tex3d(slot->second)) bindless.remove_tex3d_on_update(slot->second);
                r.textures.textureSlots.erase(slot);
            }
            it = r.geometry.denseVolumes.erase(it);
        }
        std::erase_if(r.geometry.volumeGrids, [&](const auto &entry) { return !grids.count(entry.first); });

        for (const VolumeAsset *asset : assets) {
            if (asset->kind == VolumeAsset::NANOVDB_FLOAT) UploadGrid(*asset);
            else UploadDense(*asset);
        }
        stream << bindless.update();
        stream.synchronize();
    }

    void UploadGrid(const VolumeAsset &asset) {
        if (const std::string problem = NanovdbProblem(asset.data); !problem.empty()) {
            logger::warning("Volume asset '{}' is not uploaded: {}.", asset.name, problem);
            // Drops the grid of an earlier build, which PlaceBound would otherwise find by name
            // and bind.
            r.geometry.volumeGrids.erase(asset.name);
            return;
        }
        // Whole 32-bit words, as the kernels read them.
        const size_t bytes = asset.data.size() / 4u * 4u;
        auto buffer = std::make_shared<compute::ByteBuffer>(device.create_byte_buffer(bytes));
        stream << buffer->copy_from(asset.data.data());
        r.geometry.volumeGrids[asset.name] = std::move(buffer);
    }

    void UploadDense(const VolumeAsset &asset) {
        BindlessArray &bindless = *r.textures.textureBindless;
        if (const std::string problem = DenseProblem(asset); !problem.empty()) {
            logger::warning("Volume asset '{}' is not uploaded: {}.", asset.name, problem);
            return;
        }
        uint32_t slot = 0;
        // A volume that is already bound keeps its slot. The check in denseVolumes matters because
        // a slot under this name could also have been made for an ordinary texture.
        const auto known = r.textures.textureSlots.find(asset.name);
        if (known != r.textures.textureSlots.end() && r.geometry.denseVolumes.count(asset.name)) slot = known->second;
        else slot = NextTextureSlot(r.textures);
        if (slot >= bindless.size()) {
            logger::error("Volume asset '{}': all {} texture slots are taken.", asset.name, bindless.size());
            return;
        }
        const compute::uint3 size{static_cast<uint32_t>(asset.resolution[0]), static_cast<uint32_t>(asset.resolution[1]),
                                  static_cast<uint32_t>(asset.resolution[2])};
        auto volume = std::make_shared<compute::Volume<float>>(
            device.create_volume<float>(compute::PixelStorage::FLOAT1, size, 1u));
        stream << volume->copy_from(asset.data.data());
        // Must come before the move on the next line, which leaves the local pointer empty.
        bindless.emplace_on_update(slot, *volume, compute::TextureSampler::linear_linear_edge());
        r.geometry.denseVolumes[asset.name] = std::move(volume);
        // Both maps get the same name because BuildTextures keeps a slot entry only while its name
        // is a key of denseVolumes.
        r.textures.textureSlots[asset.name] = slot;
    }

    // Appends one record and one instance, or neither: a mesh that is hidden or has no uploaded
    // data returns before touching either list. Record k therefore belongs to instance k for the
    // placed meshes.
    void PlaceMesh(const Mesh &mesh) {
        if (mesh.GetVisibilityMask() == 0u) return;
        const auto geometry = r.geometry.meshes.find(mesh.id);
        const auto entity = target.meshData.meshEntityRecords.find(mesh.id);
        if (geometry == r.geometry.meshes.end() || !geometry->second ||
            entity == target.meshData.meshEntityRecords.end()) {
            logger::warning("Volume mesh '{}' has no uploaded mesh data and is not placed.", mesh.id);
            return;
        }
        VolumeInstance record{};
        // Marks the record as bounded by a mesh. For a bound, the same component holds the z
        // translation written by StoreVolumeTransform.
        record.transform[2].w = kMeshBoundedVolumeTag;
        const std::optional<uint32_t> tag = TagOf(mesh.materialId);
        // Without a tag the record uses 0, unless a collected material bears the default name, in
        // which case that material's tag is taken.
        record.materialIdx = tag ? *tag : tags.try_emplace(kDefaultVolumeMaterial, 0u).first->second;
        record.resourceIdx = entity->second.dataIdx;
        // Not opaque, placed still or moving: the medium walk's ray queries
        // take its triangles as candidates and decide themselves.
        const float4x4 placement =
            mesh.motionTransforms.empty() ? compute::make_float4x4(1.0f) : PlacementMatrix(mesh.motionTransforms);
        r.geometry.volumeAccel->emplace_back(*geometry->second, placement, 0xffu, false, 0u);
        records.push_back(record);
    }

    void PlaceBound(const VolumeBound &bound) {
        if (bound.GetVisibilityMask() == 0u) return;
        BindlessArray &bindless = *r.textures.textureBindless;
        VolumeInstance record{};
        const std::optional<uint32_t> tag = TagOf(bound.materialId);
        record.materialIdx = tag ? *tag : tags.try_emplace(bound.materialId, 0u).first->second;
        const uint32_t index = static_cast<uint32_t>(records.size());
        record.resourceIdx = index;
        // Remembered so that the next UploadAssets can work out this bound's grid slots and unbind
        // them.
        r.geometry.volumeIndices[bound.id] = index;
        if (bound.asset.empty()) record.materialIdx |= kVolumeUniformDensity;
        for (uint32_t g = 0; g < 3u; ++g) {
            const auto grid = r.geometry.volumeGrids.find(VolumeGridKey(bound.asset, kGridNames[g]));
            if (grid == r.geometry.volumeGrids.end()) continue;
            const size_t slot = VolumeGridSlot(index, g);
            if (slot >= bindless.size()) {
                logger::error("Volume '{}': texture slot {} for its {} grid is out of range.", bound.id, slot,
                              kGridNames[g]);
                continue;
            }
            // Set only once the grid is found and its slot is in range, so a skipped grid is not
            // announced. Grids 0 and 2 together add 0x50000; the tag has to stay below 65536 to
            // keep clear of these bits.
            record.materialIdx |= 1u << (16u + g);
            bindless.emplace_on_update(slot, *grid->second);
        }
        // The density asset alone sizes the box, even when other grids are bound.
        const float4x4 m = VolumeBoxTransform(
            bound, target.scene.GetVolumeAsset(VolumeGridKey(bound.asset, kGridNames[VOLUME_SLOT_DENSITY])));
        StoreVolumeTransform(m, record.transform);
        StoreVolumeTransform(compute::inverse(m), record.invTransform);
        records.push_back(record);
        // Boxes grow in step with the bounds' records, so box j belongs to the j-th record after
        // those of the meshes.
        boxes.push_back(VolumeWorldBox(m));
    }

    void Finish() {
        // With nothing placed, the pointers are reset so that no structure or buffer of an earlier
        // build stays in use.
        if (boxes.empty() && r.geometry.volumeAccel->size() == 0u) {
            r.geometry.volumeAccel.reset();
            r.geometry.volumeInstances.reset();
            r.geometry.volumeBoxes.reset();
            r.geometry.volumePrimitive.reset();
            stream << r.textures.textureBindless->update();
            stream.synchronize();
            return;
        }
        // There is at least one record here, since each box and each mesh instance was added along
        // with one.
        r.geometry.volumeInstances =
            std::make_shared<Buffer<VolumeInstance>>(device.create_buffer<VolumeInstance>(records.size()));
        stream << r.geometry.volumeInstances->copy_from(records.data());
        r.geometry.volumeBoxes.reset();
        r.geometry.volumePrimitive.reset();
        if (!boxes.empty()) {
            r.geometry.volumeBoxes = std::make_shared<Buffer<AABB>>(device.create_buffer<AABB>(boxes.size()));
            r.geometry.volumePrimitive =
                std::make_shared<compute::ProceduralPrimitive>(device.create_procedural_primitive(
                    *r.geometry.volumeBoxes, VolumeOption(), compute::ProceduralKind::callback));
            stream << r.geometry.volumeBoxes->copy_from(boxes.data())
                   << r.geometry.volumePrimitive->build(AccelBuildRequest::FORCE_BUILD);
            // The boxes are already in world space, hence the identity transform. This instance
            // follows the mesh instances: with two meshes and three bounds it is instance 2, and
            // its box 1 belongs to record 3.
            r.geometry.volumeAccel->emplace_back(*r.geometry.volumePrimitive, compute::make_float4x4(1.0f), 0xffu, true,
                                                 2u);
        }
        // The builds depend on each other, so the accel is built only after the primitive queued
        // above.
        stream << r.textures.textureBindless->update() << r.geometry.volumeAccel->build(AccelBuildRequest::FORCE_BUILD);
        // The queued copies read from records and boxes, which are destroyed with this object, so
        // the work must finish before returning.
        stream.synchronize();
    }

    GeometryBuildTarget &target;
    DeviceResource &r;
    compute::Device &device;
    compute::Stream &stream;
    std::unordered_map<std::string, uint32_t> tags;
    std::vector<VolumeInstance> records;
    std::vector<AABB> boxes;
};

} // namespace

// Each output holds column k of the matrix in xyz and component k of the translation in w, which
// differs from a plain 3x4 row layout. A pure translation by (5, 6, 7) gives w values 5, 6 and 7.
void StoreVolumeTransform(const float4x4 &m, float4 out[3]) noexcept {
    for (int k = 0; k < 3; ++k) out[k] = float4{m[k].x, m[k].y, m[k].z, m[3][k]};
}

// Maps the cube from -0.5 to 0.5 onto the density asset's bounds and then applies the placement.
// Bounds from 2 to 6 on an axis give size 4 and centre 4, so -0.5 lands on 2 and 0.5 on 6. Without
// a density asset the placement acts on the cube directly.
float4x4 VolumeBoxTransform(const VolumeBound &bound, const VolumeAsset *density) noexcept {
    const float4x4 m0 = PlacementMatrix(bound.motionTransforms);
    if (!density) return m0;
    const float4 a = density->boundsMax, b = density->boundsMin;
    const float3 size{a.x - b.x, a.y - b.y, a.z - b.z};
    const float3 centre{0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)};
    return m0 * compute::translation(centre) * compute::scaling(size);
}

// Transforms the cube's eight corners and keeps the extremes, so the result also encloses a
// rotated box. The bits of i choose the signs: i = 5 is the corner (0.5, -0.5, 0.5).
AABB VolumeWorldBox(const float4x4 &m) noexcept {
    float3 lo{kBoxStart}, hi{-kBoxStart};
    for (int i = 0; i < 8; ++i) {
        const float3 corner{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
        const float3 p = compute::transform_point(m, corner);
        lo = compute::min(lo, p);
        hi = compute::max(hi, p);
    }
    return AABB{{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
}

// Needs the mesh upload to have run, since PlaceMesh looks up its meshes and entity records, and
// has to precede BuildTextures, which keeps the slots assigned here.
void RebuildVolumes(GeometryBuildTarget &target, const std::vector<const Mesh *> &volumeMeshes) {
    VolumeBuild{target}.Run(volumeMeshes);
}

} // namespace orvane
