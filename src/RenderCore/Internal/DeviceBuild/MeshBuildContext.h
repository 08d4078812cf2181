#pragma once
// Every kernel that turning host meshes into device data needs, compiled once
// for one mesh upload and shared by all its meshes: the two triangulators,
// the vertex-attribute encoder, smooth normal and tangent generation, the
// primvar mappings for one to four floats and for uint, and the float3 addition
// of velocity motion. It also holds three 16-byte placeholder buffers bound in
// place of absent normal, uv and tangent streams (never read: the kernels test
// the attribute bit first), the scene, and the displacement resource whose
// textures displacement materials sample.
//
// Made and destroyed by the mesh upload; used by one thread at a time.

#include "RenderCore/Internal/DeviceBuild/MeshBuildKernels.h"
#include "RenderCore/Internal/DeviceBuild/NormalTangentKernels.h"
#include "RenderCore/Internal/DeviceBuild/PrimvarMappingKernels.h"
#include "RenderCore/Internal/DeviceBuild/VertexAttributeEncoding.h"
#include "Scene/ShaderGraph/ShaderSettings.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <array>

namespace orvane {

class DeviceResource;
class Scene;

// A byte buffer seen as elements of T (its size rounded down to whole elements).
template <typename T>
compute::BufferView<T> TypedView(const compute::ByteBuffer &buffer) noexcept {
    return {reinterpret_cast<T *>(buffer.data()), buffer.size() / sizeof(T)};
}

class MeshBuildContext {
public:
    // Compiles every kernel for the device (and the process-wide shared
    // kernels when no one has yet: the accumulators are zeroed with them).
    explicit MeshBuildContext(compute::Device &device);
    MeshBuildContext(const MeshBuildContext &) = delete;
    MeshBuildContext &operator=(const MeshBuildContext &) = delete;

    // Smooth area-weighted normals of the mesh, one per triangle corner
    // (normals holds 3 per triangle); waits for the stream.
    void ComputeNormals(bool winding, compute::Stream &stream, compute::BufferView<compute::float3> positions,
                        compute::BufferView<compute::Triangle> triangles,
                        compute::BufferView<compute::float3> normals) const;
    // Smooth tangents, from the per-corner uvs when hasUV (otherwise the uvs,
    // a placeholder, are not read); waits for the stream.
    void ComputeTangents(compute::Stream &stream, compute::BufferView<compute::float2> uvs,
                         compute::BufferView<compute::float3> positions,
                         compute::BufferView<compute::Triangle> triangles,
                         compute::BufferView<compute::float3> tangents, bool hasUV) const;

    compute::Device &device;
    // Set by the mesh upload before the first mesh; not owned.
    DeviceResource *deviceResource = nullptr; // the displacement resource
    Scene *scene = nullptr;
    // The settings displacement plans are built with: the preparing core's
    // own, so that two cores building at once never share them.
    ShaderSettings shaderSettings;

    compute::ByteBuffer emptyNormals;
    compute::ByteBuffer emptyUVs;
    compute::ByteBuffer emptyTangents;

    TriangulationShader fanTriangulation;
    TriangulationShader earClipping;
    VertexAttributeEncodingShader vertexAttributeEncoding;
    TriangleFramesShader triangleFrames;
    // Indexed by PrimvarDataType Float (0) to Float4 (3).
    std::array<CornerMappingShader, 4> vertexMapping;
    std::array<CornerMappingShader, 4> faceVaryingMapping;
    std::array<FaceUniformMappingShader, 4> faceUniformMapping;
    CornerMappingShader vertexMappingUint;
    CornerMappingShader faceVaryingMappingUint;
    FaceUniformMappingShader faceUniformMappingUint;
    AddFloat3Shader addFloat3;
    NormalAccumulationShader normalAccumulation;
    ResolveShader normalResolve;
    TangentAccumulationShader tangentAccumulation;
    ResolveShader tangentResolve;
};

} // namespace orvane
