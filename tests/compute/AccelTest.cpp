#include <orvane/compute/Accel.h>
#include <orvane/compute/Compute.h>
#include <orvane/compute/Curve.h>
#include <orvane/compute/Mesh.h>
#include <orvane/compute/ProceduralPrimitive.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace orvane::compute;

namespace {

Device cpu() { return Context{"."}.create_device("cpu"); }

// Host geometry with the device buffers a mesh is built from.
struct MeshData {
    Buffer<float3> vertices;
    Buffer<Triangle> triangles;
    Mesh mesh;
};

MeshData make_mesh(Device &device, Stream &stream, const std::vector<float3> &v, const std::vector<Triangle> &t,
                   const AccelOption &option = {}) {
    MeshData m{device.create_buffer<float3>(v.size()), device.create_buffer<Triangle>(t.size()), {}};
    stream << m.vertices.copy_from(v.data()) << m.triangles.copy_from(t.data());
    m.mesh = device.create_mesh(m.vertices.view(), m.triangles.view(), option);
    stream << m.mesh.build() << synchronize();
    return m;
}

// Square [-h, h]^2 in the plane z, two triangles.
std::vector<float3> square(float z, float h = 1.0f) {
    return {{-h, -h, z}, {h, -h, z}, {h, h, z}, {-h, h, z}};
}
const std::vector<Triangle> square_triangles{{0, 1, 2}, {0, 2, 3}};

Ray down(float x, float y, float z = 10.0f, float t_min = 0.0f, float t_max = std::numeric_limits<float>::max()) {
    return make_ray(float3{x, y, z}, float3{0.0f, 0.0f, -1.0f}, t_min, t_max);
}

// Collects the layer's error and warning messages while alive.
struct LogCapture {
    std::mutex mutex;
    std::vector<std::string> errors, warnings;
    LogCapture() {
        set_log_sink([this](LogLevel level, std::string_view m) {
            std::lock_guard lock{mutex};
            if (level == LogLevel::error) errors.emplace_back(m);
            if (level == LogLevel::warning) warnings.emplace_back(m);
        });
    }
    ~LogCapture() { set_log_sink({}); }
};

// An accel of one instance of the square at z = 0, built.
struct SquareAccel {
    MeshData mesh;
    Accel accel;
};
SquareAccel square_accel(Device &device, Stream &stream) {
    SquareAccel a{make_mesh(device, stream, square(0.0f), square_triangles), device.create_accel()};
    a.accel.emplace_back(a.mesh.mesh);
    stream << a.accel.build() << synchronize();
    return a;
}

} // namespace

TEST(Ray, OffsetOriginLeavesTheSurfaceByAFewUlps) {
    const float3 normals[] = {normalize(float3{1, 2, 3}), float3{0, 0, -1}, normalize(float3{-1, 0.5f, 0})};
    for (float scale : {0.0f, 1e-3f, 1.0f, 1e3f, 1e5f}) {
        for (const float3 &n : normals) {
            const float3 p = float3{0.3f, -0.7f, 0.5f} * scale;
            const float3 q = offset_ray_origin(p, n);
            const float moved = dot(q - p, n);
            EXPECT_GT(moved, 0.0f) << scale;
            // A few hundred ulps of the largest coordinate at most.
            EXPECT_LT(length(q - p), std::max(1e-4f, 1e-4f * scale)) << scale;
        }
    }
    const Ray r = make_ray(float3{1, 2, 3}, float3{0, 0, -1}, 0.5f, 7.0f);
    EXPECT_TRUE(all(ray_origin(r) == float3{1, 2, 3}));
    EXPECT_TRUE(all(ray_direction(r) == float3{0, 0, -1}));
    EXPECT_EQ(ray_t_min(r), 0.5f);
    EXPECT_EQ(ray_t_max(r), 7.0f);
}

TEST(Accel, ClosestHitReportsDistancePrimitiveAndBarycentrics) {
    Device device = cpu();
    Stream stream = device.create_stream();
    // Triangle 0 at z = 0 with legs 1, triangle 1 above it at z = 2 with legs 2.
    auto m = make_mesh(device, stream, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {2, 0, 2}, {0, 2, 2}},
                       {{0, 1, 2}, {3, 4, 5}});
    Accel accel = device.create_accel();
    accel.emplace_back(m.mesh);
    stream << accel.build() << synchronize();

    struct Case {
        const char *name;
        Ray ray;
        bool hit;
        uint prim;
        float t;
        float2 bary;
    };
    const float big = std::numeric_limits<float>::max();
    const Case cases[] = {
        {"upper triangle", down(0.25f, 0.25f, 5.0f), true, 1, 3.0f, {0.125f, 0.125f}},
        {"upper triangle off-centre", down(1.5f, 0.2f, 5.0f), true, 1, 3.0f, {0.75f, 0.1f}},
        {"interval ends before the hit", down(0.25f, 0.25f, 5.0f, 0.0f, 2.5f), false, 0, 2.5f, {}},
        {"interval starts behind the upper triangle", down(0.25f, 0.25f, 5.0f, 3.5f), true, 0, 5.0f, {0.25f, 0.25f}},
        {"direction of length 2 halves the distance",
         make_ray(float3{0.25f, 0.25f, 5.0f}, float3{0, 0, -2.0f}), true, 1, 1.5f, {0.125f, 0.125f}},
        {"beside both", down(3.0f, 3.0f, 5.0f), false, 0, big, {}},
        {"pointing away", make_ray(float3{0.25f, 0.25f, 5.0f}, float3{0, 0, 1}), false, 0, big, {}},
    };
    for (const Case &c : cases) {
        const CommittedHit h = accel.trace_closest(c.ray);
        ASSERT_EQ(!h.miss(), c.hit) << c.name;
        EXPECT_FLOAT_EQ(h.committed_ray_t, c.t) << c.name;
        const SurfaceHit s = accel.intersect(c.ray);
        EXPECT_EQ(s.miss(), !c.hit) << c.name;
        if (!c.hit) {
            EXPECT_EQ(h.inst, miss_instance) << c.name;
            EXPECT_EQ(h.hit_type, HitType::miss) << c.name;
            continue;
        }
        EXPECT_TRUE(h.is_triangle()) << c.name;
        EXPECT_EQ(h.hit_type, HitType::surface) << c.name;
        EXPECT_EQ(h.inst, 0u) << c.name;
        EXPECT_EQ(h.prim, c.prim) << c.name;
        EXPECT_NEAR(h.bary.x, c.bary.x, 1e-6f) << c.name;
        EXPECT_NEAR(h.bary.y, c.bary.y, 1e-6f) << c.name;
        EXPECT_EQ(s.prim, c.prim) << c.name;
        EXPECT_FLOAT_EQ(s.committed_ray_t, c.t) << c.name;
        EXPECT_TRUE(accel.trace_any(c.ray)) << c.name;
    }
    EXPECT_FALSE(accel.trace_any(down(3.0f, 3.0f, 5.0f)));
}

TEST(Accel, AnyHitPassesOverTheSkippedPrimitiveOnly) {
    Device device = cpu();
    Stream stream = device.create_stream();
    // Instances 0 and 1: triangle 0 at z = 0 with legs 1 under triangle 1 at
    // z = 2 with legs 2, instance 1 moved by x = 10. Instance 2: a unit
    // sphere (sphere kind) around (20, 0, 0).
    auto m = make_mesh(device, stream, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {2, 0, 2}, {0, 2, 2}},
                       {{0, 1, 2}, {3, 4, 5}});
    const std::vector<AABB> box{{{19, -1, -1}, {21, 1, 1}}};
    Buffer<AABB> boxes = device.create_buffer<AABB>(box.size());
    stream << boxes.copy_from(box.data());
    ProceduralPrimitive sphere = device.create_procedural_primitive(boxes.view(), ProceduralKind::sphere);
    stream << sphere.build();
    Accel accel = device.create_accel();
    accel.emplace_back(m.mesh);
    accel.emplace_back(m.mesh, translation(float3{10, 0, 0}));
    accel.emplace_back(sphere);
    stream << accel.build() << synchronize();

    struct Case {
        const char *name;
        Ray ray;
        uint inst, prim;
        bool blocked;
    };
    const Case cases[] = {
        {"both triangles, the upper skipped", down(0.25f, 0.25f, 5.0f), 0, 1, true},
        {"both triangles, the lower skipped", down(0.25f, 0.25f, 5.0f), 0, 0, true},
        {"the upper alone, skipped", down(1.5f, 0.2f, 5.0f), 0, 1, false},
        {"the upper alone, the other instance's skipped", down(1.5f, 0.2f, 5.0f), 1, 1, true},
        {"the upper alone, the lower skipped", down(1.5f, 0.2f, 5.0f), 0, 0, true},
        {"leaving the upper from its surface", down(1.5f, 0.2f, 2.0f), 0, 1, false},
        {"leaving the lower from its surface, up through the upper",
         make_ray(float3{0.25f, 0.25f, 0.0f}, float3{0, 0, 1}), 0, 0, true},
        {"the moved instance, its upper skipped", down(11.5f, 0.2f, 5.0f), 1, 1, false},
        {"out of the sphere from its centre, skipped", make_ray(float3{20, 0, 0}, float3{0, 0, 1}), 2, 0, false},
        {"out of the sphere from its centre, a triangle skipped", make_ray(float3{20, 0, 0}, float3{0, 0, 1}), 0,
         0, true},
        {"beside everything", down(5.0f, 5.0f, 5.0f), 0, 0, false},
    };
    const AccelTraceOptions options;
    for (const Case &c : cases) {
        EXPECT_EQ(accel.trace_any(c.ray, options, c.inst, c.prim), c.blocked) << c.name;
        EXPECT_EQ(accel.trace_any(c.ray, 0.5f, options, c.inst, c.prim), c.blocked) << c.name;
    }
    // Nothing skipped: the plain any-hit trace.
    EXPECT_TRUE(accel.trace_any(down(1.5f, 0.2f, 5.0f), options, miss_instance, miss_instance));
}

TEST(Accel, VisibilityMasksSelectInstances) {
    Device device = cpu();
    Stream stream = device.create_stream();
    auto m = make_mesh(device, stream, square(0.0f), square_triangles);
    Accel accel = device.create_accel();
    accel.emplace_back(m.mesh, translation(float3{0, 0, 2}), 0x01u); // nearer
    accel.emplace_back(m.mesh, translation(float3{0, 0, 0}), 0x02u);
    accel.emplace_back(m.mesh, translation(float3{0, 0, -2}), 0x00u); // never visible
    stream << accel.build() << synchronize();
    struct Case {
        uint mask;
        bool hit;
        uint inst;
    };
    const Case cases[] = {{0x01u, true, 0}, {0x02u, true, 1}, {0x03u, true, 0}, {0x04u, false, 0}, {0xffu, true, 0},
                          {0x100u, false, 0}};
    for (const Case &c : cases) {
        const CommittedHit h = accel.trace_closest(down(0, 0), c.mask);
        EXPECT_EQ(!h.miss(), c.hit) << "mask " << c.mask;
        if (c.hit) {
            EXPECT_EQ(h.inst, c.inst) << "mask " << c.mask;
        }
        EXPECT_EQ(accel.trace_any(down(0, 0), c.mask), c.hit) << "mask " << c.mask;
        AccelTraceOptions options;
        options.visibility_mask = c.mask;
        EXPECT_EQ(!accel.trace_closest(down(0, 0), options).miss(), c.hit) << "mask " << c.mask;
    }
    EXPECT_EQ(accel.instance_visibility_mask(1), 0x02u);
}

TEST(Accel, InstanceTransformsGiveWorldDistanceAndObjectBarycentrics) {
    Device device = cpu();
    Stream stream = device.create_stream();
    auto m = make_mesh(device, stream, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // Scaled by 2 and moved to z = -3; the bottom row of the first column
    // carries a payload that tracing must ignore and reads must return.
    float4x4 moved = translation(float3{0, 0, -3}) * scaling(2.0f);
    moved[0].w = 7.0f;
    Accel accel = device.create_accel();
    accel.emplace_back(m.mesh, make_float4x4(1.0f), 0xffu, true, 11u);
    accel.emplace_back(m.mesh, moved, 0xffu, true, 22u);
    stream << accel.build() << synchronize();

    // (1.5, 0.2) lies outside the unit triangle but inside the scaled one.
    const CommittedHit h = accel.trace_closest(down(1.5f, 0.2f, 1.0f));
    ASSERT_FALSE(h.miss());
    EXPECT_EQ(h.inst, 1u);
    EXPECT_FLOAT_EQ(h.committed_ray_t, 4.0f);
    EXPECT_NEAR(h.bary.x, 0.75f, 1e-6f);
    EXPECT_NEAR(h.bary.y, 0.1f, 1e-6f);
    const CommittedHit near = accel.trace_closest(down(0.25f, 0.25f, 1.0f));
    EXPECT_EQ(near.inst, 0u);
    EXPECT_FLOAT_EQ(near.committed_ray_t, 1.0f);

    EXPECT_EQ(accel.instance_count(), 2u);
    EXPECT_TRUE(accel.instance_transform(1) == moved);
    EXPECT_TRUE(accel.instance_transform(0) == make_float4x4(1.0f));
    EXPECT_EQ(accel.instance_user_id(0), 11u);
    EXPECT_EQ(accel.instance_user_id(1), 22u);
    // The world position from the object-space barycentrics and the transform.
    const float3 p = transform_point(accel.instance_transform(h.inst),
                                     h.interpolate(float3{0, 0, 0}, float3{1, 0, 0}, float3{0, 1, 0}));
    EXPECT_NEAR(p.x, 1.5f, 1e-5f);
    EXPECT_NEAR(p.y, 0.2f, 1e-5f);
    EXPECT_NEAR(p.z, -3.0f, 1e-5f);
}

TEST(Accel, MotionInstancesAndDeformingMeshesFollowTheRayTime) {
    Device device = cpu();
    Stream stream = device.create_stream();
    // A small square that moves from x = 0 at time 0 to x = 2 at time 1.
    auto small = make_mesh(device, stream, square(0.0f, 0.25f), square_triangles);
    AccelMotionOption matrix_motion;
    matrix_motion.keyframe_count = 2;
    MotionInstance moving{small.mesh, matrix_motion};
    moving.set_keyframe(0, translation(float3{0, 0, 0}));
    moving.set_keyframe(1, translation(float3{2, 0, 0}));
    // The same motion as SRT key frames, plus a quarter turn about z, at y = 5.
    AccelMotionOption srt_motion = matrix_motion;
    srt_motion.mode = AccelMotionMode::SRT;
    MotionInstance turning{small.mesh, srt_motion};
    const float s45 = std::sqrt(0.5f);
    turning.set_keyframe(0, MotionInstanceTransformSRT{{0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, {0, 0, 0}, {0, 5, 0}});
    turning.set_keyframe(1, MotionInstanceTransformSRT{{0, 0, 0}, {0, 0, s45, s45}, {1, 1, 1}, {0, 0, 0}, {2, 5, 0}});
    stream << moving.build() << turning.build();

    // A wide square at y = 10 whose vertices sink from z = 0 to z = -2.
    std::vector<float3> keys = square(0.0f);
    for (float3 &v : keys) v.y += 10.0f;
    std::vector<float3> key1 = keys;
    for (float3 &v : key1) v.z = -2.0f;
    keys.insert(keys.end(), key1.begin(), key1.end());
    AccelOption deforming_option;
    deforming_option.motion.keyframe_count = 2;
    auto deforming = make_mesh(device, stream, keys, square_triangles, deforming_option);
    EXPECT_EQ(deforming.mesh.motion_keyframe_count(), 2u);
    EXPECT_EQ(deforming.mesh.vertex_count(), 4u);

    Accel accel = device.create_accel();
    accel.emplace_back(moving);
    accel.emplace_back(turning, make_float4x4(1.0f), 0xffu, true, 2u);
    accel.emplace_back(deforming.mesh, make_float4x4(1.0f), 0xffu, true, 1u);
    stream << accel.build() << synchronize();

    struct Case {
        float time;
        float x;
        bool hit;
    };
    const Case cases[] = {{0.0f, 0.0f, true}, {0.0f, 1.0f, false}, {0.5f, 1.0f, true}, {0.5f, 0.0f, false},
                          {1.0f, 2.0f, true}, {1.0f, 1.0f, false}};
    for (const Case &c : cases) {
        for (float y : {0.0f, 5.0f}) {
            const CommittedHit h = accel.trace_closest(down(c.x, y), c.time);
            EXPECT_EQ(!h.miss(), c.hit) << "time " << c.time << " x " << c.x << " y " << y;
            EXPECT_EQ(accel.trace_any(down(c.x, y), c.time), c.hit) << "time " << c.time << " x " << c.x;
        }
    }
    // Half way the SRT instance has turned by 45 degrees, into a diamond: a
    // point 0.3 from its centre along x is inside it (not inside the unturned
    // square), one 0.3 along the diagonal is outside it (inside the unturned one).
    EXPECT_FALSE(accel.trace_closest(down(1.0f + 0.3f, 5.0f), 0.5f).miss());
    EXPECT_TRUE(accel.trace_closest(down(1.0f + 0.3f * s45, 5.0f + 0.3f * s45), 0.5f).miss());

    for (float time : {0.0f, 0.25f, 0.5f, 1.0f}) {
        const CommittedHit h = accel.trace_closest(down(0.0f, 10.0f), time);
        ASSERT_FALSE(h.miss()) << "time " << time;
        EXPECT_EQ(h.inst, 2u);
        EXPECT_NEAR(h.committed_ray_t, 10.0f + 2.0f * time, 1e-5f) << "time " << time;
    }
    // Without a time the trace sees time 0.
    EXPECT_FLOAT_EQ(accel.trace_closest(down(0.0f, 10.0f)).committed_ray_t, 10.0f);

    const MotionInstanceTransformSRT k1 = accel.instance_motion_srt(1, 1);
    EXPECT_FLOAT_EQ(k1.translation[0], 2.0f);
    EXPECT_FLOAT_EQ(k1.quaternion[2], s45);
    EXPECT_EQ(accel.instance_user_id(1), 2u);
    const float4x4 m1 = accel.instance_motion_matrix(0, 1);
    EXPECT_FLOAT_EQ(m1[3].x, 2.0f);
}

TEST(Accel, ProceduralHitsComeOnlyFromTheCandidateCallback) {
    Device device = cpu();
    Stream stream = device.create_stream();
    // Box 0 holds a unit sphere at the origin; box 1 is inverted, hence empty.
    const AABB host[2] = {{{-1, -1, -1}, {1, 1, 1}}, {{1, 1, 1}, {-1, -1, -1}}};
    Buffer<AABB> boxes = device.create_buffer<AABB>(2);
    stream << boxes.copy_from(host);
    ProceduralPrimitive sphere = device.create_procedural_primitive(boxes.view());
    stream << sphere.build();
    Accel accel = device.create_accel();
    accel.emplace_back(sphere, translation(float3{5, 0, 0}), 0xffu, true, 9u);
    stream << accel.build() << synchronize();

    // World ray towards the sphere's centre from above it.
    const Ray ray = down(5.0f, 0.0f, 10.0f);
    EXPECT_TRUE(accel.trace_closest(ray).miss());
    EXPECT_FALSE(accel.trace_any(ray));

    int calls = 0;
    auto hit_sphere = [&](ProceduralCandidate &c) {
        ++calls;
        EXPECT_EQ(c.hit().inst, 0u);
        const Ray &o = c.object_ray();
        const float3 org = ray_origin(o), dir = ray_direction(o);
        const float a = dot(dir, dir), b = dot(org, dir), cc = dot(org, org) - 1.0f;
        const float disc = b * b - a * cc;
        if (disc < 0.0f) return;
        const float t = (-b - std::sqrt(disc)) / a;
        c.commit(t);
    };
    const CommittedHit h = accel.query_all(ray).on_procedural_candidate(hit_sphere).trace();
    ASSERT_TRUE(h.is_procedural());
    EXPECT_EQ(h.hit_type, HitType::procedural);
    EXPECT_EQ(h.inst, 0u);
    EXPECT_EQ(h.prim, 0u);
    EXPECT_NEAR(h.committed_ray_t, 9.0f, 1e-5f);
    EXPECT_EQ(calls, 1); // the empty box is never a candidate
    EXPECT_EQ(accel.instance_user_id(h.inst), 9u);

    // A miss of the sphere inside its box: the callback runs and commits nothing.
    calls = 0;
    EXPECT_TRUE(accel.query_all(down(5.95f, 0.95f)).on_procedural_candidate(hit_sphere).trace().miss());
    EXPECT_EQ(calls, 1);
    // A distance beyond the ray's interval is not committed.
    auto too_far = [](ProceduralCandidate &c) { c.commit(ray_t_max(c.ray()) * 2.0f); };
    EXPECT_TRUE(accel.query_all(down(5.0f, 0.0f, 10.0f, 0.0f, 20.0f)).on_procedural_candidate(too_far).trace().miss());
    // Any-queries stop at the commit.
    EXPECT_TRUE(accel.query_any(ray).on_procedural_candidate(hit_sphere).trace().is_procedural());
}

TEST(Accel, RoundCurvesAreHitAtTheExpectedDistance) {
    Device device = cpu();
    Stream stream = device.create_stream();
    constexpr float r = 0.1f;
    // A straight linear segment from x = -1 to 1 at y = 0, and uniform B-spline
    // control points on a line at y = 3, whose segment also runs from x = -1
    // to 1 (the B-spline ends are (p0 + 4 p1 + p2) / 6 and (p1 + 4 p2 + p3) / 6).
    const float4 linear_points[2] = {{-1, 0, 0, r}, {1, 0, 0, r}};
    const float4 spline_points[4] = {{-3, 3, 0, r}, {-1, 3, 0, r}, {1, 3, 0, r}, {3, 3, 0, r}};
    const uint first[1] = {0};
    Buffer<float4> lp = device.create_buffer<float4>(2), sp = device.create_buffer<float4>(4);
    Buffer<uint> seg = device.create_buffer<uint>(1);
    stream << lp.copy_from(linear_points) << sp.copy_from(spline_points) << seg.copy_from(first);
    Curve linear = device.create_curve(CurveBasis::PIECEWISE_LINEAR, lp.view(), seg.view());
    Curve spline = device.create_curve(CurveBasis::CUBIC_BSPLINE, sp.view(), seg.view());
    // The linear segment again as a flat ribbon, moved to y = -3: it faces the
    // ray, so it is hit on its centre line.
    Curve ribbon = device.create_curve(CurveBasis::PIECEWISE_LINEAR, lp.view(), seg.view(), AccelOption{},
                                       CurveShape::FLAT);
    stream << linear.build() << spline.build() << ribbon.build();
    Accel accel = device.create_accel();
    accel.emplace_back(linear);
    accel.emplace_back(spline);
    accel.emplace_back(ribbon, translation(float3{0, -3, 0}));
    stream << accel.build() << synchronize();

    struct Case {
        const char *name;
        float x, y;
        uint inst;
        float u;
        float t;
    };
    const Case cases[] = {{"linear middle", 0.0f, 0.0f, 0, 0.5f, 5.0f - r},
                          {"linear quarter", -0.5f, 0.0f, 0, 0.25f, 5.0f - r},
                          {"spline middle", 0.0f, 3.0f, 1, 0.5f, 5.0f - r},
                          {"spline three quarters", 0.5f, 3.0f, 1, 0.75f, 5.0f - r},
                          {"ribbon", 0.5f, -3.0f, 2, 0.75f, 5.0f}};
    for (const Case &c : cases) {
        const CommittedHit h = accel.trace_closest(down(c.x, c.y, 5.0f));
        ASSERT_FALSE(h.miss()) << c.name;
        EXPECT_TRUE(h.is_curve()) << c.name;
        EXPECT_FALSE(h.is_triangle()) << c.name;
        EXPECT_EQ(h.inst, c.inst) << c.name;
        EXPECT_EQ(h.prim, 0u) << c.name;
        EXPECT_NEAR(h.committed_ray_t, c.t, 1e-3f) << c.name;
        EXPECT_NEAR(h.curve_parameter(), c.u, 1e-3f) << c.name;
        EXPECT_LT(h.bary.y, 0.0f) << c.name;
    }
    // Beside the tube.
    EXPECT_TRUE(accel.trace_closest(down(0.0f, 0.2f, 5.0f)).miss());
    // Trace options intersect only the bases they list.
    AccelTraceOptions none;
    EXPECT_TRUE(accel.trace_closest(down(0.0f, 0.0f, 5.0f), none).miss());
    AccelTraceOptions linear_only;
    linear_only.curve_bases.mark(CurveBasis::PIECEWISE_LINEAR);
    EXPECT_FALSE(accel.trace_closest(down(0.0f, 0.0f, 5.0f), linear_only).miss());
    EXPECT_TRUE(accel.trace_closest(down(0.0f, 3.0f, 5.0f), linear_only).miss());
    EXPECT_TRUE(accel.intersect_any(down(0.0f, 0.0f, 5.0f), linear_only));
    EXPECT_FALSE(accel.intersect_any(down(0.0f, 3.0f, 5.0f), linear_only));
    AccelTraceOptions spline_only;
    spline_only.curve_bases.mark(CurveBasis::CUBIC_BSPLINE);
    EXPECT_FALSE(accel.intersect(down(0.0f, 3.0f, 5.0f), spline_only).miss());
}

TEST(Accel, SurfaceCandidatesOfNonOpaqueInstancesRunTheCallback) {
    Device device = cpu();
    Stream stream = device.create_stream();
    auto m = make_mesh(device, stream, square(0.0f), square_triangles);
    // Four stacked squares at z = 1 .. 4, non-opaque; one opaque square at z = -1.
    Accel accel = device.create_accel();
    for (int i = 1; i <= 4; ++i) accel.emplace_back(m.mesh, translation(float3{0, 0, float(i)}), 0xffu, false);
    accel.emplace_back(m.mesh, translation(float3{0, 0, -1.0f}), 0xffu, true);
    stream << accel.build() << synchronize();
    const Ray ray = down(0.3f, 0.1f);

    // Committing nothing: every non-opaque square is a candidate exactly once,
    // and the opaque one is committed without a call.
    std::vector<float> seen;
    const CommittedHit through = accel.query_all(ray)
                                     .on_surface_candidate([&](SurfaceCandidate &c) {
                                         EXPECT_TRUE(c.hit().is_triangle());
                                         EXPECT_FALSE(accel.instance_opaque(c.hit().inst));
                                         seen.push_back(c.hit().committed_ray_t);
                                     })
                                     .trace();
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen.size(), 4u);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], 6.0f + float(i), 1e-5f);
    ASSERT_FALSE(through.miss());
    EXPECT_EQ(through.inst, 4u);
    EXPECT_FLOAT_EQ(through.committed_ray_t, 11.0f);

    // Alpha-test style: only the square at z = 2 passes. Candidates never lie
    // beyond the closest commit so far.
    float closest = ray_t_max(ray);
    const CommittedHit alpha = accel.query_all(ray)
                                   .on_surface_candidate([&](SurfaceCandidate &c) {
                                       EXPECT_LE(c.hit().committed_ray_t, ray_t_max(c.ray()));
                                       EXPECT_LE(ray_t_max(c.ray()), closest);
                                       if (accel.instance_transform(c.hit().inst)[3].z == 2.0f) {
                                           c.commit();
                                           closest = c.hit().committed_ray_t;
                                       }
                                   })
                                   .trace();
    EXPECT_EQ(alpha.inst, 1u);
    EXPECT_FLOAT_EQ(alpha.committed_ray_t, 8.0f);
    EXPECT_GE(alpha.bary.x, 0.0f);
    EXPECT_GE(alpha.bary.y, 0.0f);
    EXPECT_LE(alpha.bary.x + alpha.bary.y, 1.0f);

    // Without the opaque square, committing nothing is a miss.
    accel.pop_back();
    stream << accel.build() << synchronize();
    EXPECT_TRUE(accel.query_all(ray).on_surface_candidate([](SurfaceCandidate &) {}).trace().miss());
    // Without a callback every candidate commits; a plain trace ignores opacity.
    EXPECT_FLOAT_EQ(accel.query_all(ray).trace().committed_ray_t, 6.0f);
    EXPECT_FLOAT_EQ(accel.trace_closest(ray).committed_ray_t, 6.0f);
    // terminate() ends the query after the first candidate with its commit.
    int calls = 0;
    const CommittedHit first = accel.query_all(ray)
                                   .on_surface_candidate([&](SurfaceCandidate &c) {
                                       ++calls;
                                       c.commit();
                                       c.terminate();
                                   })
                                   .trace();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(first.miss());
    // An any-query returns its first commit.
    const CommittedHit any = accel.query_any(ray)
                                 .on_surface_candidate([](SurfaceCandidate &c) {
                                     if (c.hit().committed_ray_t > 7.5f) c.commit();
                                 })
                                 .trace();
    ASSERT_FALSE(any.miss());
    EXPECT_GT(any.committed_ray_t, 7.5f);
}

TEST(Accel, UpdateMovesInstancesWithoutRebuildingGeometry) {
    Device device = cpu();
    Stream stream = device.create_stream();
    auto [m, accel] = square_accel(device, stream);
    EXPECT_FLOAT_EQ(accel.trace_closest(down(0, 0)).committed_ray_t, 10.0f);

    // Rewriting the vertex buffer does nothing until the mesh is built again,
    // so the update below can only have moved the instance.
    const std::vector<float3> elsewhere = square(-50.0f);
    stream << m.vertices.copy_from(elsewhere.data());
    accel.set_transform_on_update(0, translation(float3{0, 0, 3}));
    accel.set_instance_user_id_on_update(0, 5u);
    EXPECT_FLOAT_EQ(accel.trace_closest(down(0, 0)).committed_ray_t, 10.0f); // edits wait for the update
    stream << accel.update() << synchronize();
    EXPECT_FLOAT_EQ(accel.trace_closest(down(0, 0)).committed_ray_t, 7.0f);
    EXPECT_EQ(accel.instance_user_id(0), 5u);
    EXPECT_FLOAT_EQ(accel.instance_transform(0)[3].z, 3.0f);

    accel.set_visibility_on_update(0, 0x02u);
    stream << accel.update() << synchronize();
    EXPECT_TRUE(accel.trace_closest(down(0, 0), 0x01u).miss());
    EXPECT_FALSE(accel.trace_closest(down(0, 0), 0x02u).miss());

    // An update after an added instance builds the instance list anew.
    accel.emplace_back(m.mesh, translation(float3{0, 0, 5}));
    EXPECT_EQ(accel.size(), 2u);
    stream << accel.update() << synchronize();
    EXPECT_EQ(accel.trace_closest(down(0, 0)).inst, 1u);

    // A refit of an updatable mesh shows after the accel's update.
    AccelOption refit;
    refit.allow_update = true;
    auto r = make_mesh(device, stream, square(0.0f), square_triangles, refit);
    Accel second = device.create_accel();
    second.emplace_back(r.mesh);
    stream << second.build() << synchronize();
    const std::vector<float3> lifted = square(4.0f);
    stream << r.vertices.copy_from(lifted.data()) << r.mesh.update() << second.update() << synchronize();
    EXPECT_FLOAT_EQ(second.trace_closest(down(0, 0)).committed_ray_t, 6.0f);
}

TEST(Accel, MissesAndEmptyAccels) {
    Device device = cpu();
    Stream stream = device.create_stream();
    Accel never_built = device.create_accel();
    const Ray ray = down(0, 0, 10.0f, 0.0f, 42.0f);
    const CommittedHit h = never_built.trace_closest(ray);
    EXPECT_TRUE(h.miss());
    EXPECT_EQ(h.inst, miss_instance);
    EXPECT_FLOAT_EQ(h.committed_ray_t, 42.0f);
    EXPECT_FALSE(never_built.trace_any(ray));
    EXPECT_TRUE(never_built.query_all(ray).trace().miss());
    Accel empty = device.create_accel();
    stream << empty.build() << synchronize();
    EXPECT_TRUE(empty.trace_closest(ray).miss());
    EXPECT_FLOAT_EQ(empty.intersect(ray).committed_ray_t, 42.0f);
    // Reads out of range give the documented defaults.
    EXPECT_TRUE(empty.instance_transform(3) == make_float4x4(1.0f));
    EXPECT_EQ(empty.instance_user_id(3), 0u);
}

// A ray the traversal cannot take (a NaN or huge origin or direction, a NaN
// interval) meets nothing in every kind of query, with one warning, instead
// of reaching the traversal (whose checks abort the process in the
// distribution's build); rays around it are traced as before.
TEST(Accel, UntraceableRaysMeetNothing) {
    Device device = cpu();
    Stream stream = device.create_stream();
    auto [m, accel] = square_accel(device, stream);
    LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    Ray huge = down(0, 0);
    huge.compressed_origin[2] = 1e30f;
    Ray nanInterval = down(0, 0);
    nanInterval.compressed_t_max = nan;
    Ray nanStart = down(0, 0);
    nanStart.compressed_t_min = nan;
    const Ray rays[] = {make_ray(float3{nan, 0, 10}, float3{0, 0, -1}), make_ray(float3{0, 0, 10}, float3{0, nan, -1}),
                        make_ray(float3{0, 0, 10}, float3{0, 0, -inf}), huge, nanInterval, nanStart};
    for (const Ray &ray : rays) {
        EXPECT_TRUE(accel.trace_closest(ray).miss());
        EXPECT_FALSE(accel.trace_any(ray));
        EXPECT_TRUE(accel.query_all(ray).trace().miss());
    }
    // Still traced: an infinite interval end, and a ray beside the bad ones.
    EXPECT_FALSE(accel.trace_closest(down(0, 0, 10.0f, 0.0f, inf)).miss());
    EXPECT_TRUE(accel.trace_any(down(0.5f, 0.5f)));
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_NE(log.warnings[0].find("meets nothing"), std::string::npos) << log.warnings[0];
}

TEST(Accel, BadInputIsReportedAndKeepsThePreviousBuild) {
    Device device = cpu();
    Stream stream = device.create_stream();
    LogCapture log;
    auto good = make_mesh(device, stream, square(0.0f), square_triangles);
    // Index 4 of a 4-vertex mesh.
    auto bad = make_mesh(device, stream, square(0.0f), {{0, 1, 4}});
    EXPECT_FALSE(bad.mesh.built());
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("vertex 4"), std::string::npos) << log.errors[0];

    Accel accel = device.create_accel();
    accel.emplace_back(good.mesh);
    stream << accel.build() << synchronize();
    accel.emplace_back(bad.mesh);
    stream << accel.build() << synchronize();
    ASSERT_EQ(log.errors.size(), 2u);
    EXPECT_NE(log.errors[1].find("instance 1"), std::string::npos) << log.errors[1];
    EXPECT_FALSE(accel.trace_closest(down(0, 0)).miss()); // the previous build still traces
    EXPECT_EQ(accel.instance_count(), 1u);

    float4x4 broken = make_float4x4(1.0f);
    broken[3].x = std::numeric_limits<float>::quiet_NaN();
    accel.pop_back();
    accel.set_transform_on_update(0, broken);
    stream << accel.update() << synchronize();
    EXPECT_EQ(log.errors.size(), 3u);
    EXPECT_FALSE(accel.trace_closest(down(0, 0)).miss());

    // A curve segment that runs past the last control point; a negative radius.
    const float4 points[4] = {{0, 0, 0, 0.1f}, {1, 0, 0, 0.1f}, {2, 0, 0, -0.1f}, {3, 0, 0, 0.1f}};
    const uint segments[2] = {0, 1};
    Buffer<float4> p = device.create_buffer<float4>(4);
    Buffer<uint> s = device.create_buffer<uint>(2);
    stream << p.copy_from(points) << s.copy_from(segments);
    Curve past_end{CurveBasis::CUBIC_BSPLINE, p.view(), s.view()};
    Curve negative{CurveBasis::PIECEWISE_LINEAR, p.view(), s.view()};
    stream << past_end.build() << negative.build() << synchronize();
    EXPECT_FALSE(past_end.built());
    EXPECT_FALSE(negative.built());
    EXPECT_EQ(log.errors.size(), 5u);
}

TEST(Accel, KernelsTraceInParallel) {
    Device device = cpu();
    Stream stream = device.create_stream();
    // A 32 x 32 grid of unit squares on z = 0, each square two triangles.
    constexpr uint n = 32;
    std::vector<float3> v;
    std::vector<Triangle> t;
    for (uint y = 0; y <= n; ++y)
        for (uint x = 0; x <= n; ++x) v.push_back(float3{float(x), float(y), 0.0f});
    for (uint y = 0; y < n; ++y)
        for (uint x = 0; x < n; ++x) {
            const uint a = y * (n + 1) + x;
            t.push_back({a, a + 1, a + n + 2});
            t.push_back({a, a + n + 2, a + n + 1});
        }
    auto m = make_mesh(device, stream, v, t);
    Accel accel = device.create_accel();
    accel.emplace_back(m.mesh, make_float4x4(1.0f), 0xffu, false);
    stream << accel.build() << synchronize();

    // One ray per cell centre shifted towards the first triangle of the cell;
    // the candidate callback commits only even primitives.
    constexpr uint rays = n * n * 4;
    Buffer<CommittedHit> closest = device.create_buffer<CommittedHit>(rays);
    Buffer<CommittedHit> filtered = device.create_buffer<CommittedHit>(rays);
    auto kernel = device.compile<1>([](const Accel &a, BufferView<CommittedHit> c, BufferView<CommittedHit> f) {
        const uint i = dispatch_x();
        const uint cell = i / 4, sub = i % 4;
        const float x = float(cell % n) + 0.5f + (sub & 1u ? 0.25f : -0.25f);
        const float y = float(cell / n) + 0.5f + (sub & 2u ? 0.1f : -0.1f);
        const Ray ray = make_ray(float3{x, y, 2.0f}, float3{0, 0, -1});
        c.write(i, a.trace_closest(ray));
        f.write(i, a.query_all(ray)
                       .on_surface_candidate([](SurfaceCandidate &cand) {
                           if (cand.hit().prim % 2u == 0u) cand.commit();
                       })
                       .trace());
    });
    stream << kernel(accel, closest.view(), filtered.view()).dispatch(rays) << synchronize();

    int wrong = 0;
    for (uint i = 0; i < rays; ++i) {
        const uint cell = i / 4, sub = i % 4;
        const float fx = sub & 1u ? 0.75f : 0.25f, fy = sub & 2u ? 0.6f : 0.4f;
        // The first triangle of a cell lies below its diagonal (fx > fy).
        const uint prim = 2 * cell + (fx > fy ? 0u : 1u);
        const CommittedHit h = closest.read(i);
        if (h.miss() || h.prim != prim || std::abs(h.committed_ray_t - 2.0f) > 1e-6f) ++wrong;
        const CommittedHit g = filtered.read(i);
        if (g.miss() != (prim % 2u == 1u) || (!g.miss() && g.prim != prim)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}
