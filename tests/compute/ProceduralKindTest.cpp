/*
 * Checks ray hits on procedural primitives, whose boxes stand for spheres, for solid boxes or for
 * shapes that a callback decides. Helpers upload the boxes, build the primitive and then build an
 * acceleration structure over it; that order matters, because each build reads the result of the
 * step before. Tables of rays then go through expect_case, which asks the same question through
 * direct traces and through ray queries and compares the answers. Later tests add instance
 * transforms, motion and triangle meshes to the scene.
 */
#include <orvane/compute/Accel.h>
#include <orvane/compute/Compute.h>
#include <orvane/compute/Mesh.h>
#include <orvane/compute/ProceduralPrimitive.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace orvane::compute;

namespace {

Device cpu() { return Context{"."}.create_device("cpu"); }

// The largest finite float serves as an interval without an end.
constexpr float big = std::numeric_limits<float>::max();

Ray along(float3 o, float3 d, float t_min = 0.0f, float t_max = big) { return make_ray(o, d, t_min, t_max); }
// Shoots from z = 10 towards -z with a unit direction, so a hit at height z has distance 10 - z.
// The expected distances in the tables come from this.
Ray down(float x, float y, float z = 10.0f, float t_min = 0.0f, float t_max = big) {
    return along(float3{x, y, z}, float3{0, 0, -1}, t_min, t_max);
}

// A built primitive with the buffer it came from.
struct Primitive {
    // Declared before the primitive, so it is destroyed after it: the primitive was created from a
    // view of this buffer.
    Buffer<AABB> boxes;
    ProceduralPrimitive primitive;
};

Primitive make_primitive(Device &device, Stream &stream, const std::vector<AABB> &host, ProceduralKind kind,
                         const AccelOption &option = {}) {
    // The primitive starts out default-constructed and is assigned below, since creating it needs
    // the view of the finished buffer.
    Primitive p{device.create_buffer<AABB>(host.size()), {}};
    stream << p.boxes.copy_from(host.data());
    p.primitive = device.create_procedural_primitive(p.boxes.view(), kind, option);
    // Waiting here means the upload has finished reading host before the caller's vector, often a
    // temporary, goes away.
    stream << p.primitive.build() << synchronize();
    return p;
}

Accel make_accel(Device &device, Stream &stream, const BottomLevel &geometry,
                 const float4x4 &transform = make_float4x4(1.0f), uint8_t mask = 0xffu) {
    // The accel gets exactly one instance, and expect_case relies on that when it expects instance
    // index 0.
    Accel accel = device.create_accel();
    accel.emplace_back(geometry, transform, mask);
    stream << accel.build() << synchronize();
    return accel;
}

// prim and t matter only when hit is true; the misses in the tables leave them at 0.
struct Case {
    const char *name;
    Ray ray;
    bool hit;
    uint prim;
    float t;
};

// Checks trace_closest, trace_any, query_all and query_any against one case.
void expect_case(const Accel &accel, const Case &c) {
    const CommittedHit h = accel.trace_closest(c.ray);
    EXPECT_EQ(accel.trace_any(c.ray), c.hit) << c.name;
    // The queries run without any candidate callback, so what they report must come from the
    // built-in shapes alone.
    const CommittedHit qa = accel.query_all(c.ray).trace();
    const CommittedHit qn = accel.query_any(c.ray).trace();
    if (!c.hit) {
        EXPECT_TRUE(h.miss()) << c.name << " t " << h.committed_ray_t;
        EXPECT_EQ(h.inst, miss_instance) << c.name;
        EXPECT_TRUE(qa.miss()) << c.name;
        EXPECT_TRUE(qn.miss()) << c.name;
        return;
    }
    // A fatal assertion leaves only this helper, so the caller's loop still goes on to the
    // remaining cases.
    ASSERT_TRUE(h.is_procedural()) << c.name;
    EXPECT_EQ(h.hit_type, HitType::procedural) << c.name;
    EXPECT_EQ(h.inst, 0u) << c.name;
    EXPECT_EQ(h.prim, c.prim) << c.name;
    // The tolerance is 1e-5 up to a distance of 1 and grows in proportion beyond it: 1.1e-4 at a
    // distance of 11.
    EXPECT_NEAR(h.committed_ray_t, c.t, 1e-5f * std::max(1.0f, c.t)) << c.name;
    // Barycentrics belong to triangles; a procedural hit reports zeros.
    EXPECT_EQ(h.bary.x, 0.0f) << c.name;
    EXPECT_EQ(h.bary.y, 0.0f) << c.name;
    EXPECT_EQ(qa.hit_type, HitType::procedural) << c.name;
    EXPECT_EQ(qa.prim, c.prim) << c.name;
    EXPECT_FLOAT_EQ(qa.committed_ray_t, h.committed_ray_t) << c.name;
    EXPECT_TRUE(qn.is_procedural()) << c.name;
    // query_any may stop at any hit, so its distance is not compared. Its primitive index can be,
    // because the rays in the tables cross a single shape.
    EXPECT_EQ(qn.prim, c.prim) << c.name;
}

} // namespace

TEST(ProceduralKind, SphereIsTheBoxsInscribedSphereAtTheAnalyticDistance) {
    Device device = cpu();
    Stream stream = device.create_stream();
    // Box 0: centre (2, 3, 0), half extents (1, 1.5, 2): a sphere of radius 1.
    // Box 1: a cube of half extent 0.5 around (-4, 0, 0). Box 2 is empty.
    const std::vector<AABB> host{{{1, 1.5f, -2}, {3, 4.5f, 2}},
                                 {{-4.5f, -0.5f, -0.5f}, {-3.5f, 0.5f, 0.5f}},
                                 {{1, 1, 1}, {-1, -1, -1}}};
    // The radius is the smallest half extent, so the sphere touches only the closest pair of box
    // faces. Rays through the rest of the box must miss.
    Primitive p = make_primitive(device, stream, host, ProceduralKind::sphere);
    EXPECT_EQ(p.primitive.kind(), ProceduralKind::sphere);
    Accel accel = make_accel(device, stream, p.primitive);

    // At 0.6 off the centre the surface is sqrt(1 - 0.36) = 0.8 above it, so the distance is 10 -
    // 0.8 = 9.2. Distances count in multiples of the direction, hence 9 / 2 = 4.5 for a length of
    // 2. With t_min = 9.5 the entry at 9 is excluded and the exit at 11 is reported. The empty box
    // has its minimum above its maximum, and the ray at (0, 0) runs through where it would be if
    // the corners were swapped.
    const Case cases[] = {
        {"through the centre", down(2, 3), true, 0, 9.0f},
        {"off the centre by 0.6: depth 0.8", down(2.6f, 3), true, 0, 9.2f},
        {"direction of length 2 halves the distance", along({2, 3, 10}, {0, 0, -2}), true, 0, 4.5f},
        {"sideways through the centre", along({-10, 3, 0}, {1, 0, 0}), true, 0, 11.0f},
        {"past the sphere, through its box", down(2, 4.2f), false, 0, 0},
        {"past the sphere, through a box corner", down(2.9f, 3.9f), false, 0, 0},
        {"from the centre: the exit", along({2, 3, 0}, {0, 0, 1}), true, 0, 1.0f},
        {"interval starts inside: the exit", down(2, 3, 10, 9.5f), true, 0, 11.0f},
        {"interval ends before the sphere", down(2, 3, 10, 0, 8.9f), false, 0, 0},
        {"interval starts behind the sphere", down(2, 3, 10, 11.5f), false, 0, 0},
        {"pointing away", along({2, 3, 10}, {0, 0, 1}), false, 0, 0},
        {"second sphere", down(-4, 0.3f), true, 1, 10.0f - std::sqrt(0.25f - 0.09f)},
        {"the empty box holds nothing", down(0, 0), false, 0, 0},
    };
    for (const Case &c : cases) expect_case(accel, c);
}

TEST(ProceduralKind, BoxIsHitAtItsEntryOrAtTMinFromInside) {
    Device device = cpu();
    Stream stream = device.create_stream();
    const std::vector<AABB> host{{{0, 0, -1}, {1, 2, 0.5f}}, {{5, 5, 5}, {6, 6, 6}}};
    Primitive p = make_primitive(device, stream, host, ProceduralKind::box);
    Accel accel = make_accel(device, stream, p.primitive);

    // Seen from above, the first box spans distances 9.5 to 11. A start inside that span reports
    // t_min itself, so 10.25 gives 10.25, whereas a sphere reports its exit. A start at 11.01 is
    // past the box and misses. The diagonal ray reaches the vertical edge at (0, 0) after one unit
    // of its direction.
    const Case cases[] = {
        {"top face", down(0.5f, 1), true, 0, 9.5f},
        {"top face, direction of length 4", along({0.5f, 1, 10}, {0, 0, -4}), true, 0, 9.5f / 4.0f},
        {"side face", along({-3, 1, 0}, {1, 0, 0}), true, 0, 3.0f},
        {"diagonal through the corner region", along({-1, -1, 0}, {1, 1, 0}), true, 0, 1.0f},
        {"from inside: t_min", along({0.5f, 1, 0}, {0, 0, -1}), true, 0, 0.0f},
        {"interval starts inside: t_min", down(0.5f, 1, 10, 10.25f), true, 0, 10.25f},
        {"interval starts just before the exit", down(0.5f, 1, 10, 10.99f), true, 0, 10.99f},
        {"interval starts past the exit", down(0.5f, 1, 10, 11.01f), false, 0, 0},
        {"interval ends before the box", down(0.5f, 1, 10, 0, 9.0f), false, 0, 0},
        {"beside", down(1.5f, 1), false, 0, 0},
        {"second box", down(5.5f, 5.5f), true, 1, 4.0f},
    };
    for (const Case &c : cases) expect_case(accel, c);
}

TEST(ProceduralKind, InstancedSphereReportsWorldSpaceDistance) {
    Device device = cpu();
    Stream stream = device.create_stream();
    Primitive p = make_primitive(device, stream, {{{-1, -1, -1}, {1, 1, 1}}}, ProceduralKind::sphere);
    // World sphere: centre (5, 0, 0), radius 2.
    Accel accel = make_accel(device, stream, p.primitive, translation(float3{5, 0, 0}) * scaling(2.0f));
    // The transform scales first and translates second; the other order would put the centre at x
    // = 10. At 1.2 off the centre the depth is sqrt(4 - 1.44) = 1.6, giving 8.4. Distances stay in
    // units of the world-space direction, so the ray of length 2 reports 4, untouched by the
    // instance scale.
    const Case cases[] = {
        {"through the centre", down(5, 0), true, 0, 8.0f},
        {"off the centre by 1.2: depth 1.6", down(6.2f, 0), true, 0, 8.4f},
        {"direction of length 2", along({5, 0, 10}, {0, 0, -2}), true, 0, 4.0f},
        {"inside the object-space sphere's reach only", down(2.5f, 0), false, 0, 0},
        {"outside the world sphere", down(5, 2.1f), false, 0, 0},
    };
    for (const Case &c : cases) expect_case(accel, c);

    // The visibility mask still decides whether the instance is found.
    Accel masked = make_accel(device, stream, p.primitive, translation(float3{5, 0, 0}), 0x1u);
    // The instance has mask 0x1: a ray mask of 0x2 shares no bit with it and finds nothing, while
    // 0x1 does. The second argument is an unsigned mask here but a float time in the motion test,
    // so the type of the literal matters.
    EXPECT_FALSE(masked.trace_closest(down(5, 0), 0x2u).is_procedural());
    EXPECT_FALSE(masked.trace_any(down(5, 0), 0x2u));
    EXPECT_TRUE(masked.trace_closest(down(5, 0), 0x1u).is_procedural());
}

TEST(ProceduralKind, MovingBoxesBlendWithTheRayTime) {
    Device device = cpu();
    Stream stream = device.create_stream();
    AccelOption option;
    // With two keyframes the two boxes in the buffer are one primitive at two times, not two
    // primitives.
    option.motion.keyframe_count = 2;
    // One unit sphere moving from x = 0 to x = 4.
    Primitive p = make_primitive(device, stream, {{{-1, -1, -1}, {1, 1, 1}}, {{3, -1, -1}, {5, 1, 1}}},
                                 ProceduralKind::sphere, option);
    Accel accel = make_accel(device, stream, p.primitive);
    const Ray ray = down(2, 0);
    // At time 0 the sphere is centred at x = 0 with radius 1, so the ray at x = 2 misses. At time
    // 0.5 the centre has moved to x = 2 and the same ray hits the top at 10 - 1 = 9.
    EXPECT_TRUE(accel.trace_closest(ray, 0.0f).miss());
    EXPECT_FALSE(accel.trace_any(ray, 0.0f));
    const CommittedHit h = accel.trace_closest(ray, 0.5f);
    ASSERT_TRUE(h.is_procedural());
    EXPECT_NEAR(h.committed_ray_t, 9.0f, 1e-5f);
    EXPECT_TRUE(accel.trace_any(ray, 0.5f));
    // At time 0.25 the centre is at x = 1: 0.6 off the centre, depth 0.8.
    EXPECT_NEAR(accel.trace_closest(down(1.6f, 0), 0.25f).committed_ray_t, 9.2f, 1e-5f);
}

TEST(ProceduralKind, ClosestOfTriangleAndSphereWins) {
    Device device = cpu();
    Stream stream = device.create_stream();
    // A square at z = 2 above a unit sphere at the origin.
    const std::vector<float3> v{{-3, -3, 2}, {3, -3, 2}, {3, 3, 2}, {-3, 3, 2}};
    const std::vector<Triangle> t{{0, 1, 2}, {0, 2, 3}};
    Buffer<float3> vertices = device.create_buffer<float3>(v.size());
    Buffer<Triangle> triangles = device.create_buffer<Triangle>(t.size());
    // v and t have to outlive this upload, which runs on the stream.
    stream << vertices.copy_from(v.data()) << triangles.copy_from(t.data());
    Mesh mesh = device.create_mesh(vertices.view(), triangles.view());
    stream << mesh.build();
    Primitive p = make_primitive(device, stream, {{{-1, -1, -1}, {1, 1, 1}}}, ProceduralKind::sphere);
    Accel accel = device.create_accel();
    // The order of insertion sets the instance indices the cases expect: 0 for the square, 1 for
    // the sphere.
    accel.emplace_back(mesh);
    accel.emplace_back(p.primitive, make_float4x4(1.0f), 0xffu, false); // opacity does not matter to spheres
    stream << accel.build() << synchronize();

    struct Both {
        const char *name;
        Ray ray;
        uint inst;
        uint type;
        float t;
    };
    // From above, the square at z = 2 is at 8, ahead of the sphere's top at 9. From below, the
    // sphere is at 9 and the square at 12. Starting at z = 1.5 leaves the square behind the ray,
    // and at (2, 2) the ray is 2.83 from the axis, well outside the radius of 1.
    const Both cases[] = {
        {"from above: the square first", down(0, 0), 0u, HitType::surface, 8.0f},
        {"from below: the sphere first", along({0, 0, -10}, {0, 0, 1}), 1u, HitType::procedural, 9.0f},
        {"from between: the sphere", along({0, 0, 1.5f}, {0, 0, -1}), 1u, HitType::procedural, 0.5f},
        {"beside the sphere: the square", down(2, 2), 0u, HitType::surface, 8.0f},
    };
    for (const Both &c : cases) {
        // The direct trace and the full query must agree on instance, type and distance.
        for (const CommittedHit &h : {accel.trace_closest(c.ray), accel.query_all(c.ray).trace()}) {
            EXPECT_EQ(h.inst, c.inst) << c.name;
            EXPECT_EQ(h.hit_type, c.type) << c.name;
            EXPECT_NEAR(h.committed_ray_t, c.t, 1e-5f) << c.name;
        }
    }
    // A procedural callback is never asked about spheres.
    int calls = 0;
    const CommittedHit h = accel.query_all(along({0, 0, -10}, {0, 0, 1}))
                               .on_procedural_candidate([&](ProceduralCandidate &) { ++calls; })
                               .trace();
    EXPECT_TRUE(h.is_procedural());
    EXPECT_EQ(calls, 0);
}

TEST(ProceduralKind, CallbackKindIsReportedOnlyByTheCandidateCallback) {
    Device device = cpu();
    Stream stream = device.create_stream();
    Primitive p = make_primitive(device, stream, {{{-1, -1, -1}, {1, 1, 1}}}, ProceduralKind::callback);
    EXPECT_EQ(p.primitive.kind(), ProceduralKind::callback);
    // A default-constructed primitive has the callback kind, so a primitive whose kind was never
    // chosen yields no hits of its own.
    EXPECT_EQ(ProceduralPrimitive{}.kind(), ProceduralKind::callback);
    Accel accel = make_accel(device, stream, p.primitive);
    const Ray ray = down(0, 0);
    // The ray passes through the box, yet without a callback no trace or query may report it: the
    // box only marks where a candidate lies.
    EXPECT_TRUE(accel.trace_closest(ray).miss());
    EXPECT_FALSE(accel.trace_any(ray));
    EXPECT_TRUE(accel.query_all(ray).trace().miss());
    int calls = 0;
    const CommittedHit h = accel.query_all(ray)
                               .on_procedural_candidate([&](ProceduralCandidate &c) {
                                   ++calls;
                                   // The callback chooses the distance. The box spans 9 to 11
                                   // along this ray, and the hit must carry the committed 9.5 and
                                   // not the box entry at 9.
                                   c.commit(9.5f);
                               })
                               .trace();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(h.is_procedural());
    EXPECT_FLOAT_EQ(h.committed_ray_t, 9.5f);
}

TEST(ProceduralKind, RejectedSurfaceCandidateLetsTheSphereThrough) {
    Device device = cpu();
    Stream stream = device.create_stream();
    // A non-opaque square at z = 2 above a sphere.
    const std::vector<float3> v{{-3, -3, 2}, {3, -3, 2}, {3, 3, 2}, {-3, 3, 2}};
    const std::vector<Triangle> t{{0, 1, 2}, {0, 2, 3}};
    Buffer<float3> vertices = device.create_buffer<float3>(v.size());
    Buffer<Triangle> triangles = device.create_buffer<Triangle>(t.size());
    stream << vertices.copy_from(v.data()) << triangles.copy_from(t.data());
    Mesh mesh = device.create_mesh(vertices.view(), triangles.view());
    stream << mesh.build();
    Primitive p = make_primitive(device, stream, {{{-1, -1, -1}, {1, 1, 1}}}, ProceduralKind::sphere);
    Accel accel = device.create_accel();
    // The last argument marks the instance as not opaque, which is what sends its triangles to the
    // surface callback instead of accepting them directly.
    accel.emplace_back(mesh, make_float4x4(1.0f), 0xffu, false);
    accel.emplace_back(p.primitive);
    stream << accel.build() << synchronize();
    const CommittedHit through =
        accel.query_all(down(0, 0)).on_surface_candidate([](SurfaceCandidate &) {}).trace();
    // The empty callback commits nothing, which rejects the square at distance 8. The query must
    // then carry on to the sphere behind it, at 10 - 1 = 9, without shortening the ray at the
    // rejected hit.
    EXPECT_TRUE(through.is_procedural());
    EXPECT_NEAR(through.committed_ray_t, 9.0f, 1e-5f);
}
