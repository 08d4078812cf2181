/*
 * Carries the parameters of Hydra material nodes over to nodes of the core shader graph, for
 * layered composites, ramps, and the separate and extract nodes. The composite and vector
 * functions first fill a NodeTranslation with pointers to the identifier, the graph node and the
 * source, then set the node's values. TranslateSeparateExtract works from such a record, so it
 * needs one already filled. The ramp function takes its two source nodes directly. Where a
 * property mapping exists for a node type, it decides which parameters are carried over.
 */
#include "HdKsCompositeTranslation.h"

#include <pxr/base/gf/vec2f.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/vt/types.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/gf/vec4f.h>
#include "shadermapping/ShaderMapping.h"

#include "Scene/ShaderGraph/GraphNode.h"

#include <algorithm>
#include "Internal/Logger.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace compute = orvane::compute;

using orvane::GraphNode;
using orvane::SetMappedValue;

namespace {

// Null means the parameter is not authored. Otherwise the pointer leads into the source node and
// is good only as long as that node's parameters are left alone.
const VtValue *FindParameter(const HdMaterialNode &source, const std::string &name) {
    const auto it = source.parameters.find(TfToken(name));
    return it == source.parameters.end() ? nullptr : &it->second;
}

// A value of another type, a double included, reads as 0 and is not converted.
float FloatOrZero(const VtValue &value) { return value.IsHolding<float>() ? value.UncheckedGet<float>() : 0.0f; }

constexpr int compositeLayers = 8;

} // namespace

NodeTranslation &TranslateLayeredComposite(NodeTranslation &record, const std::string &identifier, GraphNode *node,
                                           const HdMaterialNode &source) {
    // The record keeps addresses and not copies, so the identifier, the node and the source must
    // all outlive it.
    record.identifier = &identifier;
    record.node = node;
    record.source = &source;
    for (int k = 1; k <= compositeLayers; ++k) {
        const VtValue *layer = FindParameter(source, "input" + std::to_string(k));
        // A layer that is not authored keeps the color the node has, and later layers are still
        // looked at.
        if (!layer) continue;
        compute::float3 color{0.0f, 0.0f, 0.0f};
        if (layer->IsHolding<GfVec4f>()) {
            const GfVec4f &v = layer->UncheckedGet<GfVec4f>();
            color = compute::float3{v[0], v[1], v[2]};
        }
        // Source names count from 1 and the node's from 0: input1 fills layer_0 and input8 fills
        // layer_7.
        node->SetValue("layer_" + std::to_string(k - 1), color, false);
    }
    // Layer opacities run "mix1", "mix2", ... without a gap; a mix node's
    // single "mix" takes the first missing place. With neither authored the
    // layer keeps the opacity it has.
    for (int k = 1; k <= compositeLayers; ++k) {
        const std::string opacity = "opacity_" + std::to_string(k - 1);
        // With mix1, mix2 and mix authored, opacity_0 and opacity_1 take the numbered values,
        // opacity_2 takes mix, and the loop ends there. With mix alone, it goes to opacity_0.
        if (const VtValue *mix = FindParameter(source, "mix" + std::to_string(k))) {
            node->SetValue(opacity, FloatOrZero(*mix), false);
            continue;
        }
        if (const VtValue *mix = FindParameter(source, "mix")) node->SetValue(opacity, FloatOrZero(*mix), false);
        break;
    }
    for (int k = 1; k <= compositeLayers; ++k) {
        const VtValue *operation = FindParameter(source, "operation" + std::to_string(k));
        // Unlike the opacities, operations may have gaps: operation3 is read even when operation2
        // is missing.
        if (!operation) continue;
        const bool overwrite =
            operation->IsHolding<TfToken>() && operation->UncheckedGet<TfToken>().GetString() == "overwrite";
        node->SetValue("mode_" + std::to_string(k - 1), overwrite ? 25 : 0, false);
    }
    return record;
}

void TranslateHoudiniRamp(GraphNode *ramp, const HdMaterialNode &keyNode, const HdMaterialNode &valueNode) {
    // The ramp is given a black key at position 0 before the mapped parameters are written, so a
    // parameter mapped to either name would replace it.
    ramp->SetValue("pos_0", 0.0f, false);
    ramp->SetValue("color_0", compute::float3{0.0f, 0.0f, 0.0f}, false);
    const std::string &keyType = keyNode.identifier.GetString();
    for (const auto &[name, value] : keyNode.parameters) {
        if (!value.IsHolding<float>() || !orvane::HasMappedProperty(keyType, name.GetString())) continue;
        // Keys exactly at the ends of the ramp are moved just inside it.
        SetMappedValue(ramp, keyType, name.GetString(), std::clamp(value.UncheckedGet<float>(), 0.00001f, 0.99999f));
    }
    const std::string &valueType = valueNode.identifier.GetString();
    for (const auto &[name, value] : valueNode.parameters) {
        if (!orvane::HasMappedProperty(valueType, name.GetString())) continue;
        if (value.IsHolding<GfVec3f>()) {
            const GfVec3f &v = value.UncheckedGet<GfVec3f>();
            SetMappedValue(ramp, valueType, name.GetString(), compute::float3{v[0], v[1], v[2]});
        } else if (value.IsHolding<float>()) {
            // A single float becomes a grey, with 0.3 giving (0.3, 0.3, 0.3), because the ramp's
            // entries are colors.
            const float v = value.UncheckedGet<float>();
            SetMappedValue(ramp, valueType, name.GetString(), compute::float3{v, v, v});
        }
    }
}

NodeTranslation &TranslateVectorSplitParameters(NodeTranslation &record, const std::string &identifier,
                                                GraphNode *node, const HdMaterialNode &source) {
    record.identifier = &identifier;
    record.node = node;
    record.source = &source;
    // Vectors of each size are widened to four components with zeros, so (1, 2) is stored as (1,
    // 2, 0, 0). Integers are passed on as integers. Parameters without a mapping, or of a type not
    // tested here, leave the node as it was.
    for (const auto &[name, value] : source.parameters) {
        if (!orvane::HasMappedProperty(identifier, name.GetString())) continue;
        if (value.IsHolding<GfVec3f>()) {
            const GfVec3f &v = value.UncheckedGet<GfVec3f>();
            SetMappedValue(node, identifier, name.GetString(), compute::float4{v[0], v[1], v[2], 0.0f});
        } else if (value.IsHolding<GfVec2f>()) {
            const GfVec2f &v = value.UncheckedGet<GfVec2f>();
            SetMappedValue(node, identifier, name.GetString(), compute::float4{v[0], v[1], 0.0f, 0.0f});
        } else if (value.IsHolding<GfVec4f>()) {
            const GfVec4f &v = value.UncheckedGet<GfVec4f>();
            SetMappedValue(node, identifier, name.GetString(), compute::float4{v[0], v[1], v[2], v[3]});
        } else if (value.IsHolding<int>()) {
            SetMappedValue(node, identifier, name.GetString(), value.UncheckedGet<int>());
        }
    }
    return record;
}

// Goes by a part of the identifier, so every typed variant matches, ND_extract_color3 as well as
// ND_extract_vector4. An identifier with neither name leaves the mode alone.
void TranslateSeparateExtract(const NodeTranslation &record) {
    const std::string &identifier = *record.identifier;
    GraphNode *node = record.node;
    if (identifier.find("ND_separate") != std::string::npos) node->SetValue("mode", 0, false);
    if (identifier.find("ND_extract") == std::string::npos) return;
    node->SetValue("mode", 1, false);
    // Extract nodes report what they read, for lookdev users chasing a wrong
    // channel.
    const auto &inputs = node->Inputs();
    // The source tells whether the input was authored, but the numbers logged are those the node
    // holds, zeros from the widening included.
    if (FindParameter(*record.source, "in")) {
        const auto in = inputs.find("in");
        if (in != inputs.end()) {
            const compute::float4 &v = in->second.vectorValue;
            orvane::logger::debug("HdOrvane: extract {} reads in = ({}, {}, {}, {})", node->Id(), v.x, v.y, v.z, v.w);
        }
    }
    if (FindParameter(*record.source, "input")) orvane::logger::debug("HdOrvane: extract {} reads input", node->Id());
    const auto index = inputs.find("index");
    if (index != inputs.end())
        orvane::logger::debug("HdOrvane: extract {} reads index {}", node->Id(), index->second.intValue);
}
