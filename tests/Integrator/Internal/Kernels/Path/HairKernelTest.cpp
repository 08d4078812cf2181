// When the hair pre-pass exists at all (only for scenes with curves and a
// hair BSDF in the BSDF table), and what it renders: hair seen through the
// pre-pass, shaded as whole fibres, looks as it does to the mega-kernel alone,
// its textures read at the same level.

#include "Integrator/IntegratorOptions.h"
#include "Integrator/Internal/BSDF/DummyBSDF.h"
#include "Integrator/Internal/BSDF/Hair.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDF.h"
#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/Kernels/Path/HairKernel.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/RenderSettings.h"
#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Scene/Curve.h"
#include "Scene/Textures/Texture.h"

#include <orvane/compute/Compute.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace orvane {
namespace {

using namespace compute;

Device &HairDevice() {
    static Device device = Context{"."}.create_device("cpu");
    return device;
}

// The pre-pass looks for the hair BSDF by its class, wherever the table
// holds it; placeholders and empty positions are not hair.
TEST(HairKernel, TheHairBSDFIsFoundByItsClass) {
    DeviceResource resource;
    EXPECT_EQ(FindHairBSDF(&resource).bsdf, nullptr);
    resource.shading.bsdfs = std::make_shared<Polymorphic<bsdf::BSDF>>();
    for (int i = 0; i < 3; ++i) resource.shading.bsdfs->emplace(std::make_shared<bsdf::DummyBSDF>());
    EXPECT_EQ(FindHairBSDF(&resource).bsdf, nullptr) << "placeholders only";

    struct Case {
        std::vector<bool> hairAt; // per position: a HairBSDF, else a standard surface or nothing
        int expected;             // -1: none
    } cases[] = {{{false, false, true}, 2}, {{false, true, true}, 1}, {{true}, 0}, {{false, false}, -1}};
    for (const Case &c : cases) {
        resource.shading.bsdfs->clear();
        for (size_t i = 0; i < c.hairAt.size(); ++i) {
            if (c.hairAt[i]) resource.shading.bsdfs->emplace(std::make_shared<bsdf::HairBSDF>());
            else if (i == 0) resource.shading.bsdfs->emplace(std::make_shared<StandardSurfaceBSDF>());
            else resource.shading.bsdfs->emplace(std::shared_ptr<bsdf::BSDF>{});
        }
        const HairBSDFEntry found = FindHairBSDF(&resource);
        if (c.expected < 0) {
            EXPECT_EQ(found.bsdf, nullptr);
            EXPECT_EQ(found.index, 0u);
        } else {
            EXPECT_EQ(found.bsdf, (*resource.shading.bsdfs)[static_cast<size_t>(c.expected)]) << c.expected;
            EXPECT_EQ(found.index, static_cast<uint>(c.expected));
        }
    }
}

TEST(HairKernel, NoCurvesMeansNoPrePassAndNoBuffers) {
    DeviceResource resource;
    resource.shading.bsdfs = std::make_shared<Polymorphic<bsdf::BSDF>>();
    for (int i = 0; i < 2; ++i) resource.shading.bsdfs->emplace(std::make_shared<bsdf::DummyBSDF>());
    resource.shading.bsdfs->emplace(std::make_shared<bsdf::HairBSDF>());
    IntegratorImpl integrator{&HairDevice()};
    // Left over from an earlier build: released.
    Buffer<float4> radiance{4}, continuation{4};
    Buffer<float3> origin{4}, direction{4};
    const HairPassBuffers buffers{radiance, origin, direction, continuation};
    EXPECT_EQ(BuildHairKernel(integrator, HairDevice(), &resource, IntegratorOptions::From(RenderSettings{}), buffers), nullptr);
    EXPECT_EQ(radiance.size(), 0u);
    EXPECT_EQ(origin.size(), 0u);
    EXPECT_EQ(direction.size(), 0u);
    EXPECT_EQ(continuation.size(), 0u);
}

// The mega-kernel integrator with the hair pre-pass compiled in, as a host
// that wants it would: after the components, before the mega-kernel that
// continues the pre-pass's paths.
class HairPrePassIntegrator final : public IntegratorImpl {
public:
    using IntegratorImpl::IntegratorImpl;

    void CompileShaders(Device &device, const DeviceResource *resource, const IntegratorOptions &options) override {
        IntegratorImpl::CompileShaders(device, resource, options);
        hairShader = BuildHairKernel(*this, device, resource, options, buffers);
        megaKernelShader = CreateMegaKernel(*this, device, resource, options, &buffers);
    }

    // Pixels whose path the last pass carried through at least one fibre.
    size_t HairPixels() const {
        size_t n = 0;
        for (size_t i = 0; i < hairBuffer0.size(); ++i) n += hairBuffer0.data()[i].w > 0.0f ? 1u : 0u;
        return n;
    }
    bool HasPrePass() const { return hairShader != nullptr; }

private:
    HairPassBuffers buffers{hairBuffer0, hairBuffer1, hairBuffer2, hairBuffer3};
};

std::atomic<HairPrePassIntegrator *> lastPrePassIntegrator{nullptr};

// Makes render cores built while it lives use the integrator above.
struct PrePassFactory {
    PrePassFactory() {
        Integrator::OverrideFactory([](Device *device, INTEGRATOR_TYPE) -> std::unique_ptr<Integrator> {
            auto integrator = std::make_unique<HairPrePassIntegrator>(device);
            lastPrePassIntegrator = integrator.get();
            return integrator;
        });
    }
    ~PrePassFactory() { Integrator::OverrideFactory({}); }
};

// The same picture through both integrators, pixel by pixel: the mean
// difference is zero within its standard error (which the pixels' own
// near/far differences dominate, so it shrinks with the pixel count, not the
// sample count). The pre-pass shades every fibre it follows in the far field
// (the fibre averaged over its width), the mega-kernel at the offset of each
// hit, so the two agree only if the far field's light and BSDF samples are
// weighed by one density: reported at the drawn offset, BSDF samples make the
// pre-pass some 3 per cent too bright here, 7 standard errors.
TEST(HairKernel, ThePrePassRendersHairAsTheMegaKernelDoes) {
    constexpr uint32_t kSize = 64, kSamples = 64;
    std::vector<float4> alone, through;
    {
        test::MegaKernelRender render;
        render.AddFibreLayer();
        ASSERT_TRUE(render.Render(kSize, kSize, kSamples));
        alone = render.Download("beauty");
    }
    {
        const PrePassFactory factory;
        test::MegaKernelRender render;
        render.AddFibreLayer();
        ASSERT_TRUE(render.Render(kSize, kSize, kSamples));
        through = render.Download("beauty");
        const HairPrePassIntegrator *integrator = lastPrePassIntegrator;
        ASSERT_NE(integrator, nullptr);
        ASSERT_TRUE(integrator->HasPrePass());
        EXPECT_GT(integrator->HairPixels(), kSize * kSize / 4) << "the pre-pass carried the paths through the hair";
    }
    test::ExpectPairedImagesAgree(alone, through);
}

// The fibres' diffuse colour from an image texture whose level k is 1 - k / 6
// (white at the finest level, black at the coarsest): the pre-pass reads it
// at the level the mega-kernel's curve hits read it at, so the two pictures
// agree; at the coarsest level the pre-pass's hair would turn dark.
TEST(HairKernel, ThePrePassReadsTexturesAtTheMegaKernelsLevel) {
    constexpr uint32_t kSize = 48, kSamples = 32, kSide = 64;
    const auto texture = [] {
        std::vector<float> texels;
        for (uint32_t s = kSide, k = 0; s >= 1u; s >>= 1u, ++k)
            texels.insert(texels.end(), size_t{s} * s * 4u, 1.0f - static_cast<float>(k) / 6.0f);
        return std::shared_ptr<Texture>{Texture::CreateFromData("fibre.exr", texels.data(),
                                                                texels.size() * sizeof(float), kSide, kSide, 6,
                                                                TEXTURE_TYPE_RGBA32F, true)};
    };
    const auto textured = [&](test::MegaKernelRender &render) {
        render.AddFibreLayer();
        std::shared_ptr<GraphMaterial> material = GraphMaterial::Create("hair");
        GraphNode *fibre = material->CreateNode("hair", "fibre").get();
        GraphNode *image = material->CreateNode("tex2d", "image").get();
        ASSERT_TRUE(fibre && image);
        fibre->SetValue("melanin", 0.25f, false);
        fibre->SetValue("roughness_x", 0.12f, false);
        fibre->SetValue("diffuse_weight", 0.6f, false);
        image->SetValue("texture", std::string{"fibre.exr"}, false);
        material->ConnectNodes("fibre", "diffuse_color", "image", "out");
        material->SetRoot("fibre");
        auto guard = render.GetScene().BeginEditing();
        render.GetScene().AddTexture(texture(), Scene::TEXTURE_PURPOSE_SURFACE);
        render.GetScene().AddMaterial(std::move(material));
    };
    std::vector<float4> alone, through;
    {
        test::MegaKernelRender render;
        textured(render);
        ASSERT_TRUE(render.Render(kSize, kSize, kSamples));
        alone = render.Download("beauty");
    }
    {
        const PrePassFactory factory;
        test::MegaKernelRender render;
        textured(render);
        ASSERT_TRUE(render.Render(kSize, kSize, kSamples));
        through = render.Download("beauty");
        ASSERT_NE(lastPrePassIntegrator.load(), nullptr);
        ASSERT_TRUE(lastPrePassIntegrator.load()->HasPrePass());
    }
    test::ExpectPairedImagesAgree(alone, through);
}

} // namespace
} // namespace orvane
