// The uniform surface evaluator gives exactly what the hit's BSDF gives for
// the same closure, directions and sampler states; every evaluator type
// yields an evaluator.

#include "Integrator/Internal/BSDF/BSDFFactory.h"
#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/IntegratorTestSupport.h"
#include "Integrator/IntegratorOptions.h"
#include "Integrator/Internal/SurfaceEvaluator/FocalGuidingEvaluator.h"
#include "Integrator/Internal/SurfaceEvaluator/GuidedEvaluator.h"
#include "Integrator/Internal/SurfaceEvaluator/NASGGuidedEvaluator.h"
#include "Integrator/Internal/SurfaceEvaluator/PolynomialG3DEvaluator.h"
#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"
#include "Integrator/Internal/SurfaceEvaluator/UniformEvaluator.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/RenderSettings.h"
#include "Internal/Support/LogCapture.h"
#include "Internal/Support/TempFolder.h"

#include <orvane/compute/Device.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>

namespace orvane {
namespace {

using compute::float3;

// Compares bytes, not values: 0.0f and -0.0f differ here although == calls them equal, and a NaN
// matches a NaN of the same bits.
bool SameBits(const void *a, const void *b, size_t n) { return std::memcmp(a, b, n) == 0; }

// The vectors are compared over 12 bytes, the three floats x, y and z, so padding behind them
// can't make equal vectors differ. The pdf goes through ==, so a NaN pdf fails even when both
// samples hold it.
void ExpectSameSample(const SurfaceSample &a, const SurfaceSample &e) {
    EXPECT_TRUE(SameBits(&a.diffuse_value, &e.diffuse_value, 12));
    EXPECT_TRUE(SameBits(&a.glossy_value, &e.glossy_value, 12));
    EXPECT_EQ(a.diffuse_event, e.diffuse_event);
    EXPECT_EQ(a.glossy_event, e.glossy_event);
    EXPECT_TRUE(SameBits(&a.wi, &e.wi, 12));
    EXPECT_EQ(a.pdf, e.pdf);
    EXPECT_EQ(a.delta, e.delta);
}

// The same exact match as for samples, without wi and delta: the direction of an evaluation is the
// caller's input.
void ExpectSameEvaluation(const SurfaceEvaluation &a, const SurfaceEvaluation &e) {
    EXPECT_TRUE(SameBits(&a.diffuse_value, &e.diffuse_value, 12));
    EXPECT_TRUE(SameBits(&a.glossy_value, &e.glossy_value, 12));
    EXPECT_EQ(a.diffuse_event, e.diffuse_event);
    EXPECT_EQ(a.glossy_event, e.glossy_event);
    EXPECT_EQ(a.pdf, e.pdf);
}

// A surface facing +z with one standard-surface BSDF, shared by the tests that call
// EvaluateSurface. That BSDF is entry 0 of the resource's list, so 0 is the one index that finds a
// BSDF.
class UniformEvaluatorTest : public ::testing::Test {
protected:
    // The shading frame and the closure's inputs are filled in before TransformClosure gets
    // pointers to both. A field set after that call would miss the transform.
    UniformEvaluatorTest() {
        resource.shading.bsdfs = std::make_shared<Polymorphic<bsdf::BSDF>>();
        resource.shading.bsdfs->emplace(bsdf::CreateBSDF(BSDF_STANDARD_SURFACE));
        sg.normal = sg.geometricNormal = float3{0.0f, 0.0f, 1.0f};
        sg.tangent = float3{1.0f, 0.0f, 0.0f};
        // Points into the surface and is the exact negative of the wo (0, 0.6, 0.8) used below;
        // its length is 1, as 0.36 + 0.64 = 1.
        sg.rayDirection = float3{0.0f, -0.6f, -0.8f};
        closure.weight = 1.0f;
        closure.normal = sg.normal;
        closure.baseColor = float3{0.8f, 0.5f, 0.2f};
        closure.specularBaseSubsurface = float3{1.0f, 1.0f, 0.0f};
        closure.specularColor = float3{1.0f, 1.0f, 1.0f};
        closure.specularRoughness = 0.4f;
        closure.specularIOR = 1.5f;
        closure.coatRoughness = 0.1f;
        closure.solid = true;
        (*resource.shading.bsdfs)[0]->TransformClosure(&sg, &closure);
    }

    compute::Device device;
    DeviceResource resource;
    ShaderGlobals sg;
    SurfaceClosure closure;
};

// Each type is run against direct calls on the same BSDF with copies of the same sampler states,
// so the results have to match exactly and no tolerance is needed.
TEST_F(UniformEvaluatorTest, RecordsTheBSDFsOwnEvaluationAndSample) {
    EvaluatorPathState guidePath;
    // The NASG-guided evaluator and unknown types behave as the uniform one.
    for (const uint32_t type : {0u, 4u, 5u, 0xffffffffu}) {
        SCOPED_TRACE(type);
        const auto evaluator = SurfaceEvaluator::Create(static_cast<SurfaceEvaluatorType>(type), device);
        const bsdf::BSDF &b = *(*resource.shading.bsdfs)[0];
        const float3 wo{0.0f, 0.6f, 0.8f};
        // All three directions have z > 0, the side of the normal and of wo, so a reflecting
        // closure has a positive pdf for each.
        const float3 lights[] = {{0.0f, 0.0f, 1.0f}, {0.48f, 0.0f, 0.877496f}, {-0.3f, -0.4f, 0.866025f}};
        uint32_t seed = 1;
        for (const float3 &wi : lights) {
            // The two samplers get different seeds, 1 and 2 for the first direction, then 3 and 4,
            // then 5 and 6. The count restarts for every type, so all types see the same states.
            SamplerState lcg{LCGGenerator{seed++, {}}}, path{LCGGenerator{seed++, {}}};
            // Must be copied before EvaluateSurface draws from the originals; later copies would
            // start the direct calls further along the sequence.
            SamplerState lcgCopy = lcg, pathCopy = path;
            // One profile for each route, so that nothing written to it by the evaluator reaches
            // the direct calls.
            SubsurfaceProfile profile, profileCopy;
            SurfaceSample sample;
            SurfaceEvaluation evaluation;
            evaluator->EvaluateSurface(&resource, closure, sg, wi, wo, lcg, path, 0u, profile, sample, evaluation,
                                       guidePath);

            // Takes no sampler, so the draws compared at the end come from SampleClosure alone.
            const SurfaceEvaluation e = b.EvaluateClosure(&closure, wi, wo, profileCopy, &sg);
            // Here the path sampler comes first and the lcg second, the reverse of their order in
            // EvaluateSurface. Both have the same type, so swapping them would compile and compare
            // different random numbers.
            const SurfaceSample s = b.SampleClosure(pathCopy, lcgCopy, wo, &closure, &sg, profileCopy, false);
            ExpectSameEvaluation(evaluation, e);
            ExpectSameSample(sample, s);
            // Without this, two evaluations that are both zero would agree and the comparison
            // would show nothing.
            EXPECT_GT(evaluation.pdf, 0.0f);
            // Both samplers advanced exactly as in the direct calls.
            EXPECT_EQ(lcg.get1D(), lcgCopy.get1D());
            EXPECT_EQ(path.get1D(), pathCopy.get1D());
        }
    }
}

// Index 4 lies past the single BSDF of the fixture. The pdfs are preset to 7 and 9, and finding
// them unchanged shows that the evaluator wrote neither record's pdf; two different values also
// reveal a mix-up between the records.
TEST_F(UniformEvaluatorTest, MissingBSDFLeavesRecords) {
    EvaluatorPathState guidePath;
    const auto evaluator = SurfaceEvaluator::Create(SURFACE_EVALUATOR_UNIFORM, device);
    SamplerState lcg{LCGGenerator{3, {}}}, path{LCGGenerator{4, {}}};
    SubsurfaceProfile profile;
    SurfaceSample sample;
    sample.pdf = 7.0f;
    SurfaceEvaluation evaluation;
    evaluation.pdf = 9.0f;
    const float3 w{0.0f, 0.0f, 1.0f};
    evaluator->EvaluateSurface(&resource, closure, sg, w, w, lcg, path, 4u, profile, sample, evaluation, guidePath);
    EXPECT_EQ(sample.pdf, 7.0f);
    EXPECT_EQ(evaluation.pdf, 9.0f);
}

TEST(SurfaceEvaluatorCreate, EveryTypeGivesAnEvaluator) {
    compute::Device device;
    for (uint32_t type : {0u, 1u, 2u, 3u, 4u, 5u, 0xffffffffu})
        EXPECT_NE(SurfaceEvaluator::Create(static_cast<SurfaceEvaluatorType>(type), device), nullptr) << type;
}

// Names the exact dynamic class: typeid on a reference to a polymorphic object looks through the
// base type, and a class derived from one of those listed would not match it but give its own
// implementation-defined name. Null is answered first because it must not be dereferenced.
std::string ClassOf(const SurfaceEvaluator *e) {
    if (e == nullptr) return "none";
    const SurfaceEvaluator &r = *e;
    return typeid(r) == typeid(UniformEvaluator)        ? "uniform"
           : typeid(r) == typeid(GuidedEvaluator)       ? "guided"
           : typeid(r) == typeid(FocalGuidingEvaluator) ? "focal"
           : typeid(r) == typeid(PG3DEvaluator)         ? "g3d"
           : typeid(r) == typeid(NASGGuidedEvaluator)   ? "nasg"
                                                        : typeid(r).name();
}

TEST(SurfaceEvaluatorCreate, EachTypeGivesItsClassWithoutFallingBack) {
    compute::Device &device = test::IntegratorTestDevice();
    const std::pair<uint32_t, const char *> cases[] = {{0u, "uniform"}, {1u, "guided"}, {2u, "focal"}, {3u, "g3d"},
                                                       {4u, "nasg"},    {5u, "uniform"}, {0xffffffffu, "uniform"}};
    for (const auto &[type, expected] : cases) {
        // A new capture for each type, so a message logged for one can't fail the next.
        test::LogCapture log;
        const auto e = SurfaceEvaluator::Create(static_cast<SurfaceEvaluatorType>(type), device);
        EXPECT_EQ(ClassOf(e.get()), expected) << type;
        EXPECT_EQ(log.Text().find("not available"), std::string::npos) << type;
    }
}

// The "renderer.ini" value chooses the evaluator at every component set-up;
// "NASGGuided" only on the "cuda" backend.
using SurfaceEvaluatorChoice = test::LibraryFolderTest;
// Every ini text is tried on both backends, and the evaluator is read back from a fully set-up
// integrator instead of from Create, so the path from the file to the choice is covered too.
TEST_F(SurfaceEvaluatorChoice, RendererIniValueAndBackendPickTheEvaluator) {
    test::AOVLayout layout(2, 2);
    layout.Register("beauty");
    layout.Finish();
    compute::Device cpu{"cpu", compute::DeviceConfig{}};
    test::LogCapture quiet; // the "cuda" device warns that it runs on the CPU
    compute::Device cuda{"cuda", compute::DeviceConfig{}};
    struct Case {
        const char *ini;
        const char *onCpu;
        const char *onCuda;
    };
    // The empty text gives the uniform evaluator, and so does "guiding" in lower case: names match
    // by exact case, and a name that doesn't match falls back without an error.
    const Case cases[] = {
        {"", "uniform", "uniform"},
        {"SurfaceEvaluator = Guiding\n", "guided", "guided"},
        {"SurfaceEvaluator = Focal\n", "focal", "focal"},
        {"SurfaceEvaluator = G3D\n", "g3d", "g3d"},
        {"SurfaceEvaluator = NASGGuided\n", "uniform", "nasg"},
        {"SurfaceEvaluator = guiding\n", "uniform", "uniform"},
        {"SurfaceEvaluator = Uniform\n", "uniform", "uniform"},
    };
    for (const Case &c : cases) {
        // Written before the integrator is set up, since the set-up is what picks up the value.
        WriteIni(c.ini);
        for (compute::Device *device : {&cpu, &cuda}) {
            // A new integrator for each pair, so an evaluator chosen for the previous row can't be
            // mistaken for this one's.
            IntegratorImpl integrator{device};
            // The same 2 x 2 size as the AOV layout passed to CompileShaders.
            integrator.Resize(device, compute::uint2{2, 2}, false);
            integrator.CompileShaders(*device, layout.resource.get(), IntegratorOptions::From(RenderSettings{}));
            EXPECT_EQ(ClassOf(integrator.GetSurfaceEvaluator()), device == &cpu ? c.onCpu : c.onCuda)
                << c.ini << " on " << device->backend_name();
        }
    }
}

} // namespace
} // namespace orvane
