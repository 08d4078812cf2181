#pragma once
// Per-instance data that every triangle hit of the shading record reads and
// that depends only on the instance: its normal matrix (the transposed
// inverse of the upper 3 x 3 of the object-to-world matrix). Prepared once
// when a kernel is built, then only read, so pixel threads share it without
// locks.
//
// Each entry keeps the matrix it was made from. A lookup passes the matrix
// the hit reads now and gets the entry only when the two are the same bit
// for bit, so an instance moved after the kernel was built (or one the table
// does not hold) is never answered from stale data: the caller computes the
// normal matrix itself, as it would without a table.
//
// It also keeps the buffer views of the geometry array's slots that a
// triangle hit reads (the instance and mesh entity tables, and per mesh its
// triangles, positions, vertex attributes, face materials and shading
// frames), taken at one generation of the array. A lookup passes the array
// the hit reads now and gets the views only when it is the same array at the
// same generation, so that slots changed after the kernel was built are read
// from the array itself.

#include "Internal/Records/DeviceKeys.h"
#include "Internal/Records/GeometryRecords.h"
#include "Internal/Utility/PackedVertex.h"
#include "Internal/Utility/TriangleFrames.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Mesh.h>
#include <orvane/compute/Math.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace orvane {

struct DeviceGeometry;

class ShadingRecordTable {
public:
    // The slots of one mesh entity that a triangle hit reads (empty views
    // for slots the mesh does not fill).
    struct MeshViews {
        compute::BufferView<compute::Triangle> triangles;
        compute::BufferView<compute::float3> positions;
        compute::BufferView<VertexAttribute> attributes;
        compute::BufferView<uint32_t> faceMaterials;
        compute::BufferView<TriangleFrames> frames;
    };
    struct GeometryViews {
        compute::BufferView<uint32_t> instanceEntities;
        compute::BufferView<MeshEntity> meshEntities;
        std::vector<MeshViews> meshes; // by MeshEntity::dataIdx
    };

    ShadingRecordTable() = default;
    // Reads the instance transforms of every scene accel of `geometry`
    // (nothing for null).
    explicit ShadingRecordTable(const DeviceGeometry *geometry);

    // The normal matrix of global instance id `instanceId` when the table
    // holds it for exactly the object-to-world matrix `m3`; else null.
    // Inline: every triangle hit asks.
    const compute::float3x3 *NormalMatrix(uint32_t instanceId, const compute::float3x3 &m3) const noexcept {
        const uint32_t a = InstanceAccelIndex(instanceId), i = InstanceLocalIndex(instanceId);
        if (a >= accels.size() || i >= accels[a].size()) return nullptr;
        const Entry &e = accels[a][i];
        if (!SameBits(e.source[0], m3[0]) || !SameBits(e.source[1], m3[1]) || !SameBits(e.source[2], m3[2]))
            return nullptr;
        return &e.normalMatrix;
    }

    // The views of `bindless` when the table took them from that array at
    // its present generation; else null.
    const GeometryViews *Views(const compute::BindlessArrayView &bindless) const noexcept {
        if (!viewsValid || !source.same_array(bindless) || bindless.generation() != generation) return nullptr;
        return &views;
    }

private:
    // Bitwise, so that -0 and 0 (or two NaNs) count as different matrices.
    static bool SameBits(const compute::float3 &a, const compute::float3 &b) noexcept {
        return std::memcmp(&a.x, &b.x, 3 * sizeof(float)) == 0;
    }
    struct Entry {
        compute::float3x3 source;
        compute::float3x3 normalMatrix;
    };
    // Per accel of DeviceGeometry::accels, per instance.
    std::vector<std::vector<Entry>> accels;
    compute::BindlessArrayView source;
    uint64_t generation = 0;
    bool viewsValid = false;
    GeometryViews views;
};

} // namespace orvane
