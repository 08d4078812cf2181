#include "HdKsPreviewTranslation.h"

#include "HdKsPrimvarNames.h"
#include "HdKsTextureFile.h"

#include "Internal/Logger.h"
#include "Scene/ShaderGraph/GraphNode.h"
#include "shadermapping/ShaderMapping.h"

#include <pxr/base/gf/vec2f.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/gf/vec4f.h>
#include <pxr/usd/sdf/assetPath.h>

#include <algorithm>
#include <cmath>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace compute = orvane::compute;

using orvane::GraphNode;

namespace {

constexpr const char *kSurface = "UsdPreviewSurface";
constexpr const char *kTexture = "UsdUVTexture";
constexpr const char *kReaderPrefix = "UsdPrimvarReader_";
constexpr const char *kStringReader = "UsdPrimvarReader_string";

// An input of a shader definition and its default.
struct InputDefault {
    const char *input;
    VtValue value;
};

// UsdPreviewSurface's inputs that reach the core through property rows, with
// the definition's defaults. "opacity" (a float onto a colour), the workflow
// and the specular colour are finished below; "displacement" is a terminal
// of its own and "occlusion" means nothing to a path tracer.
const std::vector<InputDefault> &SurfaceDefaults() {
    static const std::vector<InputDefault> defaults{
        {"diffuseColor", VtValue(GfVec3f(0.18f, 0.18f, 0.18f))},
        {"emissiveColor", VtValue(GfVec3f(0.0f, 0.0f, 0.0f))},
        {"metallic", VtValue(0.0f)},
        {"roughness", VtValue(0.5f)},
        {"clearcoat", VtValue(0.0f)},
        {"clearcoatRoughness", VtValue(0.01f)},
        {"opacityThreshold", VtValue(0.0f)},
        {"ior", VtValue(1.5f)},
    };
    return defaults;
}

// UsdUVTexture's defaults where the core's differ: the fallback is black
// and opaque (its alpha is set below).
const std::vector<InputDefault> &TextureDefaults() {
    static const std::vector<InputDefault> defaults{
        {"fallback", VtValue(GfVec4f(0.0f, 0.0f, 0.0f, 1.0f))},
    };
    return defaults;
}

const VtValue *FindParameter(const HdMaterialNode &source, const char *name) {
    const auto it = source.parameters.find(TfToken(name));
    return it == source.parameters.end() ? nullptr : &it->second;
}

void ApplyDefaults(const NodeTranslation &record, const std::vector<InputDefault> &defaults) {
    for (const InputDefault &d : defaults)
        if (!FindParameter(*record.source, d.input) && orvane::HasMappedProperty(*record.identifier, d.input))
            TransferNodeParameter(record.node, *record.identifier, d.input, d.value);
}

// The parameter as a float (an int or bool as its number), or `otherwise`.
float FloatOf(const VtValue *value, float otherwise) {
    if (!value) return otherwise;
    if (value->IsHolding<float>()) return value->UncheckedGet<float>();
    if (value->IsHolding<double>()) return static_cast<float>(value->UncheckedGet<double>());
    if (value->IsHolding<int>()) return static_cast<float>(value->UncheckedGet<int>());
    if (value->IsHolding<bool>()) return value->UncheckedGet<bool>() ? 1.0f : 0.0f;
    return otherwise;
}

// A vector parameter of up to four components (a float fills all), or
// `otherwise`.
GfVec4f VectorOf(const VtValue *value, const GfVec4f &otherwise) {
    if (!value) return otherwise;
    if (value->IsHolding<GfVec4f>()) return value->UncheckedGet<GfVec4f>();
    if (value->IsHolding<GfVec3f>()) {
        const GfVec3f &v = value->UncheckedGet<GfVec3f>();
        return GfVec4f(v[0], v[1], v[2], otherwise[3]);
    }
    if (value->IsHolding<GfVec2f>()) {
        const GfVec2f &v = value->UncheckedGet<GfVec2f>();
        return GfVec4f(v[0], v[1], otherwise[2], otherwise[3]);
    }
    if (value->IsHolding<float>() || value->IsHolding<double>() || value->IsHolding<int>()) {
        const float v = FloatOf(value, 0.0f);
        return GfVec4f(v, v, v, v);
    }
    return otherwise;
}

// A token or string parameter as text, or empty.
std::string TextOf(const VtValue *value) {
    if (!value) return {};
    if (value->IsHolding<TfToken>()) return value->UncheckedGet<TfToken>().GetString();
    if (value->IsHolding<std::string>()) return value->UncheckedGet<std::string>();
    return {};
}

compute::float3 Float3(const GfVec4f &v) { return compute::float3{v[0], v[1], v[2]}; }

bool SpecularWorkflow(const HdMaterialNode &source) {
    return FloatOf(FindParameter(source, "useSpecularWorkflow"), 0.0f) != 0.0f;
}

// The largest index the core's layer albedos take (LayerAlbedoIsFinite).
constexpr float kLargestIOR = 1000.0f;

// The specular layer as the definition gives it: Schlick's approximation of
// the reflectance F0 = ((1 - ior) / (1 + ior))^2 at normal incidence, white
// at grazing angles. An ior and its inverse share that F0, so an ior below 1
// is handed over as its inverse, which reflects the same and keeps every
// reader of the index clear of total internal reflection; an ior of 0 (F0 =
// 1) as the largest index the core takes. A negative or non-finite ior (an
// F0 above 1 or none) is warned about and takes the definition's 1.5.
void TranslateIOR(GraphNode &node, const HdMaterialNode &source) {
    node.SetValue("specular_schlick", 1, false);
    const VtValue *authored = FindParameter(source, "ior");
    if (!authored) return;
    float ior = FloatOf(authored, 1.5f);
    if (!std::isfinite(ior) || ior < 0.0f) {
        orvane::logger::warning("HdOrvane: {} has an ior of {}, which gives no reflectance at normal incidence "
                                "between 0 and 1; the definition's 1.5 is used",
                                source.path.GetString(), ior);
        ior = 1.5f;
    } else if (ior < 1.0f) {
        ior = ior > 1.0f / kLargestIOR ? 1.0f / ior : kLargestIOR;
    }
    node.SetValue("specular_IOR", std::min(ior, kLargestIOR), false);
}

void TranslateSurface(const NodeTranslation &record) {
    GraphNode *node = record.node;
    const HdMaterialNode &source = *record.source;
    ApplyDefaults(record, SurfaceDefaults());
    TranslateIOR(*node, source);
    // The emissive colour is the emission itself.
    node->SetValue("emission", 1.0f, false);
    const float opacity = FloatOf(FindParameter(source, "opacity"), 1.0f);
    node->SetValue("opacity", compute::float3{opacity, opacity, opacity}, false);
}

void TranslateReader(const NodeTranslation &record) {
    GraphNode *node = record.node;
    const HdMaterialNode &source = *record.source;
    node->SetValue("name", HdKsPrimvarNames::Stored(TextOf(FindParameter(source, "varname"))), false);
    // Every reader publishes its value widened to three floats (an int as
    // its number in each), which the inputs it feeds take as they need: a
    // colour or a float whole, an int truncated.
    node->SetValue("default", Float3(VectorOf(FindParameter(source, "fallback"), GfVec4f(0.0f))), false);
}

// A source colour space or wrap mode named by the stage, or left to the file
// ("auto", "useMetadata", or nothing authored): empty then.
std::string StagesChoice(const HdMaterialNode &source, const char *input, const char *leftToFile) {
    const std::string text = TextOf(FindParameter(source, input));
    return text == leftToFile ? std::string() : text;
}

void TranslateTexture(const NodeTranslation &record) {
    GraphNode *node = record.node;
    const HdMaterialNode &source = *record.source;
    ApplyDefaults(record, TextureDefaults());
    // Scale and bias apply to all four components; the colour's three go
    // through the property rows.
    node->SetValue("alpha_gain", VectorOf(FindParameter(source, "scale"), GfVec4f(1.0f))[3], false);
    node->SetValue("alphaOffset", VectorOf(FindParameter(source, "bias"), GfVec4f(0.0f))[3], false);
    node->SetValue("fallback_alpha", VectorOf(FindParameter(source, "fallback"), GfVec4f(0, 0, 0, 1))[3], false);
    // The fallback is a value, not a texel of the file's colour space; a
    // two-channel image is grey and alpha.
    node->SetValue("raw_fallback", 1, false);
    node->SetValue("grey_alpha", 1, false);
}

float Max3(const GfVec4f &v) { return std::max({v[0], v[1], v[2]}); }

} // namespace

bool ReadsPrimaryUV(const HdMaterialNode &node) {
    return node.identifier.GetString().rfind(kReaderPrefix, 0) == 0 &&
           HdKsPrimvarNames::IsHitUV(TextOf(FindParameter(node, "varname")));
}

HdKsTransform2d ReadTransform2d(const HdMaterialNode &node) {
    HdKsTransform2d t;
    const GfVec4f in = VectorOf(FindParameter(node, "in"), GfVec4f(0.0f));
    const GfVec4f scale = VectorOf(FindParameter(node, "scale"), GfVec4f(1.0f));
    const GfVec4f translation = VectorOf(FindParameter(node, "translation"), GfVec4f(0.0f));
    for (int k = 0; k < 2; ++k) {
        t.in[k] = in[k];
        t.scale[k] = scale[k];
        t.translation[k] = translation[k];
    }
    t.rotation = FloatOf(FindParameter(node, "rotation"), 0.0f);
    return t;
}

bool IsPreviewShader(const std::string &identifier) {
    return identifier == kSurface || identifier == kTexture || identifier.rfind(kReaderPrefix, 0) == 0;
}

void TranslatePreviewShader(const NodeTranslation &record) {
    const std::string &identifier = *record.identifier;
    if (identifier == kSurface) TranslateSurface(record);
    else if (identifier == kTexture) TranslateTexture(record);
    else if (identifier.rfind(kReaderPrefix, 0) == 0) TranslateReader(record);
}

bool PreviewLinkCarries(const HdMaterialNode &downstream, const TfToken &input) {
    if (downstream.identifier != kSurface) return true;
    const bool specular = SpecularWorkflow(downstream);
    if (input == "specularColor") return specular;
    if (input == "metallic") return !specular;
    return true;
}

void ConnectStringReader(GraphNode *downstream, const std::string &downstreamType, const std::string &input,
                         const HdMaterialNode &reader) {
    if (!downstream || reader.identifier != kStringReader) return;
    const std::string fallback = TextOf(FindParameter(reader, "fallback"));
    orvane::logger::warning("HdOrvane: {} reads the string primvar \"{}\", which the renderer cannot read per mesh; "
                            "its fallback \"{}\" is used",
                            reader.path.GetString(), TextOf(FindParameter(reader, "varname")), fallback);
    orvane::SetMappedValue(downstream, downstreamType, input, fallback);
}

void FinishPreviewSurface(GraphNode &surface, const HdMaterialNode &source) {
    if (!SpecularWorkflow(source)) {
        // F0 from the IOR, white at grazing angles; any specular colour of
        // the stage belongs to the other workflow.
        surface.SetValue("specular_color", compute::float3{1.0f, 1.0f, 1.0f}, false);
        return;
    }
    surface.SetValue("metalness", 0.0f, false);
    // A linked specular colour tints the default dielectric layer.
    if (surface.InputLinks().count("specular_color")) return;
    // The colour at normal incidence: the IOR whose reflectance is its
    // largest component, tinted by the colour over that component (the edge
    // takes the tint too, where USD's stays white).
    const GfVec4f color = VectorOf(FindParameter(source, "specularColor"), GfVec4f(0.0f));
    const float largest = Max3(color);
    if (!(largest > 0.0f)) {
        surface.SetValue("specular", 0.0f, false);
        return;
    }
    const float f0 = std::min(largest, 0.99f);
    const float s = std::sqrt(f0);
    surface.SetValue("specular_IOR", (1.0f + s) / (1.0f - s), false);
    surface.SetValue("specular_color", Float3(color) / largest, false);
}

void FinishPreviewTexture(GraphNode &texture, const HdMaterialNode &source, const std::string &prim) {
    HdKsTextureFile file;
    if (const auto name = texture.Inputs().find("texture");
        name != texture.Inputs().end() && !name->second.stringValue.empty())
        file = InspectTextureFile(name->second.stringValue, prim);

    // Where USD's readers cannot open the file, the core's own "auto".
    const std::string space = TextureColorSpace(TextOf(FindParameter(source, "sourceColorSpace")),
                                                TextOf(FindParameter(source, "colorSpace:file")), file);
    if (!space.empty()) texture.SetValue("space", space, false);

    // "useMetadata": the file's own modes, black without them.
    const auto wrap = [&](const char *input, const std::optional<std::string> &fromFile) {
        const std::string mode = StagesChoice(source, input, "useMetadata");
        return !mode.empty() ? mode : fromFile.value_or("black");
    };
    texture.SetValue("wrap_u", wrap("wrapS", file.wrapU), false);
    texture.SetValue("wrap_v", wrap("wrapT", file.wrapV), false);
}

void PrepareNormalTexture(GraphNode &texture, const HdMaterialNode &source) {
    if (StagesChoice(source, "sourceColorSpace", "auto").empty()) texture.SetValue("space", std::string("raw"), false);
    const auto read = [&texture](const char *input, compute::float3 otherwise) {
        const auto it = texture.Inputs().find(input);
        return it == texture.Inputs().end() ? otherwise : it->second.vectorValue.xyz();
    };
    // 2 (gain t + offset) - 1 = scale t + bias.
    const compute::float3 gain = read("color_gain", compute::float3{1.0f});
    const compute::float3 offset = read("color_offset", compute::float3{0.0f});
    texture.SetValue("color_gain", gain * 0.5f, false);
    texture.SetValue("color_offset", (offset + compute::float3{1.0f}) * 0.5f, false);
}
