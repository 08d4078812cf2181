// The uber material handler against the per-material handler on plain
// standard-surface materials, its own simplifications (clamped colors,
// texture slots that replace, UDIM tile tables), the materials it leaves to
// their own plans, parameter edits without new plans, the safe default of a
// tag outside the table, and the factory's choice by material count.

#include "Scene/Internal/SurfaceNodeTestSupport.h"

#include "Integrator/Internal/MaterialHandler/DefaultJITMaterialHandler.h"
#include "Integrator/Internal/MaterialHandler/GraphMaterialInstance.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Integrator/Internal/MaterialHandler/UberMaterialBuild.h"
#include "Integrator/Internal/MaterialHandler/UberMaterialHandler.h"
#include "Internal/NodeRegistry.h"
#include "Internal/Support/LogCapture.h"
#include "Internal/Utility/ColorTransform.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/GraphGeometryMaterial.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/ShaderNode.h"
#include "Support/Concat.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace orvane {
namespace {

using test::ExpectNear;

void ExpectSlot(compute::int2 actual, compute::int2 expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
}

class MaterialTable {
public:
    MaterialTable() { resource.shading.materials = std::make_shared<Polymorphic<MaterialInstance>>(); }

    // A standard_surface material "m<i>" with in-range parameters that vary
    // with i.
    GraphMaterial &AddStandard(int i) {
        GraphMaterial &m = Add(test::Numbered("m", i));
        GraphNode &s = *m.CreateNode("standard_surface", "s");
        const float t = static_cast<float>(i % 17) / 17.0f;
        s.SetValue("base", 0.5f + 0.5f * t, false);
        s.SetValue("base_color", float3{t, 1.0f - t, 0.5f * t}, false);
        s.SetValue("metalness", t * t, false);
        s.SetValue("specular_roughness", 0.1f + 0.8f * t, false);
        s.SetValue("specular_IOR", 1.2f + t, false);
        s.SetValue("specular_color", float3{1.0f, 0.9f, t}, false);
        s.SetValue("transmission", 0.3f * t, false);
        s.SetValue("transmission_color", float3{0.2f, t, 0.4f}, false);
        s.SetValue("transmission_depth", t, false);
        s.SetValue("subsurface", 0.2f * t, false);
        s.SetValue("subsurface_color", float3{0.9f, 0.3f, t}, false);
        s.SetValue("subsurface_radius", float3{1.0f, 2.0f, 3.0f * t}, false);
        s.SetValue("subsurface_scale", 0.5f + t, false);
        s.SetValue("sheen", 0.1f * t, false);
        s.SetValue("sheen_color", float3{t, 0.5f, 0.25f}, false);
        s.SetValue("coat", 0.5f * t, false);
        s.SetValue("coat_roughness", 0.05f + t, false);
        s.SetValue("emission", t, false);
        s.SetValue("emission_color", float3{0.5f, t, 1.0f}, false);
        s.SetValue("specular_anisotropy", 0.25f * t, false);
        s.SetValue("thin_walled", i % 3 == 0 ? 1 : 0, false);
        m.SetRoot("s");
        return m;
    }

    GraphMaterial &Add(const std::string &name) {
        std::shared_ptr<GraphMaterial> material = GraphMaterial::Create(name);
        materials.push_back(material);
        return *material;
    }

    // Instances of every material added, in order.
    void Instantiate() {
        for (const auto &m : materials)
            resource.shading.materialIndices[m->Name()] =
                resource.shading.materials->emplace(m->CreateInstance(&resource, m));
    }

    template <typename Handler>
    std::unique_ptr<Handler> Build() {
        auto handler = std::make_unique<Handler>();
        compute::Device device;
        compute::Stream stream;
        handler->Build(device, stream, &resource);
        return handler;
    }

    DeviceResource resource;
    std::vector<std::shared_ptr<GraphMaterial>> materials;
};

class UberMaterialHandlerTest : public ::testing::TestWithParam<bool> {
protected:
    UberMaterialHandlerTest() : settings{GetParam()} { ShaderNode::ResetParameterBlock(); }
    test::ScopedSettings settings;
    MaterialTable table;
};

// Plain standard-surface materials with in-range values: the uber records
// give the closures the compiled graphs give, at every shading point. A
// material with another node keeps its plan and is announced.
TEST_P(UberMaterialHandlerTest, AgreesWithPerMaterialPlans) {
    constexpr int kMaterials = 12;
    for (int i = 0; i < kMaterials; ++i) table.AddStandard(i);
    GraphMaterial &mixed = table.AddStandard(kMaterials);
    mixed.CreateNode("arithmetic", "a")->SetValue("mode", 6, false);
    mixed.RootNode()->Connect("base_color", "a", "out");
    table.Instantiate();

    const auto jit = table.Build<DefaultJITMaterialHandler>();
    std::string printed;
    const auto uber = [&] {
        test::LogCapture log;
        auto built = table.Build<UberMaterialHandler>();
        printed = log.Text();
        return built;
    }();
    EXPECT_EQ(printed, std::to_string(kMaterials) + " is not uber material!\n");
    EXPECT_EQ(uber->NonUberMaterials(), std::vector<int>{kMaterials});

    for (uint tag = 0; tag <= kMaterials; ++tag)
        for (int p = 0; p < test::kGridPoints; p += 7) {
            SCOPED_TRACE(testing::Message() << "material " << tag << " point " << p);
            ShaderGlobals sg = test::GridPoint(p);
            sg.backFacing = p % 2 == 1;
            SurfaceClosure a = test::JunkClosure(), b = test::JunkClosure();
            a.weight = b.weight = 1.0f;
            EXPECT_EQ(jit->FillSurfaceClosure(float2{0.3f, 0.6f}, sg, tag, &a),
                      uber->FillSurfaceClosure(float2{0.3f, 0.6f}, sg, tag, &b));
            // The graph path also rewrites the members it does not own the same
            // way; the uber path leaves them, so compare from the same start.
            test::ExpectClosure(b, a);
            ExpectNear(uber->EvaluateOpacity(tag, sg, float2{}), jit->EvaluateOpacity(tag, sg, float2{}), "opacity");
        }
}

// What the uber path does differently from the graph, by design.
TEST_P(UberMaterialHandlerTest, ClampsColorsAndIgnoresLinks) {
    GraphMaterial &m = table.AddStandard(1);
    GraphNode &s = *m.RootNode();
    s.SetValue("base_color", float3{1.5f, 0.5f, -0.2f}, false);
    s.SetValue("specular_color", float3{2.0f, -1.0f, 0.5f}, false);
    s.SetValue("transmission_scatter", float3{0.7f, 0.7f, 0.7f}, false);
    s.SetValue("thin_walled", 1, false);
    // A texture link on an input without a texture slot is ignored; the
    // normal link acts only through a registered texture (none here).
    m.CreateNode("tex2d", "t")->SetValue("texture", std::string{"rough.png"}, false);
    s.Connect("specular_color", "t", "out");
    s.Connect("normal", "t", "out");
    table.Instantiate();
    ASSERT_TRUE(IsUberMaterial(*(*table.resource.shading.materials)[0]));

    const auto uber = table.Build<UberMaterialHandler>();
    const ShaderGlobals sg = test::Hit();
    SurfaceClosure c;
    EXPECT_EQ(uber->FillSurfaceClosure(0u, sg, float2{}, c), 0u);
    ExpectNear(c.baseColor, float3{1.0f, 0.5f, 0.0f}, "clamped base colour");
    ExpectNear(c.specularColor, float3{1.0f, 0.0f, 0.5f}, "stored, clamped specular colour");
    ExpectNear(c.transmissionScatter, float3{0.0f}, "edge tint is never read from the graph");
    ExpectNear(c.normal, sg.normal, "shading normal");
    EXPECT_FALSE(c.solid);
    EXPECT_EQ(c.weight, 0.0f) << "the uber path leaves the weight to the caller";
}

// Texture slots: a registered base-color texture replaces the color (sRGB
// decoded), roughness and metalness read the red channel, UDIM textures get a
// tile table of every tile the texture build loads (1001 to 1990), looked up
// by the uv's tile.
TEST_P(UberMaterialHandlerTest, TextureSlotsAndUdimTables) {
    GraphMaterial &m = table.AddStandard(2);
    GraphNode &s = *m.RootNode();
    m.CreateNode("tex2d", "base")->SetValue("texture", std::string{"base.png"}, false);
    m.CreateNode("tex2d", "rough")->SetValue("texture", std::string{"rough.<UDIM>.png"}, false);
    s.Connect("base_color", "base", "out");
    s.Connect("specular_roughness", "rough", "out");
    table.Instantiate();

    compute::Device device;
    table.resource.textures.textureBindless = std::make_shared<compute::BindlessArray>(16);
    std::vector<std::unique_ptr<compute::Image<float>>> images;
    auto addTexture = [&](const std::string &path, uint32_t slot, float4 texel) {
        images.push_back(std::make_unique<compute::Image<float>>(compute::PixelStorage::FLOAT4, 2u, 2u));
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 2; ++x) images.back()->view().write(compute::uint2{x, y}, texel);
        table.resource.textures.textureBindless->emplace_on_update(slot, *images.back(),
                                                          compute::TextureSampler::point_repeat());
        table.resource.textures.textureSlots[path] = slot;
    };
    addTexture("base.png", 2, float4{0.5f, 0.5f, 0.5f, 1.0f});
    addTexture("rough.1001.png", 3, float4{0.25f, 0.0f, 0.0f, 1.0f});
    addTexture("rough.1013.png", 4, float4{0.75f, 0.0f, 0.0f, 1.0f});
    addTexture("rough.1455.png", 5, float4{0.5f, 0.0f, 0.0f, 1.0f}); // u 4, v 45: beyond the first ten rows
    compute::Stream stream;
    stream << table.resource.textures.textureBindless->update();

    std::vector<int> indices;
    std::vector<UberPrimvarBinding> faceIds, uvs;
    const auto *instance = dynamic_cast<const GraphMaterialInstance *>((*table.resource.shading.materials)[0]);
    const UberMaterialData d = GetUberMaterialData(&table.resource, *instance, indices, faceIds, uvs);
    ExpectSlot(d.textureIdx[0], compute::int2{0, 2});
    ExpectSlot(d.textureIdx[1], compute::int2{-1, -1});
    ExpectSlot(d.textureIdx[2], compute::int2{2 + 256, 0});
    ExpectSlot(d.textureIdx[3], compute::int2{-1, -1});
    ASSERT_EQ(indices.size(), 990u);
    for (int e = 0; e < 990; ++e) EXPECT_EQ(indices[e], e == 0 ? 3 : e == 12 ? 4 : e == 454 ? 5 : -1) << "entry " << e;
    EXPECT_EQ(d.ptexBaseColorIdx, -1);

    const auto uber = table.Build<UberMaterialHandler>();
    const float linearHalf = std::pow((0.5f + 0.055f) / 1.055f, 2.4f);
    struct Case {
        float2 uv;
        float roughness; // -1: the tile is not loaded, the record's value stays
    };
    const float stored = s.Inputs().at("specular_roughness").floatValue;
    for (const Case &k : {Case{{0.2f, 0.4f}, 0.25f}, Case{{2.3f, 1.7f}, 0.75f}, Case{{-0.4f, 0.5f}, 0.25f},
                          Case{{5.5f, 5.5f}, -1.0f}, Case{{4.5f, 45.25f}, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << "uv " << k.uv.x << ", " << k.uv.y);
        ShaderGlobals sg = test::Hit();
        sg.uv = k.uv;
        SurfaceClosure c;
        uber->FillSurfaceClosure(0u, sg, float2{}, c);
        ExpectNear(c.baseColor, float3{linearHalf}, "texture replaces the base colour");
        ExpectNear(c.specularRoughness, k.roughness < 0.0f ? stored : k.roughness, "roughness");
    }
}

// The uber path places a texture's uv (0, 0) where the texture node does: at
// the image's lower-left corner, or at its top row for a node that carries
// "uv_origin" 1 (a scene file of format version 1); the same uv reads the
// same corner through the record and through the material's own plan.
TEST_P(UberMaterialHandlerTest, TexturesReadTheCornerTheTextureNodeReads) {
    for (int origin : {0, 1}) {
        GraphMaterial &m = table.AddStandard(origin);
        GraphNode &texture = *m.CreateNode("tex2d", "base");
        texture.SetValue("texture", std::string{"corners.png"}, false);
        texture.SetValue("space", std::string{"sRGB"}, false);
        texture.SetValue("uv_origin", origin, false);
        m.RootNode()->Connect("base_color", "base", "out");
    }
    table.Instantiate();
    // Stored from the top row: red, green over blue, white.
    const float4 corners[2][2] = {{{1, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 0, 1, 1}, {1, 1, 1, 1}}};
    table.resource.textures.textureBindless = std::make_shared<compute::BindlessArray>(4);
    compute::Image<float> image(compute::PixelStorage::FLOAT4, 2u, 2u);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x) image.view().write(compute::uint2{x, y}, corners[y][x]);
    table.resource.textures.textureBindless->emplace_on_update(1, image, compute::TextureSampler::point_repeat());
    table.resource.textures.textureSlots["corners.png"] = 1;
    compute::Stream stream;
    stream << table.resource.textures.textureBindless->update();

    const auto uber = table.Build<UberMaterialHandler>();
    const auto jit = table.Build<DefaultJITMaterialHandler>();
    for (uint tag = 0; tag < 2; ++tag) {
        std::vector<int> indices;
        std::vector<UberPrimvarBinding> faceIds, uvs;
        const auto *instance = dynamic_cast<const GraphMaterialInstance *>((*table.resource.shading.materials)[tag]);
        ExpectSlot(GetUberMaterialData(&table.resource, *instance, indices, faceIds, uvs).textureIdx[0],
                   compute::int2{tag == 1 ? 512 : 0, 1});
        for (const float2 uv : {float2{0.25f, 0.25f}, float2{0.75f, 0.25f}, float2{0.25f, 0.75f}, float2{1.75f, -0.25f}}) {
            SCOPED_TRACE(testing::Message() << "origin " << tag << " at " << uv.x << ", " << uv.y);
            const float fu = uv.x - std::floor(uv.x), fv = uv.y - std::floor(uv.y);
            const int row = tag == 1 ? (fv < 0.5f ? 0 : 1) : (fv < 0.5f ? 1 : 0);
            const float3 expected = TransformColorSRGBToLinear(corners[row][fu < 0.5f ? 0 : 1].xyz());
            ShaderGlobals sg = test::Hit();
            sg.uv = uv;
            SurfaceClosure a = test::JunkClosure(), b = test::JunkClosure();
            uber->FillSurfaceClosure(tag, sg, float2{}, b);
            jit->FillSurfaceClosure(float2{}, sg, tag, &a);
            ExpectNear(b.baseColor, expected, "uber");
            ExpectNear(a.baseColor, expected, "material plan");
        }
    }
}

// A value edit reaches the next shading through a refresh, with the plans
// and records built before it (with jit on, the uber records stay live while
// the compiled graphs hold constants).
TEST_P(UberMaterialHandlerTest, ParameterEditWithoutRebuild) {
    GraphMaterial &m = table.AddStandard(4);
    table.Instantiate();
    const auto uber = table.Build<UberMaterialHandler>();
    const auto jit = table.Build<DefaultJITMaterialHandler>();
    m.RootNode()->SetValue("base_color", float3{0.9f, 0.1f, 0.3f}, false);
    m.RootNode()->SetValue("specular_roughness", 0.66f, false);
    compute::Stream stream;
    EXPECT_TRUE(uber->RefreshParameters(stream));
    const ShaderGlobals sg = test::Hit();
    SurfaceClosure c;
    uber->FillSurfaceClosure(0u, sg, float2{}, c);
    ExpectNear(c.baseColor, float3{0.9f, 0.1f, 0.3f}, "edited base colour (uber)");
    ExpectNear(c.specularRoughness, 0.66f, "edited roughness (uber)");
    if (!GetParam()) {
        EXPECT_TRUE(jit->RefreshParameters(stream));
        SurfaceClosure j;
        jit->FillSurfaceClosure(0u, sg, float2{}, j);
        ExpectNear(j.baseColor, float3{0.9f, 0.1f, 0.3f}, "edited base colour (per material)");
    }
}

TEST_P(UberMaterialHandlerTest, TagOutsideTableTakesSafeDefault) {
    table.AddStandard(0);
    table.AddStandard(1);
    table.Instantiate();
    const auto uber = table.Build<UberMaterialHandler>();
    const ShaderGlobals sg = test::Hit();
    for (const uint tag : {2u, 1000u, 0xffffffffu}) {
        SCOPED_TRACE(tag);
        SurfaceClosure c = test::JunkClosure();
        EXPECT_EQ(uber->FillSurfaceClosure(tag, sg, float2{}, c), 0u);
        test::ExpectClosure(c, test::JunkClosure());
        ExpectNear(uber->EvaluateOpacity(tag, sg, float2{}), float3{1.0f}, "opacity");
        // The record reader itself checks the tag against the records.
        c = test::JunkClosure();
        EXPECT_FALSE(FillClosureWithUberData(&table.resource, uber->Buffers(), tag, sg, &c));
        test::ExpectClosure(c, test::JunkClosure());
    }
}

// Ptex atlas addressing: 64 tiles per row with a 1-texel border; face 70 at
// (0.5, 0.5) of a 1024-wide atlas is texel (104, 24); coordinates outside
// the face are clamped into its tile.
TEST(UberPtex, AtlasAddressing) {
    compute::Image<float> atlas{compute::PixelStorage::FLOAT4, 1024u, 64u};
    atlas.view().write(compute::uint2{104u, 24u}, float4{0.25f, 0.5f, 0.75f, 1.0f});
    atlas.view().write(compute::uint2{6u * 16u + 1u + 14u, 16u + 1u}, float4{1.0f, 0.0f, 0.0f, 1.0f});
    compute::BindlessArray array{4};
    array.emplace_on_update(1, atlas, compute::TextureSampler::point_edge());
    compute::Stream stream;
    stream << array.update();
    const float3 fallback{0.1f, 0.2f, 0.3f};
    ExpectNear(SamplePtexAtlas(fallback, array.view(), 1, 70u, float2{0.5f, 0.5f}, 0.0f).xyz(), float3{0.25f, 0.5f, 0.75f},
               "face 70 centre");
    // s clamped to 1 lands on the far edge of the inner area (x = 111, the
    // border texel under point sampling), t clamped to 0 on its near edge (y = 17).
    ExpectNear(SamplePtexAtlas(fallback, array.view(), 1, 70u, float2{1.7f, -3.0f}, 0.0f).xyz(), float3{1.0f, 0.0f, 0.0f},
               "clamped coordinates");
    ExpectNear(SamplePtexAtlas(fallback, array.view(), -1, 70u, float2{0.5f, 0.5f}, 0.0f).xyz(), fallback, "no atlas");
    ExpectNear(SamplePtexAtlas(fallback, array.view(), 2, 70u, float2{0.5f, 0.5f}, 0.0f).xyz(), fallback, "empty slot");
}

// The last binding whose instance range covers the instance wins; an empty
// range, or one running past the buffer, finds nothing beyond the buffer.
TEST(UberPtex, PrimvarBindingSearch) {
    const std::vector<UberPrimvarBinding> b{{0, 10, 7}, {5, 8, 9}, {20, 30, 4}};
    const compute::BufferView<UberPrimvarBinding> view{const_cast<UberPrimvarBinding *>(b.data()), b.size()};
    struct Case {
        compute::uint2 range;
        uint32_t instance, expected;
    };
    for (const Case &c : {Case{{0, 3}, 6, 9}, Case{{0, 3}, 2, 7}, Case{{0, 1}, 6, 7}, Case{{0, 3}, 10, kUberNoBinding},
                          Case{{0, 0}, 6, kUberNoBinding}, Case{{2, 5}, 25, 4}}) {
        SCOPED_TRACE(testing::Message() << c.range.x << "+" << c.range.y << " instance " << c.instance);
        EXPECT_EQ(FindPrimvarBinding(view, c.range, c.instance), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Jit, UberMaterialHandlerTest, ::testing::Bool());

// 128 materials get a plan each, 129 the uber handler; the count is logged.
TEST(MaterialHandlerFactory, ChoosesByMaterialCount) {
    test::ScopedSettings settings{false};
    for (const int count : {0, 1, 128, 129, 140}) {
        SCOPED_TRACE(count);
        ShaderNode::ResetParameterBlock();
        MaterialTable table;
        for (int i = 0; i < count; ++i) table.AddStandard(i);
        table.Instantiate();
        compute::Device device;
        compute::Stream stream;
        ::testing::internal::CaptureStdout();
        const auto handler = MaterialHandler::Create(device, stream, &table.resource);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("this render has " + std::to_string(count) + " materials"), std::string::npos)
            << printed;
        EXPECT_EQ(dynamic_cast<const UberMaterialHandler *>(handler.get()) != nullptr, count > 128);
        EXPECT_EQ(dynamic_cast<const DefaultJITMaterialHandler *>(handler.get()) != nullptr, count <= 128);
        EXPECT_EQ(handler->MaterialCount(), static_cast<size_t>(count));
    }
}

// The name hash of an instance, and the auto-bump conditions that need no
// bump node to check.
TEST(GraphMaterialInstance, NameHash) {
    std::shared_ptr<GraphMaterial> a = GraphMaterial::Create("chrome");
    std::shared_ptr<GraphMaterial> b = GraphMaterial::Create("chrome");
    std::shared_ptr<GraphMaterial> empty = GraphMaterial::Create("");
    const auto ia = a->CreateInstance(nullptr, a), ib = b->CreateInstance(nullptr, b),
               ie = empty->CreateInstance(nullptr, empty);
    EXPECT_EQ(ia->nameHash, ib->nameHash);
    EXPECT_NE(ia->nameHash, 0u);
    EXPECT_EQ(ie->nameHash, 0u);
    const auto *graph = dynamic_cast<const GraphMaterialInstance *>(ia.get());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetMaterial().get(), a.get());
}

// Auto-bump: a displacement material with "auto_bump" 1 bends the closure
// normal by the slope of its displacement through a "bump" node, with the
// stored "scale" as the intensity.
TEST_P(UberMaterialHandlerTest, AutoBumpTiltsTheNormal) {
    GraphMaterial &m = table.AddStandard(3);
    std::shared_ptr<GraphGeometryMaterial> displacement = GraphGeometryMaterial::Create("bumps");
    GraphNode &d = *displacement->CreateNode("displacement", "d");
    d.SetValue("auto_bump", 1, false);
    d.SetValue("scale", 0.5f, false);
    // The height 1.024 u: over the 1/512 step of a procedural height, a
    // slope that tilts the normal by 0.1 at intensity 0.5.
    GraphNode &height = *displacement->CreateNode("shader_globals", "h");
    height.SetValue("type", 0, false);
    height.SetValue("emission_color", float3{1.024f, 0.0f, 0.0f}, false);
    displacement->ConnectNodes("d", "displacement", "h", "out");
    displacement->SetRoot("d");
    m.AttachGeometryMaterial(displacement);
    table.Instantiate();
    const auto jit = table.Build<DefaultJITMaterialHandler>();
    ShaderGlobals sg;
    sg.uv = float2{0.3f, 0.4f};
    sg.normal = sg.geometricNormal = float3{0.0f, 0.0f, 1.0f};
    sg.tangent = float3{1.0f, 0.0f, 0.0f};
    sg.rayDirection = float3{0.0f, 0.0f, -1.0f};
    SurfaceClosure c;
    jit->FillSurfaceClosure(0u, sg, float2{}, c);
    ExpectNear(c.normal, compute::normalize(float3{-0.1f, 0.0f, 1.0f}), "bumped normal", 1e-4f);
}

} // namespace
} // namespace orvane
