// The auxiliary pass on a small device scene, sample by sample: motion
// vectors against the projected displacement, the backward scatter,
// cryptomatte ids, occlusion, converged pixels and custom AOVs.

#include "Integrator/Internal/Kernels/Film/AuxAOVPass.h"

#include "Scene/ShaderGraph/MaterialInstance.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/Sampler/LCGGenerator.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Utility/MurmurHash3.h"
#include "Internal/AOVNames.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace orvane::test {
namespace {

using compute::float2;
using compute::float4;
using compute::uint2;

constexpr uint32_t kWidth = 8, kHeight = 8, kPixels = kWidth * kHeight;

uint32_t Hash(const std::string &id) { return MurmurHash3_x86_32(id.data(), static_cast<int>(id.size()), 0u); }

// Writes (1, 2, 3) into custom AOV slot 0 and (4, 0, 0) into slot 3.
class MaskMaterial : public MaterialInstance {
public:
    MaskMaterial(int first, int second) : first{first}, second{second} {}
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2>, GlobalsRef) const override { return plan.Constant<uint>(0u); }
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2>, GlobalsRef, bool) const override {
        return plan.Constant(float3{1.0f});
    }
    void FillTransmissionClosure(PlanBuilder &, Var<float2>, GlobalsRef) const override {}
    bool WriteCustomAOV() const override { return true; }
    void WriteCustomAOV(const ShaderGlobals &, int (&ids)[8], float3 (&values)[8]) const override {
        ids[0] = first, values[0] = float3{1, 2, 3};
        ids[3] = second, values[3] = float3{4, 0, 0};
    }
    int first, second;
};

class AuxAOVPassTest : public ::testing::Test, public GeometryFixture {
protected:
    // A floor z = 0 over [-10, 10]^2 moving by (1, 0, 0) over the shutter,
    // seen from z = 5 through a pinhole with a film of 1 at focal length 1:
    // 5 world units across 8 pixels.
    AuxAOVPassTest() {
        auto floor = MakeMesh("floor", {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}}, {4}, {0, 1, 2, 3});
        floor->primvars["velocity"] = MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float3,
                                                  std::vector<float3>(4, float3{1, 0, 0}));
        scene.AddMesh(floor);
        GeometryBuildTarget target = Target(false);
        std::vector<const Mesh *> volumes;
        RebuildMeshes(target, volumes);
        tracer = RayTracer::CreateTracer(nullptr, RAY_TRACER_LINEAR);
        camera.focalLength = 1.0f;
        camera.apertureSize = float2{1.0f, 1.0f};
        for (int i = 0; i < 2; ++i) {
            camera.position[i] = float3{0, 0, 5};
            camera.forward[i] = float3{0, 0, -1};
            camera.right[i] = float3{1, 0, 0};
            camera.up[i] = float3{0, 1, 0};
        }
    }
    void Register(const std::string &name) {
        AOV aov;
        aov.name = name;
        aov.offset = uint64_t{kPixels} * resource.film.aovs.size();
        resource.film.aovs[name] = aov;
    }
    void Allocate() {
        resource.film.aovBuffer = std::make_unique<compute::Buffer<float4>>(kPixels * resource.film.aovs.size());
        for (size_t i = 0; i < resource.film.aovBuffer->size(); ++i) resource.film.aovBuffer->write(i, float4{0.0f});
    }
    float4 At(const std::string &aov, uint32_t pixel) const {
        return resource.film.aovBuffer->read(resource.film.aovs.at(aov).offset + pixel);
    }
    // One sample through the centre of `pixel`, straight down from the camera.
    void Sample(const AuxAOVPass &pass, uint2 pixel, float weight, float3 direction = float3{0, 0, -1}) {
        SamplerState sampler{LCGGenerator{pixel.x * 977u + pixel.y + samples++, {}}};
        const float2 film{(pixel.x + 0.5f) / kWidth, (pixel.y + 0.5f) / kHeight};
        const float x = (film.x - 0.5f) * 5.0f, y = (film.y - 0.5f) * 5.0f;
        pass.Run(camera, sampler, film, pixel, float3{x, y, 5.0f}, direction, weight, std::nullopt);
    }
    std::unique_ptr<RayTracer> tracer;
    KernelCamera camera;
    RenderSettings settings;
    uint32_t samples = 0;
};

TEST_F(AuxAOVPassTest, MotionVectorsAreHalfTheProjectedDisplacement) {
    for (const char *name : {"motion_vector", "backward_motion_vector"}) Register(name);
    Allocate();
    const AuxAOVPass pass{tracer.get(), uint2{kWidth, kHeight}, nullptr, &resource, IntegratorOptions::From(settings)};
    ASSERT_TRUE(pass.Active());
    Sample(pass, uint2{2, 5}, 0.5f);
    // One world unit is 8 / 5 pixels: the vector is 0.5 x 1.6 px along x.
    const float4 forward = At("motion_vector", 5 * kWidth + 2);
    EXPECT_NEAR(forward.x, 0.5f * 0.8f, 1e-4f);
    EXPECT_NEAR(forward.y, 0.0f, 1e-4f);
    EXPECT_EQ(forward.w, 0.5f);
    // The point lies 1.6 px further at the other end: pixel 4 (2.5 + 1.6).
    const float4 backward = At("backward_motion_vector", 5 * kWidth + 4);
    EXPECT_NEAR(backward.x, -0.5f * 0.8f, 1e-4f);
    EXPECT_EQ(backward.w, 0.5f);
    EXPECT_EQ(At("backward_motion_vector", 5 * kWidth + 2).w, 0.0f);
    // At the right border the target is clamped to the last column.
    Sample(pass, uint2{7, 1}, 1.0f);
    EXPECT_EQ(At("backward_motion_vector", 1 * kWidth + 7).w, 1.0f);
}

TEST_F(AuxAOVPassTest, CryptomatteOcclusionAndConvergence) {
    for (const char *name : {"crypto_prim", "crypto_prim00", "crypto_prim01", "crypto_prim02", "crypto_mat",
                             "crypto_mat00", "crypto_mat01", "crypto_mat02", "ao"})
        Register(name);
    Allocate();
    resource.shading.materialIndices = {{"default", 0u}};
    compute::Buffer<int32_t> converged{kPixels};
    for (uint32_t i = 0; i < kPixels; ++i) converged.write(i, i == 9u ? 1 : 0);
    settings.setBool("adaptiveSampling", true);
    const AuxAOVPass pass{tracer.get(), uint2{kWidth, kHeight}, &converged, &resource, IntegratorOptions::From(settings)};
    Sample(pass, uint2{0, 0}, 1.0f);
    Sample(pass, uint2{0, 0}, 0.5f);
    EXPECT_EQ(At("crypto_prim00", 0).x, hash_to_float(Hash("floor")));
    EXPECT_EQ(At("crypto_prim00", 0).y, 1.5f);
    EXPECT_EQ(At("crypto_mat00", 0).x, hash_to_float(Hash("default")));
    EXPECT_EQ(At("crypto_mat", 0).w, 1.5f);
    // Nothing above the floor: every occlusion ray escapes.
    EXPECT_EQ(At("ao", 0).x, 1.5f);
    EXPECT_EQ(At("ao", 0).w, 1.5f);
    // A camera ray that misses adds its weight to "ao" only.
    Sample(pass, uint2{4, 4}, 0.25f, float3{0, 0, 1});
    EXPECT_EQ(At("ao", 4 * kWidth + 4).w, 0.25f);
    EXPECT_EQ(At("crypto_prim", 4 * kWidth + 4).w, 0.0f);
    // A converged pixel receives nothing.
    Sample(pass, uint2{1, 1}, 1.0f);
    for (const auto &[name, aov] : resource.film.aovs) EXPECT_EQ(At(name, 9).w, 0.0f) << name;
}

TEST_F(AuxAOVPassTest, CustomAOVsAreWeightedLikeTheirWeight) {
    Register("mask");
    Register("mask2");
    Allocate();
    resource.shading.materials = std::make_shared<Polymorphic<MaterialInstance>>();
    resource.shading.materials->emplace(
        std::make_shared<MaskMaterial>(static_cast<int>(resource.film.aovs.at("mask").offset),
                                       static_cast<int>(resource.film.aovs.at("mask2").offset)));
    const AuxAOVPass pass{tracer.get(), uint2{kWidth, kHeight}, nullptr, &resource, IntegratorOptions::From(settings)};
    ASSERT_TRUE(pass.Active());
    Sample(pass, uint2{3, 2}, 0.5f);
    const float4 mask = At("mask", 2 * kWidth + 3), mask2 = At("mask2", 2 * kWidth + 3);
    EXPECT_EQ(mask.x, 0.5f);
    EXPECT_EQ(mask.z, 1.5f);
    EXPECT_EQ(mask.w, 0.5f);
    EXPECT_EQ(mask2.x, 2.0f);
    EXPECT_EQ(mask2.w, 0.5f);
    // Only entries 0 and 3 were written: every other element stays zero.
    float total = 0.0f;
    for (size_t i = 0; i < resource.film.aovBuffer->size(); ++i) total += resource.film.aovBuffer->read(i).w;
    EXPECT_EQ(total, 1.0f);
}

} // namespace
} // namespace orvane::test
