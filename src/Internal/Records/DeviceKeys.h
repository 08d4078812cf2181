#pragma once
// The names and slot numbers by which the build steps and the kernel builders
// find each other's device data in a DeviceResource. Each convention has its
// one definition here; code that writes or reads such a key or slot calls the
// function instead of spelling the arithmetic.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// ---- keys of the name maps ----

// A light's importance map (DeviceLighting::lightDistributions), a
// Gaussian-splat light's proxy data (DeviceLighting::splatLightData) and the
// texture slot of either (DeviceTextures::textureSlots): the light's name
// followed by "_dist". A light's shader graph names its "pdf" texture so.
inline std::string LightDistributionKey(std::string_view light) {
    std::string key{light};
    key += "_dist";
    return key;
}

// A volume light's fitted mixture (DeviceLighting::namedBuffers): the light's
// name followed by "_vdb".
inline std::string VolumeLightMixtureKey(std::string_view light) {
    std::string key{light};
    key += "_vdb";
    return key;
}

// A NanoVDB grid of a volume asset (DeviceGeometry::volumeGrids): the asset's
// name, a slash and the grid's name ("density", "temperature" or "heat").
inline std::string VolumeGridKey(std::string_view volume, std::string_view grid) {
    std::string key{volume};
    key += '/';
    key += grid;
    return key;
}

// ---- geometry bindless slots ----

// Geometry entity d (a mesh, numbered in upload order, or a curve set, whose
// number continues after the meshes') owns the kGeometryEntitySlots slots
// from GeometryEntitySlot(d) on.
inline constexpr size_t kGeometryEntitySlots = 6;
constexpr size_t GeometryEntitySlot(uint32_t entity) noexcept { return kGeometryEntitySlots * size_t{entity}; }

// The six slots of a mesh entity.
enum MESH_SLOT : uint32_t {
    MESH_SLOT_TRIANGLES = 0,
    MESH_SLOT_POSITIONS = 1,
    MESH_SLOT_VERTEX_ATTRIBUTES = 2,
    MESH_SLOT_MOTION = 3, // per-corner velocities or per-instance matrices
    MESH_SLOT_FACE_MATERIALS = 4,
    MESH_SLOT_SHADING_FRAMES = 5, // per-triangle decoded normals and tangents (TriangleFrames.h)
};
constexpr size_t MeshSlot(uint32_t entity, MESH_SLOT part) noexcept { return GeometryEntitySlot(entity) + part; }

// The slots a curve set uses of its six.
enum CURVE_SLOT : uint32_t {
    CURVE_SLOT_SEGMENT_STARTS = 0,
    CURVE_SLOT_CONTROL_POINTS = 1, // all key frames
    CURVE_SLOT_SEGMENT_RECORDS = 2,
    CURVE_SLOT_END_POSITIONS = 3, // second samples in a buffer of their own (motion blur off)
};
constexpr size_t CurveSlot(uint32_t entity, CURVE_SLOT part) noexcept { return GeometryEntitySlot(entity) + part; }

// The four topmost slots of a geometry bindless array of `slots` slots, from
// the top down: the mesh entity records, the instance-to-mesh-entity table,
// the curve set records and the instance-to-curve-set table.
constexpr size_t MeshEntitiesSlot(size_t slots) noexcept { return slots - 1u; }
constexpr size_t InstanceEntitiesSlot(size_t slots) noexcept { return slots - 2u; }
constexpr size_t CurveInstancesSlot(size_t slots) noexcept { return slots - 3u; }
constexpr size_t CurveIndicesSlot(size_t slots) noexcept { return slots - 4u; }

// Primitive-variable buffer j (DeviceGeometry::primvarBuffers, the
// bufferIndex of a PrimvarBinding) sits at slot slots - 6 - j, below the
// topmost slots and one free slot.
inline constexpr size_t kPrimvarTopSlot = 6;
constexpr size_t PrimvarBufferSlot(size_t slots, uint32_t buffer) noexcept {
    return slots - kPrimvarTopSlot - buffer;
}
// Whether primvar buffer `buffer` has a slot in an array of `slots` slots.
constexpr bool PrimvarBufferFits(size_t slots, uint32_t buffer) noexcept {
    return slots >= kPrimvarTopSlot && buffer <= slots - kPrimvarTopSlot;
}

// ---- texture bindless slots of volumes ----

// The volume whose record index is r owns the kVolumeGridSlots buffer slots
// of the texture bindless array from VolumeGridSlot(r, 0) on: its NanoVDB
// grids and its volume light's fitted mixture.
inline constexpr uint32_t kVolumeGridSlots = 7;
enum VOLUME_SLOT : uint32_t {
    VOLUME_SLOT_DENSITY = 0,
    VOLUME_SLOT_TEMPERATURE = 1,
    VOLUME_SLOT_HEAT = 2,
    VOLUME_SLOT_LIGHT_MIXTURE = 6,
};
constexpr size_t VolumeGridSlot(uint32_t record, uint32_t grid) noexcept {
    return size_t{kVolumeGridSlots} * record + grid;
}
constexpr size_t VolumeLightMixtureSlot(uint32_t record) noexcept {
    return VolumeGridSlot(record, VOLUME_SLOT_LIGHT_MIXTURE);
}

// ---- instance ids ----

// A global instance id: the upper 8 bits select the entry of
// DeviceGeometry::accels, the lower 24 bits the instance inside it.
inline constexpr uint32_t kInstanceAccelShift = 24u;
inline constexpr uint32_t kInstanceLocalMask = 0xFFFFFFu;
constexpr uint32_t InstanceAccelIndex(uint32_t instanceId) noexcept { return instanceId >> kInstanceAccelShift; }
constexpr uint32_t InstanceLocalIndex(uint32_t instanceId) noexcept { return instanceId & kInstanceLocalMask; }
// The global id of instance `local` of accel `accelIndex`.
constexpr uint32_t GlobalInstanceId(uint32_t accelIndex, uint32_t local) noexcept {
    return local + (accelIndex << kInstanceAccelShift);
}

} // namespace orvane
