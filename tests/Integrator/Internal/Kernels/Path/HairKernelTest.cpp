// When the hair pre-pass exists at all: only for scenes with curves and a
// hair BSDF in the BSDF table.

#include "Integrator/IntegratorOptions.h"
#include "Integrator/Internal/BSDF/DummyBSDF.h"
#include "Integrator/Internal/BSDF/Hair.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDF.h"
#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/Kernels/Path/HairKernel.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/RenderSettings.h"

#include <orvane/compute/Compute.h>

#include <gtest/gtest.h>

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
    resource.bsdfs = std::make_shared<Polymorphic<bsdf::BSDF>>();
    for (int i = 0; i < 3; ++i) resource.bsdfs->emplace(std::make_shared<bsdf::DummyBSDF>());
    EXPECT_EQ(FindHairBSDF(&resource).bsdf, nullptr) << "placeholders only";

    struct Case {
        std::vector<bool> hairAt; // per position: a HairBSDF, else a standard surface or nothing
        int expected;             // -1: none
    } cases[] = {{{false, false, true}, 2}, {{false, true, true}, 1}, {{true}, 0}, {{false, false}, -1}};
    for (const Case &c : cases) {
        resource.bsdfs->clear();
        for (size_t i = 0; i < c.hairAt.size(); ++i) {
            if (c.hairAt[i]) resource.bsdfs->emplace(std::make_shared<bsdf::HairBSDF>());
            else if (i == 0) resource.bsdfs->emplace(std::make_shared<StandardSurfaceBSDF>());
            else resource.bsdfs->emplace(std::shared_ptr<bsdf::BSDF>{});
        }
        const HairBSDFEntry found = FindHairBSDF(&resource);
        if (c.expected < 0) {
            EXPECT_EQ(found.bsdf, nullptr);
            EXPECT_EQ(found.index, 0u);
        } else {
            EXPECT_EQ(found.bsdf, (*resource.bsdfs)[static_cast<size_t>(c.expected)]) << c.expected;
            EXPECT_EQ(found.index, static_cast<uint>(c.expected));
        }
    }
}

TEST(HairKernel, NoCurvesMeansNoPrePassAndNoBuffers) {
    DeviceResource resource;
    resource.bsdfs = std::make_shared<Polymorphic<bsdf::BSDF>>();
    for (int i = 0; i < 2; ++i) resource.bsdfs->emplace(std::make_shared<bsdf::DummyBSDF>());
    resource.bsdfs->emplace(std::make_shared<bsdf::HairBSDF>());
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
