/*
 * Gives each splat set that holds splats a proxy mesh, a byte copy of its records and an
 * acceleration structure, stored in maps of the device resource under the set's id. The two
 * constant tables describe the shared proxy shape, and two pure functions turn a splat's opacity,
 * scale, rotation and position into the matrix that places it. The rebuild loop queues copies and
 * builds in dependency order and waits for the stream at the end of each set, so one set is
 * complete before the next begins.
 */
#include "RenderCore/Internal/DeviceBuild/SplatUpload.h"

#include "Scene/GaussianSplatting.h"
#include "Scene/Scene.h"

#include <orvane/compute/Accel.h>

#include <algorithm>
#include <cmath>

namespace orvane {

using compute::AccelBuildRequest;
using compute::AccelMotionOption;
using compute::AccelOption;
using compute::AccelUsageHint;
using compute::float3;
using compute::float4;
using compute::float4x4;
using compute::Triangle;

namespace {

constexpr float P = kSplatProxyPhi;

AccelOption SplatOption() {
    AccelOption option;
    option.hint = AccelUsageHint::FAST_TRACE;
    option.allow_compaction = false;
    option.allow_update = false;
    option.motion = AccelMotionOption{0u, 0.0f, 1.0f};
    return option;
}

} // namespace

const std::array<float3, 12> kSplatProxyVertices{
    float3{-1, P, 0}, float3{1, P, 0},  float3{0, 1, -P},  float3{-P, 0, -1}, float3{-P, 0, 1},  float3{0, 1, P},
    float3{P, 0, 1},  float3{0, -1, P}, float3{-1, -P, 0}, float3{0, -1, -P}, float3{P, 0, -1}, float3{1, -P, 0},
};

// Indices into the vertex table above, so reordering that table means rewriting this one.
const std::array<Triangle, 20> kSplatProxyTriangles{
    Triangle{0, 1, 2},  Triangle{0, 2, 3},  Triangle{0, 3, 4},   Triangle{0, 4, 5},   Triangle{0, 5, 1},
    Triangle{6, 1, 5},  Triangle{6, 5, 7},  Triangle{6, 7, 11},  Triangle{6, 11, 10}, Triangle{6, 10, 1},
    Triangle{8, 4, 3},  Triangle{8, 3, 9},  Triangle{8, 9, 11},  Triangle{8, 11, 7},  Triangle{8, 7, 4},
    Triangle{9, 3, 2},  Triangle{9, 2, 10}, Triangle{9, 10, 11}, Triangle{5, 4, 7},   Triangle{1, 10, 2},
};

float SplatProxyScale(float opacity) noexcept {
    // The cap keeps t below 1, so the logarithm stays negative and the root real and above 0.
    // Opacity 1 gives t = 0.01, about 3.03 deviations and a scale of about 2.01; opacities below
    // about 0.0103 all share the cap and a scale of about 0.163.
    const float t = std::min(0.97f, 0.01f / opacity);
    const float deviations = std::pow(std::log(t) / (-4.5f / 9.0f), 0.5f);
    return deviations * kSplatProxyFit;
}

float4x4 SplatProxyTransform(const SplatGaussian &splat) noexcept {
    float4 q = splat.quat;
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The matrix terms below hold for a unit quaternion only; without this step its length would
    // leak into the proxy's size.
    q = length > 0.0f ? float4{q.x / length, q.y / length, q.z / length, q.w / length} : float4{0, 0, 0, 1};
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float k = SplatProxyScale(splat.radiance.w);
    const float3 s{splat.scale.x * k, splat.scale.y * k, splat.scale.z * k};
    // Columns of R * S (column-major), then the translation.
    const float4 c0{(1 - 2 * (y * y + z * z)) * s.x, 2 * (x * y + w * z) * s.x, 2 * (x * z - w * y) * s.x, 0};
    const float4 c1{2 * (x * y - w * z) * s.y, (1 - 2 * (x * x + z * z)) * s.y, 2 * (y * z + w * x) * s.y, 0};
    const float4 c2{2 * (x * z + w * y) * s.z, 2 * (y * z - w * x) * s.z, (1 - 2 * (x * x + y * y)) * s.z, 0};
    const float4 c3{splat.position.x, splat.position.y, splat.position.z, 1};
    return compute::make_float4x4(c0, c1, c2, c3);
}

void RebuildGaussianSplats(GeometryBuildTarget &target) {
    DeviceResource &r = target.resource;
    compute::Device &device = target.device;
    compute::Stream &stream = target.stream;

    std::vector<const GaussianSplatting *> sets;
    target.scene.GetAllGaussianSplattings(sets);
    for (const GaussianSplatting *set : sets) {
        if (!set || set->splats.empty()) continue;
        const std::string &id = set->id;
        // Replace in dependency order: the accel instances the mesh, the mesh
        // reads the buffers.
        r.geometry.splatAccels.erase(id);
        r.geometry.splatMeshes.erase(id);
        auto &triangles = r.geometry.splatTriangles[id] = device.create_buffer<Triangle>(kSplatProxyTriangles.size());
        auto &vertices = r.geometry.splatVertices[id] = device.create_buffer<float3>(kSplatProxyVertices.size());
        auto &mesh = r.geometry.splatMeshes[id] = device.create_mesh(vertices, triangles, SplatOption());
        // The mesh build reads both buffers, so their copies go into the stream ahead of it.
        stream << triangles.copy_from(kSplatProxyTriangles.data()) << vertices.copy_from(kSplatProxyVertices.data())
               << mesh.build(AccelBuildRequest::FORCE_BUILD);

        auto &accel = r.geometry.splatAccels[id] = device.create_accel(SplatOption());
        auto &bytes = r.geometry.splatData[id] = device.create_byte_buffer(set->splats.size() * sizeof(SplatGaussian));
        stream << bytes.copy_from(set->splats.data());
        // Instances are added in record order, so an instance index also finds the splat's record
        // in the byte buffer.
        for (const SplatGaussian &splat : set->splats)
            accel.emplace_back(mesh, SplatProxyTransform(splat), 0xffu, false, 0u);
        stream << accel.build(AccelBuildRequest::FORCE_BUILD);
        stream.synchronize();
    }
}

} // namespace orvane
