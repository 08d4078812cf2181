/*
 * Builds a small material graph around one surface node, evaluates it for a made-up hit and
 * compares the records it fills. A test normally creates ScopedSettings first, because plans are
 * built under the settings then in force, and edits or links the root of a SurfaceMaterial before
 * calling Build(). Shade() runs the resulting plans on globals from Hit() and gathers their
 * outputs in a SurfaceResult. Passing the junk records to Shade() as starting values makes members
 * that a node leaves alone visible in the member-by-member comparisons.
 */
#pragma once
// What the surface-node tests share: a material with one surface root built
// into its three plans under chosen settings, a run of those plans for one
// hit, and upstream nodes that publish a fixed color.

#include "Scene/ShaderGraph/ShaderTestNodes.h"

#include "Internal/Records/SurfaceClosure.h"
#include "Internal/Records/TransmissionClosure.h"
#include "Scene/ShaderGraph/MaterialInstance.h"
#include "Scene/ShaderGraph/GraphMaterial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace orvane::test {

// Combines the outputs of three separate plans: closure and bsdf come from the closure plan,
// opacity and transmission from their own.
struct SurfaceResult {
    SurfaceClosure closure;
    TransmissionClosure transmission;
    float3 opacity;
    uint32_t bsdf = 0;
};

// A material "m" whose root "s" is a node of `token`.
class SurfaceMaterial {
public:
    explicit SurfaceMaterial(const std::string &token) : material{GraphMaterial::Create("m")} {
        // The material keeps the node alive; root is just a borrowed pointer to it. Copies of this
        // class share the material, so an edit through one shows in the other.
        root = material->CreateNode(token, "s").get();
        material->SetRoot("s");
    }

    GraphNode &Root() { return *root; }
    GraphMaterial &Material() { return *material; }

    // An upstream node "name" that publishes `value` on "out" (an arithmetic
    // node passing X through).
    void Source(const std::string &name, float3 value) {
        auto &node = material->CreateNode("arithmetic", name);
        node->SetValue("mode", 6, false);
        node->SetValue("X", value, false);
    }
    // Links input `input` of the root to a new source of `value`.
    void Link(const std::string &input, float3 value) {
        // The name is derived from the input, so a second link to the same input would ask for a
        // node name already in use.
        const std::string name = "src_" + input;
        Source(name, value);
        root->Connect(input, name, "out");
    }

    // The three plans, built with the process-wide settings in force.
    SurfacePlans Build() {
        // The block is reset before the instance is created, so this build does not continue with
        // the parameters of an earlier one.
        ShaderNode::ResetParameterBlock();
        const auto instance = material->CreateInstance(nullptr, material);
        ShaderDiagnostics diagnostics{"m"};
        SurfacePlans plans = BuildSurfacePlans(*instance, diagnostics);
        // These checks do not stop the test, so the plans are returned even when one is invalid.
        // Graphs that are meant to be faulty belong in Diagnose().
        EXPECT_TRUE(plans.closure.Valid() && plans.opacity.Valid() && plans.transmission.Valid());
        EXPECT_EQ(diagnostics.Count(ShaderDiagnostics::Kind::UnresolvedLink), 0u);
        return plans;
    }

    // What building the three plans reported.
    ShaderDiagnostics Diagnose() {
        ShaderNode::ResetParameterBlock();
        const auto instance = material->CreateInstance(nullptr, material);
        ShaderDiagnostics diagnostics{"m"};
        // The plans are dropped and nothing is expected of them, so a test can build a broken
        // graph and examine the reports itself.
        BuildSurfacePlans(*instance, diagnostics);
        return diagnostics;
    }

private:
    std::shared_ptr<GraphMaterial> material;
    GraphNode *root;
};

// Runs the three plans for one hit, starting from the given records.
inline SurfaceResult Shade(const SurfacePlans &plans, const ShaderGlobals &sg, const SurfaceClosure &closure = {},
                           const TransmissionClosure &transmission = {}) {
    // The caller's records are copied into the result first, and the plans then write into these
    // copies. Whatever a plan does not write keeps its starting value.
    SurfaceResult r;
    r.closure = closure;
    r.transmission = transmission;
    ShadingPoint point;
    point.closure = &r.closure;
    const float4 bsdf = RunPlan(plans.closure, sg, point);
    // The plan returns the bsdf value as raw integer bits in the x lane, so it is copied bit by
    // bit; a numeric conversion would change it.
    std::memcpy(&r.bsdf, &bsdf.x, 4);
    // Opacity is returned as the plan's result and not through a record, so no shading point is
    // passed.
    const float4 o = RunPlan(plans.opacity, sg);
    r.opacity = float3{o.x, o.y, o.z};
    // A second point keeps the plans apart: this one carries only the transmission record, the
    // first only the closure.
    ShadingPoint transmissionPoint;
    transmissionPoint.transmission = &r.transmission;
    RunPlan(plans.transmission, sg, transmissionPoint);
    return r;
}

// Shading globals of a hit: a camera ray (kind 0) unless stated.
inline ShaderGlobals Hit(uint32_t rayKind = 0, uint32_t roughBounces = 0, bool backFacing = false,
                         float hitDistance = 1.0f) {
    // Fields not overridden below keep the values of this fixed sample point, so repeated calls
    // with equal arguments describe the same hit.
    ShaderGlobals sg = GridPoint(17);
    sg.visibilityMask = rayKind;
    // Rough bounces go into x; the other bounce counts stay 0.
    sg.depthRecord = uint4{roughBounces, 0, 0, 0};
    sg.backFacing = backFacing;
    sg.hitDistance = hitDistance;
    return sg;
}

// Channels are checked one by one without stopping, so a single failure message does not hide the
// other channels. The tolerance is handed on to SameFloat.
inline void ExpectNear(float3 actual, float3 expected, const char *what, float tolerance = 1e-5f) {
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(SameFloat(actual[i], expected[i], tolerance))
            << what << "[" << i << "]: " << actual[i] << " vs " << expected[i];
}
inline void ExpectNear(float actual, float expected, const char *what, float tolerance = 1e-5f) {
    EXPECT_TRUE(SameFloat(actual, expected, tolerance)) << what << ": " << actual << " vs " << expected;
}

// Settings for the duration of a test.
class ScopedSettings {
public:
    // The values are filled in before the settings become global, so they are complete when first
    // read.
    explicit ScopedSettings(bool jit = false, float glossyFilter = 1.0f) {
        settings.jit = jit;
        settings.glossyFilter = glossyFilter;
        ShaderNode::SetGlobalSettings(&settings);
    }
    // Clears the global pointer and does not restore an earlier one, so scopes must not be nested:
    // when an inner one ends, the outer one is no longer in force.
    ~ScopedSettings() { ShaderNode::SetGlobalSettings(nullptr); }
    // The global pointer refers to this object's own member, and the destructor of a copy would
    // clear it too early.
    ScopedSettings(const ScopedSettings &) = delete;
    ScopedSettings &operator=(const ScopedSettings &) = delete;
    ShaderSettings settings;
};

// Sets an input from a NodeParam of its own type.
inline void Apply(GraphNode &node, const std::string &name, const NodeParam &value) {
    // The switch selects the SetValue overload by the stored type. Types without a case of their
    // own are set as three-component vectors.
    switch (value.type) {
    case GRAPH_DATA_INT: node.SetValue(name, value.intValue, false); break;
    case GRAPH_DATA_FLOAT: node.SetValue(name, value.floatValue, false); break;
    case GRAPH_DATA_FLOAT2: node.SetValue(name, value.vectorValue.xy(), false); break;
    default: node.SetValue(name, value.vectorValue.xyz(), false); break;
    }
    // Catches a parameter whose type is not that of the input, including one that went through the
    // default case.
    EXPECT_EQ(node.ValueType(name), value.type) << name;
}

// A closure whose every member holds a value no node writes, to tell the
// members a node leaves alone from those it writes.
inline SurfaceClosure JunkClosure() {
    // The numbers differ between members and between channels, so a value that ends up in the
    // wrong member is noticed too. A member added to SurfaceClosure needs a line here and in
    // ExpectClosure().
    SurfaceClosure c;
    c.backFacing = true;
    c.specularSchlick = true;
    c.weight = 0.125f;
    c.emission = float3{9.0f, 8.0f, 7.0f};
    c.normal = float3{6.0f, 5.0f, 4.0f};
    c.diffuseRoughness = 3.5f;
    c.baseColor = float3{-1.0f, -2.0f, -3.0f};
    c.specularBaseSubsurface = float3{-4.0f, -5.0f, -6.0f};
    c.metalnessTransmissionSheen = float3{-7.0f, -8.0f, -9.0f};
    c.specularRoughness = 4.5f;
    c.specularColor = float3{11.0f, 12.0f, 13.0f};
    c.transmissionScatter = float3{14.0f, 15.0f, 16.0f};
    c.reflectionColor = float3{17.0f, 18.0f, 19.0f};
    c.specularIOR = 5.5f;
    c.specularAnisotropy = 6.5f;
    c.specularRotation = 7.5f;
    c.coat = 8.5f;
    c.coatRoughness = 9.5f;
    c.extraRoughness = 10.5f;
    c.transmissionColor = float3{21.0f, 22.0f, 23.0f};
    c.transmissionIOR = 11.5f;
    c.dispersion = 12.5f;
    c.transmissionDepth = 13.5f;
    c.mediumScatter = float3{24.0f, 25.0f, 26.0f};
    // A flag has just two values, so a node that writes false here cannot be told from one that
    // leaves it alone.
    c.solid = false;
    c.subsurfaceColor = float3{27.0f, 28.0f, 29.0f};
    c.subsurfaceRadius = float3{31.0f, 32.0f, 33.0f};
    c.subsurfaceAnisotropy = 14.5f;
    c.subsurfaceFlag = true;
    c.sheenColor = float3{34.0f, 35.0f, 36.0f};
    c.sheenRoughness = 15.5f;
    return c;
}

// Every member of two closures.
inline void ExpectClosure(const SurfaceClosure &a, const SurfaceClosure &e) {
// The member name becomes the message, and overloading picks the scalar or vector check. A
// mismatch then reads like "weight: 0.5 vs 0.125" or "emission[1]: 0 vs 8".
#define ORVANE_EXPECT_MEMBER(m) ExpectNear(a.m, e.m, #m)
    EXPECT_EQ(a.backFacing, e.backFacing);
    EXPECT_EQ(a.specularSchlick, e.specularSchlick);
    ORVANE_EXPECT_MEMBER(weight);
    ORVANE_EXPECT_MEMBER(emission);
    ORVANE_EXPECT_MEMBER(normal);
    ORVANE_EXPECT_MEMBER(diffuseRoughness);
    ORVANE_EXPECT_MEMBER(baseColor);
    ORVANE_EXPECT_MEMBER(specularBaseSubsurface);
    ORVANE_EXPECT_MEMBER(metalnessTransmissionSheen);
    ORVANE_EXPECT_MEMBER(specularRoughness);
    ORVANE_EXPECT_MEMBER(specularColor);
    ORVANE_EXPECT_MEMBER(transmissionScatter);
    ORVANE_EXPECT_MEMBER(reflectionColor);
    ORVANE_EXPECT_MEMBER(specularIOR);
    ORVANE_EXPECT_MEMBER(specularAnisotropy);
    ORVANE_EXPECT_MEMBER(specularRotation);
    ORVANE_EXPECT_MEMBER(coat);
    ORVANE_EXPECT_MEMBER(coatRoughness);
    ORVANE_EXPECT_MEMBER(extraRoughness);
    ORVANE_EXPECT_MEMBER(transmissionColor);
    ORVANE_EXPECT_MEMBER(transmissionIOR);
    ORVANE_EXPECT_MEMBER(dispersion);
    ORVANE_EXPECT_MEMBER(transmissionDepth);
    ORVANE_EXPECT_MEMBER(mediumScatter);
    EXPECT_EQ(a.solid, e.solid);
    ORVANE_EXPECT_MEMBER(subsurfaceColor);
    ORVANE_EXPECT_MEMBER(subsurfaceRadius);
    ORVANE_EXPECT_MEMBER(subsurfaceAnisotropy);
    EXPECT_EQ(a.subsurfaceFlag, e.subsurfaceFlag);
    ORVANE_EXPECT_MEMBER(sheenColor);
    ORVANE_EXPECT_MEMBER(sheenRoughness);
#undef ORVANE_EXPECT_MEMBER
}

// Numbers are compared within the default tolerance of 1e-5, the flag exactly.
inline void ExpectTransmission(const TransmissionClosure &a, const TransmissionClosure &e) {
    ExpectNear(a.roughness, e.roughness, "roughness");
    ExpectNear(a.transmissionColor, e.transmissionColor, "transmissionColor");
    ExpectNear(a.transmissionIOR, e.transmissionIOR, "transmissionIOR");
    ExpectNear(a.dispersion, e.dispersion, "dispersion");
    ExpectNear(a.transmissionDepth, e.transmissionDepth, "transmissionDepth");
    ExpectNear(a.mediumScatter, e.mediumScatter, "mediumScatter");
    EXPECT_EQ(a.solid, e.solid);
}

// Starting record for the last argument of Shade(). No two of its numbers are equal, so swapped
// members or channels are noticed.
inline TransmissionClosure JunkTransmission() {
    TransmissionClosure t;
    t.roughness = 0.5f;
    t.transmissionColor = float3{2.0f, 3.0f, 4.0f};
    t.transmissionIOR = 5.0f;
    t.dispersion = 0.7f;
    t.transmissionDepth = 6.0f;
    t.mediumScatter = float3{7.0f, 8.0f, 9.0f};
    t.solid = true;
    return t;
}

} // namespace orvane::test
