// The box-guided photon mapper through the separable integrator's mapper
// seam, on a floor lit only through a mirror above it (a flat caster) with
// a second caster, a fan of 129 vertices, in view:
// - a caster drawn three times gets the bounds of its first instance;
// - each caster gets the bounds of its vertices (the fan's highest vertex
//   is the 129th, alone in the fit's second block), the free slots keep the
//   reset corners, and the non-caster floor gets none;
// - "debug" is white where the camera ray meets a box, black elsewhere;
// - the gather counter is read back after a gathering pass;
// - the image agrees with the base mapper's, and without caster flags it is
//   the base mapper's image.

#include "Integrator/Integrator.h"
#include "Integrator/Internal/Integrators/Separable/MirrorMaterial.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/OBBPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapperSeam.h"
#include "Integrator/Internal/Integrators/Separable/SeparableIntegrator.h"
#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Scene/Geometry.h"
#include "Scene/Mesh.h"
#include "Scene/TransformMatrix.h"
#include "Support/PathBudget.h"

#include <orvane/compute/Device.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace orvane {
namespace {

using compute::float3;
using compute::float4;
using test::MegaKernelRender;

constexpr uint32_t kSide = 24;
constexpr uint32_t kFanVertices = 129;
constexpr float kFanRadius = 0.3f, kFanHeight = 0.5f, kFanPeak = 0.6f;

// A fan around (0, 0, kFanHeight): the centre and 128 points of a circle,
// the last raised to kFanPeak.
void AddFan(MegaKernelRender &r, uint32_t flags) {
    auto mesh = std::make_shared<Mesh>("fan");
    mesh->vertices.push_back(float3{0.0f, 0.0f, kFanHeight});
    for (uint32_t i = 0; i + 1 < kFanVertices; ++i) {
        const float phi = 6.28318531f * static_cast<float>(i) / static_cast<float>(kFanVertices - 1);
        const float z = i + 2 == kFanVertices ? kFanPeak : kFanHeight;
        mesh->vertices.push_back(float3{kFanRadius * std::cos(phi), kFanRadius * std::sin(phi), z});
    }
    for (uint32_t i = 0; i + 1 < kFanVertices; ++i) {
        mesh->faceVertexCounts.push_back(3u);
        mesh->faceVertexIndices.insert(mesh->faceVertexIndices.end(), {0u, 1u + i, 1u + (i + 1u) % (kFanVertices - 1u)});
    }
    mesh->leftHanded = false;
    mesh->materialId = "grey";
    if (flags != 0) mesh->SetFlag(flags, true);
    auto guard = r.GetScene().BeginEditing();
    r.GetScene().AddMesh(std::move(mesh));
}

void BuildScene(MegaKernelRender &r, bool casters) {
    const uint32_t caster = casters ? GEOMETRY_FLAG_CAUSTIC_CASTER : 0u;
    r.AddMaterial("grey", test::SurfaceSpec{float3{0.5f}});
    test::AddMirrorMaterial(r);
    r.AddSquareZ("floor", 0.0f, 2.0f, float3{0.0f, 0.0f, 1.0f}, "grey", GEOMETRY_FLAG_CAUSTIC_RECEIVER);
    r.AddSquareZ("mirror", 2.0f, 2.0f, float3{0.0f, 0.0f, -1.0f}, "mirror", caster);
    AddFan(r, caster);
    r.AddRectLight("light", float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.3f, 0.3f,
                   float3{20.0f});
    r.SetCamera(float3{0.0f, 0.0f, 1.5f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
}

template <typename Mapper>
std::unique_ptr<MegaKernelRender> RenderWith(Mapper *&made, bool casters, uint32_t passes,
                                             const std::vector<std::string> &aovs = {}) {
    auto r = test::RenderWithMapper(made, [](compute::Device &device) { return std::make_unique<Mapper>(device); });
    // One seed for every render: the mappers are compared on the same
    // random numbers.
    r->Settings().setInt("seed", static_cast<int>(test::ShiftedSeed(1u)));
    BuildScene(*r, casters);
    EXPECT_TRUE(r->Render(kSide, kSide, passes, aovs));
    return r;
}

double MeanRed(const std::vector<float4> &image) {
    double s = 0.0;
    for (const float4 &p : image) s += p.x;
    return s / static_cast<double>(image.size());
}

TEST(OBBPhotonMapper, BoxesDebugAndGatherCounter) {
    OBBPhotonMapper *mapper = nullptr;
    auto r = RenderWith(mapper, true, 2, {"debug"});
    ASSERT_NE(mapper, nullptr);
    ASSERT_EQ(mapper->BoxCount(), 2u);
    const OBBSet boxes = mapper->Boxes();
    const struct {
        float3 lo, hi;
    } expected[] = {
        {float3{-2.0f, -2.0f, 2.0f}, float3{2.0f, 2.0f, 2.0f}},
        {float3{-kFanRadius, -kFanRadius, kFanHeight}, float3{kFanRadius, kFanRadius, kFanPeak}},
    };
    for (const auto &e : expected) {
        int found = 0;
        for (uint32_t i = 0; i < boxes.count; ++i) {
            const float3 dl = boxes.Lo(i) - e.lo, dh = boxes.Hi(i) - e.hi;
            const float error = std::max({std::abs(dl.x), std::abs(dl.y), std::abs(dl.z), std::abs(dh.x),
                                          std::abs(dh.y), std::abs(dh.z)});
            found += error < 1e-5f ? 1 : 0;
        }
        EXPECT_EQ(found, 1) << "a box from (" << e.lo.x << ", " << e.lo.y << ", " << e.lo.z << ")";
    }
    // The slot after the last box keeps the reset corners.
    EXPECT_EQ(boxes.corners[2 * boxes.count].x, OBBPhotonMapper::kResetExtent);
    EXPECT_EQ(boxes.corners[2 * boxes.count + 1].z, -OBBPhotonMapper::kResetExtent);

    // The camera looks down at the fan: its box fills the centre, the
    // corners see the floor beside it (the mirror's box is behind).
    const std::vector<float4> debug = r->Download("debug");
    EXPECT_NEAR(debug[(kSide / 2) * kSide + kSide / 2].x, 1.0f, 1e-6f);
    for (size_t corner : {size_t{0}, size_t{kSide - 1}, size_t{kSide * (kSide - 1)}, size_t{kSide * kSide - 1}})
        EXPECT_EQ(debug[corner].x, 0.0f);
    for (const float4 &p : debug) EXPECT_TRUE(p.x == 0.0f || std::abs(p.x - 1.0f) < 1e-6f) << p.x;

    // Pass 1 gathered the photons of pass 0 on the floor.
    EXPECT_GT(mapper->GatherCount(), 0u);
}

// A caster drawn three times gets one box, around its first instance: a
// 0.4 x 0.2 quad turned a quarter about z, doubled and moved to
// (0.3, -0.2, 1.2), so its bounds are [0.1, 0.5] x [-0.6, 0.2] at z = 1.2;
// the other two copies lie far beside it.
TEST(OBBPhotonMapper, TheBoxBoundsTheFirstInstanceOnly) {
    OBBPhotonMapper *mapper = nullptr;
    auto render = test::RenderWithMapper(
        mapper, [](compute::Device &device) { return std::make_unique<OBBPhotonMapper>(device); });
    MegaKernelRender &r = *render;
    r.AddMaterial("grey", test::SurfaceSpec{float3{0.5f}});
    test::AddMirrorMaterial(r);
    r.AddSquareZ("floor", 0.0f, 2.0f, float3{0.0f, 0.0f, 1.0f}, "grey", GEOMETRY_FLAG_CAUSTIC_RECEIVER);
    auto mesh = std::make_shared<Mesh>("tiles");
    mesh->vertices = {float3{-0.2f, -0.1f, 0.0f}, float3{0.2f, -0.1f, 0.0f}, float3{0.2f, 0.1f, 0.0f},
                      float3{-0.2f, 0.1f, 0.0f}};
    mesh->faceVertexCounts = {4u};
    mesh->faceVertexIndices = {0u, 3u, 2u, 1u}; // facing -z
    mesh->leftHanded = false;
    mesh->materialId = "mirror";
    mesh->SetFlag(GEOMETRY_FLAG_CAUSTIC_CASTER, true);
    TransformMatrix first;
    first.matrix[0] = float4{0.0f, 2.0f, 0.0f, 0.0f};
    first.matrix[1] = float4{-2.0f, 0.0f, 0.0f, 0.0f};
    first.matrix[2] = float4{0.0f, 0.0f, 2.0f, 0.0f};
    first.matrix[3] = float4{0.3f, -0.2f, 1.2f, 1.0f};
    mesh->instanceTransforms.push_back(first);
    for (const float3 t : {float3{-1.5f, 1.2f, 1.0f}, float3{1.4f, 1.5f, 0.8f}}) {
        TransformMatrix other;
        other.matrix[3] = float4{t.x, t.y, t.z, 1.0f};
        mesh->instanceTransforms.push_back(other);
    }
    {
        auto guard = r.GetScene().BeginEditing();
        r.GetScene().AddMesh(std::move(mesh));
    }
    r.AddRectLight("light", float3{0.0f, 0.0f, 1.9f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.3f,
                   0.3f, float3{20.0f});
    r.SetCamera(float3{0.0f, 0.0f, 3.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
    ASSERT_TRUE(r.Render(kSide, kSide, 2));
    ASSERT_NE(mapper, nullptr);
    ASSERT_EQ(mapper->BoxCount(), 1u);
    const OBBSet boxes = mapper->Boxes();
    const float3 lo{0.1f, -0.6f, 1.2f}, hi{0.5f, 0.2f, 1.2f};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(boxes.Lo(0)[k], lo[k], 1e-5f) << "axis " << k;
        EXPECT_NEAR(boxes.Hi(0)[k], hi[k], 1e-5f) << "axis " << k;
    }
    EXPECT_EQ(boxes.corners[2].x, OBBPhotonMapper::kResetExtent) << "the other copies get no box";
}

// The floor sees the light only through the mirror: all its light is the
// photons'. Aimed at the boxes or not, the estimate is the same. The two
// are different draws of photons: over 8 passes they differed by -0.9 %
// and -3.2 % at gather radii of 1/400 and 1/200 of the scene's half size,
// over 16 passes by -2.0 % at both.
TEST(OBBPhotonMapper, AgreesWithTheBaseMapper) {
    // Its bound is the two draws' spread at this many photons (500 s under
    // the sanitizers); the boxes' aiming runs there in the tests around it.
    if (test::PathDivisor() > 1) GTEST_SKIP() << "needs the full path budget";
    OBBPhotonMapper *guided = nullptr;
    PhotonMapper *plain = nullptr;
    const double a = MeanRed(RenderWith(guided, true, 16)->Download("beauty"));
    const double b = MeanRed(RenderWith(plain, true, 16)->Download("beauty"));
    EXPECT_GT(b, 0.01);
    EXPECT_NEAR(a, b, 0.03 * b) << "guided " << a << ", base " << b;
    std::printf("image mean: box-guided %.5f, base %.5f\n", a, b);
}

// Without caster flags there is no box, and emission is the base's.
TEST(OBBPhotonMapper, WithoutCastersRendersAsTheBaseMapper) {
    OBBPhotonMapper *guided = nullptr;
    PhotonMapper *plain = nullptr;
    // The render owns the mapper: kept alive while the mapper is asked.
    const auto guidedRender = RenderWith(guided, false, 4);
    const std::vector<float4> a = guidedRender->Download("beauty");
    ASSERT_NE(guided, nullptr);
    EXPECT_EQ(guided->BoxCount(), 0u);
    const std::vector<float4> b = RenderWith(plain, false, 4)->Download("beauty");
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_TRUE(std::isfinite(a[i].x)) << "pixel " << i;
        EXPECT_NEAR(a[i].x, b[i].x, 1e-5f * std::max(1.0f, b[i].x)) << "pixel " << i;
    }
}

} // namespace
} // namespace orvane
