// The AOV shading record: shared object ids, motion end points, the
// zero-area triangle and the curve bases.

#include "Integrator/Internal/Kernels/Film/AOVHitRecord.h"

#include "Internal/Utility/MurmurHash3.h"
#include "RenderCore/Internal/DeviceBuild/CurveUpload.h"
#include "Scene/Curve.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"

#include <orvane/compute/Accel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace orvane::test {
namespace {

using compute::CommittedHit;
using compute::Ray;
using compute::uint;

uint Hash(const std::string &id) { return MurmurHash3_x86_32(id.data(), static_cast<int>(id.size()), 0u); }

class AOVHitRecordTest : public ::testing::Test, public GeometryFixture {
protected:
    void Upload(bool linearCurves = false) {
        resource.geometry.accels.clear();
        GeometryBuildTarget target = Target(false);
        std::vector<const Mesh *> volumes;
        RebuildMeshes(target, volumes);
        resource.geometry.linearCurveMode = linearCurves;
        if (linearCurves) RebuildLinearCurves(target);
        else RebuildCubicCurves(target);
    }
    ShaderGlobals Fill(const Ray &ray, const CommittedHit &hit) {
        ShaderGlobals sg;
        material = 0xABCDu;
        posA = posB = float3{-7.0f};
        FillAOVShaderGlobal(&resource, sg, hit, material, ray, compute::uint4{0u}, 1u, 0u, true, posA, posB);
        return sg;
    }
    uint material = 0;
    float3 posA{0.0f}, posB{0.0f};
};

bool Finite(const float3 &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Per-vertex velocities are the displacement over the shutter interval:
// the other end point is the same surface point moved by them; a still mesh
// gives equal end points. The object id is the mesh's own hash.
TEST_F(AOVHitRecordTest, MotionEndPointsFollowTheVelocities) {
    auto moving = MakeMesh("moving", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {4}, {0, 1, 2, 3});
    moving->primvars["velocity"] = MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float3,
                                               std::vector<float3>(4, float3{2, 0, 1}));
    auto still = MakeMesh("still", {{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}}, {4}, {0, 1, 2, 3});
    scene.AddMesh(moving);
    scene.AddMesh(still);
    Upload();
    struct Case {
        const char *mesh;
        float x;
        float3 displacement;
    };
    for (const Case &c : {Case{"moving", 0.4f, float3{2, 0, 1}}, Case{"still", 5.4f, float3{0.0f}}}) {
        SCOPED_TRACE(c.mesh);
        const Ray ray = compute::make_ray(float3{c.x, 0.3f, 5.0f}, float3{0, 0, -1});
        const CommittedHit hit = resource.geometry.accels.at(0)->trace_closest(ray);
        ASSERT_TRUE(hit.is_triangle());
        const ShaderGlobals sg = Fill(ray, hit);
        EXPECT_EQ(sg.idHash, Hash(c.mesh));
        EXPECT_NEAR(compute::length(posA - float3{c.x, 0.3f, 0.0f}), 0.0f, 1e-5f);
        EXPECT_NEAR(compute::length(posB - posA - c.displacement), 0.0f, 1e-5f);
        EXPECT_FALSE(sg.backFacing);
    }
}

// Three collinear corners have no normal: the record faces the ray instead
// of carrying NaN.
TEST_F(AOVHitRecordTest, ZeroAreaTriangleFacesTheRay) {
    scene.AddMesh(MakeMesh("sliver", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}}, {3, 3}, {0, 1, 2, 0, 1, 3}));
    Upload();
    CommittedHit hit{};
    hit.inst = 0u;
    hit.prim = 0u; // the collinear triangle, which no ray can hit
    hit.bary = compute::float2{0.25f, 0.25f};
    hit.hit_type = compute::HitType::surface;
    hit.committed_ray_t = 2.0f;
    const float3 direction = compute::normalize(float3{0.3f, -1.0f, 0.2f});
    const Ray ray = compute::make_ray(float3{0.75f, 2.0f, 0.0f} - direction * 2.0f, direction * 3.0f);
    const ShaderGlobals sg = Fill(ray, hit);
    ASSERT_TRUE(Finite(sg.geometricNormal) && Finite(sg.normal) && Finite(sg.tangent));
    EXPECT_NEAR(compute::length(sg.geometricNormal + direction), 0.0f, 1e-5f);
    EXPECT_NEAR(compute::length(sg.normal), 1.0f, 1e-5f);
    EXPECT_FALSE(sg.backFacing);
}

// Curves of either basis land on their own tube, with the curve set's id
// (shared by every strand) and uv.x 0.5 where the tube faces the viewer.
TEST_F(AOVHitRecordTest, CurvesAreEvaluatedWithTheirOwnBasis) {
    for (const bool linear : {true, false}) {
        SCOPED_TRACE(linear ? "linear" : "cubic");
        scene.RemoveCurve("s");
        auto curve = std::make_shared<Curve>("s");
        curve->controlPoints = {{-1, 0, 0, 0.1f}, {0, 0, 0, 0.1f}, {1, 0, 0, 0.1f}};
        curve->strandSizes = {3};
        curve->materialId = "hair";
        resource.shading.materialIndices = {{"default", 0u}, {"hair", 2u}};
        scene.AddCurve(curve);
        Upload(linear);
        const Ray ray = compute::make_ray(float3{0.5f, 0.0f, -10.0f}, float3{0, 0, 1});
        const CommittedHit hit = resource.geometry.accels.at(0)->trace_closest(ray);
        ASSERT_TRUE(hit.is_curve());
        const ShaderGlobals sg = Fill(ray, hit);
        EXPECT_EQ(material, 2u);
        EXPECT_EQ(sg.idHash, Hash("s"));
        EXPECT_NEAR(compute::length(sg.position - float3{0.5f, 0.0f, -0.1f}), 0.0f, 1e-3f);
        EXPECT_NEAR(compute::length(sg.normal - float3{0, 0, -1}), 0.0f, 1e-3f);
        EXPECT_NEAR(sg.uv.x, 0.5f, 1e-3f);
        EXPECT_NEAR(compute::length(posB - posA), 0.0f, 1e-6f) << "a still curve";
    }
}

} // namespace
} // namespace orvane::test
