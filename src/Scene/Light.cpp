#include "Scene/Light.h"

#include "Internal/Records/DeviceKeys.h"
#include "Internal/Utility/ColorTransform.h"

#include <cmath>

namespace orvane {

using compute::float3;

std::shared_ptr<Light> Light::CreateLight(const std::string &name) {
    return std::shared_ptr<Light>{new Light{name}};
}

Light::Light(const std::string &name_) : name{name_} {
    graphName = name;
    // An unknown "light" token is reported by the registry and leaves the
    // graph without a root node; ApplyNode then has nothing to write to.
    CreateNode("light", name);
    SetRoot(name);
}

Light::~Light() = default;

void Light::ApplyNode() {
    GraphNode *root = Node(name).get();
    if (root == nullptr) return;

    // A cleared profile takes its node and the link into the emission with
    // it, so that it stops shaping the light (and no longer counts as a node
    // feeding the root below).
    const std::string iesKey = name + "_ies";
    if (iesFile.empty() && nodes.count(iesKey) != 0) {
        const auto link = root->InputLinks().find("emission");
        if (link != root->InputLinks().end() && link->second.otherNode == iesKey) root->Disconnect("emission");
        nodes.erase(iesKey);
    }

    root->SetValue("type", static_cast<int>(type), false);
    root->SetValue("position", position, false);
    root->SetValue("dir", dir, false);
    root->SetValue("up", up, false);
    root->SetValue("size", size, false);
    root->SetValue("intensity", intensity, false);
    root->SetValue("cast_shadow", castShadow ? 1 : 0, false);
    root->SetValue("portal", portal ? 1 : 0, false);

    // The intensity is not folded in: the node multiplies it itself. A NaN
    // temperature is not above 0 and leaves the color alone.
    float3 emission = color.xyz();
    if (temperature > 0.0f) emission = emission * ColorTemperatureToRGB(temperature);
    root->SetValue("emission", emission, false);
    root->SetValue("group", group, false);

    // "pdf" names the importance data of the light: the bound mesh, volume or
    // SDF, the splat distribution, or the light's own emission map when its
    // graph feeds the root (more than the root node, and no IES profile).
    switch (type) {
    case MESH:
        if (!sourceId.empty()) {
            root->SetValue("pdf", sourceId, false);
            break;
        }
        [[fallthrough]];
    default:
        if (nodes.size() >= 2 && iesFile.empty()) root->SetValue("pdf", LightDistributionKey(name), false);
        break;
    case VOLUME: root->SetValue("pdf", sourceId, false); break;
    case SDF: root->SetValue("pdf", name + "|" + sourceId, false); break;
    case GAUSSIAN_SPLAT: root->SetValue("pdf", LightDistributionKey(name), false); break;
    }

    root->SetValue("multipliers", multipliers, false);
    root->SetValue("spot", spot ? 1 : 0, false);
    root->SetValue("spot_angle", spotAngle, false);
    root->SetValue("softness", softness, false);

    // Readers split at "," and ignore empty parts, so every name is followed
    // by a comma.
    std::string excluded;
    for (const std::string &set : excludeSets) excluded += set + ",";
    root->SetValue("exclude_sets", excluded, false);

    if (!iesFile.empty()) {
        GraphNode *ies = Node(iesKey).get();
        if (ies == nullptr) ies = CreateNode("light_ies", iesKey).get();
        if (ies != nullptr) {
            ies->SetValue("color", emission, false);
            ies->SetValue("ies_texture", iesFile, false);
            ConnectNodes(name, "emission", iesKey, "out");
        }
    }
}

} // namespace orvane
