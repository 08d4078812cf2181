// What a stage authors that the renderer does not translate is warned
// about, each kind once a run: every row of the table of untranslated
// attributes is found where a prim authors it (a value the renderer does not
// render as the schema defines it, a connection, targets), named by the
// first prim that does, and counted over all that do; what the schema's
// definitions make no different (a fallback, a value the renderer renders
// as defined, a row's condition unmet, nothing but a declaration) is not.
// orvane-usd prints each warning once for all its frames, and none with
// --quiet.

#include "UntranslatedAttributes.h"
#include "HdKsPluginInfo.h"
#include "Internal/Support/TempFolder.h"
#include "examples/Support/TempPath.h"
#include "Support/Concat.h"
#include "examples/Support/UsdHostRun.h"

#include <pxr/base/plug/registry.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdr/registry.h>
#include <pxr/usd/sdr/shaderProperty.h>
#include <pxr/usd/usd/schemaRegistry.h>
#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace orvane::usd {
namespace {

using PXR_NS::TfToken;
using examples::TempPath;

// Builds small USD stages from text, runs FindUntranslatedAttributes over them, and checks which
// uses come back and how UntranslatedWarning words them. Authorings holds the prim writers, joined
// to the table's rows by schema and property text through AuthoringOf. HoldsOnLegacy tells which
// rows to expect for the legacy population, and UsesByRow turns the found uses into a lookup by
// row address. The last test instead writes a stage file, runs the whole host on it through
// RunUsdHost and counts the warnings in its error text.
PXR_NS::UsdStageRefPtr StageFromText(const std::string &text) {
    const PXR_NS::SdfLayerRefPtr layer = PXR_NS::SdfLayer::CreateAnonymous(".usda");
    // EXPECT rather than ASSERT, as gtest's ASSERT macros return without a value and so do not
    // compile in a function that returns one. A text that fails to parse is reported here, and the
    // caller checks the stage it gets.
    EXPECT_TRUE(layer->ImportFromString(text));
    // The stage keeps a reference to its root layer, so the anonymous layer outlives the local
    // pointer.
    return PXR_NS::UsdStage::Open(layer);
}

// A prim of the given type and API schemas holding `body`.
std::string Prim(const std::string &type, const std::string &name, const std::string &body,
                 const std::string &apis = "") {
    // The pieces are pasted in as they are, with no escaping. A body has to end with its own
    // newline, as the closing brace follows it directly, and apis has to hold names already in
    // quotes and separated by commas. The newline after the brace lets callers join prims with a
    // plain +.
    std::string text = "def " + type + " \"" + name + "\"";
    if (!apis.empty()) text += " (\n    prepend apiSchemas = [" + apis + "]\n)";
    return text + "\n{\n" + body + "}\n";
}

// A prim that authors the row's property (or is the row's prim type, or
// applies its API schema) with a value the renderer does not translate,
// written from the schemas' definitions.
struct Authoring {
    // Compared with the row's schema as text, so it must be spelled exactly as in the table.
    const char *schema;
    // Empty for a row about a whole prim type or API schema, where the prim's mere presence is the
    // use.
    const char *property;
    // A plain function pointer, so the lambdas in the list can capture nothing. The name is a
    // parameter because the first test writes two prims from one entry.
    std::string (*prim)(const std::string &name);
};

// SphereLight stands in for lights in general: LightAPI is built into it, so the light:filters and
// shadowLink rows need nothing applied, whereas the ShadowAPI rows must pass their schema in apis.
std::string Light(const std::string &name, const std::string &body, const std::string &apis = "") {
    return Prim("SphereLight", name, body, apis);
}
// RenderSettings inherits from RenderSettingsBase, so it can also author the properties of the
// base's rows.
std::string Settings(const std::string &name, const std::string &body) { return Prim("RenderSettings", name, body); }

// Built on the first call and constant from then on, so the pointers that AuthoringOf hands out
// stay valid for the whole run. Entries are found by their text and not by their position, so
// their order need not follow the table's. A value here must differ from the schema's fallback and
// meet the row's condition, and the prim should trigger no other row, since the first test counts
// the prims of each row exactly.
const std::vector<Authoring> &Authorings() {
    static const std::vector<Authoring> authorings{
        {"VisibilityAPI", "renderVisibility",
         [](const std::string &n) {
             // The purpose is authored too because renderVisibility governs only geometry whose
             // purpose is render.
             return Prim("Mesh", n, "    uniform token purpose = \"render\"\n    uniform token renderVisibility = \"invisible\"\n",
                         "\"VisibilityAPI\"");
         }},
        {"Xformable", "xformOpOrder",
         [](const std::string &n) { return Prim("Xform", n, "    uniform token[] xformOpOrder = [\"!resetXformStack!\"]\n"); }},
        {"GeomModelAPI", "model:applyDrawMode",
         [](const std::string &n) {
             // A model, as the legacy delegate draws stand-ins for models only.
             return "def Xform \"" + n + "\" (\n    kind = \"component\"\n    prepend apiSchemas = [\"GeomModelAPI\"]\n)\n{\n"
                    "    uniform bool model:applyDrawMode = 1\n    uniform token model:drawMode = \"bounds\"\n}\n";
         }},
        {"MotionAPI", "motion:blurScale",
         [](const std::string &n) { return Prim("Xform", n, "    float motion:blurScale = 2\n", "\"MotionAPI\""); }},
        {"MotionAPI", "motion:velocityScale",
         [](const std::string &n) { return Prim("Xform", n, "    float motion:velocityScale = 0.5\n", "\"MotionAPI\""); }},
        {"MotionAPI", "motion:nonlinearSampleCount",
         [](const std::string &n) { return Prim("Xform", n, "    int motion:nonlinearSampleCount = 5\n", "\"MotionAPI\""); }},
        {"PointBased", "velocities",
         [](const std::string &n) { return Prim("Points", n, "    vector3f[] velocities = [(1, 0, 0)]\n"); }},
        {"PointBased", "accelerations",
         [](const std::string &n) { return Prim("Mesh", n, "    vector3f[] accelerations = [(0, -9.8, 0)]\n"); }},
        {"Mesh", "holeIndices",
         [](const std::string &n) {
             // The scheme matters here: the second test authors the same holeIndices on a mesh
             // that keeps the subdividing fallback scheme, and expects no warning there.
             return Prim("Mesh", n, "    uniform token subdivisionScheme = \"none\"\n    int[] holeIndices = [0]\n");
         }},
        {"Points", "normals", [](const std::string &n) { return Prim("Points", n, "    normal3f[] normals = [(0, 0, 1)]\n"); }},
        {"Points", "primvars:normals",
         [](const std::string &n) { return Prim("Points", n, "    normal3f[] primvars:normals = [(0, 0, 1)]\n"); }},
        {"Curves", "normals",
         [](const std::string &n) { return Prim("BasisCurves", n, "    normal3f[] normals = [(0, 0, 1)]\n"); }},
        {"Curves", "primvars:normals",
         [](const std::string &n) { return Prim("BasisCurves", n, "    normal3f[] primvars:normals = [(0, 0, 1)]\n"); }},
        {"BasisCurves", "primvars:displayColor",
         [](const std::string &n) {
             // Two colours with vertex interpolation vary along the curve. The second test has the
             // counterpart, a single constant colour that must stay unreported.
             return Prim("BasisCurves", n,
                         "    color3f[] primvars:displayColor = [(1, 0, 0), (0, 0, 1)] (\n        interpolation = \"vertex\"\n    )\n");
         }},
        {"BasisCurves", "primvars:displayOpacity",
         [](const std::string &n) {
             // Varying opacity changes along a curve, while the uniform opacity in the second test
             // gives one value per curve and is expected to pass without a warning.
             return Prim("BasisCurves", n,
                         "    float[] primvars:displayOpacity = [1, 0.5] (\n        interpolation = \"varying\"\n    )\n");
         }},
        {"NurbsCurves", "", [](const std::string &n) { return Prim("NurbsCurves", n, ""); }},
        {"HermiteCurves", "", [](const std::string &n) { return Prim("HermiteCurves", n, ""); }},
        {"NurbsPatch", "", [](const std::string &n) { return Prim("NurbsPatch", n, ""); }},
        {"TetMesh", "", [](const std::string &n) { return Prim("TetMesh", n, ""); }},
        {"PointInstancer", "velocities",
         [](const std::string &n) { return Prim("PointInstancer", n, "    vector3f[] velocities = [(1, 0, 0)]\n"); }},
        {"PointInstancer", "accelerations",
         [](const std::string &n) { return Prim("PointInstancer", n, "    vector3f[] accelerations = [(1, 0, 0)]\n"); }},
        {"PointInstancer", "angularVelocities",
         [](const std::string &n) { return Prim("PointInstancer", n, "    vector3f[] angularVelocities = [(0, 90, 0)]\n"); }},
        {"Camera", "clippingPlanes",
         [](const std::string &n) { return Prim("Camera", n, "    float4[] clippingPlanes = [(0, 0, 1, 0)]\n"); }},
        {"UsdPreviewSurface", "inputs:displacement",
         [](const std::string &n) {
             // The info:id is what ties a generic Shader prim to the UsdPreviewSurface row. The
             // value must differ from the input's default: 0.1 is reported, while the second test
             // authors 0 and expects nothing.
             return Prim("Shader", n, "    uniform token info:id = \"UsdPreviewSurface\"\n    float inputs:displacement = 0.1\n");
         }},
        {"UsdPreviewSurface", "inputs:occlusion",
         [](const std::string &n) {
             // Occlusion defaults to 1, so 0.5 counts as a use and the 1 in the second test does
             // not.
             return Prim("Shader", n, "    uniform token info:id = \"UsdPreviewSurface\"\n    float inputs:occlusion = 0.5\n");
         }},
        {"UsdUVTexture", "inputs:st",
         [](const std::string &n) {
             // A literal coordinate with no connection is the reported case; the second test
             // connects st to a primvar reader and expects silence.
             return Prim("Shader", n, "    uniform token info:id = \"UsdUVTexture\"\n    float2 inputs:st = (0.5, 0.5)\n");
         }},
        {"LightAPI", "light:filters", [](const std::string &n) { return Light(n, "    rel light:filters = </filter>\n"); }},
        {"LightAPI", "collection:shadowLink:includeRoot",
         [](const std::string &n) { return Light(n, "    uniform bool collection:shadowLink:includeRoot = 0\n"); }},
        {"LightAPI", "collection:shadowLink:includes",
         [](const std::string &n) { return Light(n, "    rel collection:shadowLink:includes = </Looks>\n"); }},
        {"LightAPI", "collection:shadowLink:excludes",
         [](const std::string &n) { return Light(n, "    rel collection:shadowLink:excludes = </Looks>\n"); }},
        {"LightAPI", "collection:shadowLink:expansionRule",
         [](const std::string &n) {
             // The fallback rule is expandPrims, so another value has to be authored for the row
             // to be found.
             return Light(n, "    uniform token collection:shadowLink:expansionRule = \"explicitOnly\"\n");
         }},
        {"LightAPI", "collection:shadowLink:membershipExpression",
         [](const std::string &n) {
             return Light(n, "    pathExpression collection:shadowLink:membershipExpression = \"/Looks\"\n");
         }},
        {"ShadowAPI", "inputs:shadow:enable",
         [](const std::string &n) { return Light(n, "    bool inputs:shadow:enable = 0\n", "\"ShadowAPI\""); }},
        {"ShadowAPI", "inputs:shadow:color",
         [](const std::string &n) { return Light(n, "    color3f inputs:shadow:color = (1, 0, 0)\n", "\"ShadowAPI\""); }},
        {"ShadowAPI", "inputs:shadow:distance",
         [](const std::string &n) { return Light(n, "    float inputs:shadow:distance = 2\n", "\"ShadowAPI\""); }},
        {"ShadowAPI", "inputs:shadow:falloff",
         [](const std::string &n) { return Light(n, "    float inputs:shadow:falloff = 1\n", "\"ShadowAPI\""); }},
        {"ShadowAPI", "inputs:shadow:falloffGamma",
         [](const std::string &n) { return Light(n, "    float inputs:shadow:falloffGamma = 2\n", "\"ShadowAPI\""); }},
        {"DomeLight", "inputs:texture:format",
         [](const std::string &n) { return Prim("DomeLight", n, "    token inputs:texture:format = \"angular\"\n"); }},
        {"DomeLight_1", "inputs:texture:format",
         [](const std::string &n) { return Prim("DomeLight_1", n, "    token inputs:texture:format = \"mirroredBall\"\n"); }},
        {"DomeLight", "portals", [](const std::string &n) { return Prim("DomeLight", n, "    rel portals = </portal>\n"); }},
        {"DomeLight_1", "portals",
         [](const std::string &n) { return Prim("DomeLight_1", n, "    rel portals = </portal>\n"); }},
        {"PortalLight", "", [](const std::string &n) { return Prim("PortalLight", n, ""); }},
        {"GeometryLight", "", [](const std::string &n) { return Prim("GeometryLight", n, ""); }},
        {"PluginLight", "", [](const std::string &n) { return Prim("PluginLight", n, ""); }},
        {"LightFilter", "", [](const std::string &n) { return Prim("LightFilter", n, ""); }},
        {"PluginLightFilter", "", [](const std::string &n) { return Prim("PluginLightFilter", n, ""); }},
        {"MeshLightAPI", "", [](const std::string &n) { return Prim("Mesh", n, "", "\"MeshLightAPI\""); }},
        {"VolumeLightAPI", "", [](const std::string &n) { return Prim("Volume", n, "", "\"VolumeLightAPI\""); }},
        {"OpenVDBAsset", "fieldIndex", [](const std::string &n) { return Prim("OpenVDBAsset", n, "    int fieldIndex = 1\n"); }},
        {"OpenVDBAsset", "fieldClass",
         [](const std::string &n) { return Prim("OpenVDBAsset", n, "    token fieldClass = \"levelSet\"\n"); }},
        {"Field3DAsset", "", [](const std::string &n) { return Prim("Field3DAsset", n, ""); }},
        {"RenderSettingsBase", "resolution",
         [](const std::string &n) { return Settings(n, "    uniform int2 resolution = (640, 480)\n"); }},
        {"RenderSettingsBase", "pixelAspectRatio",
         [](const std::string &n) { return Prim("RenderProduct", n, "    uniform float pixelAspectRatio = 2\n"); }},
        {"RenderSettingsBase", "camera",
         [](const std::string &n) { return Settings(n, "    rel camera = </camera>\n"); }},
        {"RenderSettingsBase", "dataWindowNDC",
         [](const std::string &n) { return Settings(n, "    uniform float4 dataWindowNDC = (0, 0, 0.5, 0.5)\n"); }},
        {"RenderSettingsBase", "aspectRatioConformPolicy",
         [](const std::string &n) { return Settings(n, "    uniform token aspectRatioConformPolicy = \"cropAperture\"\n"); }},
        {"RenderSettingsBase", "disableMotionBlur",
         [](const std::string &n) { return Settings(n, "    uniform bool disableMotionBlur = 1\n"); }},
        {"RenderSettingsBase", "disableDepthOfField",
         [](const std::string &n) { return Settings(n, "    uniform bool disableDepthOfField = 1\n"); }},
        {"RenderSettingsBase", "instantaneousShutter",
         [](const std::string &n) { return Settings(n, "    uniform bool instantaneousShutter = 1\n"); }},
        {"RenderSettings", "includedPurposes",
         [](const std::string &n) { return Settings(n, "    uniform token[] includedPurposes = [\"default\"]\n"); }},
        {"RenderSettings", "materialBindingPurposes",
         [](const std::string &n) { return Settings(n, "    uniform token[] materialBindingPurposes = [\"preview\"]\n"); }},
        {"RenderSettings", "renderingColorSpace",
         [](const std::string &n) { return Settings(n, "    uniform token renderingColorSpace = \"lin_rec709\"\n"); }},
        {"RenderSettings", "products", [](const std::string &n) { return Settings(n, "    rel products = </product>\n"); }},
        {"RenderProduct", "productName",
         [](const std::string &n) { return Prim("RenderProduct", n, "    token productName = \"beauty.exr\"\n"); }},
        {"RenderProduct", "productType",
         [](const std::string &n) { return Prim("RenderProduct", n, "    uniform token productType = \"deepRaster\"\n"); }},
        {"RenderProduct", "orderedVars",
         [](const std::string &n) { return Prim("RenderProduct", n, "    rel orderedVars = </depth>\n"); }},
        {"RenderVar", "dataType",
         [](const std::string &n) { return Prim("RenderVar", n, "    uniform token dataType = \"float\"\n"); }},
        {"RenderVar", "sourceName",
         [](const std::string &n) { return Prim("RenderVar", n, "    uniform string sourceName = \"depth\"\n"); }},
        {"RenderVar", "sourceType",
         [](const std::string &n) { return Prim("RenderVar", n, "    uniform token sourceType = \"lpe\"\n"); }},
        {"RenderPass", "", [](const std::string &n) { return Prim("RenderPass", n, ""); }},
    };
    return authorings;
}

// The prim that authors the row; null when the test has none for it.
const Authoring *AuthoringOf(const UntranslatedAttribute &row) {
    // Wrapping one side in std::string makes this compare characters and not pointers. Both parts
    // are needed: velocities occurs under PointBased and PointInstancer, and inputs:texture:format
    // under DomeLight and DomeLight_1.
    for (const Authoring &a : Authorings())
        if (std::string(a.schema) == row.schema && std::string(a.property) == row.property) return &a;
    // The first test turns this null into a failure that names the row, which is how a row added
    // to the table without an entry above gets noticed.
    return nullptr;
}

// Whether a row holds on the legacy delegate's path too.
bool HoldsOnLegacy(const UntranslatedAttribute &row) {
    // Rows with the LoneReset condition are expected from the scene-index population alone; rows
    // with another condition are expected from both. The first test uses this to choose between
    // demanding a use and demanding its absence, and the second to pick the rows it runs against
    // the legacy delegate.
    return row.when != UntranslatedWhen::LoneReset;
}

// Indexes the uses by the address of their row. This works because each use points into the one
// table that UntranslatedAttributes returns by reference; a copy of the table would have other
// addresses and every lookup would miss.
std::map<const UntranslatedAttribute *, UntranslatedUse> UsesByRow(const std::vector<UntranslatedUse> &uses) {
    std::map<const UntranslatedAttribute *, UntranslatedUse> byRow;
    // emplace leaves an existing entry alone and returns false in its second member, so a row
    // reported twice fails here while its first use stays in the map for the later checks.
    for (const UntranslatedUse &use : uses) EXPECT_TRUE(byRow.emplace(use.row, use).second) << "a row found twice";
    return byRow;
}

// Works in two passes. The first checks the table itself against USD's registries and writes two
// prims for each row into one text; the second searches the resulting stage once for each
// population and checks the use and the warning of each row.
TEST(UntranslatedAttributes, EachRowOfTheTableIsFoundOnceNamingTheFirstPrimThatAuthorsIt) {
    // Kept as a reference, since the addresses of these rows are the keys looked up further down.
    const std::vector<UntranslatedAttribute> &rows = UntranslatedAttributes();
    // Two prims author each row, the first /a<i>, the second /b<i>.
    std::string text = "#usda 1.0\n";
    // The index links a row to its prims in both passes: row 3 is authored by /a3 and then /b3,
    // and the second pass expects /a3 as the name.
    for (size_t i = 0; i < rows.size(); ++i) {
        const UntranslatedAttribute &row = rows[i];
        // Every row's schema is one USD defines: a schema type, or a shader
        // of the preview set whose input has the default the row gives.
        if (PXR_NS::UsdSchemaRegistry::GetTypeFromSchemaTypeName(TfToken(row.schema)).IsUnknown()) {
            // The registry is made once a process: after the delegate's
            // plug-ins are known, as orvane-usd makes it.
            PXR_NS::PlugRegistry::GetInstance().RegisterPlugins(HdKsPluginInfoFolder());
            // A name that is no schema type is tried as a shader identifier, which is how rows
            // such as UsdUVTexture are validated.
            const auto node = PXR_NS::SdrRegistry::GetInstance().GetShaderNodeByIdentifier(TfToken(row.schema));
            // ASSERT ends the test here, because the next line dereferences the node.
            ASSERT_TRUE(node) << row.schema << " is no schema and no shader";
            // A shader's row must therefore carry the full property name: inputs:occlusion gives
            // occlusion, while a name shorter than seven characters would make substr throw.
            const auto input = node->GetShaderInput(TfToken(std::string(row.property).substr(7))); // past "inputs:"
            ASSERT_TRUE(input) << row.property;
            // The default comes from the shader's own definition, so a row whose copy of it is out
            // of date fails.
            const PXR_NS::VtValue definition = input->GetDefaultValueAsSdfType();
            // Only float defaults are compared by value. For an input of another type, such as the
            // float2 st, the right side becomes an empty VtValue, which matches only a row without
            // inputDefault. A float input whose row gives none fails too, as an empty value never
            // equals a held float.
            EXPECT_EQ(row.inputDefault ? PXR_NS::VtValue(*row.inputDefault) : PXR_NS::VtValue(),
                      definition.IsHolding<float>() ? definition : PXR_NS::VtValue())
                << row.property << ": the definition's default is " << definition;
        }
        const Authoring *authoring = AuthoringOf(row);
        // Stops before the null would be dereferenced below, and names the row that still needs an
        // entry in Authorings.
        ASSERT_NE(authoring, nullptr) << row.schema << " " << row.property << ": the test authors no prim for it";
        // The a prim is written ahead of the b prim, which makes it the first in stage order and
        // so the one the warning has to name.
        text += authoring->prim(test::Numbered("a", i)) + authoring->prim(test::Numbered("b", i));
    }
    const PXR_NS::UsdStageRefPtr stage = StageFromText(text);
    ASSERT_TRUE(stage);
    // Both populations search the same stage, so a difference in the results can come only from
    // the population.
    for (const Population population : {Population::SceneIndices, Population::LegacyDelegate}) {
        const bool legacy = population == Population::LegacyDelegate;
        SCOPED_TRACE(legacy ? "legacy delegate" : "scene indices");
        const auto byRow = UsesByRow(FindUntranslatedAttributes(stage, population));
        for (size_t i = 0; i < rows.size(); ++i) {
            const UntranslatedAttribute &row = rows[i];
            SCOPED_TRACE(std::string(row.schema) + " " + row.property);
            const auto it = byRow.find(&row);
            // Absence is checked as strictly as presence: a row the legacy delegate does handle
            // must not be reported for it, and the checks below, which need a use, are skipped.
            if (legacy && !HoldsOnLegacy(row)) {
                EXPECT_EQ(it, byRow.end()) << "the legacy delegate translates it";
                continue;
            }
            // The iterator is dereferenced next, so a missing row ends the test; the trace names
            // the population and the row.
            ASSERT_NE(it, byRow.end());
            const UntranslatedUse &use = it->second;
            EXPECT_EQ(use.prim, "/a" + std::to_string(i));
            // Exactly the a and b prims. An entry in Authorings that happened to trigger another
            // row as well would raise that row's count from 2 to 4, and could change its first
            // prim too.
            EXPECT_EQ(use.prims, 2u);
            const std::string property = row.property;
            // A row's property that ends in a colon is a prefix, so the use must carry a longer or
            // equal name that starts with it; others must match in full. Testing for empty first
            // matters, as back() on an empty string is undefined. A row for a whole prim type
            // expects an empty property in its use.
            if (property.empty() || property.back() != ':') EXPECT_EQ(use.property, property);
            else EXPECT_EQ(use.property.rfind(property, 0), 0u) << use.property;
            const std::string warning = UntranslatedWarning(use);
            EXPECT_NE(warning.find(use.prim + ": "), std::string::npos) << warning;
            EXPECT_NE(warning.find(row.schema), std::string::npos) << warning;
            // For a row without a property this searches for an empty string, which is found at
            // position 0, so the check holds trivially there.
            EXPECT_NE(warning.find(use.property), std::string::npos) << warning;
            EXPECT_NE(warning.find(row.instead), std::string::npos) << warning;
            // The count leaves out the prim already named: 2 prims give 1 more, with the verb in
            // the singular.
            EXPECT_NE(warning.find("1 more prim authors it"), std::string::npos) << warning;
        }
    }
}

// The counterpart of the first test: many of these prims author the same properties as the entries
// in Authorings, but with a value or setting that should make no difference. No particular result
// is looked up, as a single use of whatever row is a failure. A new condition or honoured value in
// the table deserves a prim here, or nothing would notice a warning given too eagerly.
TEST(UntranslatedAttributes, WhatTheSchemasDefinitionsMakeNoDifferentIsNotWarned) {
    // The rows' properties at their fallbacks and honoured values, outside
    // their conditions, declared without a value, blocked, or without
    // targets; and what the renderer translates.
    const std::string text = "#usda 1.0\n" +
        Prim("Mesh", "fallbacks",
             "    vector3f[] velocities\n    vector3f[] accelerations = None\n"
             "    uniform token renderVisibility = \"inherited\"\n    uniform token purpose = \"render\"\n"
             "    float motion:blurScale = 1\n",
             "\"VisibilityAPI\", \"MotionAPI\"") +
        Prim("Mesh", "subdivided",
             "    int[] holeIndices = [0]\n    int[] cornerIndices = [0]\n    float[] cornerSharpnesses = [2]\n"
             "    normal3f[] normals = [(0, 0, 1)]\n    color3f[] primvars:displayColor = [(1, 0, 0)]\n") +
        Prim("Xform", "reset",
             "    double3 xformOp:translate = (1, 0, 0)\n"
             "    uniform token[] xformOpOrder = [\"!resetXformStack!\", \"xformOp:translate\"]\n") +
        Prim("Xform", "model", "    uniform bool model:applyDrawMode = 1\n    uniform token model:drawMode = \"default\"\n",
             "\"GeomModelAPI\"") +
        Prim("BasisCurves", "curves",
             "    color3f[] primvars:displayColor = [(1, 0, 0)] (\n        interpolation = \"constant\"\n    )\n"
             "    float[] primvars:displayOpacity = [0.5] (\n        interpolation = \"uniform\"\n    )\n") +
        Prim("PointInstancer", "instancer",
             "    quath[] orientations = [(1, 0, 0, 0)]\n    quatf[] orientationsf = [(0.7071068, 0, 0.7071068, 0)]\n"
             "    int64[] invisibleIds = [0]\n") +
        Prim("Mesh", "bound", "    rel material:binding:full = </Looks/red>\n", "\"MaterialBindingAPI\"") +
        Prim("Xform", "collected",
             "    rel collection:reds:includes = </collected>\n"
             "    rel material:binding:collection:reds = [</collected.collection:reds>, </Looks/red>]\n",
             "\"MaterialBindingAPI\", \"CollectionAPI:reds\"") +
        Prim("Camera", "camera", "    float exposure = 0\n    float4[] clippingPlanes = []\n") +
        Prim("Shader", "surface",
             "    uniform token info:id = \"UsdPreviewSurface\"\n    float inputs:occlusion = 1\n"
             "    float inputs:displacement = 0\n    float inputs:roughness = 0.2\n") +
        Prim("Shader", "reader", "    uniform token info:id = \"UsdPrimvarReader_float2\"\n    float2 outputs:result\n") +
        Prim("Shader", "texture",
             "    uniform token info:id = \"UsdUVTexture\"\n    float2 inputs:st = (0, 0)\n"
             "    float2 inputs:st.connect = </reader.outputs:result>\n") +
        Light("light",
              "    bool inputs:shadow:enable = 1\n    float inputs:shadow:falloff = -1\n"
              "    color3f inputs:shadow:color = (0, 0, 0)\n    float inputs:shadow:distance = None\n"
              "    uniform bool collection:shadowLink:includeRoot = 1\n    rel collection:shadowLink:includes = []\n"
              "    rel light:filters = []\n    float inputs:shaping:cone:angle = 30\n",
              "\"ShadowAPI\", \"ShapingAPI\"") +
        Prim("DomeLight", "dome", "    token inputs:texture:format = \"latlong\"\n") +
        Prim("DomeLight_1", "dome1", "    token inputs:texture:format = \"automatic\"\n    uniform token poleAxis = \"Z\"\n") +
        Prim("OpenVDBAsset", "density", "    token fieldClass = \"fogVolume\"\n    token fieldName = \"density\"\n");
    const PXR_NS::UsdStageRefPtr stage = StageFromText(text);
    ASSERT_TRUE(stage);
    // The failure prints the warning itself, which names the prim and property that should have
    // passed.
    for (const UntranslatedUse &use : FindUntranslatedAttributes(stage, Population::SceneIndices))
        ADD_FAILURE() << UntranslatedWarning(use);

    // What the legacy delegate translates, and the scene-index path does not.
    std::string legacyOnly = "#usda 1.0\n";
    int named = 0;
    // The counter advances only for rows that are picked, so it both numbers the prims and tells
    // how many there are.
    for (const UntranslatedAttribute &row : UntranslatedAttributes())
        if (!HoldsOnLegacy(row)) legacyOnly += AuthoringOf(row)->prim(test::Numbered("p", named++));
    // Without this the check below could pass on nothing: with no row picked, the text would be
    // the bare header and no use could be found.
    EXPECT_GT(named, 0);
    for (const UntranslatedUse &use : FindUntranslatedAttributes(StageFromText(legacyOnly), Population::LegacyDelegate))
        ADD_FAILURE() << UntranslatedWarning(use);
}

TEST(UntranslatedAttributes, AnyTimeSampleAndEveryInstanceCountPrototypesOnce) {
    // The falloff differs from its fallback only at its second sample; the
    // shadow colour keeps its fallback at both. Two instances of one
    // prototype whose point set authors velocities: the prototype's prims are
    // visited once, named under the first instance.
    const std::string text = "#usda 1.0\n" +
                             Light("light",
                                   "    float inputs:shadow:falloff.timeSamples = {1: -1, 2: 3}\n"
                                   "    color3f inputs:shadow:color.timeSamples = {1: (0, 0, 0), 2: (0, 0, 0)}\n",
                                   "\"ShadowAPI\"") +
                             "class Xform \"Source\"\n{\n" + Prim("Points", "dust", "    vector3f[] velocities = [(1, 0, 0)]\n") +
                             "}\n"
                             "def Xform \"first\" (\n    instanceable = true\n    prepend references = </Source>\n)\n{\n}\n"
                             "def Xform \"second\" (\n    instanceable = true\n    prepend references = </Source>\n)\n{\n}\n";
    const PXR_NS::UsdStageRefPtr stage = StageFromText(text);
    ASSERT_TRUE(stage);
    // Keyed by property name alone, which is enough for this stage: its only velocities are those
    // of the Points prim, though the table has a second row of that name.
    std::map<std::string, UntranslatedUse> byProperty;
    for (const UntranslatedUse &use : FindUntranslatedAttributes(stage, Population::SceneIndices))
        byProperty[use.property] = use;
    // Must stop the test when the entry is missing, since the subscript on the next line would
    // insert a blank one and also upset the size checked at the end.
    ASSERT_EQ(byProperty.count("inputs:shadow:falloff"), 1u);
    EXPECT_EQ(byProperty["inputs:shadow:falloff"].prim, "/light");
    // count inserts nothing, unlike the subscript, so asking for the absent colour leaves the map
    // as it was.
    EXPECT_EQ(byProperty.count("inputs:shadow:color"), 0u);
    ASSERT_EQ(byProperty.count("velocities"), 1u);
    const UntranslatedUse &velocities = byProperty["velocities"];
    // Either path is accepted, because USD does not promise which instance it takes as the source
    // of a shared prototype. /Source/dust would be wrong: its parent is a class, which is abstract
    // and not part of the rendered scene.
    EXPECT_TRUE(velocities.prim == "/first/dust" || velocities.prim == "/second/dust") << velocities.prim;
    // Two instances show the dust but share one prototype, so a search that walked each instance
    // would count 2.
    EXPECT_EQ(velocities.prims, 1u) << "the prototype's prim, once";
    // Just the falloff and the velocities; a warning about something else on this stage, such as
    // the instances, would make the map larger.
    EXPECT_EQ(byProperty.size(), 2u);
}

// Moves on by one character after a hit, so overlapping matches count: aa occurs twice in aaa. An
// empty part would match at each position and at the end, giving 4 for a text of three characters.
size_t Occurrences(const std::string &text, const std::string &part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Covers what the other tests cannot: that the host passes the findings on to its error text, once
// for all frames, and that --quiet holds them back.
TEST(UntranslatedAttributes, OrvaneUsdPrintsEachWarningOnceARunAndNoneWhenQuiet) {
    // A lit quad among two point-based prims with velocities, and a light
    // without shadows, rendered over two frames.
    const std::string stage = TempPath("untranslated.usda");
    {
        // The enclosing braces close the stream, and so flush it, before the host opens the stage.
        std::ofstream file(stage);
        file << "#usda 1.0\n(\n    startTimeCode = 1\n    endTimeCode = 2\n)\n"
             << Prim("Camera", "camera",
                     "    double3 xformOp:translate = (0, 0, 10)\n    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n")
             << Prim("DomeLight", "dome", "    bool inputs:shadow:enable = 0\n", "\"ShadowAPI\"")
             << Prim("Mesh", "quad",
                     "    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 1, 2, 3]\n"
                     "    point3f[] points = [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)]\n"
                     "    vector3f[] velocities = [(1, 0, 0), (1, 0, 0), (1, 0, 0), (1, 0, 0)]\n")
             << Prim("Points", "dust", "    point3f[] points = [(0, 2, 0)]\n    vector3f[] velocities = [(0, 1, 0)]\n");
    }
    // 1:2 renders two frames, so a warning given per frame would show up twice. One sample at 8 by
    // 8 pixels keeps the run short, as the image itself is not examined.
    const std::vector<std::string> args{stage, "--frames", "1:2", "--width", "8", "--height", "8", "--spp", "1",
                                        "--aovs", "", "--out", TempPath("untranslated")};
    std::string errors;
    // The counts below mean nothing if the render failed, so the test ends here and shows the
    // host's output.
    ASSERT_EQ(examples::RunUsdHost(args, errors), 0) << errors;
    // The quad is named because it comes before the dust in the stage. The text stops at the
    // colon, so the check does not depend on how the row words what is done instead.
    const std::string velocities =
        "orvane-usd: warning: /quad: velocities (PointBased) is not translated: ";
    EXPECT_EQ(Occurrences(errors, velocities), 1u) << errors;
    // Quad and dust both author velocities, which makes 2 prims and leaves 1 more; the dome's
    // warning has no such suffix, as it is alone.
    EXPECT_EQ(Occurrences(errors, "(1 more prim authors it)"), 1u) << errors;
    EXPECT_EQ(Occurrences(errors, "orvane-usd: warning: /dome: inputs:shadow:enable (ShadowAPI) is not translated: "), 1u)
        << errors;
    // The total is the velocities warning plus the dome's, so an unexpected third one fails even
    // though the searches above would not see it.
    EXPECT_EQ(Occurrences(errors, "is not translated"), 2u) << errors;

    // Same arguments and same stage, so the flag alone accounts for the missing warnings.
    std::vector<std::string> quiet = args;
    quiet.push_back("--quiet");
    ASSERT_EQ(examples::RunUsdHost(quiet, errors), 0) << errors;
    // The string is reused from the first run, where it held warnings, so this relies on
    // RunUsdHost replacing its content and not adding to it.
    EXPECT_EQ(errors.find("is not translated"), std::string::npos) << errors;
}

} // namespace
} // namespace orvane::usd
