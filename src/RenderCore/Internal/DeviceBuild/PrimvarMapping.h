#pragma once
// The three mappings from a host primitive variable to a device byte buffer in
// triangle layout, run through the mapping kernels of a MeshBuildContext:
// face-uniform (one value per triangle), face-varying and vertex (three values
// per triangle, entry 3t + k for corner k). Elements take the size of the
// primvar's data type (16 bytes for three floats). Each waits for the stream.

#include "Scene/Primvar.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Mesh.h>
#include <orvane/compute/Stream.h>

#include <cstdint>

namespace orvane {

class MeshBuildContext;

// Whether the primvar holds every value its interpolation reaches on a mesh of
// `faces` faces, `corners` face corners and `vertices` vertices (counting the
// values its bytes really hold, whatever numElements says): exactly one for a
// constant, one per face, per vertex or per face corner (per corner the index
// list when indexed; the indexed values themselves are bounds-checked when
// expanded), at least one for a list. False too for an unknown data type.
bool PrimvarCoversMesh(const Primvar &primvar, uint32_t faces, uint32_t corners, uint32_t vertices) noexcept;

// The values of an indexed face-varying primvar laid out per index: element
// i is the value that index i names, all zero when that value does not lie
// wholly inside the data. Without indices, the data unchanged.
std::vector<uint8_t> ExpandFaceVaryingValues(const Primvar &primvar);

// Face f's value written to each of its max(0, count - 2) triangles.
compute::ByteBuffer LoadFaceUniformPrimvar(const MeshBuildContext &context, compute::Stream &stream,
                                           const Primvar &primvar,
                                           compute::BufferView<compute::uint2> faceRanges,
                                           compute::BufferView<compute::uint> faceSizes, uint32_t triangleCount);
// Corner k of triangle t takes the value of the face corner that the corner
// triangle names (indexed primvars are expanded on the host first).
compute::ByteBuffer LoadFaceVaryingPrimvar(const MeshBuildContext &context, compute::Stream &stream,
                                           const Primvar &primvar,
                                           compute::BufferView<compute::Triangle> cornerTriangles);
// Corner k of triangle t takes the value of the vertex it names (indices are
// not applied).
compute::ByteBuffer LoadVertexPrimvar(const MeshBuildContext &context, compute::Stream &stream,
                                      const Primvar &primvar, compute::BufferView<compute::Triangle> triangles);

} // namespace orvane
