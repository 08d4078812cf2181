// The material handler over a table of graph materials: each material's
// closure, BSDF type, opacity and transmission through the handler, the
// batch form against the single-hit form, the safe default of an index
// outside the table, and parameter edits without new plans.

#include "Scene/Internal/SurfaceNodeTestSupport.h"

#include "Internal/Records/BSDFType.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDF.h"
#include "Integrator/Internal/MaterialHandler/BakedClosures.h"
#include "Integrator/Internal/MaterialHandler/DefaultJITMaterialHandler.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/ParameterBlock.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace orvane {
namespace {

using test::ExpectNear;

// Three materials in table order: 0 lambert, 1 standard_surface, 2 dielectric.
class MaterialHandlerTest : public ::testing::TestWithParam<bool> {
protected:
    MaterialHandlerTest() : settings{GetParam()} {
        ShaderNode::ResetParameterBlock();
        resource.shading.materials = std::make_shared<Polymorphic<MaterialInstance>>();

        lambert = Add("lambert", "lamb");
        lambert->SetValue("color", float3{0.5f, 0.25f, 0.0f}, false);

        standard = Add("standard_surface", "std");
        standard->SetValue("base", 0.8f, false);
        standard->SetValue("base_color", float3{0.2f, 0.4f, 0.6f}, false);
        standard->SetValue("metalness", 0.5f, false);
        standard->SetValue("specular_roughness", 0.35f, false);
        standard->SetValue("emission", 2.0f, false);
        standard->SetValue("emission_color", float3{0.5f, 0.25f, 1.0f}, false);
        standard->SetValue("subsurface_radius", float3{1.0f, 2.0f, 3.0f}, false);
        standard->SetValue("subsurface_scale", 0.5f, false);
        standard->SetValue("opacity", float3{0.25f, 0.25f, 0.25f}, false);
        standard->SetValue("transmission", 0.5f, false);
        standard->SetValue("transmission_depth", 1.5f, false);

        Add("dielectric", "glass");
    }

    GraphNode *Add(const std::string &token, const std::string &name) {
        std::shared_ptr<GraphMaterial> material = GraphMaterial::Create(name);
        GraphNode *root = material->CreateNode(token, "s").get();
        material->SetRoot("s");
        materials.push_back(material);
        resource.shading.materialIndices[name] =
            resource.shading.materials->emplace(material->CreateInstance(&resource, material));
        return root;
    }

    std::unique_ptr<MaterialHandler> Create() {
        compute::Device device;
        compute::Stream stream;
        return MaterialHandler::Create(device, stream, &resource);
    }

    // A handler of the fixture's table and one more graph, a lambert whose
    // colour is the output of node `name` of the graph (the fixture's table
    // stays as it was).
    std::unique_ptr<MaterialHandler> CreateWithReader(const std::string &name,
                                                      const std::shared_ptr<GraphMaterial> &graph) {
        graph->CreateNode("lambert", "s");
        graph->ConnectNodes("s", "color", name, "out");
        graph->SetRoot("s");
        materials.push_back(graph);
        auto table = std::make_shared<Polymorphic<MaterialInstance>>(*resource.shading.materials);
        table->emplace(graph->CreateInstance(&resource, graph));
        const auto before = resource.shading.materials;
        resource.shading.materials = table;
        std::unique_ptr<MaterialHandler> handler = Create();
        resource.shading.materials = before;
        return handler;
    }

    test::ScopedSettings settings;
    DeviceResource resource;
    std::vector<std::shared_ptr<GraphMaterial>> materials;
    GraphNode *lambert = nullptr;
    GraphNode *standard = nullptr;
    ShaderGlobals sg = test::Hit();
};

TEST_P(MaterialHandlerTest, ClosureAndBSDFTypeOfEachMaterial) {
    const auto handler = Create();
    ASSERT_EQ(handler->MaterialCount(), 3u);

    SurfaceClosure lamb;
    EXPECT_EQ(handler->FillSurfaceClosure(0u, sg, float2{0.3f, 0.7f}, lamb), BSDF_STANDARD_SURFACE);
    EXPECT_EQ(lamb.weight, 1.0f);
    ExpectNear(lamb.baseColor, float3{1.0f, 0.5f, 0.0f}, "lambert base colour");
    ExpectNear(lamb.specularBaseSubsurface, float3{0.0f, 0.5f, 0.0f}, "lambert lobe weights");
    ExpectNear(lamb.normal, sg.normal, "lambert normal");
    EXPECT_TRUE(lamb.solid);

    SurfaceClosure s;
    EXPECT_EQ(handler->FillSurfaceClosure(float2{}, sg, 1u, &s), BSDF_STANDARD_SURFACE);
    EXPECT_EQ(s.weight, 1.0f);
    ExpectNear(s.baseColor, float3{0.2f, 0.4f, 0.6f}, "base colour");
    ExpectNear(s.specularBaseSubsurface, float3{1.0f, 0.8f, 0.0f}, "specular/base/subsurface");
    ExpectNear(s.metalnessTransmissionSheen, float3{0.5f, 0.5f, 0.0f}, "metalness/transmission/sheen");
    ExpectNear(s.specularRoughness, 0.35f, "specular roughness");
    ExpectNear(s.emission, float3{1.0f, 0.5f, 2.0f}, "emission");
    ExpectNear(s.subsurfaceRadius, float3{0.5f, 1.0f, 1.5f}, "subsurface radius");
    EXPECT_TRUE(s.solid);

    SurfaceClosure glass;
    EXPECT_EQ(handler->FillSurfaceClosure(2u, sg, float2{}, glass), BSDF_MULTISCATTER_DIELECTRIC);
}

TEST_P(MaterialHandlerTest, OpacityAndTransmission) {
    const auto handler = Create();
    ExpectNear(handler->EvaluateOpacity(1u, sg, float2{}), float3{0.25f, 0.25f, 0.25f}, "opacity");
    ExpectNear(handler->EvaluateOpacity(1u, sg, float2{}, true), float3{0.25f, 0.25f, 0.25f}, "shadow opacity");
    TransmissionClosure t;
    handler->FillTransmissionClosure(1u, sg, float2{}, t);
    ExpectNear(t.transmissionDepth, 1.5f, "transmission depth");
    ExpectNear(t.transmissionIOR, 1.5f, "transmission IOR");
    ExpectNear(t.roughness, 0.35f, "transmission roughness");
}

TEST_P(MaterialHandlerTest, IndexOutsideTableTakesSafeDefault) {
    const auto handler = Create();
    for (const uint index : {3u, 1000u, 0xffffffffu}) {
        SCOPED_TRACE(index);
        SurfaceClosure c = test::JunkClosure();
        EXPECT_EQ(handler->FillSurfaceClosure(index, sg, float2{}, c), 0u);
        test::ExpectClosure(c, test::JunkClosure());
        ExpectNear(handler->EvaluateOpacity(index, sg, float2{}), float3{1.0f, 1.0f, 1.0f}, "opacity");
        TransmissionClosure t = test::JunkTransmission();
        handler->FillTransmissionClosure(index, sg, float2{}, t);
        test::ExpectTransmission(t, test::JunkTransmission());

        SurfaceClosure batchClosure = test::JunkClosure();
        SurfaceClosure *closures[] = {&batchClosure};
        const ShaderGlobals *globals[] = {&sg};
        uint types[] = {77u};
        PlanWorkspace workspace;
        handler->FillSurfaceClosures(index, MaterialBatch{1, globals, nullptr, closures, types}, workspace);
        EXPECT_EQ(types[0], 0u);
        test::ExpectClosure(batchClosure, test::JunkClosure());
    }
}

// A table of one material shades every hit with it, whatever the index.
TEST_P(MaterialHandlerTest, SingleMaterialServesEveryIndex) {
    resource.shading.materials = std::make_shared<Polymorphic<MaterialInstance>>();
    resource.shading.materialIndices.clear();
    Add("dielectric", "only");
    const auto handler = Create();
    SurfaceClosure c;
    EXPECT_EQ(handler->FillSurfaceClosure(5u, sg, float2{}, c), BSDF_MULTISCATTER_DIELECTRIC);
}

TEST_P(MaterialHandlerTest, BatchMatchesSingleHits) {
    const auto handler = Create();
    constexpr uint32_t n = 70; // more than one run of the plan's largest batch
    std::vector<ShaderGlobals> hits(n);
    std::vector<SurfaceClosure> closures(n);
    std::vector<SurfaceClosure *> closurePtrs(n);
    std::vector<const ShaderGlobals *> globalPtrs(n);
    std::vector<float2> u(n);
    std::vector<uint> types(n, 99u);
    for (uint32_t i = 0; i < n; ++i) {
        hits[i] = test::Hit(0, 0, i % 3 == 0);
        hits[i].normal = normalize(float3{0.1f * i, 1.0f, 0.5f});
        u[i] = float2{i / float(n), 0.5f};
        closurePtrs[i] = &closures[i];
        globalPtrs[i] = &hits[i];
    }
    PlanWorkspace workspace;
    handler->FillSurfaceClosures(1u, MaterialBatch{n, globalPtrs.data(), u.data(), closurePtrs.data(), types.data()},
                                 workspace);
    for (uint32_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        SurfaceClosure single;
        EXPECT_EQ(types[i], handler->FillSurfaceClosure(1u, hits[i], u[i], single));
        test::ExpectClosure(closures[i], single);
    }
}

// A value edit reaches the next run through a refresh of the parameter block,
// with the plans built before the edit. With jit on, unlinked inputs are plan
// constants: the plans keep the value they were built with until new plans
// are made.
TEST_P(MaterialHandlerTest, ParameterEditWithoutNewPlans) {
    const auto handler = Create();
    const float3 built = handler->EvaluateOpacity(1u, sg, float2{});
    standard->SetValue("opacity", float3{0.5f, 0.75f, 1.0f}, false);
    compute::Stream stream;
    EXPECT_TRUE(handler->RefreshParameters(stream));
    if (GetParam()) {
        ExpectNear(handler->EvaluateOpacity(1u, sg, float2{}), built, "jit keeps the built opacity");
        return;
    }
    ExpectNear(handler->EvaluateOpacity(1u, sg, float2{}), float3{0.5f, 0.75f, 1.0f}, "edited opacity");

    // The same through the resource's device block.
    compute::Device device;
    resource.shading.parameterBlock =
        std::make_shared<compute::ByteBuffer>(device.create_byte_buffer(parameterBlockBytes));
    standard->SetValue("base_color", float3{0.9f, 0.1f, 0.3f}, false);
    EXPECT_TRUE(handler->RefreshParameters(stream));
    SurfaceClosure c;
    handler->FillSurfaceClosure(1u, sg, float2{}, c);
    ExpectNear(c.baseColor, float3{0.9f, 0.1f, 0.3f}, "edited base colour");
}

// Building again for the same table keeps the plans (and so adds nothing to
// the parameter block); a new table gets new plans.
TEST_P(MaterialHandlerTest, BuildAgain) {
    const auto handler = Create();
    const size_t bytes = ShaderNode::Parameters().Size();
    compute::Device device;
    compute::Stream stream;
    handler->Build(device, stream, &resource);
    EXPECT_EQ(ShaderNode::Parameters().Size(), bytes);
    EXPECT_EQ(handler->MaterialCount(), 3u);

    auto table = std::make_shared<Polymorphic<MaterialInstance>>();
    table->emplace(materials[2]->CreateInstance(&resource, materials[2]));
    resource.shading.materials = table;
    handler->Build(device, stream, &resource);
    ASSERT_EQ(handler->MaterialCount(), 1u);
    SurfaceClosure c;
    EXPECT_EQ(handler->FillSurfaceClosure(0u, sg, float2{}, c), BSDF_MULTISCATTER_DIELECTRIC);
}

// The closures filled once for every hit: the lambert of unlinked inputs is
// baked, and its copy for a hit is what its plan fills for that hit from a
// fresh closure (as the kernels hand one over), in any facing and frame; a
// lambert whose colour reads the hit, the standard surface and the
// dielectric run their plans. A parameter edit reaches the copy through the
// refresh as it reaches the plan.
TEST_P(MaterialHandlerTest, BakesOnlyTheClosuresThatAreTheSameAtEveryHit) {
    std::shared_ptr<GraphMaterial> graph = GraphMaterial::Create("uv_lambert");
    graph->CreateNode("shader_globals", "g")->SetValue("type", 0, false);
    const auto handler = CreateWithReader("g", graph);
    const BakedClosures *baked = handler->Baked();
    ASSERT_NE(baked, nullptr);
    EXPECT_TRUE(baked->AnyBaked());
    std::vector<ShaderGlobals> hits{test::Hit(), test::Hit(0, 2, true)};
    hits[1].normal = normalize(float3{0.3f, -0.8f, 0.5f});
    hits[1].uv = float2{0.9f, 0.1f};
    auto expectCopies = [&](const char *when) {
        for (uint m = 0; m < 4u; ++m)
            for (size_t h = 0; h < hits.size(); ++h) {
                SCOPED_TRACE(testing::Message() << when << ", material " << m << ", hit " << h);
                SurfaceClosure planned{}, copied{};
                planned.weight = copied.weight = 1.0f;
                const uint type = handler->FillSurfaceClosure(m, hits[h], float2{0.4f, 0.6f}, planned);
                uint copiedType = 77u;
                const bool isBaked = baked->Fill(m, hits[h], copied, copiedType);
                EXPECT_EQ(isBaked, m == 0u);
                if (!isBaked) {
                    EXPECT_EQ(copiedType, 77u) << "untouched";
                    continue;
                }
                EXPECT_EQ(copiedType, type);
                test::ExpectClosure(copied, planned);
            }
    };
    expectCopies("as built");
    lambert->SetValue("color", float3{0.1f, 0.2f, 0.4f}, false);
    compute::Stream stream;
    EXPECT_TRUE(handler->RefreshParameters(stream));
    expectCopies("after an edit");
    SurfaceClosure c{};
    uint type = 0;
    ASSERT_TRUE(baked->Fill(0u, sg, c, type));
    ExpectNear(c.baseColor, GetParam() ? float3{1.0f, 0.5f, 0.0f} : float3{0.25f, 0.5f, 1.0f},
               GetParam() ? "jit keeps the built colour" : "the edited colour");
}

// A baked lambert's closure transformed at the bake by its BSDF is, for a
// hit, what that BSDF's transform of the hit's copy gives; a hit whose view
// is not a number, or another BSDF object than the one of the bake, takes
// the plan's closure to transform itself.
TEST_P(MaterialHandlerTest, BakedClosuresAreTransformedOnceByTheirBSDF) {
    for (const bool compensated : {false, true}) {
        SCOPED_TRACE(compensated ? "compensated diffuse" : "plain diffuse");
        auto bsdfs = std::make_shared<Polymorphic<bsdf::BSDF>>();
        bsdfs->emplace(std::make_shared<StandardSurfaceBSDF>(compensated));
        resource.shading.bsdfs = bsdfs;
        const auto handler = Create();
        const BakedClosure *baked = handler->Baked()->Find(0u);
        ASSERT_NE(baked, nullptr);
        ASSERT_EQ(baked->bsdfType, 0u);
        const bsdf::BSDF *b = (*bsdfs)[0];
        const StandardSurfaceBSDF other{compensated};
        std::vector<ShaderGlobals> hits{test::Hit(), test::Hit(0, 2, true), test::Hit()};
        hits[1].normal = normalize(float3{0.3f, -0.8f, 0.5f});
        hits[2].rayDirection = float3{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f};
        for (size_t h = 0; h < hits.size(); ++h) {
            SCOPED_TRACE(testing::Message() << "hit " << h);
            SurfaceClosure expected{};
            uint type = 0;
            ASSERT_TRUE(handler->Baked()->Fill(0u, hits[h], expected, type));
            b->TransformClosure(&hits[h], &expected);
            for (const bsdf::BSDF *with : {b, static_cast<const bsdf::BSDF *>(&other)}) {
                bool transformed = true;
                SurfaceClosure copy = baked->For(with, hits[h], transformed);
                EXPECT_EQ(transformed, with == b && h != 2u);
                BakedClosures::Place(hits[h], copy);
                if (!transformed) with->TransformClosure(&hits[h], &copy);
                test::ExpectClosure(copy, expected);
            }
        }
    }
}

TEST_P(MaterialHandlerTest, EmptyTable) {
    resource.shading.materials.reset();
    const auto handler = Create();
    EXPECT_EQ(handler->MaterialCount(), 0u);
    SurfaceClosure c = test::JunkClosure();
    EXPECT_EQ(handler->FillSurfaceClosure(0u, sg, float2{}, c), 0u);
    test::ExpectClosure(c, test::JunkClosure());
}

// Whether a kernel may choose the light only after filling the closure: a
// graph that reads the light sample (the shader globals' light cosine) says
// so; other graphs, other quantities of the shader globals included, do not.
TEST_P(MaterialHandlerTest, ReadsTheLightSampleOnlyWhereAGraphDoes) {
    EXPECT_FALSE(Create()->ReadsLightSample());
    for (const int type : {0, 4, 7, 10}) {
        SCOPED_TRACE(testing::Message() << "shader globals type " << type);
        std::shared_ptr<GraphMaterial> lit = GraphMaterial::Create("lit" + std::to_string(type));
        lit->CreateNode("shader_globals", "g")->SetValue("type", type, false);
        EXPECT_EQ(CreateWithReader("g", lit)->ReadsLightSample(), type >= 7);
    }
}

// Whether a kernel must fill the hit's uvs: a table of graphs says so where
// one of its graphs reads them (each node that reads the hit's uv or its
// texture footprint), not for graphs that read other quantities of the hit.
// A handler that also shades with code of its own, not plans, reads
// everything.
TEST_P(MaterialHandlerTest, ReadsTheUvsOnlyWhereAGraphDoes) {
    const auto planOnly = [](const MaterialHandler &h) {
        return dynamic_cast<const DefaultJITMaterialHandler *>(&h) != nullptr;
    };
    {
        const auto handler = Create();
        if (planOnly(*handler)) EXPECT_EQ(handler->RecordReads() & kRecordUV, 0u) << "lambert, standard, dielectric";
        else EXPECT_EQ(handler->RecordReads(), kRecordAll);
    }
    struct Reader {
        const char *token;
        std::vector<std::pair<const char *, int>> ints;
        std::vector<std::pair<const char *, float>> floats;
        bool readsUV;
    };
    const Reader readers[] = {
        {"shader_globals", {{"type", 0}}, {}, true},
        {"shader_globals", {{"type", 1}}, {}, false},  // position
        {"shader_globals", {{"type", 12}}, {}, false}, // tangent
        {"tex2d", {}, {}, true},
        {"noise2d", {{"mode", 0}}, {}, true},
        {"noise2d", {{"mode", 4}, {"dimension", 2}}, {}, true},
        {"noise2d", {{"mode", 3}}, {}, false}, // simplex over the object position
        {"ramp", {{"mode", 0}}, {{"pos_0", 0.0f}, {"pos_1", 1.0f}}, true},
        {"ramp", {{"mode", 5}}, {{"pos_0", 0.0f}, {"pos_1", 1.0f}}, false}, // its own input
        {"ray_traced", {}, {}, true},
    };
    int n = 0;
    for (const Reader &r : readers) {
        SCOPED_TRACE(testing::Message() << r.token << " " << n);
        std::shared_ptr<GraphMaterial> graph = GraphMaterial::Create("reader" + std::to_string(n++));
        GraphNode *node = graph->CreateNode(r.token, "g").get();
        ASSERT_NE(node, nullptr);
        for (const auto &[name, value] : r.ints) node->SetValue(name, value, false);
        for (const auto &[name, value] : r.floats) node->SetValue(name, value, false);
        const auto handler = CreateWithReader("g", graph);
        if (planOnly(*handler)) EXPECT_EQ((handler->RecordReads() & kRecordUV) != 0u, r.readsUV);
        else EXPECT_EQ(handler->RecordReads(), kRecordAll);
    }
}

INSTANTIATE_TEST_SUITE_P(Jit, MaterialHandlerTest, ::testing::Bool());

} // namespace
} // namespace orvane
