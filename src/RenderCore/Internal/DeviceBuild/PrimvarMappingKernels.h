#pragma once
// Kernels that bring a primitive variable from its authoring layout (one
// value per face, per face corner or per vertex) into the layouts that hit
// shading reads: one value per triangle (face-uniform) or one per triangle
// corner, entry 3t + k (face-varying and vertex). Source and destination are
// byte buffers with element i at byte i * S: S = 4 for one float and for
// uint, 8 for two floats, 16 for three (only the first 12 bytes of a
// destination slot are written, the 16-byte slot of a float3 buffer) and four.
//
// The face-varying and vertex kernels run the same body; the mesh build binds
// the corner-index triangles to the first and the vertex triangles to the
// second. One thread per face (face-uniform) or per triangle; the host makes
// sure the source holds every element the indices reach.

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Mesh.h>

namespace orvane {

// (source, destination, face table, face sizes, face count)
using FaceUniformMappingShader =
    compute::Shader<1, compute::ByteBufferView, compute::ByteBufferView, compute::BufferView<compute::uint2>,
                    compute::BufferView<compute::uint>, compute::uint>;
// (source, destination, triangles, triangle count)
using CornerMappingShader = compute::Shader<1, compute::ByteBufferView, compute::ByteBufferView,
                                            compute::BufferView<compute::Triangle>, compute::uint>;

// Bytes per element of a mapped float primvar of N components.
constexpr size_t PrimvarStride(int components) noexcept { return components == 1 ? 4u : components == 2 ? 8u : 16u; }

// N = 1 to 4 float components.
template <int N>
FaceUniformMappingShader FaceUniformMappingKernel(const compute::Device &device);
template <int N>
CornerMappingShader FaceVaryingMappingKernel(const compute::Device &device);
template <int N>
CornerMappingShader VertexMappingKernel(const compute::Device &device);

FaceUniformMappingShader FaceUniformMappingKernelUint(const compute::Device &device);
CornerMappingShader FaceVaryingMappingKernelUint(const compute::Device &device);
CornerMappingShader VertexMappingKernelUint(const compute::Device &device);

extern template FaceUniformMappingShader FaceUniformMappingKernel<1>(const compute::Device &);
extern template FaceUniformMappingShader FaceUniformMappingKernel<2>(const compute::Device &);
extern template FaceUniformMappingShader FaceUniformMappingKernel<3>(const compute::Device &);
extern template FaceUniformMappingShader FaceUniformMappingKernel<4>(const compute::Device &);
extern template CornerMappingShader FaceVaryingMappingKernel<1>(const compute::Device &);
extern template CornerMappingShader FaceVaryingMappingKernel<2>(const compute::Device &);
extern template CornerMappingShader FaceVaryingMappingKernel<3>(const compute::Device &);
extern template CornerMappingShader FaceVaryingMappingKernel<4>(const compute::Device &);
extern template CornerMappingShader VertexMappingKernel<1>(const compute::Device &);
extern template CornerMappingShader VertexMappingKernel<2>(const compute::Device &);
extern template CornerMappingShader VertexMappingKernel<3>(const compute::Device &);
extern template CornerMappingShader VertexMappingKernel<4>(const compute::Device &);

} // namespace orvane
