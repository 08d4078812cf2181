#pragma once
// Hand-built device scenes for the tracing tests: squares in planes z = c,
// placed as instances of accels that are put straight into a DeviceResource.

#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/Compute.h>
#include <orvane/compute/Curve.h>
#include <orvane/compute/Mesh.h>
#include <orvane/compute/MotionInstance.h>
#include <orvane/compute/ProceduralPrimitive.h>

#include <memory>
#include <vector>

namespace orvane::test {

using namespace orvane::compute;

inline Device &TraceDevice() {
    static Device device = Context{"."}.create_device("cpu");
    return device;
}

// Device buffers and the geometry built from them (the geometry reads the
// buffers at build, so they live as long as the scene).
struct TraceScene {
    Stream stream = TraceDevice().create_stream();
    DeviceResource resource;
    std::vector<std::shared_ptr<Buffer<float3>>> vertexBuffers;
    std::vector<std::shared_ptr<Buffer<Triangle>>> triangleBuffers;
    std::vector<std::shared_ptr<Buffer<float4>>> pointBuffers;
    std::vector<std::shared_ptr<Buffer<uint>>> segmentBuffers;
    std::vector<std::shared_ptr<Buffer<AABB>>> boxBuffers;
    std::vector<Mesh> meshes;
    std::vector<Curve> curves;
    std::vector<ProceduralPrimitive> primitives;
    std::vector<MotionInstance> motions;

    // A mesh of one square [-h, h]^2 per entry of `planes`, square k in
    // z = planes[k] made of triangles 2k and 2k + 1.
    Mesh Squares(const std::vector<float> &planes, float h = 1.0f) {
        std::vector<float3> v;
        std::vector<Triangle> t;
        for (float z : planes) {
            const uint b = static_cast<uint>(v.size());
            v.insert(v.end(), {float3{-h, -h, z}, float3{h, -h, z}, float3{h, h, z}, float3{-h, h, z}});
            t.push_back({b, b + 1, b + 2});
            t.push_back({b, b + 2, b + 3});
        }
        auto vb = std::make_shared<Buffer<float3>>(TraceDevice().create_buffer<float3>(v.size()));
        auto tb = std::make_shared<Buffer<Triangle>>(TraceDevice().create_buffer<Triangle>(t.size()));
        stream << vb->copy_from(v.data()) << tb->copy_from(t.data());
        Mesh mesh = TraceDevice().create_mesh(vb->view(), tb->view());
        stream << mesh.build() << synchronize();
        vertexBuffers.push_back(vb);
        triangleBuffers.push_back(tb);
        meshes.push_back(mesh);
        return mesh;
    }

    // One straight curve segment of radius r from p0 to p1.
    Curve Segment(CurveBasis basis, float3 p0, float3 p1, float r) {
        std::vector<float4> points;
        std::vector<uint> segments{0u};
        if (basis == CurveBasis::PIECEWISE_LINEAR) {
            points = {float4{p0, r}, float4{p1, r}};
        } else {
            // A B-spline with collinear, evenly spaced control points runs
            // from the second point's neighbourhood to the third's.
            const float3 d = (p1 - p0) / 1.0f;
            points = {float4{p0 - d, r}, float4{p0, r}, float4{p1, r}, float4{p1 + d, r}};
        }
        auto pb = std::make_shared<Buffer<float4>>(TraceDevice().create_buffer<float4>(points.size()));
        auto sb = std::make_shared<Buffer<uint>>(TraceDevice().create_buffer<uint>(segments.size()));
        stream << pb->copy_from(points.data()) << sb->copy_from(segments.data());
        Curve curve = TraceDevice().create_curve(basis, pb->view(), sb->view());
        stream << curve.build() << synchronize();
        pointBuffers.push_back(pb);
        segmentBuffers.push_back(sb);
        curves.push_back(curve);
        return curve;
    }

    // Sphere-kind procedural primitive: one sphere of radius r at c.
    ProceduralPrimitive Sphere(float3 c, float r) {
        const AABB box{{c.x - r, c.y - r, c.z - r}, {c.x + r, c.y + r, c.z + r}};
        auto bb = std::make_shared<Buffer<AABB>>(TraceDevice().create_buffer<AABB>(1));
        stream << bb->copy_from(&box);
        ProceduralPrimitive p = TraceDevice().create_procedural_primitive(bb->view(), ProceduralKind::sphere);
        stream << p.build() << synchronize();
        boxBuffers.push_back(bb);
        primitives.push_back(p);
        return p;
    }

    // An empty accel appended to the resource's list.
    Accel &AddAccel() {
        resource.geometry.accels.push_back(std::make_shared<Accel>(TraceDevice().create_accel()));
        return *resource.geometry.accels.back();
    }
    void BuildAccels() {
        for (const auto &a : resource.geometry.accels) stream << a->build();
        stream << synchronize();
    }
};

// A ray from (x, y, z0) along +z.
inline Ray Up(float x, float y, float z0 = -10.0f, float tMax = std::numeric_limits<float>::max()) {
    return make_ray(float3{x, y, z0}, float3{0.0f, 0.0f, 1.0f}, 0.0f, tMax);
}

} // namespace orvane::test
