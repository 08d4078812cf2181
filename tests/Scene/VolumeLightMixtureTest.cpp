// The volume light's fitted mixture: published where the volume light reads
// it, weights that sum to 1, standard deviations stored non-negative, mass
// drawn towards the emitting blob, the same on every build, and nothing for
// a light whose volume is not on the device.

#include "Scene/VolumeLightMixture.h"

#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/VolumeInstance.h"
#include "Internal/Utility/Distributions/Gaussian3D.h"
#include "Scene/Light.h"
#include "Scene/ShaderGraph/VolumeMaterialInstance.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

using compute::float3;

const float3 kBlob{0.75f, 0.3f, 0.6f};

// A medium that emits a blob around kBlob in box coordinates.
class BlobMedium : public VolumeMaterialInstance {
public:
    Var<bool> IsEmissive(PlanBuilder &plan) const override { return plan.Constant<bool>(true); }
    Var<float3> Emission(PlanBuilder &plan, GlobalsRef sg) const override {
        const Var<float3> out = plan.Temporary<float3>();
        plan.Emit<&Step>({sg, out});
        return out;
    }
    Var<float> Density(PlanBuilder &plan, GlobalsRef) const override { return plan.Constant<float>(1.0f); }
    Var<float> OpacityScale(PlanBuilder &plan) const override { return plan.Constant<float>(1.0f); }
    Var<float> DistanceToSkip(PlanBuilder &plan, Var<float3>, Var<float3>) const override {
        return plan.Constant<float>(0.0f);
    }
    void FillClosure(PlanBuilder &, GlobalsRef) const override {}

private:
    static void Step(const uint32_t *ops, const PlanLane &lane) {
        const float3 d = lane.Globals(ops[0]).objectPosition - kBlob;
        const float e = 5.0f * std::exp(-compute::dot(d, d) / 0.01f);
        lane.Store(ops[1], float3{0.2f * e, e, 0.5f * e});
    }
};

struct Fixture {
    DeviceResource resource;
    compute::Stream stream;
    std::shared_ptr<Light> light = Light::CreateLight("volumeLight_smoke");

    Fixture() {
        resource.textures.textureBindless = std::make_shared<compute::BindlessArray>(64u);
        resource.geometry.volumeMaterials = std::make_shared<Polymorphic<VolumeMaterialInstance>>();
        resource.geometry.volumeMaterials->emplace(std::make_shared<BlobMedium>());
        VolumeInstance records[2]{};
        for (uint32_t i = 0; i < 2; ++i) records[i].resourceIdx = i;
        resource.geometry.volumeInstances = std::make_shared<compute::Buffer<VolumeInstance>>(2u);
        stream << resource.geometry.volumeInstances->copy_from(records);
        stream.synchronize();
        resource.geometry.volumeIndices["smoke"] = 1u;
        light->type = Light::VOLUME;
        light->sourceId = "smoke";
    }
    std::vector<float> Build() {
        GeneratePDFForVolumeLight(*light, resource, test::TestDevice(), stream);
        const compute::BindlessArrayView view = resource.textures.textureBindless->view();
        if (!view.has_buffer(VolumeLightMixtureSlot(1u))) return {};
        const compute::BufferView<float> b =
            resource.textures.textureBindless->buffer<float>(VolumeLightMixtureSlot(1u));
        return std::vector<float>(b.data(), b.data() + b.size());
    }
};

float MixtureDensity(const std::vector<float> &p, const float3 &x) {
    float q = 0.0f;
    for (int k = 0; k < 64; ++k) {
        Gaussian3D g;
        g.mu = float3{p[4 * k], p[4 * k + 1], p[4 * k + 2]};
        g.sigma = p[4 * k + 3] * p[4 * k + 3]; // as the volume light reads it
        q += p[256 + k] * g.pdf(x);
    }
    return q;
}

TEST(VolumeLightMixture, FitsTheEmissionAndIsPublished) {
    Fixture f;
    const std::vector<float> p = f.Build();
    ASSERT_EQ(p.size(), 320u) << "bound at the mixture slot of volume 1";
    ASSERT_EQ(f.resource.lighting.namedBuffers.count(VolumeLightMixtureKey("volumeLight_smoke")), 1u);
    double sum = 0.0;
    for (int k = 0; k < 64; ++k) {
        EXPECT_GE(p[4 * k + 3], 0.0f) << k;
        EXPECT_GE(p[256 + k], 0.0f) << k;
        sum += p[256 + k];
    }
    EXPECT_NEAR(sum, 1.0, 1e-5);
    // The fit moves the mixture's mass towards the blob.
    EXPECT_GT(MixtureDensity(p, kBlob), 2.0f * MixtureDensity(p, float3{0.25f, 0.7f, 0.4f}));
    // Every build starts from the same point; only the order of the
    // gradient's atomic sums may differ.
    const std::vector<float> again = f.Build();
    ASSERT_EQ(again.size(), p.size());
    for (size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(again[i], p[i], 1e-4f * std::max(1.0f, std::abs(p[i]))) << i;
}

TEST(VolumeLightMixture, NothingForAVolumeNotOnTheDevice) {
    Fixture f;
    f.light->sourceId = "elsewhere";
    EXPECT_TRUE(f.Build().empty());
    EXPECT_TRUE(f.resource.lighting.namedBuffers.empty());
}

} // namespace
} // namespace orvane
