/*
 * Finds what a stage authors that the renderer does not render as its schema defines, and words a
 * warning for each kind. A static table lists the cases, and TheIndex sorts its rows once by
 * property name, name prefix or schema name, so that a prim is tested only against rows that can
 * match. FindUntranslatedAttributes sends every traversed prim, then the prims of each prototype,
 * through one Walk, which keeps a tally per table row. The tallies come out in table order, one
 * for each row that was met, and UntranslatedWarning turns one into text. A row's position in the
 * table ties the parts together: it is the slot of its tally.
 */
#include "UntranslatedAttributes.h"

#include <pxr/base/tf/stringUtils.h>
#include <pxr/usd/usd/primDefinition.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/schemaRegistry.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/modelAPI.h>
#include <pxr/usd/usdGeom/primvar.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xformOp.h>
#include <pxr/usd/usdShade/shader.h>

#include <unordered_map>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::usd {

namespace {

using When = UntranslatedWhen;

const char *const kMotion = "the renderer blurs motion only between time samples, under its own motion-blur "
                            "attribute, never from velocities";
const char *const kNotDrawn = "the scene-index path (the default) draws no such prim, and --usd-imaging legacy draws "
                              "UsdImaging's approximation of it";
const char *const kShadowLinks = "every prim casts shadows of every light";
const char *const kShadows = "every light casts full, black shadows at every distance";
const char *const kRenderSettings = "orvane-usd reads no render settings: its command line chooses the camera, size "
                                    "and outputs (husk applies them in Houdini)";
const char *const kVelocities = "the renderer blurs motion only between time samples, under its own motion-blur "
                                "attribute, never from velocities or accelerations";

// A row of a render setting: any value authored is warned, since no
// setting is read, not even at its fallback.
constexpr UntranslatedAttribute RenderSetting(const char *schema, const char *property) {
    return {.schema = schema, .property = property, .instead = kRenderSettings, .fallbackRendered = false};
}

} // namespace

// The property of a row decides how it is matched: a plain name matches that property, a name
// ending in a colon matches every property that starts with it, and a row without a name matches
// prims by their schema alone.
const std::vector<UntranslatedAttribute> &UntranslatedAttributes() {
    // Index entries point into this vector and tallies are numbered by its positions, so it must
    // not change once built. The order of the rows is also the order of the warnings. Designated
    // initializers have to follow the order in which the struct declares its fields.
    static const std::vector<UntranslatedAttribute> rows{
        // Imageable, Xformable and the model and motion API schemas.
        {.schema = "VisibilityAPI", .property = "renderVisibility",
         .instead = "UsdImaging does not apply it: a prim of render purpose draws with its visibility alone"},
        {.schema = "Xformable", .property = "xformOpOrder",
         .instead = "on the scene-index path UsdImaging keeps the parents' transform where \"!resetXformStack!\" "
                    "stands without an op (--usd-imaging legacy resets it)",
         .when = When::LoneReset},
        {.schema = "GeomModelAPI", .property = "model:applyDrawMode",
         .instead = "UsdImaging puts its stand-in (bounds, cards or origin) in place of the model, which the "
                    "renderer draws as tubes or not at all",
         .when = When::DrawModeApplies},
        {.schema = "MotionAPI", .property = "motion:blurScale", .instead = kMotion},
        {.schema = "MotionAPI", .property = "motion:velocityScale", .instead = kMotion},
        {.schema = "MotionAPI", .property = "motion:nonlinearSampleCount", .instead = kMotion},

        // Geometry.
        {.schema = "PointBased", .property = "velocities", .instead = kVelocities},
        {.schema = "PointBased", .property = "accelerations", .instead = kVelocities},
        {.schema = "Mesh", .property = "holeIndices",
         .instead = "holes are cut only in subdivision surfaces: the faces of a polygonal mesh draw",
         .when = When::PolygonalMesh},
        {.schema = "Points", .property = "normals",
         .instead = "points render as spheres, not as discs facing their normals"},
        {.schema = "Points", .property = "primvars:normals",
         .instead = "points render as spheres, not as discs facing their normals"},
        {.schema = "Curves", .property = "normals", .instead = "curves render as round tubes, not as ribbons"},
        {.schema = "Curves", .property = "primvars:normals", .instead = "curves render as round tubes, not as ribbons"},
        {.schema = "BasisCurves", .property = "primvars:displayColor",
         .instead = "a curve takes one colour (constant or per curve), not one per vertex", .when = When::PerVertex},
        {.schema = "BasisCurves", .property = "primvars:displayOpacity",
         .instead = "a curve takes one opacity (constant or per curve), not one per vertex", .when = When::PerVertex},
        {.schema = "NurbsCurves", .property = "", .instead = kNotDrawn},
        {.schema = "HermiteCurves", .property = "", .instead = kNotDrawn},
        {.schema = "NurbsPatch", .property = "", .instead = kNotDrawn},
        {.schema = "TetMesh", .property = "", .instead = kNotDrawn},
        {.schema = "PointInstancer", .property = "velocities", .instead = kVelocities},
        {.schema = "PointInstancer", .property = "accelerations", .instead = kVelocities},
        {.schema = "PointInstancer", .property = "angularVelocities", .instead = kVelocities},

        // Cameras.
        {.schema = "Camera", .property = "clippingPlanes",
         .instead = "nothing is clipped but by the clipping range"},

        // The preview shading set.
        {.schema = "UsdPreviewSurface", .property = "inputs:displacement", .instead = "surfaces are not displaced",
         .inputDefault = 0.0f},
        {.schema = "UsdPreviewSurface", .property = "inputs:occlusion",
         .instead = "the indirect light is not scaled by it (the path tracer traces the occlusion itself)",
         .inputDefault = 1.0f},
        {.schema = "UsdUVTexture", .property = "inputs:st",
         .instead = "a texture whose st nothing feeds reads the hit's uv, not the value", .when = When::Unconnected},

        // Lights.
        {.schema = "LightAPI", .property = "light:filters", .instead = "no light filter applies"},
        {.schema = "LightAPI", .property = "collection:shadowLink:includeRoot", .instead = kShadowLinks},
        {.schema = "LightAPI", .property = "collection:shadowLink:includes", .instead = kShadowLinks},
        {.schema = "LightAPI", .property = "collection:shadowLink:excludes", .instead = kShadowLinks},
        {.schema = "LightAPI", .property = "collection:shadowLink:expansionRule", .instead = kShadowLinks},
        {.schema = "LightAPI", .property = "collection:shadowLink:membershipExpression", .instead = kShadowLinks},
        {.schema = "ShadowAPI", .property = "inputs:shadow:enable", .instead = kShadows},
        {.schema = "ShadowAPI", .property = "inputs:shadow:color", .instead = kShadows},
        {.schema = "ShadowAPI", .property = "inputs:shadow:distance", .instead = kShadows},
        {.schema = "ShadowAPI", .property = "inputs:shadow:falloff", .instead = kShadows},
        {.schema = "ShadowAPI", .property = "inputs:shadow:falloffGamma", .instead = kShadows},
        {.schema = "DomeLight", .property = "inputs:texture:format",
         .instead = "the image is read as a latitude-longitude map", .honoured = "latlong"},
        {.schema = "DomeLight_1", .property = "inputs:texture:format",
         .instead = "the image is read as a latitude-longitude map", .honoured = "latlong"},
        {.schema = "DomeLight", .property = "portals", .instead = "the dome lights the stage without its portals"},
        {.schema = "DomeLight_1", .property = "portals", .instead = "the dome lights the stage without its portals"},
        {.schema = "PortalLight", .property = "", .instead = "the portal is left out"},
        {.schema = "GeometryLight", .property = "", .instead = "its geometry does not emit"},
        {.schema = "PluginLight", .property = "", .instead = "the light is left out"},
        {.schema = "LightFilter", .property = "", .instead = "the filter is left out"},
        {.schema = "PluginLightFilter", .property = "", .instead = "the filter is left out"},
        {.schema = "MeshLightAPI", .property = "",
         .instead = "the mesh does not emit (the renderer's own geometry-light attribute makes it a light)"},
        {.schema = "VolumeLightAPI", .property = "",
         .instead = "the volume does not emit (the renderer's own geometry-light attribute makes it a light)"},

        // Volumes.
        {.schema = "OpenVDBAsset", .property = "fieldIndex",
         .instead = "the grid is found by its fieldName alone", .fallbackRendered = false},
        {.schema = "OpenVDBAsset", .property = "fieldClass", .instead = "every float grid is read as a density",
         .fallbackRendered = false, .honoured = "fogVolume"},
        {.schema = "Field3DAsset", .property = "", .instead = "Field3D files are not read"},

        // Render settings, products, vars and passes.
        RenderSetting("RenderSettingsBase", "resolution"),
        RenderSetting("RenderSettingsBase", "pixelAspectRatio"),
        RenderSetting("RenderSettingsBase", "camera"),
        RenderSetting("RenderSettingsBase", "dataWindowNDC"),
        RenderSetting("RenderSettingsBase", "aspectRatioConformPolicy"),
        RenderSetting("RenderSettingsBase", "disableMotionBlur"),
        RenderSetting("RenderSettingsBase", "disableDepthOfField"),
        RenderSetting("RenderSettingsBase", "instantaneousShutter"),
        RenderSetting("RenderSettings", "includedPurposes"),
        RenderSetting("RenderSettings", "materialBindingPurposes"),
        RenderSetting("RenderSettings", "renderingColorSpace"),
        RenderSetting("RenderSettings", "products"),
        RenderSetting("RenderProduct", "productName"),
        RenderSetting("RenderProduct", "productType"),
        RenderSetting("RenderProduct", "orderedVars"),
        RenderSetting("RenderVar", "dataType"),
        RenderSetting("RenderVar", "sourceName"),
        RenderSetting("RenderVar", "sourceType"),
        {.schema = "RenderPass", .property = "", .instead = "orvane-usd renders the stage whole, in one pass"},
    };
    return rows;
}

namespace {

// A row as the walk uses it: its schema's type (none for a shader's id),
// its honoured tokens, and its slot in the table.
struct Entry {
    const UntranslatedAttribute *row = nullptr;
    // Also the index of the row's tally in Walk::uses.
    size_t slot = 0;
    TfType type;
    bool api = false;
    TfToken shaderId; // the row is a shader's input
    TfTokenVector honoured;
};

// The three ways to reach a row, each row being in exactly one of them. A property name may lead
// to several rows, as velocities does for both PointBased and PointInstancer, and OfSchema then
// tells which of them fits the prim. A schema name leads to one row at most.
struct Index {
    // Rows of a property, by its name, and those of a prefix.
    std::unordered_map<TfToken, std::vector<Entry>, TfToken::HashFunctor> byProperty;
    // A list and not a map, because a prefix cannot be looked up by the whole name: each authored
    // property is compared with every entry.
    std::vector<std::pair<std::string, Entry>> byPrefix;
    // Rows of a prim type or an applied API schema, by the schema's name.
    std::unordered_map<TfToken, Entry, TfToken::HashFunctor> bySchema;
};

// Built on the first call and shared by every walk after it. The schema registry is asked for the
// types only then.
const Index &TheIndex() {
    static const Index index = [] {
        Index built;
        const std::vector<UntranslatedAttribute> &rows = UntranslatedAttributes();
        for (size_t slot = 0; slot < rows.size(); ++slot) {
            const UntranslatedAttribute &row = rows[slot];
            Entry entry;
            entry.row = &row;
            entry.slot = slot;
            // A name the registry does not know as a schema is taken for a shader id: Mesh gets a
            // type, UsdPreviewSurface an id. A schema name in the table must thus be spelled as
            // the registry has it, or its row would wait for a shader of that name.
            entry.type = UsdSchemaRegistry::GetTypeFromSchemaTypeName(TfToken(row.schema));
            if (entry.type.IsUnknown()) entry.shaderId = TfToken(row.schema);
            else entry.api = UsdSchemaRegistry::IsAppliedAPISchema(entry.type);
            // The row lists its honoured tokens separated by spaces. Empty pieces are dropped, or
            // an authored empty token would pass as honoured.
            for (const std::string &token : TfStringSplit(row.honoured, " "))
                if (!token.empty()) entry.honoured.emplace_back(token);
            // Taken before the entry is moved into its container. For a row found by schema name,
            // emplace keeps the first entry, so a second such row for the same schema would have
            // no effect.
            const std::string property = row.property;
            if (property.empty()) built.bySchema.emplace(TfToken(row.schema), std::move(entry));
            else if (property.back() == ':') built.byPrefix.emplace_back(property, std::move(entry));
            else built.byProperty[TfToken(property)].push_back(std::move(entry));
        }
        return built;
    }();
    return index;
}

// Whether the prim is of the row's schema: of its type or a derived one, with
// its API schema applied, or the shader it names.
bool OfSchema(const UsdPrim &prim, const Entry &entry) {
    // A shader without an id, such as one given by source code or an asset, matches no shader row.
    if (!entry.shaderId.IsEmpty()) {
        const UsdShadeShader shader(prim);
        TfToken id;
        return shader && shader.GetShaderId(&id) && id == entry.shaderId;
    }
    // IsA takes in derived types, so a PointBased row holds for a Mesh as well. HasAPI also counts
    // the API schemas built into a prim's type, which is how a LightAPI row reaches a SphereLight.
    return entry.api ? prim.HasAPI(entry.type) : prim.IsA(entry.type);
}

// The value the schema gives where nothing is authored; empty without one.
VtValue Fallback(const UsdPrim &prim, const TfToken &name, const Entry &entry) {
    // The inputs of a shader are not in its prim definition, so their default has to come from the
    // table. A row that gives none yields an empty value, which no authored value is equal to.
    if (!entry.shaderId.IsEmpty()) return entry.row->inputDefault ? VtValue(*entry.row->inputDefault) : VtValue();
    VtValue fallback;
    // The prim's own definition is asked, which includes its applied API schemas. A property it
    // does not define leaves the fallback empty.
    if (const UsdPrimDefinition::Attribute definition = prim.GetPrimDefinition().GetAttributeDefinition(name))
        definition.GetFallbackValue(&fallback);
    return fallback;
}

// Whether the renderer renders the value as the schema defines it.
bool Rendered(const VtValue &value, const VtValue &fallback, const Entry &entry) {
    // An authored value that equals the fallback changes nothing in the picture, unless the row
    // says that even the fallback is not rendered. With fallbackRendered on and an inputDefault of
    // 1, an authored 1.0 passes and 0.5 does not. The types must agree too: a double 1.0 is not
    // equal to a float one.
    if (entry.row->fallbackRendered && !fallback.IsEmpty() && value == fallback) return true;
    // Honoured tokens count whatever fallbackRendered says. For fieldClass, where the fallback is
    // not accepted, fogVolume still passes and any other token is reported.
    if (value.IsHolding<TfToken>())
        for (const TfToken &token : entry.honoured)
            if (value.UncheckedGet<TfToken>() == token) return true;
    return false;
}

// Whether the property is authored with something the renderer does not
// render as the schema defines it: a connection, targets, or a value (the
// default, or any time sample) it does not honour.
bool AuthoredUntranslated(const UsdProperty &property, const Entry &entry) {
    // A relationship has no fallback to compare with: any target at all counts, and an authored
    // but empty list does not.
    if (const UsdRelationship relationship = property.As<UsdRelationship>()) {
        SdfPathVector targets;
        return relationship.GetTargets(&targets) && !targets.empty();
    }
    const UsdAttribute attribute = property.As<UsdAttribute>();
    if (!attribute) return false;
    // A connected input takes its value from elsewhere, so its own value is not examined. For an
    // Unconnected row the connection is just what makes the input work, and there is nothing to
    // report.
    if (attribute.HasAuthoredConnections()) return entry.row->when != When::Unconnected;
    if (!attribute.HasAuthoredValue()) return false;
    // Read as the token array it is: the order of every transformed prim.
    if (entry.row->when == When::LoneReset) {
        // The reset must stand entirely alone: an order with the reset and a translate op has size
        // 2 and is not reported.
        VtTokenArray order;
        return attribute.Get(&order) && order.size() == 1 && order[0] == UsdGeomXformOpTypes->resetXformStack;
    }
    // The fallback does not vary with time, so it is fetched once for all the samples.
    const VtValue fallback = Fallback(attribute.GetPrim(), attribute.GetName(), entry);
    std::vector<double> times;
    attribute.GetTimeSamples(&times);
    if (times.empty()) {
        VtValue value;
        return attribute.Get(&value) && !Rendered(value, fallback, entry);
    }
    // One sample that is not rendered is enough. For occlusion with its default of 1, samples of
    // 1.0 and then 0.5 are reported at the second, while samples that are all 1.0 are not.
    for (const double time : times) {
        VtValue value;
        if (attribute.Get(&value, time) && !Rendered(value, fallback, entry)) return true;
    }
    return false;
}

// Whether the row can hold on the path at all.
bool OnPath(When when, Population population) {
    // LoneReset is the one condition tied to a path; the others can hold on either.
    return population == Population::SceneIndices || when != When::LoneReset;
}

// Whether the row's condition holds for the prim and its property, on a
// path the row holds on.
bool ConditionHolds(const UsdPrim &prim, const UsdProperty &property, When when, Population population) {
    // Expects AuthoredUntranslated to have returned true already, since that is where Unconnected
    // and LoneReset are decided. A new enumerator needs a case here, or its rows fall through to
    // the final false and are never reported.
    switch (when) {
    case When::Always:
    case When::Unconnected:
    case When::LoneReset: return true; // read with the value
    // A mesh that authors no scheme gets the schema's fallback, catmullClark, and so does not
    // match.
    case When::PolygonalMesh: {
        TfToken scheme;
        return UsdGeomMesh(prim).GetSubdivisionSchemeAttr().Get(&scheme) && scheme == UsdGeomTokens->none;
    }
    case When::DrawModeApplies: {
        // The legacy delegate applies the draw modes of models; the scene
        // indices that of any prim, inherited from the nearest prim that
        // authors one.
        TfToken mode;
        // ComputeModelDrawMode follows the inheritance through the ancestors itself.
        if (population == Population::LegacyDelegate) {
            mode = UsdGeomModelAPI(prim).ComputeModelDrawMode();
        } else {
            // The mode is cleared on each step that does not break, so an inherited token never
            // outlives the loop. With bounds on /A and inherited on /A/B, the walk from /A/B
            // clears the token, finds bounds on /A and stops. A nearer ancestor that says default
            // also stops it, and the condition then fails.
            for (UsdPrim p = prim; p && !p.IsPseudoRoot(); p = p.GetParent()) {
                const UsdAttribute attribute = p.GetAttribute(UsdGeomTokens->modelDrawMode);
                if (attribute && attribute.Get(&mode) && mode != UsdGeomTokens->inherited) break;
                mode = TfToken();
            }
        }
        return !mode.IsEmpty() && mode != UsdGeomTokens->default_ && mode != UsdGeomTokens->inherited;
    }
    case When::PerVertex: {
        // A primvar with no interpolation authored is constant, so it does not match, and neither
        // does a uniform one.
        const TfToken interpolation = UsdGeomPrimvar(property.As<UsdAttribute>()).GetInterpolation();
        return interpolation == UsdGeomTokens->vertex || interpolation == UsdGeomTokens->varying;
    }
    }
    return false;
}

// Gathers the tallies of one search. Visits are numbered, and each tally remembers the last visit
// that raised it, so no set of prims already counted has to be kept.
class Walk {
public:
    // One tally for each table row, so every entry's slot is a valid index.
    Walk(Population population) : population(population), uses(UntranslatedAttributes().size()) {}

    // The prim is the one read, and the other path is only for the report: inside a prototype the
    // two differ.
    void Visit(const UsdPrim &prim, const SdfPath &shown) {
        // Raised before anything is counted: the first visit is 1, and a lastVisit of 0 can only
        // mean that the row has not been met.
        ++visit;
        const Index &index = TheIndex();
        if (!index.bySchema.empty()) {
            // The type name is compared exactly, without the derived types that OfSchema accepts.
            // Rows found this way have no value to test and are counted at once.
            if (const auto it = index.bySchema.find(prim.GetTypeName()); it != index.bySchema.end())
                Count(it->second, shown, TfToken());
            for (const TfToken &schema : prim.GetAppliedSchemas())
                if (const auto it = index.bySchema.find(schema); it != index.bySchema.end())
                    Count(it->second, shown, TfToken());
        }
        // Only authored names are listed, so a property left to its schema costs nothing. The name
        // is looked up first, and the schema and value are tested only for the rows it finds.
        for (const TfToken &name : prim.GetAuthoredPropertyNames()) {
            if (const auto it = index.byProperty.find(name); it != index.byProperty.end())
                for (const Entry &entry : it->second) Check(prim, shown, name, entry);
            for (const auto &[prefix, entry] : index.byPrefix)
                if (TfStringStartsWith(name.GetString(), prefix)) Check(prim, shown, name, entry);
        }
    }

    // Rows never counted still have a null row and are left out, so every use returned has a row
    // that UntranslatedWarning can read.
    std::vector<UntranslatedUse> Uses() const {
        std::vector<UntranslatedUse> found;
        for (const Use &use : uses)
            if (use.found.row) found.push_back(use.found);
        return found;
    }

private:
    struct Use {
        UntranslatedUse found;
        size_t lastVisit = 0; // a prim that authors a row twice counts once
    };

    void Check(const UsdPrim &prim, const SdfPath &shown, const TfToken &name, const Entry &entry) {
        // The cheap tests come first. The lastVisit test also spares reading further properties
        // once a prefix row has been counted for this prim.
        if (uses[entry.slot].lastVisit == visit || !OnPath(entry.row->when, population) || !OfSchema(prim, entry))
            return;
        const UsdProperty property = prim.GetProperty(name);
        if (!AuthoredUntranslated(property, entry) ||
            !ConditionHolds(prim, property, entry.row->when, population))
            return;
        Count(entry, shown, name);
    }

    void Count(const Entry &entry, const SdfPath &shown, const TfToken &name) {
        Use &use = uses[entry.slot];
        // Needed here as well as in Check, because Visit counts schema rows directly, without
        // passing through Check.
        if (use.lastVisit == visit) return;
        use.lastVisit = visit;
        // The first prim in walking order gives the warning its path and property; later ones only
        // raise the number.
        if (!use.found.row) {
            use.found.row = entry.row;
            use.found.prim = shown.GetString();
            use.found.property = name.GetString();
        }
        ++use.found.prims;
    }

    Population population;
    std::vector<Use> uses;
    size_t visit = 0;
};

} // namespace

// The stage must be valid, as it is used without a test. Traverse leaves out inactive, unloaded,
// undefined and abstract prims and does not go below an instance, which is why the prototypes are
// walked separately.
std::vector<UntranslatedUse> FindUntranslatedAttributes(const UsdStageRefPtr &stage, Population population) {
    Walk walk(population);
    for (const UsdPrim &prim : stage->Traverse()) walk.Visit(prim, prim.GetPath());
    // Each prototype's prims once, named under the prototype's first
    // instance; the instance prims themselves were visited above.
    for (const UsdPrim &prototype : stage->GetPrototypes()) {
        const std::vector<UsdPrim> instances = prototype.GetInstances();
        // A prototype's path is generated by USD and means nothing to the reader of a warning, so
        // it is used only when there is no instance to name.
        const SdfPath root = instances.empty() ? prototype.GetPath() : instances.front().GetPath();
        UsdPrimRange range(prototype);
        // If the first instance is /World/TreeA, the prototype's child Geo is shown as
        // /World/TreeA/Geo. It counts as one prim however many instances share it.
        for (auto it = range.begin(); it != range.end(); ++it)
            if (*it != prototype) walk.Visit(*it, it->GetPath().ReplacePrefix(prototype.GetPath(), root));
    }
    return walk.Uses();
}

std::string UntranslatedWarning(const UntranslatedUse &use) {
    const UntranslatedAttribute &row = *use.row;
    std::string text = use.prim + ": ";
    // No property means that the schema itself is the matter. The ending API tells an applied
    // schema from a prim type, so MeshLightAPI reads as applied and TetMesh as a prim of that
    // type.
    if (use.property.empty())
        text += TfStringEndsWith(row.schema, "API") ? std::string(row.schema) + " (applied)"
                                                     : std::string("a prim of type ") + row.schema;
    else
        text += use.property + " (" + row.schema + ")";
    text += " is not translated: " + std::string(row.instead);
    // The prim named at the start is not among the others: 1 prim adds nothing, 2 add "1 more prim
    // authors it", and 3 add "2 more prims author it".
    if (use.prims > 1)
        text += " (" + std::to_string(use.prims - 1) + " more prim" + (use.prims > 2 ? "s author" : " authors") +
                " it)";
    return text;
}

} // namespace orvane::usd
