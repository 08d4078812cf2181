// When the hair pre-pass exists at all: only for scenes with curves and a
// hair BSDF in the BSDF table.

#include "Integrator/IntegratorOptions.h"
#include "Integrator/Internal/BSDF/DummyBSDF.h"
#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/Kernels/Path/HairKernel.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/RenderSettings.h"

#include <orvane/compute/Compute.h>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace compute;

// Stands in for the hair BSDF: any class that is not the placeholder.
class FibreBSDF final : public bsdf::BSDF {
public:
    SurfaceSample SampleClosure(SamplerState &, SamplerState &, const float3 &, const SurfaceClosure *,
                                const ShaderGlobals *, SubsurfaceProfile &, bool) const override {
        return {};
    }
    SurfaceEvaluation EvaluateClosure(const SurfaceClosure *, const float3 &, const float3 &,
                                      const SubsurfaceProfile &, const ShaderGlobals *) const override {
        return {};
    }
    void TransformClosure(const ShaderGlobals *, SurfaceClosure *) const override {}
};

Device &HairDevice() {
    static Device device = Context{"."}.create_device("cpu");
    return device;
}

TEST(HairKernel, TheHairBSDFIsTheUsedEntryOfTheHairType) {
    DeviceResource resource;
    EXPECT_EQ(FindHairBSDF(&resource), nullptr);
    resource.bsdfs = std::make_shared<Polymorphic<bsdf::BSDF>>();
    for (int i = 0; i < 3; ++i) resource.bsdfs->emplace(std::make_shared<bsdf::DummyBSDF>());
    // A placeholder at the hair position means no material uses hair.
    EXPECT_EQ(FindHairBSDF(&resource), nullptr);
    resource.bsdfs->clear();
    resource.bsdfs->emplace(std::make_shared<bsdf::DummyBSDF>());
    resource.bsdfs->emplace(std::make_shared<bsdf::DummyBSDF>());
    resource.bsdfs->emplace(std::make_shared<FibreBSDF>());
    EXPECT_EQ(FindHairBSDF(&resource), (*resource.bsdfs)[2]);
}

TEST(HairKernel, NoCurvesMeansNoPrePassAndNoBuffers) {
    DeviceResource resource;
    resource.bsdfs = std::make_shared<Polymorphic<bsdf::BSDF>>();
    for (int i = 0; i < 2; ++i) resource.bsdfs->emplace(std::make_shared<bsdf::DummyBSDF>());
    resource.bsdfs->emplace(std::make_shared<FibreBSDF>());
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

} // namespace
} // namespace orvane
