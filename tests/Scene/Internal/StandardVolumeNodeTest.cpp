// "standard_volume" through the plans of its volume material, on instances
// with a NanoVDB density grid (built with NanoVDB's grid builder and bound in
// the resource's bindless array), without grids, of uniform density and
// bounded by a mesh: density, opacity scale, emission on camera and indirect
// paths, the closure, and the blackbody helper.

#include "Scene/ShaderGraph/ShaderTestNodes.h"

#include "Internal/Records/VolumeClosure.h"
#include "Internal/Records/VolumeInstance.h"
#include "Internal/NodeRegistry.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/Internal/StandardVolumeNode.h"
#include "Scene/ShaderGraph/ParameterBlock.h"
#include "Scene/ShaderGraph/VolumeMaterialInstance.h"

#include <gtest/gtest.h>
#include <nanovdb/util/GridBuilder.h>

#include <cstring>
#include <memory>

namespace orvane {
namespace {

// Density voxels: a linear function, which trilinear filtering reproduces
// exactly, over the index box [2, 9] x [-3, 4] x [0, 5].
constexpr int kLo[3] = {2, -3, 0}, kHi[3] = {9, 4, 5};
// The smallest value over the box is at its low corner, Linear(2, -3, 0) = 0.5 + 0.2 - 0.06 + 0 =
// 0.64, and the largest at its high corner, Linear(9, 4, 5) = 1.495. Every voxel therefore differs
// from the builder's background of 0, and a sample that blends in background shows up as too low.
float Linear(float x, float y, float z) { return 0.5f + 0.1f * x + 0.02f * y + 0.003f * z; }
// The density at a position in the unit cube of that box.
float DensityAt(float3 u) {
    // u = 0 lands on index kLo and u = 1 on index kHi, so an axis spans kHi - kLo steps and not
    // the voxel count. For u = (0.5, 0.25, 0.75) the index position is (5.5, -1.25, 3.75) and the
    // density 0.5 + 0.55 - 0.025 + 0.01125 = 1.03625.
    return Linear(kLo[0] + u.x * (kHi[0] - kLo[0]), kLo[1] + u.y * (kHi[1] - kLo[1]),
                  kLo[2] + u.z * (kHi[2] - kLo[2]));
}

// The direct SampleVDB checks write slot 14 as a literal, so a change here has to be carried over
// to them.
constexpr uint32_t kGridRecord = 2; // grids in slots 14 (density) and 15 (temperature)

// A test edits the root node or links sources to it, calls Build() to turn the graph into plans,
// then runs these plans on one of the volume instances. Edits that change links must come before
// Build(), while plain values can also be changed afterwards through a parameter refresh.
// GoogleTest constructs a new fixture for each test, so graph edits do not carry over.
class StandardVolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShaderNode::SetGlobalSettings(&settings);
        nanovdb::GridBuilder<float> builder(0.0f);
        // CoordBBox includes both ends, so this fills 8 x 8 x 6 voxels and the corner at kHi holds
        // a real value.
        builder([](const nanovdb::Coord &c) { return Linear(c[0], c[1], c[2]); },
                nanovdb::CoordBBox(nanovdb::Coord(kLo[0], kLo[1], kLo[2]), nanovdb::Coord(kHi[0], kHi[1], kHi[2])));
        const auto handle = builder.getHandle<>();
        // The handle is local to SetUp, so the grid's bytes are copied into a member buffer that
        // lasts as long as the bindless array refers to it.
        density = compute::ByteBuffer{handle.size()};
        std::memcpy(density.data(), handle.data(), handle.size());
        resource.textures.textureBindless = std::make_shared<compute::BindlessArray>(64);
        resource.textures.textureBindless->emplace_on_update(VolumeGridSlot(kGridRecord, VOLUME_SLOT_DENSITY), density);
        // The same buffer serves as temperature grid. The emission tests depend on whether such a
        // grid is present, not on its values.
        resource.textures.textureBindless->emplace_on_update(VolumeGridSlot(kGridRecord, VOLUME_SLOT_TEMPERATURE),
                                                             density);
        // Both slots are filled before this single update, which has to run before any plan
        // samples a grid.
        resource.textures.textureBindless->update().execute();

        // The flags share one integer with the material index 3, so they are combined by bitwise
        // or. densityOnly differs from this instance just by the missing temperature flag.
        grids.materialIdx = 3 | kVolumeHasDensityGrid | kVolumeHasTemperatureGrid;
        grids.resourceIdx = kGridRecord;
        grids.transform[2].w = 0.25f; // a translation, not the mesh tag
        densityOnly = grids;
        densityOnly.materialIdx = 3 | kVolumeHasDensityGrid;
        empty.materialIdx = 3;
        empty.resourceIdx = 5;
        // Copied from empty, so the flag set next is the sole difference between a density of 0
        // and a density of 1.
        uniform = empty;
        uniform.materialIdx = 3 | kVolumeUniformDensity;
        meshBounded.transform[2].w = kMeshBoundedVolumeTag;
        meshBounded.resourceIdx = 9;
    }
    // The registered settings are a member of the fixture, so the global pointer is cleared before
    // they are destroyed.
    void TearDown() override { ShaderNode::SetGlobalSettings(nullptr); }

    GraphNode &Root() { return *material->Node("v"); }
    // Puts a constant source in front of a root input; mode 6 passes X through to "out". The
    // source is named after the input, so an input should be linked once per test. Scalar inputs
    // are given three equal components, which makes the result independent of the component that
    // is read.
    void Link(const std::string &input, float3 value) {
        auto &source = material->CreateNode("arithmetic", "src_" + input);
        source->SetValue("mode", 6, false);
        source->SetValue("X", value, false);
        Root().Connect(input, "src_" + input, "out");
    }

    // The five queries of the material as plans.
    struct Queries {
        ShaderPlan density, opacityScale, isEmissive, emission, closure;
    };
    // Starts from a new parameter block and creates the instance after that, so the plans read the
    // values set up to this point. Tests go on with the plans of their latest Build().
    Queries Build() {
        ShaderNode::ResetParameterBlock();
        const auto instance = material->CreateInstance(&resource);
        ShaderDiagnostics diagnostics{"fog"};
        // Gives each query a plan builder of its own but shares the diagnostics, so the link check
        // at the end covers all five. A failed validity check is reported without stopping, and
        // the plan is still returned.
        auto one = [&](auto query) {
            PlanBuilder plan{"query", &diagnostics, &resource};
            query(plan);
            ShaderPlan built = plan.Finish();
            EXPECT_TRUE(built.Valid());
            return built;
        };
        Queries q;
        q.density = one([&](PlanBuilder &p) { p.SetResult(instance->Density(p, p.Globals())); });
        q.opacityScale = one([&](PlanBuilder &p) { p.SetResult(instance->OpacityScale(p)); });
        q.isEmissive = one([&](PlanBuilder &p) { p.SetResult(instance->IsEmissive(p)); });
        q.emission = one([&](PlanBuilder &p) { p.SetResult(instance->Emission(p, p.Globals())); });
        // This query sets no result. Its output goes into the closure record of the shading point,
        // so Run() needs a closure pointer for this plan.
        q.closure = one([&](PlanBuilder &p) { instance->FillClosure(p, p.Globals()); });
        EXPECT_EQ(diagnostics.Count(ShaderDiagnostics::Kind::UnresolvedLink), 0u);
        return q;
    }

    // The volume is chosen here and not in Build(), so one set of plans can be compared across
    // instances. The point holds plain pointers to the caller's objects, which need to live only
    // for this call.
    float4 Run(const ShaderPlan &plan, const VolumeInstance &volume, const ShaderGlobals &sg = {},
               VolumeClosure *closure = nullptr) {
        ShadingPoint point;
        point.volume = &volume;
        point.resource = &resource;
        point.volumeClosure = closure;
        return test::RunPlan(plan, sg, point);
    }
    bool Emissive(const Queries &q, const VolumeInstance &v) {
        uint32_t bits;
        const float4 r = Run(q.isEmissive, v);
        // The flag arrives as integer bits in a float lane. An integer 1 read as a float is a tiny
        // denormal, so the bits are copied out and compared as an integer.
        std::memcpy(&bits, &r.x, 4);
        return bits != 0;
    }
    float3 Emission(const Queries &q, const VolumeInstance &v, const ShaderGlobals &sg = {}) {
        const float4 r = Run(q.emission, v, sg);
        return float3{r.x, r.y, r.z};
    }

    ShaderSettings settings;
    DeviceResource resource;
    compute::ByteBuffer density;
    VolumeInstance grids{}, densityOnly{}, empty{}, uniform{}, meshBounded{};
    // Runs while the fixture is constructed, before SetUp, so node "v" exists by the time a test
    // calls Root().
    std::shared_ptr<GraphVolumeMaterial> material = [] {
        std::shared_ptr<GraphVolumeMaterial> m = GraphVolumeMaterial::Create("fog");
        m->CreateNode("standard_volume", "v");
        m->SetRoot("v");
        return m;
    }();
};

// In the depth record, x counts rough bounces and z transmission bounces, and both can suppress
// emission. The tests expect y and w to have no such effect.
ShaderGlobals At(float3 u, uint4 depth = uint4{}) {
    ShaderGlobals sg;
    sg.type = SHADER_GLOBAL_VOLUME;
    sg.objectPosition = u;
    sg.depthRecord = depth;
    return sg;
}

void ExpectNear(float3 a, float3 e, const char *what) {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(test::SameFloat(a[i], e[i])) << what << "[" << i << "] " << a[i];
}

TEST_F(StandardVolumeTest, Defaults) {
    for (bool jit : {false, true}) {
        settings.jit = jit;
        const Queries q = Build();
        VolumeClosure closure;
        // Sentinel values: they must survive the run, which shows that the closure query leaves
        // this member alone.
        closure.secondary = float3{7, 8, 9};
        Run(q.closure, grids, {}, &closure);
        ExpectNear(closure.albedo, float3{1, 1, 1}, "albedo");
        ExpectNear(closure.phaseParameters, float3{0, 0, 0}, "phase");
        ExpectNear(closure.secondary, float3{7, 8, 9}, "secondary (not written)");
        EXPECT_EQ(Run(q.opacityScale, grids).x, 1.0f);
        EXPECT_FALSE(Emissive(q, grids)) << "emission_scale 0";
        ExpectNear(Emission(q, grids), float3{0, 0, 0}, "emission");
    }
    // The built-in "defaultVol".
    Root().SetValue("density_scale", 0.2f, false);
    // The loop ended with jit on, so this build uses it too.
    EXPECT_EQ(Run(Build().opacityScale, grids).x, 0.2f);
}

// Grid density at positions in the unit cube of the grid's index box; the
// constant of "density" plays no part.
TEST_F(StandardVolumeTest, DensityFromTheGrid) {
    Root().SetValue("density", 5.0f, false);
    const Queries q = Build();
    for (float3 u : {float3{0, 0, 0}, float3{1, 1, 1}, float3{0.5f, 0.25f, 0.75f}, float3{0.9f, 0.1f, 0.3f}}) {
        SCOPED_TRACE(testing::Message() << u.x << " " << u.y << " " << u.z);
        EXPECT_NEAR(Run(q.density, grids, At(u)).x, DensityAt(u), 1e-5f);
        EXPECT_NEAR(SampleVDB(u, &resource, static_cast<int>(VolumeGridSlot(kGridRecord, VOLUME_SLOT_DENSITY))),
                    DensityAt(u), 1e-5f);
        EXPECT_EQ(Run(q.density, empty, At(u)).x, 0.0f) << "no grid, no mesh: an empty medium";
        EXPECT_EQ(Run(q.density, meshBounded, At(u)).x, 1.0f) << "inside a mesh-bounded volume";
        EXPECT_EQ(Run(q.density, uniform, At(u)).x, 1.0f) << "a box of uniform density";
    }
    EXPECT_NEAR(SampleVDB(float3{0, 0, 0}, &resource, 14), Linear(2, -3, 0), 1e-6f) << "the minimum corner";
    // At u = 1 the position is exactly on the last voxel. A mapping that went past it would mix in
    // the background 0 and fall below 1.495.
    EXPECT_NEAR(SampleVDB(float3{1, 1, 1}, &resource, 14), Linear(9, 4, 5), 1e-6f) << "the maximum corner";
    EXPECT_EQ(SampleVDB(float3{0.5f, 0.5f, 0.5f}, nullptr, 14), 0.0f);
    // Slot 30 lies within the 64 slots of the array but was not filled.
    EXPECT_EQ(SampleVDB(float3{0.5f, 0.5f, 0.5f}, &resource, 30), 0.0f) << "an empty slot";
}

TEST_F(StandardVolumeTest, LinkedDensityAndScale) {
    Link("density", float3{0.7f, 0.7f, 0.7f});
    Link("density_scale", float3{0.3f, 0.3f, 0.3f});
    const Queries q = Build();
    for (const VolumeInstance *v : {&grids, &empty, &meshBounded}) {
        // A link overrides the grid as well as the per-instance defaults: the grid alone would
        // give 1.0675 here. The result is 0.7 and not 0.7 * 0.3 = 0.21, so the scale is reported
        // by its own query and not multiplied in.
        EXPECT_FLOAT_EQ(Run(q.density, *v, At(float3{0.5f, 0.5f, 0.5f})).x, 0.7f);
        EXPECT_FLOAT_EQ(Run(q.opacityScale, *v).x, 0.3f);
    }
}

TEST_F(StandardVolumeTest, EmissionNeedsATemperatureGridAndADirectPath) {
    Root().SetValue("emission_scale", 2.0f, false);
    Root().SetValue("emission", float3{1, 0.5f, -1}, false);
    const Queries q = Build();
    // 2 * (1, 0.5, -1) = (2, 1, -2), and the clamp turns the last channel into 0.
    const float3 camera{2, 1, 0}; // the negative channel clamped
    EXPECT_TRUE(Emissive(q, grids));
    ExpectNear(Emission(q, grids, At({}, uint4{0, 0, 0, 0})), camera, "camera path");
    ExpectNear(Emission(q, grids, At({}, uint4{0, 3, 0, 1})), camera, "after delta and subsurface bounces");
    ExpectNear(Emission(q, grids, At({}, uint4{1, 0, 0, 0})), float3{0, 0, 0}, "after a rough bounce");
    ExpectNear(Emission(q, grids, At({}, uint4{0x100, 0, 0, 0})), camera, "only the low 8 bits count");
    ExpectNear(Emission(q, grids, At({}, uint4{0, 0, 1, 0})), float3{0, 0, 0}, "after a transmission bounce");
    EXPECT_FALSE(Emissive(q, densityOnly));
    ExpectNear(Emission(q, densityOnly), float3{0, 0, 0}, "no temperature grid");
    EXPECT_FALSE(Emissive(q, meshBounded));
}

TEST_F(StandardVolumeTest, LinkedEmission) {
    Root().SetValue("emission_scale", 3.0f, false);
    Link("emission", float3{1, -0.5f, 2});
    const Queries q = Build();
    for (const VolumeInstance *v : {&grids, &empty, &meshBounded}) {
        EXPECT_TRUE(Emissive(q, *v));
        // 3 * (1, -0.5, 2) = (3, -1.5, 6), clamped to (3, 0, 6). The depth record has rough and
        // transmission bounces that would black out an unlinked emission.
        ExpectNear(Emission(q, *v, At({}, uint4{2, 0, 1, 0})), float3{3, 0, 6}, "on every path");
    }
}

TEST_F(StandardVolumeTest, LinkedEmissionScale) {
    Link("emission_scale", float3{0.5f, 0.5f, 0.5f}); // constant stays 0
    const Queries q = Build();
    // A linked scale counts as emissive although its constant is 0, but it does not lift the need
    // for a temperature grid, as the next check shows.
    EXPECT_TRUE(Emissive(q, grids));
    EXPECT_FALSE(Emissive(q, densityOnly));
    ExpectNear(Emission(q, grids), float3{0.5f, 0.5f, 0.5f}, "emission");
}

TEST_F(StandardVolumeTest, ClosureAndValueEdits) {
    settings.jit = false;
    Root().SetValue("albedo", float3{0.2f, 0.4f, 0.6f}, false);
    Root().SetValue("phase", 0.3f, false);
    Root().SetValue("secondary_phase", -0.2f, false);
    Root().SetValue("phase_blend", 0.7f, false);
    const Queries q = Build();
    VolumeClosure closure;
    Run(q.closure, grids, {}, &closure);
    ExpectNear(closure.albedo, float3{0.2f, 0.4f, 0.6f}, "albedo");
    // The order is phase, secondary_phase, phase_blend.
    ExpectNear(closure.phaseParameters, float3{0.3f, -0.2f, 0.7f}, "phase");

    // New values reach the same plans through the refreshed block.
    Root().SetValue("albedo", float3{0.9f, 0.8f, 0.7f}, false);
    Root().SetValue("density_scale", 4.0f, false);
    // Refresh() has to follow the edits and precede the runs. Build() is not called again, so the
    // old plans must pick up the new values from the block.
    ShaderNode::Parameters().Refresh();
    Run(q.closure, grids, {}, &closure);
    ExpectNear(closure.albedo, float3{0.9f, 0.8f, 0.7f}, "albedo after the edit");
    EXPECT_EQ(Run(q.opacityScale, grids).x, 4.0f);
}

TEST(StandardVolumeFunctionsTest, BlackbodyRadiation) {
    struct Case {
        float kelvin;
        float3 rgb;
    } cases[] = {
        {0, {0, 0, 0}},
        {1000, {0.1177476f, 0.0010177f, 0}}, // the negative blue channel clamped
        {2500, {2.066118f, 0.7699443f, 0.1380727f}},
        {6500, {47.70780f, 44.93405f, 47.34000f}},
    };
    for (const Case &c : cases) {
        const float3 r = BlackbodyRadiation(c.kelvin);
        // The tolerance is relative above 1 and absolute below: about 0.0095 for 47.7, but 2e-4
        // for 0.1177.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], c.rgb[i], 2e-4f * std::max(1.0f, c.rgb[i])) << c.kelvin << " " << i;
    }
}

TEST(StandardVolumeDeclarationTest, TokenAndParameters) {
    std::unique_ptr<ShaderNode> node{node_registry::CreateNode("standard_volume", "n")};
    // Fatal on purpose, since the checks below dereference the node.
    ASSERT_TRUE(dynamic_cast<StandardVolumeNode *>(node.get()));
    EXPECT_EQ(node->TypeToken(), "standard_volume");
    EXPECT_EQ(node->Inputs().size(), 16u);
    EXPECT_TRUE(node->Outputs().empty());
    // Misspelled as files store them.
    EXPECT_EQ(node->ValueType("temprature_scale"), GRAPH_DATA_FLOAT);
    EXPECT_EQ(node->ValueType("max_temprature"), GRAPH_DATA_FLOAT);
    // Only the key is misspelled; the default value it holds is spelled correctly.
    EXPECT_EQ(node->Inputs().at("temprature_attr").stringValue, "temperature");
    EXPECT_EQ(node->Inputs().at("density_attr").stringValue, "density");
    EXPECT_EQ(node->ValueType("physical_emission"), GRAPH_DATA_INT);
}

} // namespace
} // namespace orvane
