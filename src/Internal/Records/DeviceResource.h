#pragma once
// Everything one render core has placed on the device for its scene: the
// acceleration structures, geometry buffers, material and light tables, the
// textures in a bindless array, the shader nodes' parameter block, the AOV
// storage, and the name-to-index maps through which kernel builders refer to
// all of these by number. A plain record: the build steps of a full rebuild
// fill it, each replacing the members it owns, and kernel builders read it.
//
// Geometry bindless slots: mesh entity k owns slots 5k..5k+4 (triangles,
// positions, vertex attributes, velocities or transforms, face materials);
// the four topmost slots hold meshEntities, instanceEntities, curveInstances
// and curveIndices from the top down; primvar buffer j sits at size - 6 - j.
//
// Instance ids: the upper 8 bits select the entry of `accels`, the lower 24
// bits the instance inside it.

#include "Internal/Records/GeometryRecords.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Buffer.h>
#include <orvane/compute/Curve.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Mesh.h>
#include <orvane/compute/MotionInstance.h>
#include <orvane/compute/ProceduralPrimitive.h>
#include <orvane/compute/Volume.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvane {

class Distribution2D;
class Light;
class MaterialInstance;
class VolumeMaterialInstance;
namespace bsdf {
class BSDF;
}
// Device records of the geometry build, declared with it.
struct MeshEntity;
struct CurveInstance;
struct PointsInstance;
struct VolumeInstance;
struct VertexAttribute;

// How a download turns an AOV's accumulated sums into values.
enum class AOV_NORMALIZATION : uint32_t {
    NONE = 0,         // stored values, downloaded as they are
    PIXEL_WEIGHT = 1, // all four channels divided by the pixel's accumulated sample weight
    OWN_WEIGHT = 2,   // the first three channels divided by the element's own fourth channel
    // The post-processing code's names for the same two modes.
    BY_WEIGHT = PIXEL_WEIGHT,
    BY_ALPHA = OWN_WEIGHT,
};

// One registered AOV: a run of float4 elements of the shared AOV buffer.
struct AOV {
    std::string name;  // equal to its key in the AOV table
    uint64_t offset = 0; // first float4 element in the AOV buffer
    bool isCryptomatte = false; // one of the three rank layers of a cryptomatte AOV
    AOV_NORMALIZATION normalization = AOV_NORMALIZATION::NONE;
    // No light-path rule, not "beauty" and no feature AOV: written by material
    // AOV graphs, statistics or cryptomatte layers.
    bool isCustom = false;
    std::string lightPathRule; // e.g. "diffuse_d_*"; empty for other AOVs
    int32_t statistic = 0;     // 0 none, 1 variance, 2 mean squared error
    std::string statisticSource; // statistic records: the AOV whose statistic this is
    uint64_t auxOffset = 0;    // statistic records: offset of the "_aux" companion
    // The AOV's own resolution; 0 x 0 means the render core's.
    uint32_t width = 0;
    uint32_t height = 0;
};

// A table of objects of one interface, addressed by the tag that emplace
// returns (their position). Kernels dispatch over it by tag.
template <typename T>
class Polymorphic {
public:
    uint32_t emplace(std::shared_ptr<T> object) {
        objects.push_back(std::move(object));
        return static_cast<uint32_t>(objects.size() - 1);
    }
    size_t size() const noexcept { return objects.size(); }
    bool empty() const noexcept { return objects.empty(); }
    T *operator[](size_t tag) const noexcept { return tag < objects.size() ? objects[tag].get() : nullptr; }
    void clear() noexcept { objects.clear(); }

private:
    std::vector<std::shared_ptr<T>> objects;
};

class DeviceResource {
public:
    template <typename T>
    using Map = std::unordered_map<std::string, T>;
    template <typename T>
    using SharedBuffer = std::shared_ptr<compute::Buffer<T>>;

    // Everything empty or zero, except that light-link set "default" is bit 0.
    DeviceResource();
    // Releases the members in the reverse of declaration order.
    ~DeviceResource();
    DeviceResource(const DeviceResource &) = delete;
    DeviceResource &operator=(const DeviceResource &) = delete;

    // ---- volumes ----
    std::shared_ptr<compute::Accel> volumeAccel;
    SharedBuffer<VolumeInstance> volumeInstances;
    SharedBuffer<compute::AABB> volumeBoxes;
    std::shared_ptr<Polymorphic<VolumeMaterialInstance>> volumeMaterials;
    std::shared_ptr<compute::ProceduralPrimitive> volumePrimitive;
    Map<uint32_t> volumeIndices;
    Map<std::shared_ptr<compute::ByteBuffer>> volumeGrids; // "<volume>/<grid>"

    // ---- top-level structures and geometry tables ----
    std::vector<std::shared_ptr<compute::Accel>> accels;
    uint32_t meshEntityCount = 0;
    SharedBuffer<MeshEntity> meshEntities;
    SharedBuffer<uint32_t> instanceEntities;
    SharedBuffer<CurveInstance> curveInstances;
    SharedBuffer<uint32_t> curveIndices;
    SharedBuffer<PointsInstance> pointsInstances;
    SharedBuffer<compute::float4> pointData;
    Map<SharedBuffer<compute::AABB>> pointsBoxes;
    Map<std::shared_ptr<compute::ProceduralPrimitive>> pointsPrimitives;
    std::shared_ptr<compute::BindlessArray> geometryBindless; // 16,777,216 slots
    std::shared_ptr<compute::BindlessArray> textureBindless;  // 65,536 slots

    // ---- materials ----
    std::shared_ptr<Polymorphic<MaterialInstance>> materials;
    std::shared_ptr<Polymorphic<bsdf::BSDF>> bsdfs;
    std::shared_ptr<compute::ByteBuffer> parameterBlock; // 4 MiB of 16-byte slots
    std::set<uint32_t> opacityMaterials;
    std::unordered_map<uint32_t, uint32_t> materialUsage; // bits: 1 meshes, 2 curves
    std::vector<uint32_t> materialBSDF;                   // material index to BSDF type id

    // ---- lights and name maps ----
    std::vector<std::shared_ptr<Light>> lights; // ascending name order
    Map<uint32_t> lightLinkSets;
    Map<uint32_t> textureSlots;
    Map<uint32_t> materialIndices;
    Map<compute::uint2> meshInstanceIds;  // (first instance id, instance count)
    Map<compute::uint2> curveInstanceIds; // (first instance id, instance count)
    // The host copies of the mesh entities (meshEntityRecords) and the primvar
    // binding table (primvarBindings) are added with their record types by
    // the device scene build.
    std::vector<compute::MotionInstance> motionInstances;
    Map<std::shared_ptr<compute::Image<float>>> textureImages;
    Map<std::shared_ptr<compute::Volume<float>>> denseVolumes;

    // ---- per-geometry device data ----
    Map<std::shared_ptr<compute::Mesh>> meshes;
    bool linearCurveMode = false;
    Map<std::shared_ptr<compute::Curve>> curves;
    Map<SharedBuffer<compute::float4>> curvePoints;
    Map<SharedBuffer<compute::float3>> curveVectors;
    Map<SharedBuffer<compute::float4>> curveControlPoints;
    Map<SharedBuffer<uint32_t>> curveSegments;
    Map<SharedBuffer<compute::Triangle>> meshTriangles;
    Map<SharedBuffer<compute::float3>> meshPositions;
    Map<SharedBuffer<VertexAttribute>> meshVertexAttributes;
    Map<compute::ByteBuffer> meshVelocities;
    Map<SharedBuffer<compute::float4x4>> meshTransforms;
    Map<SharedBuffer<uint32_t>> meshFaceMaterials;
    std::vector<compute::ByteBuffer> primvarBuffers;

    // ---- Gaussian splats ----
    Map<compute::Accel> splatAccels;
    Map<compute::ByteBuffer> splatData; // 64 bytes per splat
    Map<compute::Mesh> splatMeshes;
    Map<compute::Buffer<compute::Triangle>> splatTriangles;
    Map<compute::Buffer<compute::float3>> splatVertices;
    Map<compute::ByteBuffer> splatLightData; // "<light>_dist"

    // ---- AOVs ----
    std::unique_ptr<compute::Buffer<float>> pixelWeights; // accumulated sample weight per pixel
    std::unique_ptr<compute::Buffer<compute::float4>> aovBuffer;
    Map<AOV> aovs;

    Map<uint32_t> lightGroups;  // by first appearance in `lights`
    Map<float> sdfLightPower;   // SDF light name -> volume of its solid
    // Importance maps of textured dome lights, "<light>_dist"; cleared with
    // textureSlots, where each has a slot number.
    Map<std::shared_ptr<const Distribution2D>> lightDistributions;
    // Fitted mixtures of volume lights, "<light>_vdb" (also bound at the
    // volume's bindless slot 7 v + 6).
    Map<SharedBuffer<float>> namedBuffers;
    uint32_t pointsInstanceBase = 0;
    compute::float3 sceneLower{0.0f};
    compute::float3 sceneUpper{0.0f};
    // Mesh entity records and primitive-variable bindings of the geometry build.
    MeshDeviceData geometryTables;
};

// The lowest slot of textureBindless that no textureSlots entry holds.
uint32_t NextTextureSlot(const DeviceResource &resource);

// Slot counts of the two bindless arrays.
inline constexpr size_t geometryBindlessSlots = 16777216;
inline constexpr size_t textureBindlessSlots = 65536;
// Bytes of the shader nodes' device parameter block.
inline constexpr size_t parameterBlockBytes = 4194304;

} // namespace orvane
