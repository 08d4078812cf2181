#pragma once
// Triangle meshes for acceleration structures.
//
// Vertices are read as three floats at the start of each element (float3,
// float4 or any record that begins with the position); triangles as three
// 32-bit indices at the start of each element (Triangle, uint3). With motion
// (option.motion.keyframe_count >= 2) the vertex buffer holds every key frame
// one after another, all of key 0 first, and the triangles index the vertices
// of one key; the mesh deforms linearly between keys over the option's time
// range.

#include <orvane/compute/BottomLevel.h>

#include <type_traits>

namespace orvane::compute {

struct Triangle {
    uint i0, i1, i2;
};
static_assert(sizeof(Triangle) == 12);

class Mesh : public BottomLevel {
public:
    Mesh() = default;

    template <typename VB, typename TB>
    Mesh(const VB &vertices, const TB &triangles, const AccelOption &option = {})
        : Mesh{internal::raw_view(vertices), internal::raw_view(triangles), option} {
        using V = internal::buffer_element_t<VB>;
        using T = internal::buffer_element_t<TB>;
        static_assert(sizeof(V) >= 3 * sizeof(float) && sizeof(V) % alignof(float) == 0,
                      "vertices begin with three floats");
        static_assert(sizeof(T) >= 3 * sizeof(uint) && sizeof(T) % alignof(uint) == 0,
                      "triangles begin with three 32-bit indices");
    }
    // Raw bytes with explicit element strides.
    Mesh(ByteBufferView vertices, size_t vertex_stride, ByteBufferView triangles, size_t triangle_stride,
         const AccelOption &option = {})
        : Mesh{internal::raw_view(vertices, vertex_stride), internal::raw_view(triangles, triangle_stride), option} {}

    Mesh(internal::RawView vertices, internal::RawView triangles, const AccelOption &option);

    size_t vertex_count() const noexcept;   // of one key frame
    size_t triangle_count() const noexcept { return primitive_count(); }
};

} // namespace orvane::compute
