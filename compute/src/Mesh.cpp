/*
 * Implements triangle meshes on top of the shared geometry state. The mesh keeps views of the
 * caller's vertex and triangle buffers, checks them, and copies them into buffers that Embree
 * owns, either for a new geometry or, for a refit, into the existing one. With motion, the vertex
 * buffer holds the key frames one after another, while one set of triangles serves them all.
 */
#include "GeometryState.h"

#include <orvane/compute/Log.h>
#include <orvane/compute/Mesh.h>

#include <cstring>
#include <string>

namespace orvane::compute {

namespace {

// Embree reads vertices with 16-byte loads, so its own buffers use a 16-byte
// stride whatever the source stride is.
struct alignas(16) PaddedVertex {
    float x, y, z, pad;
};

struct MeshState final : internal::GeometryState {
    internal::RawView vertices, triangles;
    size_t vertex_count = 0; // per key frame

    MeshState(internal::RawView v, internal::RawView t, const AccelOption &o)
        : GeometryState{internal::GeometryKind::triangle, o, "mesh"}, vertices{v}, triangles{t} {
        primitive_count = t.count;
        // keyframe_count() is at least 1, so the division is defined. A remainder is dropped here
        // and rejected by validate().
        vertex_count = v.count / keyframe_count();
    }

    bool validate() const override {
        const uint keys = keyframe_count();
        if (vertices.count % keys != 0) {
            log(LogLevel::error, describe() + ": " + std::to_string(vertices.count) +
                                     " vertices do not divide into " + std::to_string(keys) + " key frames");
            return false;
        }
        if ((vertices.count && vertices.stride < 3 * sizeof(float)) ||
            (triangles.count && triangles.stride < 3 * sizeof(uint))) {
            log(LogLevel::error, describe() + ": element strides below 12 bytes (vertices " +
                                     std::to_string(vertices.stride) + ", triangles " +
                                     std::to_string(triangles.stride) + ")");
            return false;
        }
        // Must come before the index loop, which reads through the triangle pointer.
        if ((vertices.count && !vertices.data) || (triangles.count && !triangles.data)) {
            log(LogLevel::error, describe() + ": buffer without storage");
            return false;
        }
        // Embree does not check indices itself, so one out of range would make it read past the
        // vertex buffer. The limit is the count per key frame: 24 vertices in 2 key frames allow
        // indices 0 to 11.
        for (size_t i = 0; i < triangles.count; ++i) {
            uint idx[3];
            // Copied with memcpy because the stride is arbitrary and a triangle need not be
            // aligned for uint.
            std::memcpy(idx, triangles.data + i * triangles.stride, sizeof(idx));
            for (uint k : idx)
                if (k >= vertex_count) {
                    log(LogLevel::error, describe() + ": triangle " + std::to_string(i) + " uses vertex " +
                                             std::to_string(k) + " of " + std::to_string(vertex_count));
                    return false;
                }
        }
        return true;
    }

    // With fresh set, a buffer is allocated for each key frame; otherwise the buffers from
    // create() are overwritten, which relies on vertex_count being the same as then.
    void fill_vertices(RTCGeometry g, bool fresh) {
        for (uint key = 0; key < keyframe_count(); ++key) {
            auto *dst = static_cast<PaddedVertex *>(
                fresh ? rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, key, RTC_FORMAT_FLOAT3, sizeof(PaddedVertex),
                                                vertex_count)
                      : rtcGetGeometryBufferData(g, RTC_BUFFER_TYPE_VERTEX, key));
            if (!dst) return;
            // Key frame 1 of a mesh with 12 vertices per key and a stride of 12 starts at byte
            // 144.
            const std::byte *src = vertices.data + key * vertex_count * vertices.stride;
            for (size_t i = 0; i < vertex_count; ++i) {
                std::memcpy(&dst[i], src + i * vertices.stride, 3 * sizeof(float));
                dst[i].pad = 0.0f;
            }
            // Embree has to be told that an existing buffer changed, or the next commit may not
            // take up the new positions.
            if (!fresh) rtcUpdateGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, key);
        }
    }

    RTCGeometry create(std::shared_ptr<const void> &) override {
        if (triangles.count == 0) return nullptr;
        RTCGeometry g = rtcNewGeometry(internal::embree_device(), RTC_GEOMETRY_TYPE_TRIANGLE);
        // Set before the vertex buffers are attached, since each key frame fills its own vertex
        // buffer slot.
        rtcSetGeometryTimeStepCount(g, keyframe_count());
        fill_vertices(g, true);
        auto *idx = static_cast<uint *>(
            rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(uint), triangles.count));
        if (idx)
            for (size_t i = 0; i < triangles.count; ++i)
                std::memcpy(idx + 3 * i, triangles.data + i * triangles.stride, 3 * sizeof(uint));
        // The shared data argument stays untouched: Embree owns the copies, so tracing needs
        // nothing else kept alive.
        return g;
    }

    // Only positions are copied; the index buffer keeps the triangles it got in create().
    void refill(RTCGeometry g) override { fill_vertices(g, false); }
};

} // namespace

Mesh::Mesh(internal::RawView vertices, internal::RawView triangles, const AccelOption &option)
    : BottomLevel{std::make_shared<MeshState>(vertices, triangles, option)} {}

size_t Mesh::vertex_count() const noexcept {
    // The constructor above puts a MeshState behind the handle, which is what makes this downcast
    // valid.
    return _state ? static_cast<const MeshState &>(*_state).vertex_count : 0;
}

} // namespace orvane::compute
