#include "HdKsLightEmission.h"

#include "Scene/Light.h"

using orvane::compute::float3;

namespace {

// The light's graph's nodes of each part.
const char *const kTextureNode = "tex";
const char *const kShapingNode = "shaping";
const char *const kProfileNode = "ies";

// The chain as it is built: the node whose "out" feeds the next part, or
// none yet (the next part then takes the light's colour itself).
class Chain {
public:
    Chain(orvane::Light &light, const float3 &color) : light(light), color(color) {}

    // `input` of `node` takes what the chain has so far.
    void Feed(orvane::GraphNode &node, const char *name, const char *input) {
        if (upstream.empty()) {
            node.Disconnect(input);
            node.SetValue(input, color, false);
        } else {
            light.ConnectNodes(upstream, "out", name, input);
        }
        upstream = name;
    }
    void Start(const char *name) { upstream = name; }

    // The root's emission: the chain's end, or the plain colour.
    void Finish() {
        if (upstream.empty()) {
            if (orvane::GraphNode *root = light.RootNode().get()) root->Disconnect("emission");
            return;
        }
        light.ConnectNodes(upstream, "out", light.name, "emission");
    }

private:
    orvane::Light &light;
    float3 color;
    std::string upstream;
};

// The node of that name when the light needs it (made on first use), or the
// one it had, to be emptied; null when there is neither.
orvane::GraphNode *PartNode(orvane::Light &light, const char *type, const char *name, bool needed) {
    if (needed) return light.CreateNode(type, name).get();
    return light.Node(name).get();
}

} // namespace

void BuildLightEmission(orvane::Light &light, const float3 &color, const HdKsLightTexture &texture,
                        const std::optional<HdKsLightShaping> &shaping, const HdKsLightProfile &profile) {
    Chain chain(light, color);

    const bool textured = !texture.file.empty();
    if (orvane::GraphNode *tex = PartNode(light, "tex2d", kTextureNode, textured)) {
        tex->SetValue("texture", texture.file, false);
        if (textured) {
            tex->SetValue("space", texture.space.empty() ? std::string("auto") : texture.space, false);
            // colour x texel; a file that cannot be read leaves the colour.
            tex->SetValue("color_gain", color, false);
            tex->SetValue("fallback", float3{1.0f, 1.0f, 1.0f}, false);
            tex->SetValue("raw_fallback", 1, false);
            tex->SetValue("u_width", texture.mirrorU ? -1.0f : 1.0f, false);
            tex->SetValue("u_offset", texture.mirrorU ? 1.0f : 0.0f, false);
            // A face's edges and a sky's poles end the image; a sky's
            // longitude goes round.
            tex->SetValue("wrap_u", std::string(texture.wrapU ? "repeat" : "clamp"), false);
            tex->SetValue("wrap_v", std::string("clamp"), false);
            chain.Start(kTextureNode);
        }
    }

    if (orvane::GraphNode *node = PartNode(light, "light_shaping", kShapingNode, shaping.has_value()); node && shaping) {
        node->SetValue("cone_angle", shaping->cone, false);
        node->SetValue("cone_softness", shaping->softness, false);
        node->SetValue("focus", shaping->focus, false);
        node->SetValue("focus_tint", shaping->focusTint, false);
        chain.Feed(*node, kShapingNode, "color");
    }

    const bool profiled = !profile.file.empty();
    if (orvane::GraphNode *ies = PartNode(light, "light_ies", kProfileNode, profiled)) {
        ies->SetValue("ies_texture", profile.file, false);
        if (profiled) {
            ies->SetValue("angle_scale", profile.angleScale, false);
            chain.Feed(*ies, kProfileNode, "color");
        }
    }
    chain.Finish();
}
