// Point sets in the white furnace, under every integrator that renders them:
// a diffuse point's sphere of albedo a under a uniform dome of radiance 1
// reads a over its pixels at any depth (a convex sphere never sees itself,
// so every bounce off it leaves for the dome), whatever its radius, however
// far from the origin it sits, and whether its radius is the set's or its
// own. The camera sits at three radii from the centre with a view (half
// diagonal 19.1 degrees) inside the sphere's silhouette (19.5 degrees):
// every pixel is the sphere's. At 16 x 16 pixels and 64 samples the mean's
// standard error is about 6e-4 of a, so the tolerance of 0.5 % fails a 1 %
// loss.
//
// Seen from inside, the sphere is closed: a camera at its centre sees no
// light (a path that left the sphere through its own far side, or a record
// whose normal faced away from the ray, lets the dome in).

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Scene/Points.h"
#include "Support/PathBudget.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

constexpr uint32_t kSide = 16;
constexpr int kSamples = 64;
constexpr double kTolerance = 0.005; // of the albedo

struct FurnaceCase {
    INTEGRATOR_TYPE integrator;
    float albedo;
    int depth;
    float radius;
    bool far;      // the centre at (1000, 0, 0), else at the origin
    bool perPoint; // the radius the point's own (beside a point of another out of view), else the set's
};

std::string NameOf(const FurnaceCase &c) {
    auto number = [](float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        for (char &ch : s)
            if (ch == '.') ch = '_';
        return s;
    };
    return std::string{IntegratorName(c.integrator)} +
           "_Albedo" + number(c.albedo) + "_Depth" + std::to_string(c.depth) +
           "_Radius" + number(c.radius) + (c.far ? "_Far" : "_AtOrigin") + (c.perPoint ? "_PerPoint" : "_PerSet");
}

void PrintTo(const FurnaceCase &c, std::ostream *os) { *os << NameOf(c); }

// The ball: one point of `radius` at `centre` of material "diffuse"; with
// `perPoint` its radius is its own, the set's radius (twice as large) is
// another point's only, which lies out of view with a radius of its own.
void AddBall(MegaKernelRender &render, const float3 &centre, float radius, bool perPoint) {
    auto set = std::make_shared<Points>("ball");
    set->points = {float4{centre.x, centre.y, centre.z, 0.0f}};
    set->materialId = "diffuse";
    if (perPoint) {
        set->points.push_back(float4{centre.x, centre.y, centre.z - 100.0f * radius, 0.0f});
        set->radii = {radius, 3.0f * radius};
        set->radius = 2.0f * radius;
    } else {
        set->radius = radius;
    }
    auto guard = render.GetScene().BeginEditing();
    ASSERT_TRUE(render.GetScene().AddPoints(set));
}

class PointFurnace : public ::testing::TestWithParam<FurnaceCase> {};

TEST_P(PointFurnace, TheSphereReadsItsAlbedo) {
    const FurnaceCase c = GetParam();
    // Under the sanitizers, where each case costs some 11 processor-seconds,
    // the white ball at four bounces stands for the table: every geometry
    // and integrator, each bounce off the sphere.
    if (PathDivisor() > 1 && (c.albedo != 1.0f || c.depth != 4))
        GTEST_SKIP() << "the white ball at four bounces stands for the table under the sanitizers";
    MegaKernelRender render{c.integrator};
    render.Settings().depth = c.depth;
    render.AddLambert("diffuse", float3{c.albedo});
    const float3 centre = c.far ? float3{1000.0f, 0.0f, 0.0f} : float3{0.0f};
    AddBall(render, centre, c.radius, c.perPoint);
    render.AddDomeLight("sky", float3{1.0f});
    // Film 0.49 at focal length 1: a half diagonal of atan(0.245 sqrt 2).
    render.SetCamera(centre - float3{0.0f, 0.0f, 3.0f * c.radius}, float3{0.0f, 0.0f, 1.0f},
                     float3{0.0f, 1.0f, 0.0f}, 0.49f);
    ASSERT_TRUE(render.Render(kSide, kSide, DividedSamples(kSamples)));
    const float4 mean = MegaKernelRender::Mean(render.Download("beauty"));
    const double bound = kTolerance * NoiseWidening(kSamples) * c.albedo;
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(mean[ch], c.albedo, bound) << "channel " << ch;
}

std::vector<FurnaceCase> FurnaceCases() {
    std::vector<FurnaceCase> cases;
    for (const INTEGRATOR_TYPE integrator :
         {INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT, INTEGRATOR_SEPARABLE, INTEGRATOR_GI_CACHING})
        for (const float albedo : {0.5f, 1.0f})
            for (const int depth : {1, 4})
                for (const float radius : {1.0f, 0.01f})
                    for (const bool far : {false, true})
                        for (const bool perPoint : {false, true})
                            cases.push_back({integrator, albedo, depth, radius, far, perPoint});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, PointFurnace, ::testing::ValuesIn(FurnaceCases()),
                         [](const auto &info) { return NameOf(info.param); });

class PointInside : public ::testing::TestWithParam<INTEGRATOR_TYPE> {};

// A white sphere of radius 1 round the camera, four bounces: nothing of the
// dome outside reaches the camera (a path that skims the inside, of a chord
// at the float resolution, may bring a trace of it).
TEST_P(PointInside, TheSphereIsClosed) {
    MegaKernelRender render{GetParam()};
    render.Settings().depth = 4;
    render.AddLambert("diffuse", float3{1.0f});
    AddBall(render, float3{0.0f}, 1.0f, false);
    render.AddDomeLight("sky", float3{1.0f});
    render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 2.0f);
    ASSERT_TRUE(render.Render(kSide, kSide, DividedSamples(16)));
    const float4 mean = MegaKernelRender::Mean(render.Download("beauty"));
    for (int ch = 0; ch < 3; ++ch) EXPECT_LT(mean[ch], 1e-5f) << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(Integrators, PointInside,
                         ::testing::Values(INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT, INTEGRATOR_SEPARABLE,
                                           INTEGRATOR_GI_CACHING),
                         [](const auto &info) { return std::string{IntegratorName(info.param)}; });

} // namespace
} // namespace orvane::test
