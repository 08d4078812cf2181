// The per-path subsurface medium record: zero when declared, and 64 bytes
// per element of a buffer, so the element of path p starts at byte 64 p
// with its fields where the walk stage reads them.

#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceMedium.h"

#include <orvane/compute/Buffer.h>

#include <gtest/gtest.h>

#include <cstring>

namespace orvane {
namespace {

TEST(SubsurfaceMedium, DeclaredZeroAndLaidOutPerPath) {
    const SubsurfaceMedium fresh;
    EXPECT_EQ(fresh.instanceId, 0u);
    EXPECT_EQ(fresh.albedo.x + fresh.albedo.y + fresh.albedo.z, 0.0f);
    EXPECT_EQ(fresh.distance.x + fresh.distance.y + fresh.distance.z, 0.0f);
    EXPECT_EQ(fresh.g, 0.0f);

    compute::Buffer<SubsurfaceMedium> media{3};
    SubsurfaceMedium m;
    m.instanceId = 7u;
    m.albedo = compute::float3{0.1f, 0.2f, 0.3f};
    m.distance = compute::float3{1.0f, 2.0f, 3.0f};
    m.g = -0.4f;
    media.write(2, m);
    const auto *bytes = reinterpret_cast<const std::byte *>(media.data()) + 64 * 2;
    uint32_t id = 0;
    float albedoY = 0.0f, distanceZ = 0.0f, g = 0.0f;
    std::memcpy(&id, bytes, 4);
    std::memcpy(&albedoY, bytes + 16 + 4, 4);
    std::memcpy(&distanceZ, bytes + 32 + 8, 4);
    std::memcpy(&g, bytes + 48, 4);
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(albedoY, 0.2f);
    EXPECT_EQ(distanceZ, 3.0f);
    EXPECT_EQ(g, -0.4f);
}

} // namespace
} // namespace orvane
