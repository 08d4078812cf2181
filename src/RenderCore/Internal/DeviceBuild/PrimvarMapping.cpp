/*
 * Decides on the host whether a primvar has enough values for a mesh, and copies its values into
 * triangle order on the device. The loaders do not repeat the coverage check, so a caller has to
 * make it first. Each loader picks a kernel by data type, uploads the source bytes, dispatches one
 * thread per face or triangle and waits, because the source buffer is a local that ends with the
 * call. Face-varying and vertex loading share one path and differ in the kernel and in what the
 * triangle indices name.
 */
#include "RenderCore/Internal/DeviceBuild/PrimvarMapping.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildContext.h"

#include <cstring>

namespace orvane {

using namespace compute;

namespace {

// The number of whole elements the primvar's bytes hold, at most numElements.
size_t StoredElements(const Primvar &primvar) noexcept {
    const size_t size = primvar.ElementSize();
    // Guards the division below. Otherwise the smaller count wins: 10 declared elements of 16
    // bytes with 100 bytes of data count as 6.
    if (size == 0u) return 0u;
    return std::min<size_t>(primvar.numElements, primvar.data.size() / size);
}

// The copy is queued, not finished, on return: the bytes must stay alive until the caller
// synchronizes the stream.
ByteBuffer Upload(const Device &device, Stream &stream, const void *bytes, size_t size) {
    ByteBuffer buffer = device.create_byte_buffer(size);
    if (size) stream << buffer.copy_from(bytes);
    return buffer;
}

bool IsUint(const Primvar &primvar) noexcept { return primvar.dataType == PrimvarDataType::UInt; }
// The enum value of a float type doubles as its component count and indexes the kernel tables of
// the context. IsUint is tested first, since uint has kernels of its own.
size_t Components(const Primvar &primvar) noexcept { return static_cast<size_t>(primvar.dataType); }

} // namespace

bool PrimvarCoversMesh(const Primvar &primvar, uint32_t faces, uint32_t corners, uint32_t vertices) noexcept {
    if (primvar.ElementSize() == 0u) return false;
    const size_t stored = StoredElements(primvar);
    switch (primvar.varyingType) {
    case PrimvarVaryingType::Constant: return primvar.numElements == 1u && stored == 1u;
    case PrimvarVaryingType::Instance: return stored >= 1u;
    case PrimvarVaryingType::Uniform: return stored >= faces;
    case PrimvarVaryingType::PerVertex: return stored >= vertices;
    case PrimvarVaryingType::FaceVarying:
        // With indices the length of the list decides, not the number of values: 24 indices into 8
        // values cover 24 corners.
        return primvar.indices.empty() ? stored >= corners : primvar.indices.size() >= corners;
    }
    return false;
}

std::vector<uint8_t> ExpandFaceVaryingValues(const Primvar &primvar) {
    const size_t size = primvar.ElementSize();
    if (primvar.indices.empty()) return primvar.data;
    // Starting from zeros gives an index outside the data its zero value. With 4-byte values A, B
    // and indices 1, 0, 5 the result is B, A, 0, as the last would end at byte 24 of 8.
    std::vector<uint8_t> expanded(primvar.indices.size() * size, 0u);
    for (size_t i = 0; i < primvar.indices.size(); ++i) {
        // Widened to size_t first, so a large index cannot wrap around in 32 bits and pass the
        // range test.
        const size_t offset = size_t{primvar.indices[i]} * size;
        if (size && offset + size <= primvar.data.size()) std::memcpy(&expanded[i * size], &primvar.data[offset], size);
    }
    return expanded;
}

ByteBuffer LoadFaceUniformPrimvar(const MeshBuildContext &context, Stream &stream, const Primvar &primvar,
                                  BufferView<uint2> faceRanges, BufferView<uint> faceSizes, uint32_t triangleCount) {
    ByteBuffer destination = context.device.create_byte_buffer(size_t{triangleCount} * primvar.ElementSize());
    const ByteBuffer source = Upload(context.device, stream, primvar.data.data(), primvar.data.size());
    // The face table sets the dispatch size, so the source needs a value for each of its entries.
    const uint faces = static_cast<uint>(faceRanges.size());
    const FaceUniformMappingShader &shader =
        IsUint(primvar) ? context.faceUniformMappingUint : context.faceUniformMapping[Components(primvar)];
    stream << shader(source.view(), destination.view(), faceRanges, faceSizes, faces).dispatch(faces);
    stream.synchronize();
    return destination;
}

namespace {

// Takes the values apart from the primvar because they may be the expanded ones; the primvar then
// supplies just the element size.
ByteBuffer MapCorners(const MeshBuildContext &context, Stream &stream, const Primvar &primvar,
                      const std::vector<uint8_t> &values, BufferView<Triangle> triangles,
                      const CornerMappingShader &shader) {
    const uint n = static_cast<uint>(triangles.size());
    ByteBuffer destination = context.device.create_byte_buffer(3u * size_t{n} * primvar.ElementSize());
    const ByteBuffer source = Upload(context.device, stream, values.data(), values.size());
    stream << shader(source.view(), destination.view(), triangles, n).dispatch(n);
    // Also needed for the values: the expanded array is a temporary of the caller's return
    // statement.
    stream.synchronize();
    return destination;
}

} // namespace

ByteBuffer LoadFaceVaryingPrimvar(const MeshBuildContext &context, Stream &stream, const Primvar &primvar,
                                  BufferView<Triangle> cornerTriangles) {
    const CornerMappingShader &shader =
        IsUint(primvar) ? context.faceVaryingMappingUint : context.faceVaryingMapping[Components(primvar)];
    // Without indices the data is already in corner order, so it is passed by reference and not
    // copied on the host.
    if (primvar.indices.empty()) return MapCorners(context, stream, primvar, primvar.data, cornerTriangles, shader);
    return MapCorners(context, stream, primvar, ExpandFaceVaryingValues(primvar), cornerTriangles, shader);
}

ByteBuffer LoadVertexPrimvar(const MeshBuildContext &context, Stream &stream, const Primvar &primvar,
                             BufferView<Triangle> triangles) {
    // The triangles index the data directly, so it must hold an element for the highest vertex
    // they name.
    return MapCorners(context, stream, primvar, primvar.data, triangles,
                      IsUint(primvar) ? context.vertexMappingUint : context.vertexMapping[Components(primvar)]);
}

} // namespace orvane
