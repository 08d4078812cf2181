/*
 * Compiles the device kernels that spread primvar values over triangles. Two generic bodies do the
 * work, one writing a face's value to its triangles and one fetching a value for each triangle
 * corner. The public functions choose the element type, the stride and a kernel name for them. The
 * templates are defined here and instantiated at the end for one to four floats, which is what
 * other translation units link against.
 */
#include "RenderCore/Internal/DeviceBuild/PrimvarMappingKernels.h"

#include <array>
#include <string>

namespace orvane {

using namespace compute;

namespace {

// Value is what one element carries (its bytes are copied unchanged);
// Stride the element's size in both buffers.
template <typename Value, size_t Stride>
FaceUniformMappingShader CompileFaceUniform(const Device &device, std::string name) {
    return device.compile<1>(
        [](ByteBufferView source, ByteBufferView destination, BufferView<uint2> faceRanges, BufferView<uint> faceSizes,
           uint n) {
            const uint f = dispatch_x();
            // Threads past the face count do nothing, so a dispatch larger than n stays within the
            // face tables.
            if (f >= n) return;
            const Value value = source.read<Value>(size_t{f} * Stride);
            const uint first = faceRanges.read(f).x;
            const int count = static_cast<int>(faceSizes.read(f));
            // A face of c corners fills c - 2 consecutive triangles. A quad whose first triangle
            // is 10 writes triangles 10 and 11, at bytes 160 and 176 for a stride of 16; a face
            // with fewer than three corners writes nothing.
            for (int i = 0; i + 2 < count; ++i) destination.write(size_t{first + static_cast<uint>(i)} * Stride, value);
        },
        ShaderOption{.name = std::move(name)});
}

template <typename Value, size_t Stride>
CornerMappingShader CompileCornerMapping(const Device &device, std::string name) {
    return device.compile<1>(
        [](ByteBufferView source, ByteBufferView destination, BufferView<Triangle> triangles, uint n) {
            const uint t = dispatch_x();
            if (t >= n) return;
            const Triangle tri = triangles.read(t);
            // The indices are element numbers in the source, whether they stand for face corners
            // or vertices. For t = 2, indices 5, 6, 9 and a stride of 4, bytes 20, 24 and 36 are
            // copied to bytes 24, 28 and 32.
            const uint corners[3] = {tri.i0, tri.i1, tri.i2};
            for (uint k = 0; k < 3u; ++k)
                destination.write((3u * size_t{t} + k) * Stride, source.read<Value>(size_t{corners[k]} * Stride));
        },
        ShaderOption{.name = std::move(name)});
}

// A plain array has no padding: three floats are 12 bytes, while PrimvarStride(3) steps by 16.
// Value and Stride are separate parameters for this reason.
template <int N>
using Floats = std::array<float, N>;

} // namespace

template <int N>
FaceUniformMappingShader FaceUniformMappingKernel(const Device &device) {
    // The component count is part of the name, so each instantiation has its own.
    return CompileFaceUniform<Floats<N>, PrimvarStride(N)>(device, "FaceUniformMappingKernel" + std::to_string(N));
}
template <int N>
CornerMappingShader FaceVaryingMappingKernel(const Device &device) {
    return CompileCornerMapping<Floats<N>, PrimvarStride(N)>(device, "FaceVaryingMappingKernel" + std::to_string(N));
}
template <int N>
CornerMappingShader VertexMappingKernel(const Device &device) {
    // Differs from the face-varying kernel in name alone; the triangles bound at dispatch make the
    // difference.
    return CompileCornerMapping<Floats<N>, PrimvarStride(N)>(device, "VertexMappingKernel" + std::to_string(N));
}

FaceUniformMappingShader FaceUniformMappingKernelUint(const Device &device) {
    // Read and written as uint, so integer values never pass through a float type.
    return CompileFaceUniform<uint, 4u>(device, "FaceUniformMappingKernelUint");
}
CornerMappingShader FaceVaryingMappingKernelUint(const Device &device) {
    return CompileCornerMapping<uint, 4u>(device, "FaceVaryingMappingKernelUint");
}
CornerMappingShader VertexMappingKernelUint(const Device &device) {
    return CompileCornerMapping<uint, 4u>(device, "VertexMappingKernelUint");
}

// The header declares these instantiations extern, so other files emit no code for them and rely
// on this list. Another component count needs a line here and one there.
template FaceUniformMappingShader FaceUniformMappingKernel<1>(const Device &);
template FaceUniformMappingShader FaceUniformMappingKernel<2>(const Device &);
template FaceUniformMappingShader FaceUniformMappingKernel<3>(const Device &);
template FaceUniformMappingShader FaceUniformMappingKernel<4>(const Device &);
template CornerMappingShader FaceVaryingMappingKernel<1>(const Device &);
template CornerMappingShader FaceVaryingMappingKernel<2>(const Device &);
template CornerMappingShader FaceVaryingMappingKernel<3>(const Device &);
template CornerMappingShader FaceVaryingMappingKernel<4>(const Device &);
template CornerMappingShader VertexMappingKernel<1>(const Device &);
template CornerMappingShader VertexMappingKernel<2>(const Device &);
template CornerMappingShader VertexMappingKernel<3>(const Device &);
template CornerMappingShader VertexMappingKernel<4>(const Device &);

} // namespace orvane
