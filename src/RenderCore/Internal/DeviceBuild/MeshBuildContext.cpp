/*
 * Compiles the mesh kernels in the constructor and runs the two multi-pass ones, smooth normals
 * and tangents. Both methods follow the same path: zero a temporary accumulator with one float3
 * per vertex, add up the triangles' contributions in it, then resolve it into the output stream.
 * The shared kernels must be compiled before either method runs, which the constructor sees to.
 */
#include "RenderCore/Internal/DeviceBuild/MeshBuildContext.h"

#include "Internal/ImageKernels/SharedKernels.h"

namespace orvane {

using namespace compute;

namespace {

// TypedView rounds down to whole elements, so a placeholder smaller than one element would give an
// empty view.
constexpr size_t kPlaceholderBytes = 16;

} // namespace

// The device is kept by reference and used again for each accumulator, so it must outlive the
// context.
MeshBuildContext::MeshBuildContext(Device &device_)
    : device{device_},
      emptyNormals{kPlaceholderBytes},
      emptyUVs{kPlaceholderBytes},
      emptyTangents{kPlaceholderBytes},
      fanTriangulation{FanTriangulationKernel(device_)},
      earClipping{EarClippingTriangulationKernel(device_)},
      vertexAttributeEncoding{VertexAttributeEncodingKernel(device_)},
      triangleFrames{TriangleFramesKernel(device_)},
      vertexMapping{VertexMappingKernel<1>(device_), VertexMappingKernel<2>(device_), VertexMappingKernel<3>(device_),
                    VertexMappingKernel<4>(device_)},
      faceVaryingMapping{FaceVaryingMappingKernel<1>(device_), FaceVaryingMappingKernel<2>(device_),
                         FaceVaryingMappingKernel<3>(device_), FaceVaryingMappingKernel<4>(device_)},
      faceUniformMapping{FaceUniformMappingKernel<1>(device_), FaceUniformMappingKernel<2>(device_),
                         FaceUniformMappingKernel<3>(device_), FaceUniformMappingKernel<4>(device_)},
      vertexMappingUint{VertexMappingKernelUint(device_)},
      faceVaryingMappingUint{FaceVaryingMappingKernelUint(device_)},
      faceUniformMappingUint{FaceUniformMappingKernelUint(device_)},
      addFloat3{AddFloat3Kernel(device_)},
      normalAccumulation{NormalAccumulationKernel(device_)},
      normalResolve{NormalResolveKernel(device_)},
      tangentAccumulation{TangentAccumulationKernel(device_)},
      tangentResolve{TangentResolveKernel(device_)} {
    SharedKernels *shared = SharedKernels::Manager();
    if (!shared->Compiled()) shared->Init(&device);
}

void MeshBuildContext::ComputeNormals(bool winding, Stream &stream, BufferView<float3> positions,
                                      BufferView<Triangle> triangles, BufferView<float3> normals) const {
    const uint n = static_cast<uint>(triangles.size());
    // A mesh without triangles or positions returns early: nothing is queued, the stream isn't
    // waited for and the output keeps its contents.
    if (n == 0u || positions.size() == 0u) return;
    // Sized by positions, not corners: triangles that share a vertex index add to the same
    // element, which is what smooths across them. Vertices duplicated at one place stay separate.
    const Buffer<float3> accumulator = device.create_buffer<float3>(positions.size());
    stream << SharedKernels::Manager()->ZeroOut(accumulator)
           << normalAccumulation(winding, positions, accumulator.view().as<uint>(), triangles, n).dispatch(n)
           << normalResolve(accumulator.view(), triangles, normals, n).dispatch(n);
    // The accumulator is freed on return, so the queued passes that use it have to finish first.
    stream.synchronize();
}

void MeshBuildContext::ComputeTangents(Stream &stream, BufferView<float2> uvs, BufferView<float3> positions,
                                       BufferView<Triangle> triangles, BufferView<float3> tangents,
                                       bool hasUV) const {
    const uint n = static_cast<uint>(triangles.size());
    if (n == 0u || positions.size() == 0u) return;
    const Buffer<float3> accumulator = device.create_buffer<float3>(positions.size());
    // The order matters: a new buffer has to be zeroed before sums are added, and resolved after
    // all triangles have contributed.
    stream << SharedKernels::Manager()->ZeroOut(accumulator)
           << tangentAccumulation(hasUV, positions, triangles, uvs, accumulator.view().as<uint>(), n).dispatch(n)
           << tangentResolve(accumulator.view(), triangles, tangents, n).dispatch(n);
    // Waits for the same reason as ComputeNormals: the local accumulator must outlive its passes.
    stream.synchronize();
}

} // namespace orvane
