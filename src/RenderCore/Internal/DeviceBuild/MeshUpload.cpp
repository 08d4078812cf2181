/*
 * Turns the scene's meshes into device geometry and fills the instance accels with them.
 * RebuildMeshes clears the tables, sorts the meshes by id and takes them in turn through checks,
 * optional refinement, budget, device build and placement; a mesh that fails a step is left out
 * and the loop goes on. Two counters tie the results together: the data index, which advances once
 * a mesh is built, and InstancePlacer::next, which advances with each instance. The accels must be
 * empty at the start, or global ids would not match accel positions; they are built once, at the
 * end.
 */
#include "RenderCore/Internal/DeviceBuild/MeshUpload.h"

#include "Internal/Logger.h"
#include "Internal/Utility/MurmurHash3.h"
#include "Internal/Utility/TriangleFrames.h"
#include "RenderCore/Internal/DeviceBuild/MeshBuildContext.h"
#include "RenderCore/Internal/DeviceBuild/MeshResource.h"
#include "RenderCore/Internal/DeviceBuild/TextureBuild.h"
#include "Scene/ShaderGraph/Material.h"
#include "Scene/ShaderGraph/ParameterBlock.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/Textures/Texture.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Mesh.h>
#include <orvane/compute/MotionInstance.h>

#include <algorithm>
#include <memory>

namespace orvane {

using compute::Accel;
using compute::AccelBuildRequest;
using compute::AccelMotionMode;
using compute::AccelMotionOption;
using compute::AccelOption;
using compute::AccelUsageHint;
using compute::BindlessArray;
using compute::Buffer;
using compute::float3;
using compute::float4;
using compute::float4x4;
using compute::MotionInstanceTransformSRT;
using compute::uint2;

namespace {

// Start of the scene box, used as +1e9 for the lower and -1e9 for the upper corner, so the first
// mesh's min and max replace both. Without meshes the box stays inverted (lower above upper).
constexpr float kSceneBoundsStart = 1e9f;

// Zero motion keys here: movement comes from the geometry or the MotionInstance placed in the
// accel, not from the accel itself. Updates are off, which fits the forced full build in
// RebuildMeshes.
AccelOption InstanceAccelOption() {
    AccelOption option;
    option.hint = AccelUsageHint::FAST_TRACE;
    option.allow_compaction = false;
    option.allow_update = false;
    option.motion = AccelMotionOption{0u, 0.0f, 1.0f};
    return option;
}

// q and -q are the same rotation, so the sign leaves the pose alone and changes just the path of
// interpolation between two keys. Scale and translation are not touched by it.
MotionInstanceTransformSRT ToSRT(const TransformMatrix &t, float quaternionSign) {
    MotionInstanceTransformSRT srt{};
    srt.quaternion[0] = quaternionSign * t.rotation.x;
    srt.quaternion[1] = quaternionSign * t.rotation.y;
    srt.quaternion[2] = quaternionSign * t.rotation.z;
    srt.quaternion[3] = quaternionSign * t.rotation.w;
    for (int i = 0; i < 3; ++i) {
        srt.scale[i] = t.scale[i];
        srt.translation[i] = t.translation[i];
    }
    return srt;
}

// The matrix of the sample at time 0, else of the earliest sample; the
// identity without samples.
float4x4 KeyZeroMatrix(const std::map<float, TransformMatrix> &samples) {
    // Without this return, begin() below would be dereferenced on an empty map.
    if (samples.empty()) return compute::make_float4x4(1.0f);
    const auto atZero = samples.find(0.0f);
    return (atZero != samples.end() ? atZero->second : samples.begin()->second).matrix;
}

// Numbers names in the order they are first seen: the first gets 0, the second 1. The map's size
// is the next free number as long as no entry is erased, and ResetMeshTables leaves this map
// alone, so a name keeps its number across rebuilds.
uint32_t LightLinkSetOf(DeviceResource &resource, const std::string &name) {
    const auto it = resource.geometry.lightLinkSets.find(name);
    if (it != resource.geometry.lightLinkSets.end()) return it->second;
    const uint32_t next = static_cast<uint32_t>(resource.geometry.lightLinkSets.size());
    resource.geometry.lightLinkSets.emplace(name, next);
    return next;
}

// Places the instances of one built mesh; returns how many.
class InstancePlacer {
public:
    InstancePlacer(GeometryBuildTarget &target, std::vector<uint32_t> &instanceTable)
        : target{target}, instanceTable{instanceTable} {}

    // The order of the cases matters: key frames in the geometry win over transform samples, and
    // both win over instance transforms, which then are not read. The caller compares the returned
    // count with the number of instances it bound primvars for.
    uint32_t Place(const Mesh &mesh, const compute::Mesh &geometry, uint32_t dataIdx, uint8_t mask) {
        const bool motionBlur = target.options.motionBlur;
        const size_t samples = mesh.motionTransforms.size();
        if (motionBlur && geometry.motion_keyframe_count() >= 2u) {
            Add(geometry, KeyZeroMatrix(mesh.motionTransforms), dataIdx, mask, 1u);
            return 1u;
        }
        if (motionBlur && samples >= 2u) {
            // Keys 0 and 1 are the shutter's ends; a mesh sampled elsewhere
            // moves between its first and last samples.
            const TransformMatrix &first = mesh.motionTransforms.begin()->second;
            const TransformMatrix &last = std::prev(mesh.motionTransforms.end())->second;
            // A negative dot product means the two quaternions lie in opposite hemispheres, and
            // blending them would turn the long way round. With first (0, 0, 0, 1) and last (0, 0,
            // 0, -1), the same rotation, the sign is -1 and the second key becomes (0, 0, 0, 1):
            // no spin.
            const float sign = compute::dot(first.rotation, last.rotation) < 0.0f ? -1.0f : 1.0f;
            compute::MotionInstance motion =
                target.device.create_motion_instance(geometry, AccelMotionOption{2u, 0.0f, 1.0f, AccelMotionMode::SRT});
            motion.set_keyframe(0u, ToSRT(first, 1.0f));
            motion.set_keyframe(1u, ToSRT(last, sign));
            // Recorded on the same stream as the accel builds at the end of RebuildMeshes, and
            // before them, since those builds refer to this instance.
            target.stream << motion.build();
            // Kept in the resource because the accel goes on referring to the motion instance
            // after this method returns.
            target.resource.geometry.motionInstances.push_back(motion);
            // The keys already hold the whole transform; any other matrix here would be applied on
            // top of them.
            Add(target.resource.geometry.motionInstances.back(), compute::make_float4x4(1.0f), dataIdx, mask, 2u);
            return 1u;
        }
        if (mesh.instanceTransforms.empty()) {
            Add(geometry, KeyZeroMatrix(mesh.motionTransforms), dataIdx, mask, 0u);
            return 1u;
        }
        for (size_t j = 0; j < mesh.instanceTransforms.size(); ++j) {
            float4x4 m = mesh.instanceTransforms[j].matrix;
            // In a column-major matrix this w belongs to the bottom row, 0 in an affine transform,
            // so it is free to carry a number. A float holds whole numbers exactly up to 2^24.
            m[0].w = static_cast<float>(j); // the instance's number, read back by the shading fill
            Add(geometry, m, dataIdx, mask, 0u);
        }
        return static_cast<uint32_t>(mesh.instanceTransforms.size());
    }

    uint32_t next = 0; // the next global instance id

private:
    template <typename Geometry>
    void Add(const Geometry &geometry, const float4x4 &matrix, uint32_t dataIdx, uint8_t mask, uint32_t userId) {
        // Ids are handed out without gaps and appended at once, which keeps an instance's position
        // in its accel in step with its id. Skipping an id or appending out of order would make
        // hits look up the wrong table entry.
        const uint32_t id = next++;
        if (id < instanceTable.size()) instanceTable[id] = dataIdx;
        AccelForInstance(target.resource, target.device, id).emplace_back(geometry, matrix, mask, true, userId);
    }

    GeometryBuildTarget &target;
    std::vector<uint32_t> &instanceTable;
};

// The temporary record whose textures displacement materials sample.
std::unique_ptr<DeviceResource> MakeDisplacementResource(GeometryBuildTarget &target) {
    // The array, byte buffer and host parameters are created even in economy mode, where just the
    // texture uploads are skipped, so users of the record find those three present.
    auto resource = std::make_unique<DeviceResource>();
    resource->textures.textureBindless =
        std::make_shared<BindlessArray>(target.device.create_bindless_array(textureBindlessSlots));
    resource->shading.parameterBlock =
        std::make_shared<compute::ByteBuffer>(target.device.create_byte_buffer(parameterBlockBytes));
    resource->shading.hostParameters = std::make_shared<ParameterBlock>();
    resource->shading.hostParameters->Reset();
    if (!target.scene.Economy()) {
        std::vector<const Texture *> textures;
        target.scene.GetAllTextures(textures, Scene::TEXTURE_PURPOSE_DISPLACEMENT);
        for (const Texture *texture : textures)
            UploadTextureIntoBindless(target.device, target.stream, resource.get(), texture, 0u, true);
        target.stream << resource->textures.textureBindless->update();
        // Waits for the uploads and the slot update, so displacement work that starts later finds
        // the textures in place.
        target.stream.synchronize();
    }
    return resource;
}

// Drops what BuildMeshResource made for a mesh that is left out after all:
// its device tables and the primvar bindings of its instance range, which the
// next mesh's instances would otherwise take over.
void ForgetMesh(GeometryBuildTarget &target, const std::string &id, uint32_t firstInstance) {
    DeviceGeometry &g = target.resource.geometry;
    g.meshInstanceIds.erase(id);
    g.meshes.erase(id);
    g.meshTriangles.erase(id);
    g.meshPositions.erase(id);
    g.meshVertexAttributes.erase(id);
    g.meshTriangleFrames.erase(id);
    g.meshVelocities.erase(id);
    g.meshTransforms.erase(id);
    g.meshFaceMaterials.erase(id);
    // firstInstance identifies one mesh's bindings, because a placed mesh takes at least one id. A
    // mesh that is left out takes none, so the next one starts at the same id; this has to run
    // before that mesh adds its own bindings.
    for (auto &[material, byName] : target.meshData.primvarBindings)
        for (auto &[name, bindings] : byName)
            std::erase_if(bindings, [&](const PrimvarBinding &b) { return b.firstInstance == firstInstance; });
}

// A mesh placed once although it has instance transforms (a moving mesh
// under motion blur): its bindings end after its one instance, so that the
// next mesh's instances do not read them.
void LimitBindings(GeometryBuildTarget &target, uint32_t firstInstance, uint32_t endInstance) {
    // endInstance is exclusive. A mesh with 8 instance transforms starting at id 5 is first bound
    // for 8 instances; placed once, its bindings are cut to end at 6, and id 6 belongs to the next
    // mesh.
    for (auto &[material, byName] : target.meshData.primvarBindings)
        for (auto &[name, bindings] : byName)
            for (PrimvarBinding &b : bindings)
                if (b.firstInstance == firstInstance) b.endInstance = endInstance;
}

} // namespace

// A single quad with 4 vertices gives 64 bytes of positions, 96 for the face and 144 for its two
// triangles, doubled to 608. Faces of fewer than three corners count as faces but add no
// triangles; the test also keeps n - 2 from wrapping around. Sums are 64-bit.
uint64_t ApproximateMeshMemory(const Mesh &mesh) noexcept {
    const uint64_t vertexBytes = uint64_t{mesh.vertices.size()} * sizeof(float3);
    const uint64_t faces = mesh.faceVertexCounts.size();
    uint64_t triangles = 0;
    for (const uint32_t n : mesh.faceVertexCounts) triangles += n >= 3u ? n - 2u : 0u;
    return 2u * ((vertexBytes & ~uint64_t{15}) + 72u * faces + 24u * faces + sizeof(TriangleFrames) * triangles);
}

// The returned reference stays good when the vector grows later, since the accels sit behind
// shared pointers and just the pointers move.
Accel &AccelForInstance(DeviceResource &resource, const compute::Device &device, uint32_t instance) {
    const size_t index = InstanceAccelIndex(instance);
    while (resource.geometry.accels.size() <= index)
        resource.geometry.accels.push_back(std::make_shared<Accel>(device.create_accel(InstanceAccelOption())));
    // A slot can exist and still be null, which the growth loop does not cover.
    if (!resource.geometry.accels[index])
        resource.geometry.accels[index] = std::make_shared<Accel>(device.create_accel(InstanceAccelOption()));
    return *resource.geometry.accels[index];
}

// Null slots count as zero instances. Ids run on from one upload to the next, so this sum is the
// next free id once the earlier uploads have appended theirs.
uint32_t TotalAccelInstances(const DeviceResource &resource) noexcept {
    uint32_t total = 0;
    for (const auto &accel : resource.geometry.accels)
        if (accel) total += static_cast<uint32_t>(accel->size());
    return total;
}

void Load4x4To4x3(const float4x4 &m, float4 out[3]) noexcept {
    for (int i = 0; i < 3; ++i) out[i] = float4{m[i].x, m[i].y, m[i].z, m[3][i]};
}

// Leaves the instance accels, the light link sets and the material usage bits as they are;
// emptying the accels is up to the caller.
void ResetMeshTables(GeometryBuildTarget &target) {
    DeviceResource &r = target.resource;
    // The new array first: the old one names buffers that are freed below.
    r.geometry.geometryBindless =
        std::make_shared<BindlessArray>(target.device.create_bindless_array(target.options.geometrySlots));
    r.geometry.meshEntities.reset();
    r.geometry.instanceEntities.reset();
    r.geometry.meshInstanceIds.clear();
    r.geometry.motionInstances.clear();
    r.geometry.meshes.clear();
    r.geometry.meshTriangles.clear();
    r.geometry.meshPositions.clear();
    r.geometry.meshVertexAttributes.clear();
    r.geometry.meshTriangleFrames.clear();
    r.geometry.meshVelocities.clear();
    r.geometry.meshTransforms.clear();
    r.geometry.meshFaceMaterials.clear();
    r.geometry.primvarBuffers.clear();
    r.geometry.meshEntityCount = 0;
    target.meshData.meshEntityRecords.clear();
    target.meshData.primvarBindings.clear();
}

void RebuildMeshes(GeometryBuildTarget &target, std::vector<const Mesh *> &volumeMeshes) {
    Scene &scene = target.scene;
    DeviceResource &resource = target.resource;
    ResetMeshTables(target);

    std::vector<const Mesh *> meshes;
    scene.GetAllMeshes(meshes);
    // Data indices and instance ids follow this order, so sorting makes them independent of the
    // order in which the scene lists its meshes.
    std::sort(meshes.begin(), meshes.end(), [](const Mesh *a, const Mesh *b) { return a->id < b->id; });

    resource.geometry.sceneLower = float3{kSceneBoundsStart};
    resource.geometry.sceneUpper = float3{-kSceneBoundsStart};
    size_t instanceSlots = 0;
    for (const Mesh *mesh : meshes) {
        const auto [lo, hi] = mesh->GetBounds();
        resource.geometry.sceneLower = compute::min(resource.geometry.sceneLower, lo);
        resource.geometry.sceneUpper = compute::max(resource.geometry.sceneUpper, hi);
        // A mesh without instance transforms is still placed once. The sum is an upper bound,
        // since moving meshes take one id whatever their transform count and skipped meshes take
        // none.
        instanceSlots += std::max<size_t>(1u, mesh->instanceTransforms.size());
    }
    // At least one element, so the buffers created from these sizes are not empty.
    std::vector<MeshEntity> records(std::max<size_t>(1u, meshes.size()));
    std::vector<uint32_t> instanceTable(std::max<size_t>(1u, instanceSlots), 0u);

    // The context below keeps a raw pointer to this record, so it has to live until the mesh loop
    // is done.
    const std::unique_ptr<DeviceResource> displacementResource = MakeDisplacementResource(target);
    MeshBuildContext context{target.device};
    context.deviceResource = displacementResource.get();
    context.scene = &scene;
    context.shaderSettings = target.options.shaderSettings;

    InstancePlacer placer{target, instanceTable};
    uint32_t meshCount = 0;
    uint64_t faceTotal = 0;
    for (const Mesh *mesh : meshes) {
        const std::string &id = mesh->id;
        // Comes before refinement and upload because BuildMeshResource relies on a topology that
        // has passed this check.
        if (const std::string problem = MeshTopologyProblem(*mesh); !problem.empty()) {
            logger::warning("Mesh '{}' is not uploaded: {}.", id, problem);
            continue;
        }
        // A subdivided mesh is uploaded refined: its faces and its device
        // memory are those of the refinement (about four times the faces per
        // level), not of the cage.
        // The subdivision budget counts what the upload below holds for the
        // refinement, so that the level it admits can be built.
        std::unique_ptr<Mesh> refined;
        if (mesh->subdivisionLevel > 0 && !scene.Economy())
            refined = mesh->GenerateSubdividedMesh(RefinedUploadCost(*mesh, target.options.motionBlur));
        const Mesh &uploaded = refined ? *refined : *mesh;
        const uint64_t faces = uploaded.faceVertexCounts.size();
        // Counted in 64 bits, so the sum cannot wrap. A mesh over the limit does not end the loop:
        // a smaller one later in the order may still fit.
        if (faceTotal + faces > kMaxUploadFaces) {
            logger::error("Mesh '{}' is not uploaded: the meshes of the scene would have more than {} faces.", id,
                          kMaxUploadFaces);
            target.budget.failedAssets.push_back(id);
            target.budget.success = false;
            continue;
        }
        if (!ChargeBuildBudget(target.budget, id, ApproximateMeshMemory(uploaded), BUILD_ASSET_KIND::GEOMETRY))
            continue;
        // Added after the budget charge, so a mesh the budget refuses does not use up the face
        // limit.
        faceTotal += faces;

        // The primvars are bound for every instance the mesh is placed as;
        // the placement below says how many that was.
        const uint32_t firstInstance = placer.next;
        const uint32_t instances = static_cast<uint32_t>(std::max<size_t>(1u, mesh->instanceTransforms.size()));
        // A provisional range, needed now because BuildMeshResource reads the first instance id
        // from this table. It is erased if the build fails and replaced with the placed count
        // afterwards.
        resource.geometry.meshInstanceIds[id] = uint2{firstInstance, instances};
        MeshEntity entity;
        entity.dataIdx = meshCount;
        entity.idHash = MurmurHash3_x86_32(id.data(), static_cast<int>(id.size()), 0u);
        // The light link set takes the upper 16 bits and the mesh's own flags the lower 16: set 3
        // with flags 0x5 gives 0x00030005. The mask keeps higher flag bits from spilling into the
        // set number.
        entity.meshFlags = (LightLinkSetOf(resource, mesh->auxiliaryName) << 16u) | (mesh->GetFlags() & 0xFFFFu);
        entity.materialIdx = MaterialIndexOf(resource, mesh->materialId);
        resource.shading.materialUsage[entity.materialIdx] |= 1u;
        // The mesh's own material and, where its faces take others (the
        // materials "material_id" names), each of those: all read its
        // primvars.
        std::vector<const Material *> materials{scene.GetMaterial(mesh->materialId)};
        // Unknown names are passed over and duplicates dropped, so a material named twice, or
        // equal to the mesh's own, is handed over once.
        if (mesh->materialIds.size() >= 2u)
            for (const std::string &name : mesh->materialIds)
                if (const Material *material = scene.GetMaterial(name);
                    material && std::find(materials.begin(), materials.end(), material) == materials.end())
                    materials.push_back(material);

        const bool built = BuildMeshResource(target.stream, resource, target.meshData, entity, uploaded, materials,
                                             context, target.options.motionBlur, !refined);
        if (!built) {
            resource.geometry.meshInstanceIds.erase(id);
            continue;
        }
        // BuildMeshResource can succeed while the acceleration structure itself failed to build,
        // so this is asked separately, before anything is placed. The data index has not advanced
        // yet, and the next mesh reuses it.
        if (!resource.geometry.meshes.at(id)->built()) {
            // Out of memory in the acceleration structure's build, most often:
            // the mesh would be missing from the picture.
            logger::error("Mesh '{}' is not rendered: its acceleration structure could not be built (see the error "
                          "above).",
                          id);
            ForgetMesh(target, id, firstInstance);
            target.budget.failedAssets.push_back(id);
            target.budget.success = false;
            continue;
        }
        ++meshCount;
        // Stored after the build because BuildMeshResource adds attribute bits to
        // entity.meshFlags; a copy taken earlier would lack them.
        records[entity.dataIdx] = entity;
        target.meshData.meshEntityRecords[id] = entity;

        uint8_t mask = mesh->GetVisibilityMask();
        if (mesh->treatAsVolume) {
            volumeMeshes.push_back(mesh);
            // Mask 0 hides the instance from rays in these accels, yet it still takes an id and a
            // mesh record.
            mask = 0u;
        }
        // Takes the scene's mesh, not the refined copy, for the transforms; the geometry is the
        // one just built from the copy.
        const uint32_t placed = placer.Place(*mesh, *resource.geometry.meshes.at(id), entity.dataIdx, mask);
        resource.geometry.meshInstanceIds[id] = uint2{firstInstance, placed};
        if (placed != instances) LimitBindings(target, firstInstance, firstInstance + placed);
    }
    resource.geometry.meshEntityCount = meshCount;

    // With no instance placed, the tables are not created and no accel is built.
    if (TotalAccelInstances(resource) != 0u) {
        BindlessArray &bindless = *resource.geometry.geometryBindless;
        resource.geometry.meshEntities =
            std::make_shared<Buffer<MeshEntity>>(target.device.create_buffer<MeshEntity>(records.size()));
        resource.geometry.instanceEntities =
            std::make_shared<Buffer<uint32_t>>(target.device.create_buffer<uint32_t>(instanceTable.size()));
        bindless.emplace_on_update(MeshEntitiesSlot(bindless.size()), *resource.geometry.meshEntities);
        bindless.emplace_on_update(InstanceEntitiesSlot(bindless.size()), *resource.geometry.instanceEntities);
        // Copies and slot update go ahead of the accel builds on the one stream, after the motion
        // instance builds recorded during placement.
        target.stream << resource.geometry.meshEntities->copy_from(records.data())
                      << resource.geometry.instanceEntities->copy_from(instanceTable.data()) << bindless.update();
        for (const auto &accel : resource.geometry.accels)
            if (accel) target.stream << accel->build(AccelBuildRequest::FORCE_BUILD);
        // The copies read from records and instanceTable, which are local vectors; returning
        // before the stream has finished would free memory still being read.
        target.stream.synchronize();
    }
}

} // namespace orvane
