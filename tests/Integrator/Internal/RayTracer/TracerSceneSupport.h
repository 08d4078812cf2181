#pragma once
// A device resource holding one top-level accel of quads, for the ray-tracer
// tests: each quad is one mesh instance (instance id = its position).

#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/Compute.h>
#include <orvane/compute/Mesh.h>

#include <array>
#include <memory>
#include <vector>

namespace orvane::test {

class QuadScene {
public:
    QuadScene() : device{compute::Context{"."}.create_device("cpu")}, stream{device.create_stream()} {}

    // The quad with corners a, b, c, d (two triangles).
    void Add(compute::float3 a, compute::float3 b, compute::float3 c, compute::float3 d) {
        Quad q{device.create_buffer<compute::float3>(4), device.create_buffer<compute::Triangle>(2), {}};
        const std::array<compute::float3, 4> v{a, b, c, d};
        const std::array<compute::Triangle, 2> t{compute::Triangle{0, 1, 2}, compute::Triangle{0, 2, 3}};
        stream << q.vertices.copy_from(v.data()) << q.triangles.copy_from(t.data());
        q.mesh = device.create_mesh(q.vertices.view(), q.triangles.view());
        stream << q.mesh.build() << compute::synchronize();
        quads.push_back(std::move(q));
    }
    // The square [-h, h]^2 in the plane z (a z-facing wall).
    void AddZWall(float z, float h = 10.0f, float cx = 0.0f, float cy = 0.0f) {
        Add({cx - h, cy - h, z}, {cx + h, cy - h, z}, {cx + h, cy + h, z}, {cx - h, cy + h, z});
    }
    // The square [-h, h]^2 in the plane y.
    void AddYWall(float y, float h = 10.0f) { Add({-h, y, -h}, {h, y, -h}, {h, y, h}, {-h, y, h}); }

    // Places every quad into one accel of the resource.
    void Build() {
        auto accel = std::make_shared<compute::Accel>(device.create_accel());
        for (const Quad &q : quads) accel->emplace_back(q.mesh);
        stream << accel->build() << compute::synchronize();
        resource.geometry.accels = {accel};
    }

    compute::Device device;
    compute::Stream stream;
    DeviceResource resource;

private:
    struct Quad {
        compute::Buffer<compute::float3> vertices;
        compute::Buffer<compute::Triangle> triangles;
        compute::Mesh mesh;
    };
    std::vector<Quad> quads;
};

// Where the hit lies along the ray as the trace left it.
inline compute::float3 HitPoint(const compute::Ray &ray, const compute::CommittedHit &hit) {
    return compute::ray_origin(ray) + compute::ray_direction(ray) * hit.committed_ray_t;
}

} // namespace orvane::test
