// Media bounded by meshes as a path meets them. The media a path counts
// itself inside are the media it is inside: random paths through
// mesh-bounded fog (a tessellated ball, cubes sharing a face, a cube nested
// against its container's face, inward-wound and transformed meshes) are
// walked scatter by scatter, and at every scatter point the path's
// nested-volume state is compared with an independent point-in-mesh test
// (ray parity over the mesh's triangles in double precision); a ray that
// leaves to infinity unscattered must list nothing. And rays through such
// media, at grazing angles and through coincident faces, scatter and pass
// shadow segments by the closed forms of their chords.

#include "Integrator/Internal/Support/BallMesh.h"
#include "Integrator/Internal/Volume/MediumScene.h"
#include "Integrator/Internal/Volume/VolumeHandler.h"
#include "Internal/Utility/ShadingMath.h"
#include "Support/PathBudget.h"
#include "Support/StatisticReport.h"
#include "Support/TestSeeds.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float3;
using compute::float4x4;
using test::MediumScene;
using test::MediumSpec;

using Vec = std::array<double, 3>;

Vec Sub(const Vec &a, const Vec &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const Vec &a, const Vec &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Cross(const Vec &a, const Vec &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec Add(const Vec &a, const Vec &b, double s) { return {a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]}; }

// The distance from p to triangle abc (Ericson, Real-Time Collision
// Detection, 5.1.5).
double DistanceToTriangle(const Vec &p, const Vec &a, const Vec &b, const Vec &c) {
    const Vec ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
    const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    auto dist = [&](const Vec &q) { const Vec d = Sub(p, q); return std::sqrt(Dot(d, d)); };
    if (d1 <= 0 && d2 <= 0) return dist(a);
    const Vec bp = Sub(p, b);
    const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return dist(b);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return dist(Add(a, ab, d1 / (d1 - d3)));
    const Vec cp = Sub(p, c);
    const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return dist(c);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return dist(Add(a, ac, d2 / (d2 - d6)));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return dist(Add(b, Sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
    const double denom = 1.0 / (va + vb + vc);
    return dist(Add(Add(a, ab, vb * denom), ac, vc * denom));
}

// A closed mesh in world space, as the test knows it.
struct Solid {
    std::vector<std::array<Vec, 3>> triangles;

    // Whether p is inside (parity of the crossings of a ray in a direction
    // no face of the test meshes is parallel to), and how far p is from the
    // surface.
    bool Inside(const float3 &point, double &distance) const {
        const Vec p{point.x, point.y, point.z};
        const Vec d{0.5773502691896258, 0.5773502691896258 * 1.0137, 0.5773502691896258 * 0.9731};
        int crossings = 0;
        distance = 1e300;
        for (const auto &t : triangles) {
            distance = std::min(distance, DistanceToTriangle(p, t[0], t[1], t[2]));
            // Moeller-Trumbore in double.
            const Vec e1 = Sub(t[1], t[0]), e2 = Sub(t[2], t[0]);
            const Vec h = Cross(d, e2);
            const double det = Dot(e1, h);
            if (std::abs(det) < 1e-300) continue;
            const Vec s = Sub(p, t[0]);
            const double u = Dot(s, h) / det;
            if (u < 0 || u > 1) continue;
            const Vec q = Cross(s, e1);
            const double v = Dot(d, q) / det;
            if (v < 0 || u + v > 1) continue;
            if (Dot(e2, q) / det > 0) ++crossings;
        }
        return (crossings & 1) != 0;
    }
};

// The triangles of the ball of `radius` about `centre` as the render tests
// tessellate it (BallMesh.h).
void BallMesh(const float3 &centre, float radius, uint32_t rings, uint32_t segments, std::vector<float3> &vertices,
              std::vector<compute::Triangle> &triangles) {
    std::vector<std::array<uint32_t, 3>> corners;
    test::BallMesh(centre, radius, rings, segments, vertices, corners);
    triangles.clear();
    for (const auto &c : corners) triangles.push_back({c[0], c[1], c[2]});
}

// A medium scene and the solids the test knows of it, by volume identifier.
struct StackScene {
    std::unique_ptr<MediumScene> scene = std::make_unique<MediumScene>();
    std::vector<Solid> solids;
    float scale = 1.0f; // the size of the scene: where paths start, what counts as near a boundary

    void Add(const std::vector<float3> &vertices, const std::vector<compute::Triangle> &triangles, uint32_t medium,
             const float4x4 &placement = compute::make_float4x4(1.0f)) {
        Solid s;
        for (const compute::Triangle &t : triangles) {
            std::array<Vec, 3> w;
            const uint32_t idx[3] = {t.i0, t.i1, t.i2};
            for (int k = 0; k < 3; ++k) {
                const float3 p = compute::transform_point(placement, vertices[idx[k]]);
                w[k] = Vec{p.x, p.y, p.z};
            }
            s.triangles.push_back(w);
        }
        solids.push_back(std::move(s));
        scene->AddMeshVolume(vertices, triangles, medium, placement);
    }
};

struct StackFigures {
    long checks = 0, stale = 0, missing = 0, escapedListed = 0, scatters = 0, paths = 0;
};

compute::CommittedHit Miss() {
    compute::CommittedHit hit{};
    hit.hit_type = compute::HitType::miss;
    return hit;
}

float3 Isotropic(std::mt19937 &rng) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const float z = 1.0f - 2.0f * u(rng), phi = 6.2831853f * u(rng);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return float3{r * std::cos(phi), r * std::sin(phi), z};
}

// Random paths from a sphere of radius 3 scale around the scene toward
// random points in it, each scattering up to `events` times (the walk's
// own free flights; isotropic new directions).
StackFigures WalkPaths(StackScene &s, int paths, int events, uint32_t seed, float g = 0.0f) {
    StackFigures f;
    VolumeHandler &handler = *s.scene->handler;
    SamplerState sampler{LCGGenerator{seed, {}}};
    std::mt19937 rng{seed};
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const double near = 1e-4 * s.scale;
    for (int i = 0; i < paths; ++i) {
        RayVolumeState state;
        handler.Initialize(state);
        float3 origin = 3.0f * s.scale * Isotropic(rng);
        float3 direction = compute::normalize(s.scale * float3{u(rng), u(rng), u(rng)} - origin);
        ++f.paths;
        for (int e = 0; e < events; ++e) {
            const VolumeSample vs = handler.TraversePath(compute::make_ray(origin, direction, 0.0f, 1e12f), Miss(),
                                                         compute::uint4{}, sampler, state);
            if (!vs.scattered) {
                if (state.instanceCount != 0u) ++f.escapedListed;
                break;
            }
            ++f.scatters;
            for (uint32_t id = 0; id < s.solids.size(); ++id) {
                double distance = 0.0;
                const bool inside = s.solids[id].Inside(vs.position, distance);
                if (distance < near) continue;
                bool listed = false;
                for (uint32_t k = 0; k < state.instanceCount; ++k) listed = listed || state.instances[k] == id;
                ++f.checks;
                if (listed && !inside) ++f.stale;
                if (!listed && inside) ++f.missing;
            }
            origin = vs.position;
            std::uniform_real_distribution<float> v(0.0f, 1.0f);
            float3 next;
            kernel_math::sample_hg(direction, next, compute::float2{v(rng), v(rng)}, g);
            direction = next;
        }
    }
    return f;
}

std::string Describe(const StackFigures &f) {
    return std::to_string(f.paths) + " paths, " + std::to_string(f.scatters) + " scatters, " +
           std::to_string(f.checks) + " checks: " + std::to_string(f.stale) + " stale, " + std::to_string(f.missing) +
           " missing, " + std::to_string(f.escapedListed) + " escaped still listed";
}

struct StackCase {
    const char *name;
    void (*build)(StackScene &);
};

void Ball(StackScene &s) {
    std::vector<float3> v;
    std::vector<compute::Triangle> t;
    BallMesh(float3{0.0f}, 1.0f, 12, 24, v, t);
    s.Add(v, t, s.scene->AddMedium(MediumSpec{2.0f, 1.0f}));
}

void BigBall(StackScene &s) {
    std::vector<float3> v;
    std::vector<compute::Triangle> t;
    BallMesh(float3{0.0f}, 1000.0f, 12, 24, v, t);
    s.scale = 1000.0f;
    s.Add(v, t, s.scene->AddMedium(MediumSpec{0.002f, 1.0f}));
}

// Two cubes of one medium: (centre, half side) each.
void TwoCubes(StackScene &s, const float3 &a, float halfA, const float3 &b, float halfB) {
    std::vector<float3> v;
    std::vector<compute::Triangle> t;
    const uint32_t m = s.scene->AddMedium(MediumSpec{1.5f, 1.0f});
    test::CubeMesh(a, halfA, v, t);
    s.Add(v, t, m);
    test::CubeMesh(b, halfB, v, t);
    s.Add(v, t, m);
}

// Two cubes side by side sharing the face x = 0.
void CubesSharingAFace(StackScene &s) { TwoCubes(s, float3{-0.5f, 0.0f, 0.0f}, 0.5f, float3{0.5f, 0.0f, 0.0f}, 0.5f); }

// A cube inside a cube, touching its face x = 1 from inside.
void NestedCubeOnAFace(StackScene &s) { TwoCubes(s, float3{0.0f}, 1.0f, float3{0.5f, 0.0f, 0.0f}, 0.5f); }

// A cube wound clockwise seen from outside.
void InwardWoundCube(StackScene &s) {
    std::vector<float3> v;
    std::vector<compute::Triangle> t;
    test::CubeMesh(float3{0.0f}, 1.0f, v, t);
    for (compute::Triangle &tri : t) std::swap(tri.i1, tri.i2);
    s.Add(v, t, s.scene->AddMedium(MediumSpec{1.5f, 1.0f}));
}

// The ball under a rotating, scaling and mirroring instance transform.
void MirroredBall(StackScene &s) {
    std::vector<float3> v;
    std::vector<compute::Triangle> t;
    BallMesh(float3{0.0f}, 1.0f, 12, 24, v, t);
    const float4x4 m = compute::translation(float3{0.1f, -0.2f, 0.3f}) *
                       compute::rotation(compute::normalize(float3{1.0f, 2.0f, 3.0f}), 0.7f) *
                       compute::scaling(float3{-1.2f, 0.8f, 1.0f});
    s.Add(v, t, s.scene->AddMedium(MediumSpec{2.0f, 1.0f}), m);
}

// Paths scattering isotropically and strongly forward or backward (new
// directions close to the old ones). Before, one path in 400,000 slipped out
// of the ball through a diagonal edge of its quads (the triangles were not
// traced watertight) and scattered on far outside it, the nested cube's
// paths counted themselves inside a medium they had left at a fifth of
// their scatter points (a crossing of one of the two coincident faces moved
// the path past the other unseen), and every path into the inward-wound
// cube stayed in its fog for ever.
TEST(MediumStack, APathListsExactlyTheMeshBoundedMediaItIsIn) {
    const StackCase cases[] = {{"ball", Ball},
                               {"ball of radius 1000", BigBall},
                               {"cubes sharing a face", CubesSharingAFace},
                               {"cube nested on its container's face", NestedCubeOnAFace},
                               {"inward-wound cube", InwardWoundCube},
                               {"mirrored ball", MirroredBall}};
    for (const StackCase &c : cases) {
        StackScene s;
        c.build(s);
        s.scene->Build();
        for (const float g : {0.0f, 0.9f, -0.9f}) {
            const StackFigures f = WalkPaths(s, test::DividedSamples(3000), 64, 7u, g);
            const std::string what = std::string{c.name} + ", g " + std::to_string(g) + ": " + Describe(f);
            EXPECT_GT(f.checks, f.paths / 2) << what;
            EXPECT_EQ(f.stale, 0) << what;
            EXPECT_EQ(f.missing, 0) << what;
            EXPECT_EQ(f.escapedListed, 0) << what;
        }
        EXPECT_EQ(s.scene->handler->StrandedPaths(), 0u) << c.name;
    }
}

// Rays through the very edges of the ball's triangles (the points halfway
// and a third along them), where a ray slips between two triangles unless
// they are traced watertight: each leaves the ball from inside and enters it
// from outside. Traced as before, 389 of these 6,912 rays left the ball
// still counting themselves inside it and 419 entered it unseen. (Through a
// vertex a ray may still slip by, rarely: 4 of 1,728 rays aimed at the
// triangles' corners from outside; a path meets a vertex that closely next
// to never.)
TEST(MediumStack, RaysThroughEdgesCrossTheBoundary) {
    std::vector<float3> v;
    std::vector<compute::Triangle> t;
    BallMesh(float3{0.0f}, 1.0f, 12, 24, v, t);
    MediumScene scene;
    scene.AddMeshVolume(v, t, scene.AddMedium(MediumSpec{0.0f, 0.0f}));
    scene.Build();
    SamplerState sampler{LCGGenerator{3u, {}}};
    // A surface hit `distance` along the ray: the walk stops there.
    auto surfaceAt = [](float distance) {
        compute::CommittedHit hit{};
        hit.hit_type = compute::HitType::surface;
        hit.committed_ray_t = distance;
        return hit;
    };
    const float3 inner[] = {float3{0.0f}, float3{0.3f, -0.2f, 0.1f}, float3{-0.1f, 0.4f, -0.35f}};
    int rays = 0, stayed = 0, missed = 0;
    for (const compute::Triangle &tri : t) {
        const float3 a = v[tri.i0], b = v[tri.i1], c = v[tri.i2];
        for (const float3 &p : {0.5f * (a + b), 0.5f * (b + c), 0.5f * (c + a), (2.0f * a + b) / 3.0f}) {
            for (const float3 &o : inner) {
                const float3 out = compute::normalize(p - o);
                RayVolumeState state;
                scene.handler->Initialize(state);
                state.EnterVolume(0u, kMeshBoundedVolume);
                scene.handler->TraversePath(compute::make_ray(o, out, 0.0f, 1e12f), surfaceAt(4.0f), compute::uint4{},
                                            sampler, state);
                stayed += state.instanceCount != 0u ? 1 : 0;
                // From outside, through the same point, stopping inside.
                const float3 from = p + 3.0f * out;
                scene.handler->Initialize(state);
                scene.handler->TraversePath(compute::make_ray(from, -out, 0.0f, 1e12f),
                                            surfaceAt(compute::length(from - p) + 0.05f), compute::uint4{}, sampler,
                                            state);
                missed += state.instanceCount != 1u ? 1 : 0;
                ++rays;
            }
        }
    }
    EXPECT_EQ(stayed, 0) << "of " << rays << " rays leaving the ball";
    EXPECT_EQ(missed, 0) << "of " << rays << " rays entering the ball";
}

// A "volume" bounded by an open mesh (one square) has an inside no ray
// leaves: a path that entered it through the square and then goes off to
// infinity leaves it there, and the handler says so once.
TEST(MediumStack, APathLeavesAnOpenMeshOnARayToInfinity) {
    const std::vector<float3> v{float3{-1.0f, -1.0f, 0.0f}, float3{1.0f, -1.0f, 0.0f}, float3{1.0f, 1.0f, 0.0f},
                                float3{-1.0f, 1.0f, 0.0f}};
    // Counter-clockwise seen from -z: a ray along +z enters through it.
    const std::vector<compute::Triangle> t{{0u, 2u, 1u}, {0u, 3u, 2u}};
    MediumScene scene;
    scene.AddMeshVolume(v, t, scene.AddMedium(MediumSpec{0.0f, 0.0f}));
    scene.Build();
    SamplerState sampler{LCGGenerator{5u, {}}};
    RayVolumeState state;
    scene.handler->Initialize(state);
    scene.handler->TraversePath(compute::make_ray(float3{0.2f, 0.1f, -2.0f}, float3{0.0f, 0.0f, 1.0f}, 0.0f, 1e12f),
                                Miss(), compute::uint4{}, sampler, state);
    EXPECT_EQ(state.instanceCount, 0u);
    EXPECT_EQ(scene.handler->StrandedPaths(), 1u);
}

// ---- chords ----

struct Cube {
    float3 centre;
    float half;
    float sigma;
    bool inwardWound = false;
};

// The length of the ray (o, unit d) inside cube c, by the slab method in
// double precision.
double Chord(const Cube &c, const float3 &o, const float3 &d) {
    double near = 0.0, far = 1e30;
    for (int k = 0; k < 3; ++k) {
        const double lo = double(c.centre[k]) - c.half, hi = double(c.centre[k]) + c.half;
        if (d[k] == 0.0f) {
            if (o[k] < lo || o[k] > hi) return 0.0;
            continue;
        }
        double t0 = (lo - o[k]) / d[k], t1 = (hi - o[k]) / d[k];
        if (t0 > t1) std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
    }
    return far > near ? far - near : 0.0;
}

// A ray along `direction` that crosses `through`, starting 4 before it.
struct ChordCase {
    const char *name;
    std::vector<Cube> cubes;
    float3 through;
    float3 direction;
};

float3 Tilted(float degrees, const float3 &along, const float3 &toward) {
    const float a = degrees * 3.14159265f / 180.0f;
    return compute::normalize(along * std::cos(a) + toward * std::sin(a));
}

// Each ray's optical depth is the sum of sigma times chord over the cubes
// (nested media add up): a walk from outside scatters with probability
// 1 - e^(-depth) and a shadow segment across passes e^(-depth) on average.
// Before, the rays across the face two cubes share scattered with
// probability 0.39 (0.87 expected) and passed 0.22 (0.13); 2 degrees off
// that face 0.25 (0.59) and 0.55 (0.41); through the nested cube's shared
// face 0.63 (0.86) and 0.22 (0.13); every ray into the inward-wound cube
// scattered (0.63) and its shadow rays passed 0.23 (0.37). The grazing rays
// through one cube read their closed forms before as now.
TEST(MeshChords, RaysScatterAndPassByTheirChords) {
    const float3 x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f}, z{0.0f, 0.0f, 1.0f};
    const std::vector<Cube> unit{{float3{0.0f}, 1.0f, 0.5f}};
    const std::vector<Cube> pair{{float3{-0.5f, 0.0f, 0.0f}, 0.5f, 0.5f}, {float3{0.5f, 0.0f, 0.0f}, 0.5f, 1.5f}};
    const std::vector<Cube> nested{{float3{0.0f}, 1.0f, 0.5f}, {float3{0.5f, 0.0f, 0.0f}, 0.5f, 1.0f}};
    const ChordCase cases[] = {
        {"cube, straight through", unit, float3{0.2f, 0.1f, 0.0f}, z},
        {"cube, into its top face 1 degree off it", unit, float3{-0.5f, 0.1f, 1.0f}, Tilted(1.0f, x, -z)},
        {"cube, into its top face 0.1 degree off it", unit, float3{-0.5f, 0.1f, 1.0f}, Tilted(0.1f, x, -z)},
        {"cube, along its top face", unit, float3{-0.5f, 0.1f, 0.999f}, x},
        {"inward-wound cube", {{float3{0.0f}, 1.0f, 0.5f, true}}, float3{0.2f, 0.1f, 0.0f}, z},
        {"cubes sharing a face, across it", pair, float3{0.0f, 0.1f, 0.2f}, compute::normalize(float3{1, 0.05f, 0.02f})},
        {"cubes sharing a face, 2 degrees off it", pair, float3{0.0f, 0.1f, 0.2f}, Tilted(2.0f, y, x)},
        {"cube nested on its container's face, into it", nested, float3{1.0f, 0.1f, 0.2f}, -x},
        {"cube nested on its container's face, 2 degrees off it", nested, float3{1.0f, -0.3f, 0.2f},
         Tilted(2.0f, y, -x)},
    };
    const int n = test::DividedSamples(20000);
    test::WorstBound scatteredShare, passedShare;
    for (const ChordCase &c : cases) {
        MediumScene scene;
        for (const Cube &cube : c.cubes) {
            std::vector<float3> v;
            std::vector<compute::Triangle> t;
            test::CubeMesh(cube.centre, cube.half, v, t);
            if (cube.inwardWound)
                for (compute::Triangle &tri : t) std::swap(tri.i1, tri.i2);
            scene.AddMeshVolume(v, t, scene.AddMedium(MediumSpec{cube.sigma, 1.0f}));
        }
        scene.Build();
        const float3 o = c.through - 4.0f * c.direction;
        double depth = 0.0;
        for (const Cube &cube : c.cubes) depth += cube.sigma * Chord(cube, o, c.direction);
        ASSERT_GT(depth, 0.1) << c.name;
        SamplerState sampler{LCGGenerator{test::ShiftedSeed(29u), {}}};
        ShaderGlobals sg{SHADER_GLOBAL_VOLUME};
        int scattered = 0, listedAfter = 0;
        double passed = 0.0;
        for (int i = 0; i < n; ++i) {
            RayVolumeState state;
            scene.handler->Initialize(state);
            const VolumeSample vs = scene.handler->TraversePath(compute::make_ray(o, c.direction, 0.0f, 1e12f),
                                                                Miss(), compute::uint4{}, sampler, state);
            scattered += vs.scattered ? 1 : 0;
            if (!vs.scattered && state.instanceCount != 0u) ++listedAfter;
            passed += scene.handler->Visibility(o, c.direction, sg, 10.0f, sampler).x;
        }
        const double T = std::exp(-depth);
        const double bound = 4.5 * std::sqrt(T * (1.0 - T) / n) + 1e-3;
        EXPECT_NEAR(double(scattered) / n, 1.0 - T, bound) << c.name << ", optical depth " << depth;
        EXPECT_NEAR(passed / n, T, bound) << c.name << ", optical depth " << depth;
        scatteredShare.Add(std::abs(double(scattered) / n - (1.0 - T)), bound);
        passedShare.Add(std::abs(passed / n - T), bound);
        EXPECT_EQ(listedAfter, 0) << c.name;
        EXPECT_EQ(scene.handler->StrandedPaths(), 0u) << c.name;
    }
    scatteredShare.Report("scattered_share");
    passedShare.Report("passed_share");
}

} // namespace
} // namespace orvane
