#pragma once
// The mesh upload, first of the geometry uploads of a rebuild: every visible
// scene mesh, in ascending byte order of its id, is checked against the
// rebuild's memory budget, built into device data (BuildMeshResource), given a
// MeshEntity record and placed as one or more instances into the instance
// acceleration structures; then the two whole-scene tables that take kernels
// from a hit to its mesh record (the mesh record buffer at geometry bindless
// slot MeshEntitiesSlot, the instance table at InstanceEntitiesSlot) are
// uploaded and every accel is built.
//
// Instances: global instance id k lives in accel InstanceAccelIndex(k) at
// position InstanceLocalIndex(k); the uploads append in increasing id. A mesh places
// - deforming (motion blur on, velocity key frames): one instance with the
//   key-0 matrix, user id 1;
// - transform motion (motion blur on, two or more transform samples): one
//   MotionInstance of SRT key frames from its first and last samples (the
//   keys 0 and 1), the second quaternion negated when the two point apart,
//   placed with the identity, user id 2;
// - otherwise one static instance with the key-0 matrix (the identity without
//   samples), user id 0, or, with instance transforms, instance j with matrix
//   j whose first column's w holds j, user id 0.
// Every instance is opaque and takes the mesh's visibility mask (0 for a mesh
// treated as a volume, which only the volume accel shows).

#include "RenderCore/BuildResult.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/GeometryRecords.h"
#include "Scene/ShaderGraph/ShaderSettings.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <cstdint>
#include <vector>

namespace orvane {

class Mesh;
class Scene;

struct GeometryBuildOptions {
    bool motionBlur = false;  // the render setting "motionBlur"
    bool linearCurve = false; // the render setting "linearCurve"
    // The preparing core's shader-node settings; displacement plans are
    // built with them ("jit" on).
    ShaderSettings shaderSettings;
    // Slots of the geometry bindless array the mesh upload creates. The slot
    // layout counts from the top, so any size works; tests use small arrays.
    size_t geometrySlots = geometryBindlessSlots;
};

// What a geometry rebuild works on: the render core's scene, device record,
// the host tables of the geometry build (resource.geometry.meshData, or a
// test's own), device, stream and the rebuild's memory budget (the thread's
// BuildResult).
struct GeometryBuildTarget {
    Scene &scene;
    DeviceResource &resource;
    MeshDeviceData &meshData;
    compute::Device &device;
    compute::Stream &stream;
    BuildResult &budget;
    GeometryBuildOptions options;
};

// Most faces over all meshes of one upload.
inline constexpr uint64_t kMaxUploadFaces = uint64_t{1} << 30u;

// The estimate charged for a mesh: 2 * (the byte size of its positions at 16
// bytes each + 96 bytes per face + the 72 bytes of decoded shading vectors
// per triangle, TriangleFrames).
uint64_t ApproximateMeshMemory(const Mesh &mesh) noexcept;

// The accel holding global instance id `instance`, creating empty accels
// (fast trace, no compaction, no update, no motion keys) until it exists.
compute::Accel &AccelForInstance(DeviceResource &resource, const compute::Device &device, uint32_t instance);
// Instances over all instance accels: the next free global instance id.
uint32_t TotalAccelInstances(const DeviceResource &resource) noexcept;
// out[i] = (m[i].x, m[i].y, m[i].z, m[3][i]) for i = 0, 1, 2: the rows of the
// affine part of a column-major matrix.
void Load4x4To4x3(const compute::float4x4 &m, compute::float4 out[3]) noexcept;

// Forgets the per-id mesh tables, the motion instances, the mesh record and
// instance table buffers, every primvar buffer and binding, and installs a
// new, empty geometry bindless array; the mesh count becomes 0. The mesh
// upload starts with it, and a rebuild of a scene without meshes runs it in
// place of the upload, so nothing of an earlier build stays addressable.
void ResetMeshTables(GeometryBuildTarget &target);

// The mesh upload. Appends every uploaded mesh treated as a volume to
// `volumeMeshes`. Must run right after the instance accels were emptied,
// before the other instance uploads. A mesh that does not fit the budget is
// named in it and skipped; a mesh that cannot be uploaded (no faces or
// vertices, broken topology) is skipped with a warning; meshes past 2^30
// faces in total are skipped, warned about and named in the budget.
void RebuildMeshes(GeometryBuildTarget &target, std::vector<const Mesh *> &volumeMeshes);

} // namespace orvane
