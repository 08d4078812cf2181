// "vray_mat" through its material's plans: the closure against the mapping
// written out below (glossiness to roughness, Fresnel switch, IOR fallback,
// color-driven weights), the shadow opacity against the transmission and
// medium formulas, the host-side opacity answer, and the transmission record.

#include "Scene/Internal/SurfaceNodeTestSupport.h"

#include "Internal/NodeRegistry.h"
#include "Scene/Internal/VrayMtlNode.h"
#include "Scene/ShaderGraph/ParameterBlock.h"

#include <cmath>
#include <functional>
#include <vector>

namespace orvane {
namespace {

using test::ExpectNear;
using Params = std::vector<std::pair<std::string, NodeParam>>;

float F(const GraphNode &n, const char *name) { return n.Inputs().at(name).floatValue; }
float3 V(const GraphNode &n, const char *name) { return n.Inputs().at(name).vectorValue.xyz(); }
int I(const GraphNode &n, const char *name) { return n.Inputs().at(name).intValue; }

// The caller passes the same junk closure here and to Shade, so a field the plan should leave
// alone is compared with the junk and a stray write shows up. Stored values are read and links are
// not followed, so this fits materials without links only.
SurfaceClosure Expected(const GraphNode &n, const ShaderGlobals &sg, SurfaceClosure c) {
    const bool useRoughness = I(n, "use_roughness") != 0;
    // With "use_roughness" 0 the input is a glossiness and is inverted, so 0.35 gives 0.65;
    // otherwise 0.35 is taken as it stands. Reflection and transmission share this one switch.
    auto roughness = [&](float g) { return useRoughness ? g : 1.0f - g; };
    c.weight = 1.0f;
    c.emission = F(n, "emission") * V(n, "emission_color");
    c.backFacing = sg.backFacing;
    c.normal = sg.normal;
    c.baseColor = V(n, "diffuse_color");
    c.diffuseRoughness = F(n, "diffuse_roughness");
    c.specularColor = V(n, "reflection_color");
    c.specularRoughness = roughness(F(n, "reflection_glossiness"));
    c.specularIOR = F(n, "fresnel_IOR");
    c.specularAnisotropy = F(n, "specular_anisotropy");
    c.specularRotation = F(n, "specular_rotation");
    // Three weights share a vector: x is metalness, y transmission, z sheen. The tests below rely
    // on this order.
    c.metalnessTransmissionSheen = float3{F(n, "metalness"), F(n, "transmission"), F(n, "sheen")};
    c.specularBaseSubsurface = float3{F(n, "reflection"), F(n, "diffuse"), F(n, "subsurface")};
    // This field carries the Fresnel switch as a number in x, not a color; the reflection tint
    // goes to specularColor.
    c.reflectionColor = float3{static_cast<float>(I(n, "fresnel_reflections")), 0, 0};
    c.coat = F(n, "coat");
    c.coatRoughness = F(n, "coat_roughness");
    c.transmissionColor = V(n, "transmission_color");
    c.extraRoughness = roughness(F(n, "transmission_glossiness"));
    c.transmissionDepth = F(n, "transmission_depth");
    // A refraction IOR below 1e-5 counts as not set and the reflection's is used. With the values
    // of Everything, 0 and 0.9e-5 both give 1.6, while 1.33 stays 1.33.
    c.transmissionIOR = F(n, "transmission_ior") < 1e-5f ? F(n, "fresnel_IOR") : F(n, "transmission_ior");
    c.mediumScatter = V(n, "transmission_scatter");
    c.solid = true;
    c.subsurfaceColor = V(n, "subsurface_color");
    // The scale applies to each channel: (1, 2, 3) times 0.5 gives (0.5, 1, 1.5).
    c.subsurfaceRadius = V(n, "subsurface_radius") * F(n, "subsurface_scale");
    c.subsurfaceAnisotropy = F(n, "subsurface_anisotropy");
    c.sheenColor = V(n, "sheen_color");
    c.sheenRoughness = F(n, "sheen_roughness");
    // The same input also fills mediumScatter above, so both fields must carry the same value.
    c.transmissionScatter = V(n, "transmission_scatter");
    // dispersion and the subsurface flag keep the caller's values.
    return c;
}

// The arguments are the inputs that the cases vary; the rest is fixed and mostly distinct, so a
// value that lands in the wrong closure field changes the comparison. The opacity inputs and
// "bump" are not set and keep their defaults.
Params Everything(int useRoughness, int fresnel, float transmissionIOR) {
    return {
        {"diffuse", 0.7f},
        {"diffuse_color", float3{0.1f, 0.2f, 0.3f}},
        {"diffuse_roughness", 0.15f},
        {"metalness", 0.25f},
        {"reflection", 0.8f},
        {"reflection_color", float3{0.4f, 0.5f, 0.6f}},
        {"fresnel_reflections", fresnel},
        {"use_roughness", useRoughness},
        {"reflection_glossiness", 0.35f},
        {"fresnel_IOR", 1.6f},
        {"specular_anisotropy", 0.45f},
        {"specular_rotation", 0.55f},
        {"transmission", 0.65f},
        {"transmission_color", float3{0.7f, 0.8f, 0.9f}},
        {"transmission_glossiness", 0.9f},
        {"transmission_depth", 2.5f},
        {"transmission_ior", transmissionIOR},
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
        {"emission", 2.0f},
        {"emission_color", float3{1.0f, 0.5f, 0.0f}},
    };
}

// The bool is the JIT setting that each test hands to ScopedSettings; the instantiation below runs
// every test with both values.
class VrayMtlTest : public ::testing::TestWithParam<bool> {};

TEST_P(VrayMtlTest, ClosureFollowsTheInputs) {
    test::ScopedSettings settings{GetParam()};
    struct Case {
        const char *name;
        Params params;
    } cases[] = {
        {"defaults", {}},
        {"glossiness, Fresnel on, refraction IOR from the reflection", Everything(0, 1, 0.0f)},
        {"roughness, Fresnel off, refraction IOR of its own", Everything(1, 0, 1.33f)},
        {"refraction IOR just below the cut", Everything(0, 1, 0.9e-5f)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::SurfaceMaterial m{"vray_mat"};
        for (const auto &[name, value] : c.params) test::Apply(m.Root(), name, value);
        // One build serves all three grid points, so the plans must take everything that depends
        // on the hit from the globals.
        const SurfacePlans plans = m.Build();
        for (int i : {0, 1, 42}) {
            const ShaderGlobals sg = test::GridPoint(i);
            const test::SurfaceResult r = test::Shade(plans, sg, test::JunkClosure());
            EXPECT_EQ(r.bsdf, BSDF_VRAY_MATERIAL);
            // Expected is worked out again for each point because the normal and the facing come
            // from the hit.
            test::ExpectClosure(r.closure, Expected(m.Root(), sg, test::JunkClosure()));
        }
    }
}

TEST_P(VrayMtlTest, DefaultValues) {
    test::ScopedSettings settings{GetParam()};
    test::SurfaceMaterial m{"vray_mat"};
    const test::SurfaceResult r = test::Shade(m.Build(), test::GridPoint(2));
    // "use_roughness" is 0 by default, so 0.8 stands for a stored glossiness of 0.2, and the 0 on
    // the next line for a transmission glossiness of 1.
    ExpectNear(r.closure.specularRoughness, 0.8f, "specularRoughness");
    EXPECT_EQ(r.closure.extraRoughness, 0.0f);
    ExpectNear(r.closure.reflectionColor, float3{1, 0, 0}, "reflectionColor");
    ExpectNear(r.closure.specularBaseSubsurface, float3{1, 1, 0}, "specularBaseSubsurface");
    ExpectNear(r.closure.metalnessTransmissionSheen, float3{0, 0, 0}, "metalnessTransmissionSheen");
    EXPECT_EQ(r.closure.transmissionIOR, 1.5f);
    EXPECT_TRUE(r.closure.solid);
}

// A linked color with an unlinked weight of 0 drives its layer's weight.
TEST_P(VrayMtlTest, ColorDrivenWeights) {
    test::ScopedSettings settings{GetParam()};
    // In the first case the largest channel, 0.5, becomes the weight and the color is divided by
    // it: 0.2 / 0.5 = 0.4, 0.5 / 0.5 = 1, 0.25 / 0.5 = 0.5. Weight times color therefore still
    // gives the linked color. For black the largest channel is 0, so the division has to be
    // skipped.
    struct Case {
        const char *name;
        float transmission, sheen;
        float3 color;
        float weight;   // expected y (refraction) and z (sheen) of metalnessTransmissionSheen
        float3 closure; // expected transmission and sheen colors
    } cases[] = {
        {"weights 0: the largest channel, colour normalised", 0, 0, {0.2f, 0.5f, 0.25f}, 0.5f, {0.4f, 1.0f, 0.5f}},
        {"weights set: colour unchanged", 0.5f, 0.5f, {0.2f, 0.5f, 0.25f}, 0.5f, {0.2f, 0.5f, 0.25f}},
        {"black colour: weight 0, no division", 0, 0, {0, 0, 0}, 0, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::SurfaceMaterial m{"vray_mat"};
        m.Root().SetValue("transmission", c.transmission, false);
        m.Root().SetValue("sheen", c.sheen, false);
        m.Link("transmission_color", c.color);
        m.Link("sheen_color", c.color);
        const test::SurfaceResult r = test::Shade(m.Build(), test::GridPoint(4));
        // x is the metalness, which stays at its default of 0.
        ExpectNear(r.closure.metalnessTransmissionSheen, float3{0, c.weight, c.weight}, "weights");
        ExpectNear(r.closure.transmissionColor, c.closure, "transmissionColor");
        ExpectNear(r.closure.sheenColor, c.closure, "sheenColor");
    }
    // A linked weight is never replaced, and only the constant of
    // "use_roughness" counts.
    test::SurfaceMaterial m{"vray_mat"};
    m.Link("transmission_color", float3{0.2f, 0.5f, 0.25f});
    // The links into scalar inputs carry equal channels, so the expected number does not depend on
    // how a color is reduced to a scalar.
    m.Link("transmission", float3{0.3f, 0.3f, 0.3f});
    // If this link counted, the default glossiness of 0.2 would be taken as a roughness and the
    // check below would see 0.2 instead of 0.8.
    m.Link("use_roughness", float3{1, 1, 1});
    m.Link("bump", float3{1, 0, 0});
    const test::SurfaceResult r = test::Shade(m.Build(), test::GridPoint(4));
    ExpectNear(r.closure.metalnessTransmissionSheen.y, 0.3f, "transmission");
    ExpectNear(r.closure.transmissionColor, float3{0.2f, 0.5f, 0.25f}, "transmissionColor");
    ExpectNear(r.closure.specularRoughness, 0.8f, "specularRoughness");
    // The vector linked into "bump" replaces the hit's normal in the closure.
    ExpectNear(r.closure.normal, float3{1, 0, 0}, "normal");
}

// One row of the opacity table: setup edits a fresh material before its plans are built, opacity
// is what shading the hit must give, and opacityShader is what the material must answer on the
// host. The last two are independent, since a material can need the opacity shader and still come
// out opaque at a given hit.
struct OpacityCase {
    const char *name;
    std::function<void(test::SurfaceMaterial &)> setup;
    float glossyFilter;
    ShaderGlobals hit;
    float3 opacity;
    bool opacityShader;
};

// A depth of 0 gives the thin cases, where the color scales what passes at the surface. A positive
// depth gives the medium cases, where the color is what is left after that distance, so the
// extinction is -ln(color) / depth.
void Transmissive(test::SurfaceMaterial &m, float depth, float3 color = float3{1, 1, 1}) {
    m.Root().SetValue("transmission", 1.0f, false);
    m.Root().SetValue("transmission_color", color, false);
    m.Root().SetValue("transmission_depth", depth, false);
}

// The opacity uses the stored transmission weight: a linked color with weight 0 lets nothing
// through here, although the closure in ColorDrivenWeights takes its weight from that same color.
TEST_P(VrayMtlTest, ShadowOpacity) {
    const float3 opaque{1, 1, 1};
    const float e2 = std::exp(-2.0f);
    // The first argument of Hit is 0 for a camera ray and 2 for a visibility ray, the third is
    // false on the entering and true on the leaving face, and the fourth is the distance covered
    // inside the medium. A linked opacity or multiplier makes the host answer true whatever its
    // value: the linked 3 is clamped to opaque and still needs the shader.
    const OpacityCase cases[] = {
        // Opaque by default: no transparent-shadow path for it.
        {"defaults", [](test::SurfaceMaterial &) {}, 1, test::Hit(2), opaque, false},
        {"opacity x multiplier",
         [](test::SurfaceMaterial &m) {
             m.Root().SetValue("opacity", 0.5f, false);
             m.Root().SetValue("opacity_multiplier", 0.5f, false);
         },
         1, test::Hit(0), float3{0.25f, 0.25f, 0.25f}, true},
        {"multiplier alone", [](test::SurfaceMaterial &m) { m.Root().SetValue("opacity_multiplier", 0.5f, false); }, 1,
         test::Hit(0), float3{0.5f, 0.5f, 0.5f}, true},
        {"opacity 2 x multiplier 0.5 is opaque",
         [](test::SurfaceMaterial &m) {
             // The product decides, not either factor: 2 x 0.5 = 1 is opaque, so no opacity shader
             // is needed.
             m.Root().SetValue("opacity", 2.0f, false);
             m.Root().SetValue("opacity_multiplier", 0.5f, false);
         },
         1, test::Hit(2), opaque, false},
        {"multiplier linked", [](test::SurfaceMaterial &m) { m.Link("opacity_multiplier", float3{0.5f, 0.5f, 0.5f}); },
         1, test::Hit(0), float3{0.5f, 0.5f, 0.5f}, true},
        {"opacity linked, clamped", [](test::SurfaceMaterial &m) { m.Link("opacity", float3{3, 3, 3}); }, 1,
         test::Hit(0), opaque, true},
        {"thin transmission, visibility ray", [](test::SurfaceMaterial &m) { Transmissive(m, 0); }, 1, test::Hit(2),
         float3{0, 0, 0}, true},
        {"thin transmission, camera ray keeps opacity x multiplier",
         [](test::SurfaceMaterial &m) {
             // The transmission is full, but the camera ray takes the opacity product alone, 0.8 x
             // 1, where the visibility ray of the case before gets 0.
             Transmissive(m, 0);
             m.Root().SetValue("opacity", 0.8f, false);
         },
         1, test::Hit(0), float3{0.8f, 0.8f, 0.8f}, true},
        {"thin tinted half transmission: 1 - c w",
         [](test::SurfaceMaterial &m) {
             // Per channel with w = 0.5: 1 - 1 x 0.5 = 0.5, 1 - 0.5 x 0.5 = 0.75 and 1 - 0 x 0.5 =
             // 1.
             Transmissive(m, 0, float3{1, 0.5f, 0});
             m.Root().SetValue("transmission", 0.5f, false);
         },
         1, test::Hit(0, 2), float3{0.5f, 0.75f, 1.0f}, true},
        {"linked refraction colour with weight 0 lets nothing through",
         [](test::SurfaceMaterial &m) { m.Link("transmission_color", float3{1, 1, 1}); }, 1, test::Hit(2), opaque,
         true},
        {"metalness cancels transparency",
         [](test::SurfaceMaterial &m) {
             // Full metalness leaves no transmission, so the hit is opaque, yet the host still
             // answers that a shader is needed.
             Transmissive(m, 0);
             m.Root().SetValue("metalness", 1.0f, false);
         },
         1, test::Hit(2), opaque, true},
        {"glossy filter off", [](test::SurfaceMaterial &m) { Transmissive(m, 2); }, 0, test::Hit(2, 0, false), opaque,
         false},
        {"medium, entering face", [](test::SurfaceMaterial &m) { Transmissive(m, 2); }, 1, test::Hit(2, 0, false),
         float3{0, 0, 0}, true},
        {"white medium, leaving face: extinction floored at 1e-7",
         [](test::SurfaceMaterial &m) { Transmissive(m, 2); }, 1, test::Hit(2, 0, true, 3.0f),
         float3{1, 1, 1} * (1.0f - std::exp(-3.0f * 1e-7f)), true},
        {"grey medium of depth 1 over 2 units, opacity 0.5: 0.5 (1 - exp(-2 ln 2))",
         [](test::SurfaceMaterial &m) {
             // The extinction is -ln(0.5) / 1 = ln 2. Over 2 units exp(-2 ln 2) = 0.25 gets
             // through, which leaves 0.75, and the opacity of 0.5 halves that to 0.375.
             Transmissive(m, 1, float3{0.5f, 0.5f, 0.5f});
             m.Root().SetValue("opacity", 0.5f, false);
         },
         1, test::Hit(2, 0, true, 2.0f), float3{0.375f, 0.375f, 0.375f}, true},
        {"scatter above extinction raises all absorption channels",
         [](test::SurfaceMaterial &m) {
             // The extinction is ln 2, about 0.693, in each channel. Taking off the scatter leaves
             // (0.693, 0.693, -1.307), so 1.307 is added to all three to bring the lowest to 0,
             // giving (2, 2, 0). With the scatter added back, each channel attenuates by exp(-2)
             // over 1 unit.
             Transmissive(m, 1, float3{0.5f, 0.5f, 0.5f});
             m.Root().SetValue("transmission_scatter", float3{0, 0, 2}, false);
         },
         1, test::Hit(2, 0, true, 1.0f), float3{1 - e2, 1 - e2, 1 - e2}, true},
        {"linked depth that is tiny at the hit keeps opacity x multiplier",
         [](test::SurfaceMaterial &m) {
             // Left unlinked, a depth of 0 would use the thin formula and give 0 for this
             // visibility ray. The link takes the material out of that case, and 0.5e-5 is too
             // small for the medium formulas, so the product 1 x 0.6 remains.
             Transmissive(m, 0);
             m.Link("transmission_depth", float3{0.5e-5f, 0.5e-5f, 0.5e-5f});
             m.Root().SetValue("opacity_multiplier", 0.6f, false);
         },
         1, test::Hit(2, 0, false), float3{0.6f, 0.6f, 0.6f}, true},
    };
    for (const OpacityCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The settings have to be set before OpacityShader is asked and the plans are built, as
        // the glossy filter changes both: the same material at the same hit is opaque with answer
        // false at 0, and fully transparent with answer true at 1.
        test::ScopedSettings settings{GetParam(), c.glossyFilter};
        test::SurfaceMaterial m{"vray_mat"};
        c.setup(m);
        EXPECT_EQ(m.Material().OpacityShader(), c.opacityShader);
        ExpectNear(test::Shade(m.Build(), c.hit).opacity, c.opacity, "opacity");
    }
}

TEST_P(VrayMtlTest, TransmissionRecord) {
    // The junk is the record's content before shading. Fields that filled does not name must keep
    // it, and without refraction the whole record must come back unchanged.
    const TransmissionClosure junk = test::JunkTransmission();
    auto filled = [&](float3 color, float roughness, float depth, float3 scatter, float ior) {
        TransmissionClosure t = junk;
        t.transmissionColor = color;
        t.roughness = roughness;
        t.transmissionDepth = depth;
        t.mediumScatter = scatter;
        t.transmissionIOR = ior;
        return t;
    };
    // These repeat "transmission_color" and "transmission_scatter" of Everything and have to
    // change together with them.
    const float3 color{0.7f, 0.8f, 0.9f}, scatter{0.01f, 0.02f, 0.03f};
    struct Case {
        const char *name;
        Params params;
        float glossyFilter;
        TransmissionClosure expected;
    } cases[] = {
        // The roughness comes from the reflection glossiness (0.35).
        {"glossiness, IOR from the reflection", Everything(0, 1, 0.0f), 1, filled(color, 0.65f, 2.5f, scatter, 1.6f)},
        {"roughness, IOR of its own", Everything(1, 1, 1.33f), 1, filled(color, 0.35f, 2.5f, scatter, 1.33f)},
        {"glossy filter off still fills", Everything(0, 1, 0.0f), 0, filled(color, 0.65f, 2.5f, scatter, 1.6f)},
        {"no refraction", {}, 1, junk},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedSettings settings{GetParam(), c.glossyFilter};
        test::SurfaceMaterial m{"vray_mat"};
        for (const auto &[name, value] : c.params) test::Apply(m.Root(), name, value);
        test::ExpectTransmission(test::Shade(m.Build(), test::Hit(), {}, junk).transmission, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(JitOffAndOn, VrayMtlTest, ::testing::Values(false, true));

TEST(VrayMtlEditTest, ValueEditsNeedNoNewPlan) {
    // JIT must be off here: with it on, constants are baked into the plans, and plans built before
    // the edits would keep the old values.
    test::ScopedSettings settings{false};
    test::SurfaceMaterial m{"vray_mat"};
    const SurfacePlans plans = m.Build();
    m.Root().SetValue("diffuse_color", float3{0.3f, 0.2f, 0.1f}, false);
    m.Root().SetValue("reflection_glossiness", 0.9f, false);
    m.Root().SetValue("opacity", 0.4f, false);
    // SetValue changes the node, while the plans read the parameter block. Refresh brings the
    // block up to date, so it has to come after the edits and before shading.
    ShaderNode::Parameters().Refresh();
    const test::SurfaceResult r = test::Shade(plans, test::Hit());
    ExpectNear(r.closure.baseColor, float3{0.3f, 0.2f, 0.1f}, "baseColor");
    ExpectNear(r.closure.specularRoughness, 0.1f, "specularRoughness");
    // The plans were built while the material was opaque, so the opacity has to be read at shading
    // time and not fixed at 1 in the build.
    ExpectNear(r.opacity, float3{0.4f, 0.4f, 0.4f}, "opacity");
}

TEST(VrayMtlDeclarationTest, TokenAndParameters) {
    std::unique_ptr<ShaderNode> node{node_registry::CreateNode("vray_mat", "n")};
    // Stops the test on a null or wrong node, which the casts and lookups below depend on.
    ASSERT_TRUE(dynamic_cast<VrayMtlNode *>(node.get()));
    EXPECT_EQ(node->TypeToken(), "vray_mat");
    EXPECT_EQ(static_cast<BSDFNode &>(*node).BSDFId(), BSDF_VRAY_MATERIAL);
    // Adding or dropping an input of the node has to be matched here.
    EXPECT_EQ(node->Inputs().size(), 40u);
    EXPECT_EQ(node->ValueType("opacity"), GRAPH_DATA_FLOAT);
    EXPECT_EQ(node->ValueType("fresnel_reflections"), GRAPH_DATA_INT);
    EXPECT_EQ(node->Inputs().at("diffuse_color").vectorValue.x, 0.768f);
    EXPECT_EQ(node->Outputs().at("surface").type, GRAPH_DATA_CLOSURE);
}

} // namespace
} // namespace orvane
