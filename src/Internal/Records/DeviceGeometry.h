#pragma once
// The geometry table of a DeviceResource: the acceleration structures, the
// per-geometry device data of meshes, curves, points, Gaussian splats and
// volumes, the geometry bindless array and the name maps that lead from a
// scene id to its instances. The geometry rebuild fills it (each upload
// replacing the members it owns; the in-place transform update rebuilds the
// accels); ray tracing, the shading-record fill, the volume handler and the
// light samplers read it. The slot layout of geometryBindless and the
// instance-id split are the functions of DeviceKeys.h.

#include "Internal/Records/DeviceKeys.h"
#include "Internal/Records/DeviceTableTypes.h"
#include "Internal/Records/GeometryRecords.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Buffer.h>
#include <orvane/compute/Curve.h>
#include <orvane/compute/Mesh.h>
#include <orvane/compute/MotionInstance.h>
#include <orvane/compute/ProceduralPrimitive.h>
#include <orvane/compute/Volume.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

class VolumeMaterialInstance;
struct VolumeInstance;
struct TriangleFrames;
struct VertexAttribute;

// Slots of the geometry bindless array.
inline constexpr size_t geometryBindlessSlots = 16777216;

struct DeviceGeometry {
    template <typename T>
    using Map = DeviceMap<T>;

    // ---- volumes (the volume upload) ----
    std::shared_ptr<compute::Accel> volumeAccel;
    SharedBuffer<VolumeInstance> volumeInstances;
    SharedBuffer<compute::AABB> volumeBoxes;
    std::shared_ptr<Polymorphic<VolumeMaterialInstance>> volumeMaterials;
    std::shared_ptr<compute::ProceduralPrimitive> volumePrimitive;
    Map<uint32_t> volumeIndices;
    // NanoVDB grids under VolumeGridKey(volume, grid), each also bound in the
    // texture bindless array at VolumeGridSlot.
    Map<std::shared_ptr<compute::ByteBuffer>> volumeGrids;
    // Dense 3-D textures of volume assets, each bound at a texture slot of its
    // own (an entry of DeviceTextures::textureSlots under the asset name).
    Map<std::shared_ptr<compute::Volume<float>>> denseVolumes;

    // ---- top-level structures and whole-scene tables ----
    std::vector<std::shared_ptr<compute::Accel>> accels; // entry InstanceAccel(id) holds instance id
    uint32_t meshEntityCount = 0;
    SharedBuffer<MeshEntity> meshEntities;      // at MeshEntitiesSlot
    SharedBuffer<uint32_t> instanceEntities;    // at InstanceEntitiesSlot
    SharedBuffer<CurveInstance> curveInstances; // at CurveInstancesSlot
    SharedBuffer<uint32_t> curveIndices;        // at CurveIndicesSlot
    SharedBuffer<PointsInstance> pointsInstances;
    SharedBuffer<compute::float4> pointData;
    Map<SharedBuffer<compute::AABB>> pointsBoxes;
    Map<std::shared_ptr<compute::ProceduralPrimitive>> pointsPrimitives;
    std::shared_ptr<compute::BindlessArray> geometryBindless; // geometryBindlessSlots slots
    // Light-link set name to its bit number; "default" is bit 0 from the
    // start, a new name gets the map's size when the mesh or curve upload
    // first meets it.
    Map<uint32_t> lightLinkSets{{"default", 0u}};
    Map<compute::uint2> meshInstanceIds;  // (first instance id, instance count)
    Map<compute::uint2> curveInstanceIds; // (first instance id, instance count)
    std::vector<compute::MotionInstance> motionInstances;

    // ---- per-geometry device data ----
    Map<std::shared_ptr<compute::Mesh>> meshes;
    bool linearCurveMode = false; // the segments of curve sets of the Strand basis
    // The bases of the uploaded curve primitives beside the mode's.
    compute::CurveBasisSet curveBases = compute::CurveBasisSet::make_none();
    Map<std::shared_ptr<compute::Curve>> curves;
    Map<SharedBuffer<compute::float4>> curvePoints;
    Map<SharedBuffer<compute::float3>> curveVectors;
    Map<SharedBuffer<compute::float4>> curveControlPoints;
    Map<SharedBuffer<uint32_t>> curveSegments;
    Map<SharedBuffer<compute::Triangle>> meshTriangles;
    Map<SharedBuffer<compute::float3>> meshPositions;
    Map<SharedBuffer<VertexAttribute>> meshVertexAttributes;
    Map<SharedBuffer<TriangleFrames>> meshTriangleFrames;
    Map<compute::ByteBuffer> meshVelocities;
    Map<SharedBuffer<compute::float4x4>> meshTransforms;
    Map<SharedBuffer<uint32_t>> meshFaceMaterials;
    std::vector<compute::ByteBuffer> primvarBuffers; // buffer j at PrimvarBufferSlot(size, j)

    // ---- Gaussian splats ----
    Map<compute::Accel> splatAccels;
    Map<compute::ByteBuffer> splatData; // 64 bytes per splat
    Map<compute::Mesh> splatMeshes;
    Map<compute::Buffer<compute::Triangle>> splatTriangles;
    Map<compute::Buffer<compute::float3>> splatVertices;

    uint32_t pointsInstanceBase = 0;
    compute::float3 sceneLower{0.0f};
    compute::float3 sceneUpper{0.0f};
    // Host copies of the mesh entity records and the primitive-variable
    // bindings of the latest geometry build.
    MeshDeviceData meshData;
};

} // namespace orvane
