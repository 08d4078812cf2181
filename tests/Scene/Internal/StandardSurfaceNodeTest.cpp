// "standard_surface" through its material's plans: the closure against the
// input-to-member mapping written out below, the shadow opacity against the
// transmission and medium formulas, the transmission record, links, and value
// edits that need no new plan.

#include "Scene/Internal/SurfaceNodeTestSupport.h"

#include "Internal/NodeRegistry.h"
#include "Scene/Internal/StandardSurfaceNode.h"
#include "Scene/ShaderGraph/ParameterBlock.h"

#include <cmath>
#include <functional>
#include <vector>

namespace orvane {
namespace {

using test::ExpectNear;
using Params = std::vector<std::pair<std::string, NodeParam>>;

// Builds materials with a surface node as root, runs their plans on chosen hits and compares
// closure, shadow opacity and transmission record with values derived here. Inputs must be set or
// linked before the plans are built, and the scoped settings come before both. Expected reads the
// root's stored values back, so it suits unlinked inputs; links, opacity and the transmission
// record have their own tables. The remaining tests cover parameter slots, later value edits, the
// warning about inputs the closure cannot carry, and the node's declaration.
float F(const GraphNode &n, const char *name) { return n.Inputs().at(name).floatValue; }
float3 V(const GraphNode &n, const char *name) { return n.Inputs().at(name).vectorValue.xyz(); }

// The closure a standard surface must leave, from its unlinked inputs.
SurfaceClosure Expected(const GraphNode &n, const ShaderGlobals &sg, SurfaceClosure c) {
    c.weight = 1.0f; // set by the material before the root fills the rest
    c.emission = F(n, "emission") * V(n, "emission_color");
    c.backFacing = sg.backFacing;
    c.normal = sg.normal;
    c.baseColor = V(n, "base_color");
    c.subsurfaceColor = V(n, "subsurface_color");
    c.specularColor = V(n, "specular_color");
    c.transmissionColor = V(n, "transmission_color");
    // Three weights share one vector, so the order matters: later checks read transmission from y
    // and metalness from x.
    c.metalnessTransmissionSheen = float3{F(n, "metalness"), F(n, "transmission"), F(n, "sheen")};
    c.specularBaseSubsurface = float3{F(n, "specular"), F(n, "base"), F(n, "subsurface")};
    c.coat = F(n, "coat");
    c.diffuseRoughness = F(n, "diffuse_roughness");
    c.coatRoughness = F(n, "coat_roughness");
    c.specularRoughness = F(n, "specular_roughness");
    c.specularIOR = F(n, "specular_IOR");
    c.transmissionDepth = F(n, "transmission_depth");
    c.transmissionScatter = V(n, "transmission_scatter");
    c.extraRoughness = F(n, "extra_roughness");
    c.dispersion = F(n, "dispersion");
    // The closure stores the opposite of the input: thin_walled 0, the default, means solid.
    c.solid = n.Inputs().at("thin_walled").intValue == 0;
    c.specularSchlick = n.Inputs().at("specular_schlick").intValue != 0;
    c.specularAnisotropy = F(n, "specular_anisotropy");
    c.specularRotation = F(n, "specular_rotation");
    // Radius and scale are two inputs but one member: (1, 2, 3) * 0.5 is stored as (0.5, 1, 1.5).
    c.subsurfaceRadius = V(n, "subsurface_radius") * F(n, "subsurface_scale");
    c.subsurfaceAnisotropy = F(n, "subsurface_anisotropy");
    c.sheenColor = V(n, "sheen_color");
    c.sheenRoughness = F(n, "sheen_roughness");
    // weight aside, reflectionColor, transmissionIOR, mediumScatter and the
    // subsurface flag keep the caller's values.
    return c;
}

// Holds a value for each input that Expected reads. The opacity inputs and the normal are absent,
// as other tests handle them. An input newly read into the closure belongs both here and in
// Expected.
const Params kEverything = {
    {"base", 0.7f},
    {"base_color", float3{0.1f, 0.2f, 0.3f}},
    {"diffuse_roughness", 0.15f},
    {"metalness", 0.25f},
    {"specular", 0.8f},
    {"specular_color", float3{0.4f, 0.5f, 0.6f}},
    {"specular_roughness", 0.35f},
    {"specular_IOR", 1.33f},
    {"specular_anisotropy", 0.45f},
    {"specular_rotation", 0.55f},
    {"transmission", 0.65f},
    {"transmission_color", float3{0.7f, 0.8f, 0.9f}},
    {"transmission_depth", 2.5f},
    {"dispersion", 0.05f},
    {"extra_roughness", 0.12f},
    {"transmission_scatter", float3{0.01f, 0.02f, 0.03f}},
    {"subsurface", 0.3f},
    {"subsurface_color", float3{0.9f, 0.6f, 0.3f}},
    {"subsurface_radius", float3{1.0f, 2.0f, 3.0f}},
    {"subsurface_scale", 0.5f},
    {"subsurface_anisotropy", -0.2f},
    {"sheen", 0.4f},
    {"sheen_color", float3{0.3f, 0.2f, 0.1f}},
    {"sheen_roughness", 0.6f},
    {"coat", 0.9f},
    {"coat_roughness", 0.07f},
    {"thin_walled", 1},
    {"specular_schlick", 1},
    {"emission", 2.0f},
    {"emission_color", float3{1.0f, 0.5f, 0.0f}},
};

// The parameter is the "jit" setting, handed to ScopedSettings at the start of each test.
class StandardSurfaceTest : public ::testing::TestWithParam<bool> {};

TEST_P(StandardSurfaceTest, ClosureFollowsTheInputs) {
    test::ScopedSettings settings{GetParam()};
    struct Case {
        const char *name;
        Params params;
    } cases[] = {
        {"defaults", {}},
        {"built-in default material",
         {{"base_color", float3{0.5f, 0.5f, 0.5f}}, {"specular", 0.0f}, {"specular_roughness", 1.0f}}},
        {"every read input", kEverything},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::SurfaceMaterial m{"standard_surface"};
        for (const auto &[name, value] : c.params) test::Apply(m.Root(), name, value);
        const SurfacePlans plans = m.Build();
        for (int i : {0, 1, 42}) {
            const ShaderGlobals sg = test::GridPoint(i);
            // The closure starts out filled with junk and Expected starts from the same junk, so a
            // member the plan should leave alone has to come back unchanged, and a member it fails
            // to write shows up as junk.
            const test::SurfaceResult r = test::Shade(plans, sg, test::JunkClosure());
            EXPECT_EQ(r.bsdf, BSDF_STANDARD_SURFACE);
            test::ExpectClosure(r.closure, Expected(m.Root(), sg, test::JunkClosure()));
        }
    }
}

// The worked values: defaults, and the derived members of the full set.
TEST_P(StandardSurfaceTest, WorkedValues) {
    test::ScopedSettings settings{GetParam()};
    test::SurfaceMaterial defaults{"standard_surface"};
    const ShaderGlobals sg = test::GridPoint(5);
    const test::SurfaceResult d = test::Shade(defaults.Build(), sg);
    // The order is specular, base, subsurface: by default the first two weights are 1 and
    // subsurface is 0.
    ExpectNear(d.closure.specularBaseSubsurface, float3{1, 1, 0}, "specularBaseSubsurface");
    ExpectNear(d.closure.metalnessTransmissionSheen, float3{0, 0, 0}, "metalnessTransmissionSheen");
    EXPECT_EQ(d.closure.specularRoughness, 0.2f);
    EXPECT_EQ(d.closure.specularIOR, 1.5f);
    EXPECT_EQ(d.closure.sheenRoughness, 0.3f);
    EXPECT_EQ(d.closure.coatRoughness, 0.1f);
    ExpectNear(d.closure.subsurfaceRadius, float3{1, 1, 1}, "subsurfaceRadius");
    EXPECT_TRUE(d.closure.solid);
    ExpectNear(d.closure.emission, float3{0, 0, 0}, "emission");
    ExpectNear(d.closure.normal, sg.normal, "normal");

    test::SurfaceMaterial full{"standard_surface"};
    for (const auto &[name, value] : kEverything) test::Apply(full.Root(), name, value);
    const test::SurfaceResult f = test::Shade(full.Build(), sg);
    // Literal numbers, independent of Expected: if both the node and Expected left out the scale,
    // the comparison between them would still pass, but this line would not.
    ExpectNear(f.closure.subsurfaceRadius, float3{0.5f, 1.0f, 1.5f}, "subsurfaceRadius");
    ExpectNear(f.closure.emission, float3{2.0f, 1.0f, 0.0f}, "emission");
    EXPECT_FALSE(f.closure.solid) << "thin-walled";
}

// With "jit" off every read takes a slot, in the order the closure is
// filled; the opacity plan adds its own read of "opacity".
TEST(StandardSurfaceSlotsTest, ParameterSlotsFollowTheReadingOrder) {
    test::ScopedSettings settings{false};
    test::SurfaceMaterial m{"standard_surface"};
    for (const auto &[name, value] : kEverything) test::Apply(m.Root(), name, value);
    m.Root().SetValue("transmission", 0.0f, false); // no transmission record, no opacity reads of it
    // The returned plans are dropped: building them is what fills the parameter block examined
    // below.
    m.Build();
    // 29 entries: the two integers of the full set, thin_walled and specular_schlick, take no
    // slot, and opacity comes last from its own plan.
    const char *order[] = {"emission_color", "emission", "base_color", "subsurface_color", "specular_color",
                           "transmission_color", "metalness", "transmission", "sheen", "specular", "base",
                           "subsurface", "coat", "diffuse_roughness", "coat_roughness", "specular_roughness",
                           "specular_IOR", "transmission_depth", "transmission_scatter", "extra_roughness",
                           "dispersion", "specular_anisotropy", "specular_rotation", "subsurface_radius",
                           "subsurface_scale", "subsurface_anisotropy", "sheen_color", "sheen_roughness", "opacity"};
    const std::vector<uint8_t> &block = ShaderNode::GetParameterBlockData();
    // A float takes a full 16 bytes just like a colour, so 29 reads make 464 bytes. The check has
    // to stop the test on failure, because the loop copies from the block at offsets computed from
    // this count.
    ASSERT_EQ(block.size(), std::size(order) * 16);
    for (size_t i = 0; i < std::size(order); ++i) {
        const NodeParam &p = m.Root().Inputs().at(order[i]);
        float x;
        // Just the first component of each slot is compared, which is enough to recognise a float
        // as well as a colour.
        std::memcpy(&x, block.data() + 16 * i, 4);
        EXPECT_EQ(x, p.type == GRAPH_DATA_FLOAT ? p.floatValue : p.vectorValue.x) << order[i];
    }
}

// One row of the shadow opacity table. The setup runs on a new material under the row's glossy
// filter setting; the hit is what the finished plan is run with. The last member is asked of the
// material itself, without running a plan.
struct OpacityCase {
    const char *name;
    std::function<void(test::SurfaceMaterial &)> setup;
    float glossyFilter;
    ShaderGlobals hit;
    float3 opacity;
    bool opacityShader; // the host-side answer
};

// Full transmission weight with a chosen depth. Depth 0 makes the surface thin, so the colour acts
// once; a positive depth makes it a medium, where the colour acts over the distance travelled.
void Transmissive(test::SurfaceMaterial &m, float depth, float3 color = float3{1, 1, 1}) {
    m.Root().SetValue("transmission", 1.0f, false);
    m.Root().SetValue("transmission_color", color, false);
    m.Root().SetValue("transmission_depth", depth, false);
}

TEST_P(StandardSurfaceTest, ShadowOpacity) {
    const float3 opaque{1, 1, 1};
    // What passes through an extinction of 2 over a distance of 1, used by the scatter case.
    const float e2 = std::exp(-2.0f);
    // As the case names show, the first argument of Hit is 0 for a camera ray and 2 for a
    // visibility ray, and a second argument of 1 stands for an earlier rough bounce. The third
    // tells a leaving face from an entering one, and the fourth is the distance inside the medium.
    // An opacity above 1 is capped: the linked 1.5 comes back as 1.
    const OpacityCase cases[] = {
        {"defaults", [](test::SurfaceMaterial &) {}, 1, test::Hit(2), opaque, false},
        {"opacity colour",
         [](test::SurfaceMaterial &m) { m.Root().SetValue("opacity", float3{1, 1, 0.5f}, false); }, 1, test::Hit(2),
         float3{1, 1, 0.5f}, true},
        {"opacity linked", [](test::SurfaceMaterial &m) { m.Link("opacity", float3{0.25f, 0.5f, 1.5f}); }, 1,
         test::Hit(0), float3{0.25f, 0.5f, 1.0f}, true},
        {"thin transmission, visibility ray", [](test::SurfaceMaterial &m) { Transmissive(m, 0); }, 1, test::Hit(2),
         float3{0, 0, 0}, true},
        {"thin transmission, camera ray", [](test::SurfaceMaterial &m) { Transmissive(m, 0); }, 1, test::Hit(0),
         opaque, true},
        {"thin transmission, after a rough bounce", [](test::SurfaceMaterial &m) { Transmissive(m, 0); }, 1,
         test::Hit(0, 1), float3{0, 0, 0}, true},
        {"thin tinted half transmission: 1 - w c",
         [](test::SurfaceMaterial &m) {
             // With w = 0.5 and c = (1, 0.5, 0) the product is (0.5, 0.25, 0), so the opacity is
             // (0.5, 0.75, 1): a channel the tint blocks stays fully opaque.
             Transmissive(m, 0, float3{1, 0.5f, 0});
             m.Root().SetValue("transmission", 0.5f, false);
         },
         1, test::Hit(2), float3{0.5f, 0.75f, 1.0f}, true},
        {"metalness cancels transparency",
         [](test::SurfaceMaterial &m) {
             // Transmission is still 1 here, but full metalness leaves none of it. The material
             // still reports an opacity shader, although the result is opaque.
             Transmissive(m, 0);
             m.Root().SetValue("metalness", 1.0f, false);
         },
         1, test::Hit(2), opaque, true},
        {"glossy filter off", [](test::SurfaceMaterial &m) { Transmissive(m, 0); }, 0, test::Hit(2), opaque, false},
        {"glossy filter off keeps the opacity tests",
         [](test::SurfaceMaterial &m) {
             // With the filter off the transmission adds no transparency, so the result is the
             // opacity colour alone.
             Transmissive(m, 0);
             m.Root().SetValue("opacity", float3{0.5f, 1, 1}, false);
         },
         0, test::Hit(2), float3{0.5f, 1, 1}, true},
        {"medium, entering face", [](test::SurfaceMaterial &m) { Transmissive(m, 2); }, 1, test::Hit(2, 0, false),
         float3{0, 0, 0}, true},
        {"white medium, leaving face: extinction floored at 1e-7",
         [](test::SurfaceMaterial &m) { Transmissive(m, 2); }, 1, test::Hit(2, 0, true, 3.0f),
         float3{1, 1, 1} * (1.0f - std::exp(-3.0f * 1e-7f)), true},
        {"grey medium of depth 1 over 2 units: 1 - exp(-2 ln 2)",
         [](test::SurfaceMaterial &m) { Transmissive(m, 1, float3{0.5f, 0.5f, 0.5f}); }, 1,
         test::Hit(2, 0, true, 2.0f), float3{0.75f, 0.75f, 0.75f}, true},
        {"scatter above extinction raises all absorption channels",
         [](test::SurfaceMaterial &m) {
             // Depth 1 and colour 0.5 give an extinction of ln 2, about 0.693, below the red
             // scatter of 2. Red absorption would be about -1.307, so 1.307 is added to all three
             // channels.
             Transmissive(m, 1, float3{0.5f, 0.5f, 0.5f});
             m.Root().SetValue("transmission_scatter", float3{2, 0, 0}, false);
         },
         // absorption (ln2 - 2, ln2, ln2) + (2 - ln2) = (0, 2, 2); extinction 2 everywhere
         1, test::Hit(2, 0, true, 1.0f), float3{1 - e2, 1 - e2, 1 - e2}, true},
        {"medium with a depth that is linked and tiny",
         [](test::SurfaceMaterial &m) {
             // The link overrides the stored 0. The result is neither that of a thin surface nor
             // that of an entering face at depth 2, both of which would be 0 for this ray.
             Transmissive(m, 0);
             m.Link("transmission_depth", float3{1e-6f, 1e-6f, 1e-6f});
         },
         1, test::Hit(2, 0, false), opaque, true},
        {"medium, camera ray", [](test::SurfaceMaterial &m) { Transmissive(m, 2); }, 1, test::Hit(0, 0, false), opaque,
         true},
        // A threshold cuts: a mean opacity at or above it is whole, below it
        // absent, for every ray.
        {"threshold, linked opacity at it",
         [](test::SurfaceMaterial &m) {
             // The mean of 0.6, 0.5 and 0.4 is 0.5. Equality counts as whole, and the result is 1
             // in all channels, not the linked colour.
             m.Root().SetValue("opacity_threshold", 0.5f, false);
             m.Link("opacity", float3{0.6f, 0.5f, 0.4f});
         },
         1, test::Hit(0), opaque, true},
        {"threshold, linked opacity below it, visibility ray",
         [](test::SurfaceMaterial &m) {
             // The mean is 1.3 / 3, about 0.43, so the surface is absent even in blue, where the
             // linked value alone lies above the threshold.
             m.Root().SetValue("opacity_threshold", 0.5f, false);
             m.Link("opacity", float3{0.2f, 0.5f, 0.6f});
         },
         1, test::Hit(2), float3{0, 0, 0}, true},
        {"threshold, constant opacity below it",
         [](test::SurfaceMaterial &m) {
             m.Root().SetValue("opacity_threshold", 0.5f, false);
             m.Root().SetValue("opacity", float3{0.3f, 0.3f, 0.3f}, false);
         },
         1, test::Hit(0, 1), float3{0, 0, 0}, true},
        {"threshold, constant opacity at it: no opacity shader",
         [](test::SurfaceMaterial &m) {
             // Both values are constants, so the material can tell without a shader that the
             // surface is whole.
             m.Root().SetValue("opacity_threshold", 0.5f, false);
             m.Root().SetValue("opacity", float3{0.5f, 0.5f, 0.5f}, false);
         },
         1, test::Hit(2), opaque, false},
    };
    for (const OpacityCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each row because the glossy filter varies, and before the material so
        // that its plans are built under these settings.
        test::ScopedSettings settings{GetParam(), c.glossyFilter};
        test::SurfaceMaterial m{"standard_surface"};
        c.setup(m);
        // Asked after the setup, since the answer depends on the inputs; shadow rays may then skip
        // materials that answer no.
        EXPECT_EQ(m.Material().OpacityShader(), c.opacityShader);
        ExpectNear(test::Shade(m.Build(), c.hit).opacity, c.opacity, "opacity");
    }
}

TEST_P(StandardSurfaceTest, TransmissionRecord) {
    const TransmissionClosure junk = test::JunkTransmission();
    // Starts from the same junk the plan is given and replaces just the five members the record
    // receives, so the comparison also shows that the others are left alone.
    auto filled = [&](float3 color, float roughness, float depth, float3 scatter, float ior) {
        TransmissionClosure t = junk; // dispersion and solid stay
        t.transmissionColor = color;
        t.roughness = roughness;
        t.transmissionDepth = depth;
        t.mediumScatter = scatter;
        t.transmissionIOR = ior;
        return t;
    };
    // The glossy filter changes the shadow opacity but not this record: both settings must give
    // the same result.
    for (float glossy : {1.0f, 0.0f}) {
        SCOPED_TRACE(glossy);
        test::ScopedSettings settings{GetParam(), glossy};
        test::SurfaceMaterial m{"standard_surface"};
        for (const auto &[name, value] : kEverything) test::Apply(m.Root(), name, value);
        const test::SurfaceResult r = test::Shade(m.Build(), test::Hit(), {}, junk);
        test::ExpectTransmission(
            r.transmission, filled(float3{0.7f, 0.8f, 0.9f}, 0.35f, 2.5f, float3{0.01f, 0.02f, 0.03f}, 1.33f));
    }
    test::ScopedSettings settings{GetParam()};
    {
        SCOPED_TRACE("a linked colour alone is no transmission");
        test::SurfaceMaterial m{"standard_surface"};
        m.Link("transmission_color", float3{0.5f, 0.5f, 0.5f});
        // The transmission weight is still 0, so nothing is written and the junk record comes back
        // whole.
        test::ExpectTransmission(test::Shade(m.Build(), test::Hit(), {}, junk).transmission, junk);
        EXPECT_FALSE(m.Material().OpacityShader());
    }
    {
        SCOPED_TRACE("the default material");
        test::SurfaceMaterial m{"standard_surface"};
        test::ExpectTransmission(test::Shade(m.Build(), test::Hit(), {}, junk).transmission, junk);
    }
    {
        SCOPED_TRACE("linked transmission and depth");
        test::SurfaceMaterial m{"standard_surface"};
        m.Link("transmission", float3{0.5f, 0.5f, 0.5f});
        m.Link("transmission_depth", float3{3.0f, 3.0f, 3.0f});
        const test::SurfaceResult r = test::Shade(m.Build(), test::Hit(), {}, junk);
        // Colour, roughness, scatter and index are the node's defaults, while the depth comes from
        // its link.
        test::ExpectTransmission(r.transmission, filled(float3{1, 1, 1}, 0.2f, 3.0f, float3{0, 0, 0}, 1.5f));
        // The linked weight also reaches the closure: a grey of 0.5 read as a float is 0.5.
        EXPECT_EQ(r.closure.metalnessTransmissionSheen.y, 0.5f);
        EXPECT_EQ(r.closure.transmissionDepth, 3.0f);
    }
}

TEST_P(StandardSurfaceTest, LinkedInputs) {
    test::ScopedSettings settings{GetParam()};
    test::SurfaceMaterial m{"standard_surface"};
    // A linked normal takes the place of the one from the shading globals, which the closure
    // receives otherwise.
    m.Link("normal", float3{0, 1, 0});
    m.Link("base_color", float3{0.1f, 0.2f, 0.3f});
    m.Link("metalness", float3{0.3f, 0.6f, 0.9f}); // a float from a color: its mean
    // The link carries 1, which would mean thin-walled, but the stored default 0 decides and the
    // closure stays solid.
    m.Link("thin_walled", float3{1, 1, 1});         // only the constant counts
    const test::SurfaceResult r = test::Shade(m.Build(), test::GridPoint(3));
    ExpectNear(r.closure.normal, float3{0, 1, 0}, "normal");
    ExpectNear(r.closure.baseColor, float3{0.1f, 0.2f, 0.3f}, "baseColor");
    ExpectNear(r.closure.metalnessTransmissionSheen.x, 0.6f, "metalness");
    EXPECT_TRUE(r.closure.solid);
}

// Runs the parameterised tests with "jit" off and on. The slot and edit tests are outside this
// suite and fix the setting to off, because they depend on values being held in the parameter
// block.
INSTANTIATE_TEST_SUITE_P(JitOffAndOn, StandardSurfaceTest, ::testing::Values(false, true));

// New values reach a built plan through a refreshed parameter block.
TEST(StandardSurfaceEditTest, ValueEditsNeedNoNewPlan) {
    test::ScopedSettings settings{false};
    test::SurfaceMaterial m{"standard_surface"};
    // Must be nonzero before the build: with a constant 0 the opacity plan would hold no reads of
    // the transmission, and the later edits could not change the opacity.
    m.Root().SetValue("transmission", 0.5f, false);
    const SurfacePlans plans = m.Build();
    // The opacity is 1 - 0.5 * 1 = 0.5, as the transmission colour is still white.
    const test::SurfaceResult before = test::Shade(plans, test::Hit(2));
    ExpectNear(before.closure.baseColor, float3{1, 1, 1}, "baseColor");
    ExpectNear(before.opacity, float3{0.5f, 0.5f, 0.5f}, "opacity");

    m.Root().SetValue("base_color", float3{0.2f, 0.4f, 0.6f}, false);
    m.Root().SetValue("transmission", 0.25f, false);
    m.Root().SetValue("transmission_color", float3{1.0f, 0.0f, 1.0f}, false);
    // Brings the stored values into the block that the existing plans read. It has to come after
    // the edits and before the next run.
    ShaderNode::Parameters().Refresh();
    const test::SurfaceResult after = test::Shade(plans, test::Hit(2));
    ExpectNear(after.closure.baseColor, float3{0.2f, 0.4f, 0.6f}, "baseColor");
    ExpectNear(after.closure.metalnessTransmissionSheen.y, 0.25f, "transmission");
    // 1 - 0.25 * (1, 0, 1) gives (0.75, 1, 0.75), so both the new weight and the new colour have
    // arrived.
    ExpectNear(after.opacity, float3{0.75f, 1.0f, 0.75f}, "opacity");
}

// The inputs that the closure has no member for name themselves in one
// warning per material when they are set to change the look (the coat's only
// on a coat), in both surface nodes that declare them.
TEST(StandardSurfaceIgnoredInputsTest, OneWarningNamesWhatTheClosureCannotCarry) {
    test::ScopedSettings settings{false};
    const float3 red{1.0f, 0.0f, 0.0f};
    // A row lists values to store, inputs to link and the names the warning must contain. Index
    // 1.5 for the coat raises no warning, while 1 and 3 do, so it is the difference from 1.5 that
    // counts, not the size.
    struct Case {
        const char *name;
        Params params;
        std::vector<std::string> linked;
        std::vector<const char *> named; // empty: no warning
    } cases[] = {
        {"defaults", {}, {}, {}},
        {"a coat of index 1.5", {{"coat", 1.0f}, {"coat_IOR", 1.5f}}, {}, {}},
        {"a red coat", {{"coat", 1.0f}, {"coat_color", red}}, {}, {"coat_color"}},
        {"a coat of index 3", {{"coat", 1.0f}, {"coat_IOR", 3.0f}}, {}, {"coat_IOR"}},
        {"a linked coat color", {{"coat", 1.0f}}, {"coat_color"}, {"coat_color"}},
        {"an anisotropic coat", {{"coat", 0.5f}, {"coat_anisotropy", 0.7f}}, {}, {"coat_anisotropy"}},
        {"coat inputs without a coat", {{"coat_color", red}, {"coat_IOR", 3.0f}}, {}, {}},
        {"a thin film", {{"thin_film_thickness", 0.4f}}, {}, {"thin_film_thickness"}},
        {"all of them",
         {{"coat", 1.0f}, {"coat_color", red}, {"coat_IOR", 1.0f}, {"thin_film_thickness", 0.4f}},
         {},
         {"coat_color", "coat_IOR", "thin_film_thickness"}},
    };
    for (const char *token : {"standard_surface", "vray_mat"}) {
        for (const Case &c : cases) {
            // A new material for every row and node type, so that values and links of one row
            // cannot leak into the next.
            test::SurfaceMaterial m{token};
            for (const auto &[name, value] : c.params) test::Apply(m.Root(), name, value);
            // A link counts as a change whatever it delivers, because its value is not known when
            // the inputs are examined.
            for (const std::string &input : c.linked) m.Link(input, float3{0.5f});
            const ShaderDiagnostics diagnostics = m.Diagnose();
            const size_t warnings = diagnostics.Count(ShaderDiagnostics::Kind::IgnoredInput);
            EXPECT_EQ(warnings, c.named.empty() ? 0u : 1u) << token << ": " << c.name;
            // Rows without a warning stop here; the lines below take the last message and need one
            // to exist.
            if (warnings != 1u) continue;
            const std::string &message = diagnostics.Messages().back();
            for (const char *input : c.named)
                EXPECT_NE(message.find(input), std::string::npos) << token << ": " << c.name << ": " << message;
            // With a single expected name the other candidates must be absent from the text, so a
            // warning that lists every such input regardless of its value would fail.
            if (c.named.size() != 1u) continue;
            for (const char *other : {"coat_color", "coat_IOR", "coat_anisotropy", "thin_film_thickness"}) {
                if (std::string{other} == c.named.front()) continue;
                EXPECT_EQ(message.find(other), std::string::npos) << token << ": " << c.name;
            }
        }
    }
}

TEST(StandardSurfaceFunctionsTest, TransmissionColor) {
    const float3 c{0.2f, 0.4f, 0.8f};
    ExpectNear(TransmissionColor(c, 2, 1, false), float3{1, 1, 1}, "disabled");
    // Arguments are colour, depth, distance and a switch. Black at distance 1 of depth 2 gives
    // 0.5, whereas the exponential form of the next two checks would give 0, so a different rule
    // holds before the depth is reached.
    ExpectNear(TransmissionColor(float3{0, 0, 0}, 2, 1, true), float3{0.5f, 0.5f, 0.5f}, "half way");
    // At distance 3 of depth 3 the factor is 2 / e, about 0.736, giving roughly (0.147, 0.294,
    // 0.589). At four times the depth it has dropped to 2 exp(-4), about 0.037.
    ExpectNear(TransmissionColor(c, 3, 3, true), 2.0f * std::exp(-1.0f) * c, "at the depth");
    ExpectNear(TransmissionColor(c, 1, 4, true), 2.0f * std::exp(-4.0f) * c, "beyond the depth");
}

TEST(StandardSurfaceDeclarationTest, TokenAndParameters) {
    std::unique_ptr<ShaderNode> node{node_registry::CreateNode("standard_surface", "n")};
    // Stops the test if the registry returned null or another type, since the lines below
    // dereference the pointer and cast it without a check.
    ASSERT_TRUE(dynamic_cast<StandardSurfaceNode *>(node.get()));
    EXPECT_EQ(node->TypeToken(), "standard_surface");
    EXPECT_EQ(static_cast<BSDFNode &>(*node).BSDFId(), BSDF_STANDARD_SURFACE);
    // The thirty inputs of the full parameter set, the seven checked below, and opacity,
    // opacity_threshold and normal add up to forty. A newly declared input changes this count.
    EXPECT_EQ(node->Inputs().size(), 40u);
    EXPECT_EQ(node->Outputs().at("surface").type, GRAPH_DATA_CLOSURE);
    // These inputs have no member in the closure but must stay declared, so that a scene can set
    // them and the warning can name those that matter.
    for (const char *declaredOnly : {"coat_color", "coat_IOR", "coat_anisotropy", "coat_rotation", "coat_normal",
                                     "thin_film_IOR", "thin_film_thickness"})
        EXPECT_NE(node->ValueType(declaredOnly), GRAPH_DATA_UNDECLARED) << declaredOnly;
    EXPECT_EQ(node->ValueType("thin_walled"), GRAPH_DATA_INT);
    EXPECT_EQ(node->ValueType("specular_schlick"), GRAPH_DATA_INT);
    EXPECT_EQ(node->ValueType("opacity"), GRAPH_DATA_FLOAT3);
    EXPECT_EQ(node->ValueType("opacity_threshold"), GRAPH_DATA_FLOAT);
    EXPECT_EQ(node->Inputs().at("opacity").vectorValue.w, 1.0f);
}

} // namespace
} // namespace orvane
