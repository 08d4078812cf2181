#pragma once
// Shared helpers of the mesh-build tests: a CPU device with its stream and the
// process-wide shared kernels, a render core's device record with the
// geometry tables, a scene, and small helpers to make meshes and run
// one-dimensional kernels.

#include "RenderCore/BuildResult.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/GeometryRecords.h"
#include "RenderCore/Internal/DeviceBuild/MeshUpload.h"
#include "Internal/ImageKernels/SharedKernels.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Mesh.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

using compute::float2;
using compute::float3;
using compute::float4;
using compute::Triangle;
using compute::uint2;

inline compute::Device &TestDevice() {
    static compute::Device device{"cpu", compute::DeviceConfig{}};
    static const bool shared = [] {
        SharedKernels::Manager()->Init(&device);
        return true;
    }();
    (void)shared;
    return device;
}

template <typename T>
compute::Buffer<T> UploadBuffer(compute::Stream &stream, const std::vector<T> &values) {
    compute::Buffer<T> buffer = TestDevice().create_buffer<T>(values.size());
    if (!values.empty()) stream << buffer.copy_from(values.data());
    return buffer;
}

template <typename T>
std::vector<T> Download(compute::BufferView<T> view) {
    return std::vector<T>(view.data(), view.data() + view.size());
}

inline std::shared_ptr<Mesh> MakeMesh(const std::string &id, std::vector<float3> vertices,
                                      std::vector<uint32_t> faceSizes, std::vector<uint32_t> indices) {
    auto mesh = std::make_shared<Mesh>(id);
    mesh->vertices = std::move(vertices);
    mesh->faceVertexCounts = std::move(faceSizes);
    mesh->faceVertexIndices = std::move(indices);
    mesh->leftHanded = false;
    return mesh;
}

template <typename T>
Primvar MakePrimvar(PrimvarVaryingType varying, PrimvarDataType type, const std::vector<T> &values) {
    Primvar p{varying, type, static_cast<uint32_t>(values.size())};
    std::memcpy(p.data.data(), values.data(), std::min(p.data.size(), values.size() * sizeof(T)));
    return p;
}

inline void ExpectNear3(float3 actual, float3 expected, float tolerance, const std::string &what = {}) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// What a render core holds for the geometry build, with a small geometry
// bindless array (the slot layout counts from its top).
struct GeometryFixture {
    GeometryFixture() { ResetBuildBudget(budget, ~uint64_t{0}); }

    GeometryBuildTarget Target(bool motionBlur = false) {
        GeometryBuildOptions options;
        options.motionBlur = motionBlur;
        options.geometrySlots = kTestGeometrySlots;
        return GeometryBuildTarget{scene, resource, meshData, TestDevice(), stream, budget, options};
    }

    static constexpr size_t kTestGeometrySlots = 4096;
    compute::Stream stream = TestDevice().create_stream();
    DeviceResource resource;
    MeshDeviceData meshData;
    Scene scene{"mesh_build_test", false};
    BuildResult budget;
};

} // namespace orvane::test
