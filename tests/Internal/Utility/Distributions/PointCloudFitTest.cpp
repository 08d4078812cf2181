// The moment fit of a Gaussian to point clouds: the cases worked by hand
// (no point, one point, two and four points on axes, a diagonal pair that
// needs a rotation) and a random anisotropic cloud whose fitted axes and
// variances match the covariance it was drawn from.

#include "Internal/Utility/Distributions/PointCloudFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float3;

void ExpectNear(const float3 &a, const float3 &b, float tolerance, const std::string &what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST(PointCloudFit, WorkedCases) {
    const float r = 1.0f / std::sqrt(2.0f);
    const struct {
        std::string name;
        std::vector<float3> points;
        float3 mu, scale, u, v;
    } cases[] = {
        {"none", {}, {0, 0, 0}, {0.001f, 0.001f, 0.001f}, {1, 0, 0}, {0, 1, 0}},
        {"one", {{1, 2, 3}}, {1, 2, 3}, {1e-12f, 1e-12f, 1e-12f}, {1, 0, 0}, {0, 1, 0}},
        {"pair on x", {{-1, 0, 0}, {1, 0, 0}}, {0, 0, 0}, {1, 1e-12f, 1e-12f}, {1, 0, 0}, {0, 1, 0}},
        {"cross", {{-1, 0, 0}, {1, 0, 0}, {0, -2, 0}, {0, 2, 0}}, {0, 0, 0}, {2, 0.5f, 1e-12f}, {0, 1, 0}, {1, 0, 0}},
        {"diagonal", {{-1, -1, 0}, {1, 1, 0}}, {0, 0, 0}, {2, 1e-12f, 1e-12f}, {r, r, 0}, {r, -r, 0}},
    };
    for (const auto &c : cases) {
        const AnisotropicG3D g = FitG3DFromPointCloud(c.points.data(), static_cast<uint32_t>(c.points.size()));
        ExpectNear(g.mu, c.mu, 1e-6f, c.name + " mu");
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(g.scale[k], c.scale[k], 1e-6f * c.scale[k]) << c.name << " scale " << k;
        ExpectNear(g.u, c.u, 1e-6f, c.name + " u");
        ExpectNear(g.v, c.v, 1e-6f, c.name + " v");
        ExpectNear(g.n, float3{0, 0, 0}, 0.0f, c.name + " n");
        ExpectNear(g.observation_point, float3{0, 0, 0}, 0.0f, c.name + " observation point");
    }
}

TEST(PointCloudFit, RecoversTheAxesOfARandomCloud) {
    // Standard deviations 3, 1 and 0.2 along a rotated frame.
    const float3 a = compute::normalize(float3{1, 1, 0}), b = compute::normalize(float3{-1, 1, 1});
    const float3 c = compute::cross(a, b);
    std::mt19937 rng(17);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<float3> points;
    for (int i = 0; i < 20000; ++i)
        points.push_back(float3{5, -2, 1} + 3.0f * normal(rng) * a + 1.0f * normal(rng) * b + 0.2f * normal(rng) * c);
    const AnisotropicG3D g = FitG3DFromPointCloud(points.data(), static_cast<uint32_t>(points.size()));
    ExpectNear(g.mu, float3{5, -2, 1}, 0.06f, "mu");
    EXPECT_NEAR(g.scale.x, 9.0f, 0.3f);
    EXPECT_NEAR(g.scale.y, 1.0f, 0.05f);
    EXPECT_NEAR(g.scale.z, 0.04f, 0.003f);
    EXPECT_GT(std::abs(compute::dot(g.u, a)), 0.999f);
    EXPECT_GT(std::abs(compute::dot(g.v, b)), 0.99f);
    EXPECT_NEAR(compute::dot(g.u, g.v), 0.0f, 1e-5f);
}

} // namespace
} // namespace orvane
