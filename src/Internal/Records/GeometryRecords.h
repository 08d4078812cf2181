#pragma once
// Device records of the geometry build: what the uploads write into device
// buffers and the ray-tracing and shading kernels read, plus the host tables
// that say where a geometry's data went. Every device record is a kernel
// record of 16-byte alignment whose host arrays are uploaded unchanged, so the
// field order is fixed.
//
// VertexAttribute (the packed per-corner normal, tangent and uv) lives with its
// accessor in Internal/Utility/PackedVertex.h and VolumeInstance with the
// volume code in Internal/Records/VolumeInstance.h.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvane {

// Attribute bits the mesh build ORs into the low half of MeshEntity::meshFlags
// (the geometry's own flag bits share that half; its light-link set number is
// the high half).
enum MESH_ATTRIBUTE_FLAG : uint32_t {
    MESH_ATTRIBUTE_UV = 0x1,                // per-corner uvs in the vertex attributes
    MESH_ATTRIBUTE_NORMAL = 0x2,            // per-corner normals, loaded or computed
    MESH_ATTRIBUTE_TANGENT = 0x4,           // per-corner tangents, loaded or computed
    MESH_ATTRIBUTE_VELOCITY = 0x8,          // per-corner velocities at MESH_SLOT_MOTION (motion blur off)
    MESH_ATTRIBUTE_INSTANCE_MATRICES = 0x10, // per-instance matrices at MESH_SLOT_MOTION
    MESH_ATTRIBUTE_FACE_MATERIALS = 0x40,   // per-triangle material indices at MESH_SLOT_FACE_MATERIALS
};

// Bits of CurveInstance::flags set by the curve uploads.
enum CURVE_ATTRIBUTE_FLAG : uint32_t {
    CURVE_ATTRIBUTE_UV = 0x1,
    // The set's segments, when not those the build's "linearCurve" mode gives
    // (DeviceGeometry::linearCurveMode): two points, piecewise linear, or
    // four, cubic Bezier.
    CURVE_ATTRIBUTE_LINEAR = 0x2,
    CURVE_ATTRIBUTE_BEZIER = 0x4,
    CURVE_ATTRIBUTE_VELOCITY = 0x8,      // second samples in a buffer of their own (motion blur off)
    CURVE_ATTRIBUTE_MOTION_KEYS = 0x10,  // control points uploaded as two key frames
};

// One uploaded mesh. Its buffers sit in geometry bindless slots
// MeshSlot(dataIdx, ...) (DeviceKeys.h).
struct alignas(16) MeshEntity {
    uint32_t dataIdx = 0;     // position among the uploaded meshes, ascending id order
    uint32_t materialIdx = 0; // material index of the mesh's material ("default" when unknown)
    // Low 16 bits: MESH_ATTRIBUTE_FLAG bits OR the geometry's flag word;
    // high 16 bits: the light-link set number.
    uint32_t meshFlags = 0;
    uint32_t idHash = 0;      // MurmurHash3_x86_32 of the id, seed 0
};
static_assert(sizeof(MeshEntity) == 16 && alignof(MeshEntity) == 16);

// One uploaded curve set; its data index continues after the meshes'.
struct alignas(16) CurveInstance {
    uint32_t dataIdx = 0;
    uint32_t materialIdx = 0;
    uint32_t flags = 0; // low 16: CURVE_ATTRIBUTE_FLAG OR the geometry's flags; high 16: light-link set
    uint32_t idHash = 0;
};
static_assert(sizeof(CurveInstance) == 16 && alignof(CurveInstance) == 16);

// One uploaded point set; every point is a box point +- radius.
struct alignas(16) PointsInstance {
    float radius = 0.0f;
    uint32_t materialIdx = 0;
    uint32_t flags = 0;      // no bit is defined for point sets
    uint32_t pointStart = 0; // the set's first point in the buffer of all points
};
static_assert(sizeof(PointsInstance) == 16 && alignof(PointsInstance) == 16);

// Where one primitive variable that a material reads went: the interpolation
// and value type of the host primvar, the global instance ids [firstInstance,
// endInstance) it applies to, and the primvar buffer that holds it (buffer k
// sits in geometry bindless slot PrimvarBufferSlot).
struct PrimvarBinding {
    int32_t varying = 0;  // PrimvarVaryingType
    int32_t dataType = 0; // PrimvarDataType
    uint32_t firstInstance = 0;
    uint32_t endInstance = 0;
    uint32_t bufferIndex = 0;
};
static_assert(sizeof(PrimvarBinding) == 20);

// Material name -> primitive-variable name -> bindings, in upload order.
using PrimvarBindingTable =
    std::unordered_map<std::string, std::unordered_map<std::string, std::vector<PrimvarBinding>>>;

// The geometry build's host tables (DeviceGeometry::meshData): the host copy of every uploaded mesh's record by mesh id
// (read by the volume upload) and the primitive-variable bindings (read when material kernels are recorded). Both
// describe the latest geometry build.
struct MeshDeviceData {
    std::unordered_map<std::string, MeshEntity> meshEntityRecords;
    PrimvarBindingTable primvarBindings;
};

} // namespace orvane
