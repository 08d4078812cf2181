// The prefitting guiding initializer on a caster cube with two instances,
// a caster square and a receiver floor:
// - the scene Gaussians: 8 per cube instance at its corners (one vertex
//   each, radius 0), one for the square (its other seven clusters keep no
//   vertex and are left out), none for the floor, all in guiding space and
//   in kd order;
// - the kd descent as a table: a point on a splitting plane goes low, a
//   far point gets entry 0, and the match is the nearest on the path, not
//   of all;
// - Initialize: each light's components are the scene Gaussians its
//   photons found, most often first, then entries (32 m + j) mod G; widths
//   from the radii within their limits, weights 1/32, zeros after the
//   last whole block.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/CasterCubes.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PrefittingGuidingInitializer.h"
#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane {
namespace {

using compute::float3;
using compute::float4;

constexpr float kScale = 2.0f;
constexpr float kMaxSigma = 0.25f;

// Whether [first, end) is in kd order at `depth`.
bool InKdOrder(const std::vector<float4> &list, size_t first, size_t end, uint32_t depth) {
    if (end - first <= 1u) return true;
    const size_t mid = first + (end - first - 1u) / 2u;
    const uint32_t axis = depth % 3u;
    for (size_t i = first; i < mid; ++i)
        if (list[i][axis] > list[mid][axis]) return false;
    for (size_t i = mid + 1u; i < end; ++i)
        if (list[i][axis] < list[mid][axis]) return false;
    return InKdOrder(list, first, mid, depth + 1u) && InKdOrder(list, mid + 1u, end, depth + 1u);
}

TEST(PrefittingGuidingInitializer, KdDescentFindsTheNearestOnItsPath) {
    // Root (0, 0, 0) splits on x; (-1, 5, 0) below, (1, -5, 0) above (its
    // descendants split on y).
    std::vector<float4> list{float4{-1.0f, 5.0f, 0.0f, 0.0f}, float4{0.0f, 0.0f, 0.0f, 0.0f},
                             float4{1.0f, -5.0f, 0.0f, 0.0f}};
    OrderSceneGaussiansKd(list);
    ASSERT_EQ(list[1].x, 0.0f);
    ASSERT_TRUE(InKdOrder(list, 0, list.size(), 0));
    const struct {
        float3 p;
        uint32_t match;
        const char *why;
    } cases[] = {
        {float3{-0.9f, 5.0f, 0.0f}, 0u, "below the root's plane"},
        {float3{0.9f, -5.0f, 0.0f}, 2u, "above it"},
        {float3{0.0f, -5.0f, 0.0f}, 1u, "on the root's plane: the lower half, where the root is nearer"},
        {float3{0.1f, 4.9f, 0.0f}, 1u, "above the plane: (-1, 5, 0) is nearest of all but off the path"},
        {float3{400.0f, 0.0f, 0.0f}, 0u, "farther than the search start from everything"},
    };
    for (const auto &c : cases) EXPECT_EQ(MatchSceneGaussian(list.data(), 3u, c.p), c.match) << c.why;
    EXPECT_EQ(MatchSceneGaussian(list.data(), 0u, float3{0.0f}), 0u);
}

TEST(PrefittingGuidingInitializer, StartsEveryLightFromTheCastersItsPhotonsFound) {
    test::MegaKernelRender r{INTEGRATOR_MEGA_KERNEL};
    test::AddCasterCubes(r, 2u);
    ASSERT_TRUE(r.Render(8, 8, 1));
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    const uint32_t capacity = 64;
    PhotonStore store{capacity};
    PrefittingGuidingInitializer init{r.core->GetDeviceResource(), device, capacity, store, kMaxSigma, kScale,
                                      float3{3.0f, 2.0f, 1.0f}};
    ASSERT_TRUE(init.Usable());
    const std::vector<float4> list = init.SceneGaussians();
    ASSERT_EQ(list.size(), 17u);
    EXPECT_TRUE(InKdOrder(list, 0, list.size(), 0));

    // The expected Gaussians: the cubes' corners, and the square's centre
    // with its half diagonal, in guiding space.
    std::vector<float4> expected;
    for (uint32_t j = 0; j < 2; ++j)
        for (uint32_t i = 0; i < 8; ++i) {
            const float3 v{(i & 1u) ? 0.5f : -0.5f, (i & 2u) ? 0.5f : -0.5f, (i & 4u) ? 0.5f : -0.5f};
            expected.push_back(float4{transform_point(test::CasterCubePlacement(j), v) * kScale, 0.0f});
        }
    expected.push_back(float4{float3{-3.5f, -3.8f, 1.15f} * kScale, std::sqrt(0.5025f) * kScale});
    size_t squareIndex = list.size();
    for (const float4 &e : expected) {
        size_t found = list.size();
        for (size_t i = 0; i < list.size(); ++i)
            if (length(list[i].xyz() - e.xyz()) < 1e-4f) found = i;
        ASSERT_LT(found, list.size()) << e.x << " " << e.y << " " << e.z;
        EXPECT_NEAR(list[found].w, e.w, 1e-4f);
        if (e.w > 0.0f) squareIndex = found;
    }

    // Light 0's photons found corner a ten times, corner b five times and
    // the square once (each photon at its Gaussian's centre); light 1's
    // found nothing; the last photon comes from a light without a block.
    const uint32_t a = squareIndex == 4u ? 5u : 4u, b = squareIndex == 11u ? 12u : 11u;
    uint32_t n = 0;
    const auto add = [&](uint32_t gaussian, uint32_t light, uint32_t times) {
        for (uint32_t k = 0; k < times; ++k) {
            Photon p{};
            p.pos = list[gaussian].xyz() / kScale;
            p.lightIdx = light;
            store.Write(n++, p);
        }
    };
    add(b, 0u, 5u);
    add(squareIndex, 0u, 1u);
    add(a, 0u, 10u);
    add(a, 7u, 3u);
    compute::Buffer<float> params = device.create_buffer<float>(2 * 160 + 17);
    std::fill(params.data(), params.data() + params.size(), 5.0f);
    ASSERT_TRUE(init.Initialize(stream, n, params));
    const float corner = std::log(0.04f / 0.96f), widest = std::log(0.996f / 0.004f);
    EXPECT_NEAR(corner, -3.178f, 1e-3f);
    EXPECT_NEAR(widest, 5.517f, 1e-3f);
    for (uint32_t m = 0; m < 2; ++m)
        for (uint32_t j = 0; j < 32; ++j) {
            uint32_t idx = (32u * m + j) % 17u;
            if (m == 0u && j < 3u) idx = j == 0u ? a : j == 1u ? b : squareIndex;
            const float *c = params.data() + 160 * m + 4 * j;
            ASSERT_EQ(c[0], list[idx].x) << m << " " << j;
            ASSERT_EQ(c[1], list[idx].y);
            ASSERT_EQ(c[2], list[idx].z);
            EXPECT_NEAR(c[3], idx == squareIndex ? widest : corner, 1e-4f) << m << " " << j;
            EXPECT_EQ(params.data()[160 * m + 128 + j], 0.03125f);
        }
    for (size_t i = 320; i < params.size(); ++i) EXPECT_EQ(params.data()[i], 0.0f) << i;

    // A width between the limits is 1.5 times the radius.
    EXPECT_NEAR(init.WidthCode(0.1f), std::log(0.6f / 0.4f), 1e-5f);

    // Without a photon every block is the list from (32 m) on.
    ASSERT_TRUE(init.Initialize(stream, 0u, params));
    EXPECT_EQ(params.data()[0], list[0].x);
    EXPECT_EQ(params.data()[160], list[32u % 17u].x);
}

TEST(PrefittingGuidingInitializer, FindsNothingWithoutCasters) {
    test::MegaKernelRender r{INTEGRATOR_MEGA_KERNEL};
    r.AddMaterial("grey", test::SurfaceSpec{float3{0.5f}});
    r.AddSquareZ("floor", 0.0f, 2.0f, float3{0.0f, 0.0f, 1.0f}, "grey", GEOMETRY_FLAG_CAUSTIC_RECEIVER);
    r.SetCamera(float3{0.0f, 0.0f, 3.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
    ASSERT_TRUE(r.Render(8, 8, 1));
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    PhotonStore store{16};
    PrefittingGuidingInitializer init{r.core->GetDeviceResource(), device, 16, store, kMaxSigma, 1.0f, float3{0.0f}};
    EXPECT_FALSE(init.Usable());
    EXPECT_TRUE(init.SceneGaussians().empty());
    compute::Buffer<float> params = device.create_buffer<float>(160);
    std::fill(params.data(), params.data() + params.size(), 5.0f);
    EXPECT_FALSE(init.Initialize(stream, 16, params));
    EXPECT_EQ(params.data()[0], 5.0f) << "nothing written";
}

} // namespace
} // namespace orvane
