/*
 * Checks the contract between the BSDF interface, its result records and the factory that makes an
 * object from a BSDF_TYPE. The records must start at zero, because an operation that does nothing
 * hands them back as they are. A small test class is called directly to see which interface
 * defaults leave a closure alone, and is then registered with the factory for a type that has no
 * class yet. A registration outlasts the call that makes it, so at most one type is given the test
 * class.
 */
#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/BSDF/BSDFFactory.h"
#include "Integrator/Internal/BSDF/DummyBSDF.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace orvane;
using namespace orvane::bsdf;
using orvane::compute::float3;

namespace {

// A class whose only override is TransformClosure: everything else is the
// interface's default or this test's.
class MarkingBSDF final : public BSDF {
public:
    SurfaceSample SampleClosure(SamplerState &, SamplerState &, const float3 &, const SurfaceClosure *,
                                const ShaderGlobals *, SubsurfaceProfile &, bool) const override {
        SurfaceSample s;
        s.pdf = 1.0f;
        return s;
    }
    SurfaceEvaluation EvaluateClosure(const SurfaceClosure *, const float3 &, const float3 &,
                                      const SubsurfaceProfile &, const ShaderGlobals *) const override {
        return SurfaceEvaluation{};
    }
    // The closure in the test below starts with weight 1, so finding 2 there proves that a call
    // through the base class reached this override.
    void TransformClosure(const ShaderGlobals *, SurfaceClosure *closure) const override { closure->weight = 2.0f; }
};

TEST(BSDF, ResultRecordsStartAtZero) {
    const SurfaceSample s;
    EXPECT_EQ(s.pdf, 0.0f);
    EXPECT_FALSE(s.delta);
    EXPECT_FALSE(s.position_moved);
    EXPECT_EQ(s.diffuse_event, 0u);
    EXPECT_EQ(s.glossy_value.x, 0.0f);
    const SurfaceEvaluation e;
    EXPECT_EQ(e.pdf, 0.0f);
    EXPECT_EQ(e.glossy_event, 0u);
    const SubsurfaceProfile p;
    EXPECT_FALSE(p.active);
    EXPECT_EQ(p.mode, 0u);
}

TEST(BSDF, DummyAndDefaultOperationsLeaveEverythingAlone) {
    PCG32Generator g{};
    SamplerState sampler{g}, second{g};
    SurfaceClosure closure;
    closure.weight = 1.0f;
    closure.specularRoughness = 0.3f;
    const ShaderGlobals sg;
    SubsurfaceProfile profile;
    const DummyBSDF dummy;
    const SurfaceSample s = dummy.SampleClosure(sampler, second, float3{0, 0, 1}, &closure, &sg, profile, false);
    EXPECT_EQ(s.pdf, 0.0f);
    EXPECT_EQ(s.diffuse_value.x, 0.0f);
    const SurfaceEvaluation e = dummy.EvaluateClosure(&closure, float3{0, 0, 1}, float3{0, 0, 1}, profile, &sg);
    EXPECT_EQ(e.pdf, 0.0f);
    EXPECT_EQ(e.diffuse_value.y, 0.0f);

    // The interface's PathRegularization does nothing.
    const MarkingBSDF marking;
    SurfaceClosure before = closure;
    marking.PathRegularization(0.5f, compute::uint4{3u, 1u, 0u, 0u}, &closure);
    // Comparing the bytes catches a change to any field without naming the fields one by one.
    EXPECT_EQ(std::memcmp(&before, &closure, sizeof(SurfaceClosure)), 0);
    const BSDF &base = marking;
    base.TransformClosure(&sg, &closure);
    EXPECT_EQ(closure.weight, 2.0f);
}

TEST(BSDF, FactoryMapsOnlyTheKnownTypes) {
    // A value that names no type gives null and not some fallback object. Registering for such a
    // value is refused, and so is an empty creator for a known type.
    EXPECT_EQ(CreateBSDF(static_cast<BSDF_TYPE>(6)), nullptr);
    EXPECT_EQ(CreateBSDF(static_cast<BSDF_TYPE>(-1)), nullptr);
    EXPECT_FALSE(RegisterBSDF(static_cast<BSDF_TYPE>(6), [] { return std::shared_ptr<BSDF>(); }));
    EXPECT_FALSE(RegisterBSDF(BSDF_GEM, nullptr));

    // Types whose class this build holds give a new object each time; a type
    // without one gets the registered class, and only once.
    bool registered = false;
    // The bound is inclusive, because kLastBSDFType is itself a type.
    for (uint32_t t = 0; t <= kLastBSDFType; ++t) {
        const BSDF_TYPE type = static_cast<BSDF_TYPE>(t);
        std::shared_ptr<BSDF> a = CreateBSDF(type);
        if (a) {
            std::shared_ptr<BSDF> b = CreateBSDF(type);
            ASSERT_NE(b, nullptr);
            EXPECT_NE(a.get(), b.get());
            const BSDF &first = *a, &second = *b;
            // On a reference to a polymorphic class typeid gives the dynamic type, so this
            // compares the concrete classes.
            EXPECT_EQ(typeid(first), typeid(second));
            // A type that can already be created refuses a registration, so its class cannot be
            // swapped.
            EXPECT_FALSE(RegisterBSDF(type, [] { return std::shared_ptr<BSDF>(std::make_shared<MarkingBSDF>()); }));
            continue;
        }
        if (registered) continue;
        ASSERT_TRUE(RegisterBSDF(type, [] { return std::shared_ptr<BSDF>(std::make_shared<MarkingBSDF>()); }));
        // The later registration loses: the cast below still finds the class registered first.
        EXPECT_FALSE(RegisterBSDF(type, [] { return std::shared_ptr<BSDF>(std::make_shared<DummyBSDF>()); }));
        std::shared_ptr<BSDF> made = CreateBSDF(type);
        ASSERT_NE(made, nullptr);
        EXPECT_NE(dynamic_cast<MarkingBSDF *>(made.get()), nullptr);
        registered = true;
    }
}

} // namespace
