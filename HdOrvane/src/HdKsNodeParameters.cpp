/*
 * Fills a renderer node from one node of a USD material network in two passes that share a
 * NodeTranslation record. TranslateNodeParameters sets the record and copies the parameters that
 * have a mapped property; TranslateNodeSpecials then takes the same record and writes inputs that
 * depend on the node's identifier or core type. The second pass must follow the first, because it
 * replaces some copied values and reads others back. Inside it the order of statements matters
 * too, since identifiers are mostly matched by substring and a later write to the same input wins.
 */
#include "HdKsNodeParameters.h"

#include "HdKsPreviewTranslation.h"
#include "HdKsPrimvarNames.h"

#include <pxr/base/gf/vec2f.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/vt/types.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/gf/vec4f.h>
#include <pxr/usd/sdf/assetPath.h>
#include "shadermapping/ShaderMapping.h"

#include "Scene/ShaderGraph/GraphNode.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <array>
#include <string_view>
#include <unordered_map>

PXR_NAMESPACE_USING_DIRECTIVE

namespace compute = orvane::compute;

using orvane::GraphNode;
using orvane::SetMappedValue;

namespace {

compute::float3 Float3(float x, float y, float z) { return compute::float3{x, y, z}; }

// Asset paths inside Houdini digital assets ("opdef:/...") name nothing a
// renderer outside Houdini can open.
bool IsHoudiniAssetPath(const std::string &path) {
    return path.size() >= 6 && path.find("opdef:") != std::string::npos;
}

// Float arrays fill indexed inputs: ramp positions, grey ramp colours, or
// consecutive triples of anything else.
void ExpandFloatArray(GraphNode *node, const std::string &name, const VtFloatArray &values) {
    // The array's own name picks the branch, and "pos" is tested first. In the first two branches
    // the target names are fixed, so an array called "ramp_pos" still fills "pos_0", "pos_1" and
    // so on. Seven floats under another name give two triples, from elements 0 to 2 and 3 to 5.
    if (name.find("pos") != std::string::npos) {
        for (size_t i = 0; i < values.size(); ++i) node->SetValue("pos_" + std::to_string(i), values[i], false);
    } else if (name.find("color") != std::string::npos) {
        for (size_t i = 0; i < values.size(); ++i)
            node->SetValue("color_" + std::to_string(i), Float3(values[i], values[i], values[i]), false);
    } else {
        // A partial last triple is dropped rather than read past the end.
        for (size_t i = 0; 3 * i + 2 < values.size(); ++i)
            node->SetValue(name + "_" + std::to_string(i),
                           Float3(values[3 * i], values[3 * i + 1], values[3 * i + 2]), false);
    }
}

} // namespace

// Chooses the write by the type the VtValue holds, without converting between types: a held type
// with no branch here, such as double, writes nothing. Single values go through SetMappedValue,
// which is given the identifier as well as the name, while array elements are set directly on the
// node under indexed names.
void TransferNodeParameter(GraphNode *node, const std::string &identifier, const std::string &name,
                           const VtValue &value) {
    if (value.IsHolding<GfVec3f>()) {
        const GfVec3f &v = value.UncheckedGet<GfVec3f>();
        SetMappedValue(node, identifier, name, Float3(v[0], v[1], v[2]));
    } else if (value.IsHolding<GfVec4f>()) {
        const GfVec4f &v = value.UncheckedGet<GfVec4f>();
        // The fourth component is dropped, so (0.1, 0.2, 0.3, 0.5) arrives as (0.1, 0.2, 0.3).
        SetMappedValue(node, identifier, name, Float3(v[0], v[1], v[2]));
    } else if (value.IsHolding<bool>()) {
        // Unforced writes need a matching value type, so the flag travels as an int.
        SetMappedValue(node, identifier, name, value.UncheckedGet<bool>() ? 1 : 0);
    } else if (value.IsHolding<TfToken>()) {
        SetMappedValue(node, identifier, name, value.UncheckedGet<TfToken>().GetString());
    } else if (value.IsHolding<GfVec2f>()) {
        const GfVec2f &v = value.UncheckedGet<GfVec2f>();
        SetMappedValue(node, identifier, name, compute::float2{v[0], v[1]});
    } else if (value.IsHolding<float>()) {
        SetMappedValue(node, identifier, name, value.UncheckedGet<float>());
    } else if (value.IsHolding<SdfAssetPath>()) {
        const SdfAssetPath &asset = value.UncheckedGet<SdfAssetPath>();
        // An asset that did not resolve falls back to its authored path, so the test below sees
        // whichever of the two would be written.
        const std::string &path = asset.GetResolvedPath().empty() ? asset.GetAssetPath() : asset.GetResolvedPath();
        if (!IsHoudiniAssetPath(path)) SetMappedValue(node, identifier, name, path);
    } else if (value.IsHolding<std::string>()) {
        SetMappedValue(node, identifier, name, value.UncheckedGet<std::string>());
    } else if (value.IsHolding<VtVec3fArray>()) {
        const VtVec3fArray &values = value.UncheckedGet<VtVec3fArray>();
        for (size_t i = 0; i < values.size(); ++i)
            node->SetValue(name + "_" + std::to_string(i), Float3(values[i][0], values[i][1], values[i][2]), false);
    } else if (value.IsHolding<VtFloatArray>()) {
        ExpandFloatArray(node, name, value.UncheckedGet<VtFloatArray>());
    } else if (value.IsHolding<int>()) {
        SetMappedValue(node, identifier, name, value.UncheckedGet<int>());
    }
}

namespace {

// The pointer leads into the source's own parameter map, so it is valid only while that map is
// left unchanged. Null means the parameter is absent, which callers can tell apart from a value of
// an unexpected type.
const VtValue *FindParameter(const HdMaterialNode &source, const char *name) {
    const auto it = source.parameters.find(TfToken(name));
    return it == source.parameters.end() ? nullptr : &it->second;
}

// A parameter read as T; another held type reads as T's empty value.
template <typename T>
T ReadAs(const VtValue &value) {
    return value.IsHolding<T>() ? value.UncheckedGet<T>() : T{};
}

const std::unordered_map<std::string, int> &StateVectorTypes() {
    static const std::unordered_map<std::string, int> types{{"Rd", 2}, {"P", 1}, {"N", 4}, {"Ng", 3}, {"dPdu", 5}};
    return types;
}

// The adjustments that only set one int input of nodes whose identifier
// contains a text, in the order they apply (a later match overwrites).
struct IntRow {
    // Matched anywhere in the identifier, so a short text also hits longer names that contain it.
    std::string_view contains;
    const char *parameter;
    int value;
};

constexpr IntRow mathsRows[] = {
    {"ND_subtract", "mode", 1},
    {"ND_multiply", "mode", 3},
    {"ND_divide", "mode", 4},
};

// These rows must be applied before timeAndBlendRows: an "ND_minus" identifier gets mode 7 from
// "ND_min" here and ends with mode 1 from its own row there.
constexpr IntRow stateRows[] = {
    {"ND_viewdirection", "type", 2},
    {"ND_normal", "type", 4},
    {"ND_tangent", "type", 12},
    {"ND_bitangent", "type", 13},
    {"ND_min", "mode", 7},
};

constexpr IntRow timeAndBlendRows[] = {
    {"ND_texcoord", "type", 0},
    {"ND_frame", "type", 14},
    {"ND_time", "type", 6},
    {"ND_minus", "mode", 1},
    {"ND_plus", "mode", 0},
    {"ND_burn", "mode", 43},
    {"ND_difference", "mode", 44},
    {"ND_dodge", "mode", 45},
    {"ND_screen", "mode", 46},
    {"ND_outside", "mode", 47},
    {"ND_inside", "mode", 48},
};

constexpr IntRow unaryRows[] = {
    {"ND_overlay", "mode", 50},
    {"ND_magnitude", "mode", 10},
    {"ND_absval", "mode", 11},
    {"ND_acos", "mode", 12},
    {"ND_asin", "mode", 13},
    {"ND_atan2", "mode", 14},
    {"ND_ceil", "mode", 15},
    {"ND_cos", "mode", 16},
    {"ND_crossproduct", "mode", 17},
    {"ND_distance", "mode", 18},
    {"ND_exp", "mode", 19},
    {"ND_floor", "mode", 20},
    {"ND_invert", "mode", 21},
    {"ND_ln", "mode", 22},
    {"ND_modulo", "mode", 23},
    {"ND_normalize", "mode", 24},
    {"ND_power", "mode", 26},
    {"ND_reflect", "mode", 27},
    {"ND_rotate2d", "mode", 29},
    {"ND_round", "mode", 30},
    {"ND_safepower", "mode", 31},
    {"ND_sign", "mode", 32},
    {"ND_sin", "mode", 33},
    {"ND_sqrt", "mode", 34},
    {"ND_tan", "mode", 35},
    {"ND_trianglewave", "mode", 36},
};

// Does not stop at the first match: every row whose text occurs in the identifier writes its
// value, in table order. N is deduced from the array, so a row can be added to a table without
// touching a count.
template <size_t N>
void ApplyRows(GraphNode *node, const std::string &identifier, const IntRow (&rows)[N]) {
    for (const IntRow &row : rows)
        if (identifier.find(row.contains) != std::string::npos)
            node->SetValue(row.parameter, row.value, false);
}

bool Contains(const std::string &text, std::string_view part) { return text.find(part) != std::string::npos; }

} // namespace

NodeTranslation &TranslateNodeParameters(NodeTranslation &record, const std::string &identifier, GraphNode *node,
                                         const HdMaterialNode &source) {
    record.identifier = &identifier;
    record.node = node;
    record.source = &source;
    for (const auto &[name, value] : source.parameters) {
        // Parameters without a table entry are skipped here; TranslateNodeSpecials can still find
        // them, because it looks in the source node itself.
        if (!orvane::HasMappedProperty(identifier, name.GetString())) continue;
        TransferNodeParameter(node, identifier, name.GetString(), value);
    }
    return record;
}

void TranslateNodeSpecials(const NodeTranslation &record) {
    GraphNode *node = record.node;
    const std::string &id = *record.identifier;
    const HdMaterialNode &source = *record.source;
    // A node that is not a ShaderNode gets an empty core type, so the tests on coreType fail while
    // those on the identifier still apply.
    const auto *shader = dynamic_cast<const orvane::ShaderNode *>(node);
    const std::string coreType = shader ? shader->TypeToken() : std::string();

    if (coreType == "tex2d") node->SetValue("space", std::string("auto"), false);
    // The default colour space applies only when the source has none; otherwise the input is left
    // as the first pass handled it.
    if (coreType == "tex_ptex" && !FindParameter(source, "sourceColorSpace"))
        node->SetValue("space", std::string("sRGB"), false);
    if (Contains(id, "ARNOLD_ND_state_vector")) {
        if (const VtValue *variable = FindParameter(source, "variable")) {
            // Integer selectors are translated to the same five type values that StateVectorTypes
            // gives for names. A variable of 8 becomes type 3; a value that is not listed, or one
            // not held as an int (read as 0), writes nothing.
            static const std::unordered_map<int, int> types{{1, 2}, {3, 1}, {6, 4}, {8, 3}, {11, 5}};
            const auto it = types.find(ReadAs<int>(*variable));
            if (it != types.end()) node->SetValue("type", it->second, false);
        }
    }
    if (Contains(id, "arnold:state_vector")) {
        if (const VtValue *variable = FindParameter(source, "variable")) {
            const auto it = StateVectorTypes().find(ReadAs<TfToken>(*variable).GetString());
            if (it != StateVectorTypes().end()) node->SetValue("type", it->second, false);
        }
    }
    if (Contains(id, "ARNOLD_ND_dot")) node->SetValue("mode", 9, false);
    if (id == "arnold:color_correct") node->SetValue("mode", std::string("ai"), false);
    if (id == "ND_time_float") node->SetValue("type", 6, false);
    if (id == "ND_image_float") node->SetValue("output_luminance", 1, false);
    ApplyRows(node, id, mathsRows);
    if (Contains(id, "ND_position")) {
        // Type 11 is the start value and "world" changes it to 1. A missing space, one not held as
        // a string, or an unlisted text keeps 11.
        node->SetValue("type", 11, false);
        if (const VtValue *space = FindParameter(source, "space"); space && space->IsHolding<std::string>()) {
            const std::string &text = space->UncheckedGet<std::string>();
            if (text == "world") node->SetValue("type", 1, false);
            else if (text == "object" || text == "model") node->SetValue("type", 11, false);
        }
    }
    ApplyRows(node, id, stateRows);
    if (Contains(id, "ND_max")) node->SetValue("mode", 8, false);
    if (Contains(id, "ND_dotproduct")) node->SetValue("mode", 9, false);
    if (Contains(id, "ND_colorcorrect")) node->SetValue("mode", std::string("ai"), false);
    if (Contains(id, "ND_hsvtorgb")) {
        node->SetValue("from", 1, false);
        node->SetValue("to", 0, false);
    }
    if (Contains(id, "ND_luminance")) node->SetValue("mode", 9, false);
    if (Contains(id, "ND_rgbtohsv")) {
        node->SetValue("from", 0, false);
        node->SetValue("to", 1, false);
    }
    if (Contains(id, "ND_smoothstep")) {
        // Float literals matter here: an int 0 would not match a float input, and the unforced
        // write would be lost.
        node->SetValue("output_min", 0.0f, false);
        node->SetValue("output_max", 1.0f, false);
    }
    if (Contains(id, "ND_cellnoise3d")) node->SetValue("pattern", std::string("mtlx_cell_noise_3d"), false);
    if (Contains(id, "ND_fractal3d")) node->SetValue("pattern", std::string("mtlx_fractal3d_noise"), false);
    if (Contains(id, "ND_noise3d")) node->SetValue("pattern", std::string("mtlx_noise3d"), false);
    if (Contains(id, "ND_worleynoise3d")) {
        node->SetValue("pattern", std::string("mtlx_worley_noise_3d"), false);
        node->SetValue("octaves", 0, false);
    }
    if (Contains(id, "ND_unifiednoise3d")) {
        if (const VtValue *type = FindParameter(source, "type")) {
            static const std::array<const char *, 4> patterns{
                "mtlx_unified_noise_3d_perlin", "mtlx_unified_noise_3d_cell", "mtlx_unified_noise_3d_worley",
                "mtlx_unified_noise_3d_fractal"};
            // The range test below guards the array access: selector 2 picks the worley pattern,
            // while -1 or 4 leaves the pattern alone. A type not held as an int reads as 0 and so
            // picks perlin.
            const int selector = ReadAs<int>(*type);
            if (selector >= 0 && selector < int(patterns.size()))
                node->SetValue("pattern", std::string(patterns[selector]), false);
        }
    }
    if (Contains(id, "ND_facingratio")) node->SetValue("mode", 1, false);
    // A reader of a primvar by name (a MaterialX geompropvalue, a user-data
    // node, ...) looks it up under the name the delegate stores it as.
    if (coreType == "primvar_read")
        if (const auto name = node->Inputs().find("name");
            name != node->Inputs().end() && !name->second.stringValue.empty())
            node->SetValue("name", HdKsPrimvarNames::Stored(name->second.stringValue), false);
    // Comes after the primvar_read step, so this fixed name is the one that stays.
    if (Contains(id, "ND_geomcolor")) node->SetValue("name", std::string("displayColor"), false);
    ApplyRows(node, id, timeAndBlendRows);
    if (Contains(id, "ND_mix")) {
        node->SetValue("mode", 49, false);
        // With no mix parameter on the source the amount is written as 0, so the result does not
        // hang on the node's own default.
        if (!FindParameter(source, "mix")) node->SetValue("x_amount", 0.0f, false);
    }
    ApplyRows(node, id, unaryRows);
    if (coreType == "displacement") node->SetValue("auto_bump", 1, false);
    // Last: they read what the rows above wrote (a texture's "auto" space).
    if (IsPreviewShader(id)) TranslatePreviewShader(record);
}
