/*
 * Describes a light in two separate ways from one set of inputs. FillShape copies stored values
 * into a shape record and resolves names through the resource's tables, running no upstream nodes.
 * EvaluateEmission instead executes the linked nodes and emits the plan steps that compute
 * radiance. ConstantShapedEmission recognises the case where the emission's shaping can be handed
 * over as plain values.
 */
#include "Scene/Internal/LightNodes/StandardLightNode.h"

#include "Internal/Logger.h"
#include "Internal/NodeRegistry.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/LightShape.h"
#include "Scene/Internal/LightNodes/LightShapingNode.h"
#include "Scene/Internal/LightNodes/SpotFactor.h"

#include <string_view>

namespace orvane {

namespace {

const node_registry::AutoRegister standardLightNodeRegistration{
    "light", [](const std::string &name) -> ShaderNode * { return new StandardLightNode(name); }};

// Light types for which FillShape does not take "pdf" as just a texture name: it then names a
// mesh, a volume, or a solid with an optional texture.
constexpr int kMeshLight = 6;
constexpr int kVolumeLight = 7;
constexpr int kSDFLight = 9;

// ops: emission, intensity, radiance
void ScaleEmission(const uint32_t *ops, const PlanLane &lane) {
    lane.Store(ops[2], lane.Read<float3>(ops[0]) * lane.Read<float>(ops[1]));
}

// ops: radiance, dir, angle, softness, normalize, globals, result
void ApplySpot(const uint32_t *ops, const PlanLane &lane) {
    const float f = SpotFactor(lane.Read<float3>(ops[1]), lane.Globals(ops[5]).rayDirection,
                               lane.Read<float>(ops[2]), lane.Read<float>(ops[3]), lane.Read<bool>(ops[4]));
    lane.Store(ops[6], lane.Read<float3>(ops[0]) * f);
}

// ops: radiance, multiplier, result
void Multiply(const uint32_t *ops, const PlanLane &lane) {
    lane.Store(ops[2], lane.Read<float3>(ops[0]) * lane.Read<float3>(ops[1]));
}

// The pointer refers to the value inside the map, so it must not outlive the entry. A missing key
// gives null, which lets callers keep the default they have already written.
template <typename T>
const T *Lookup(const DeviceResource::Map<T> &map, const std::string &key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

} // namespace

StandardLightNode::StandardLightNode(std::string name) : LightNode{std::move(name)} {
    AddInput("position", float3{0.0f, 0.0f, 0.0f});
    // With "spot" on, this zero direction makes the spot factor 0, so such a light emits nothing
    // until "dir" is set.
    AddInput("dir", float3{0.0f, 0.0f, 0.0f});
    AddInput("up", float3{0.0f, 0.0f, 0.0f});
    AddInput("size", float3{0.0f, 0.0f, 0.0f});
    AddInput("type", 0);
    AddInput("intensity", 1.0f);
    AddInput("emission", float3{0.0f, 0.0f, 0.0f});
    AddInput("multipliers", float4{1.0f, 1.0f, 1.0f, 0.0f});
    AddInput("pdf", NodeParam{""});
    AddInput("group", NodeParam{""});
    AddInput("exclude_sets", NodeParam{""});
    AddInput("spot", 0);
    AddInput("spot_angle", 0.0f);
    AddInput("softness", 0.0f);
    AddInput("cast_shadow", 0);
    AddInput("portal", 0);
    AddInput("light_multiplier", float3{1.0f, 1.0f, 1.0f});
}

const std::string &StandardLightNode::TypeToken() const {
    static const std::string token = "light";
    return token;
}

float4 StandardLightNode::StoredVector(const std::string &name) const {
    const auto p = Inputs().find(name);
    if (p == Inputs().end() || InputLinks().count(name)) return float4{0.0f, 0.0f, 0.0f, 0.0f};
    return p->second.vectorValue;
}

float StandardLightNode::StoredFloat(const std::string &name) const {
    const auto p = Inputs().find(name);
    return p == Inputs().end() || InputLinks().count(name) ? 0.0f : p->second.floatValue;
}

// Unlike the vector and float readers, this one does not look at links: a linked input still
// yields its stored integer.
int StandardLightNode::StoredInt(const std::string &name) const {
    const auto p = Inputs().find(name);
    return p == Inputs().end() ? 0 : p->second.intValue;
}

// Returns a reference to the node's own string, or to a static empty one, so callers can keep it
// without copying while the inputs stay unchanged.
const std::string &StandardLightNode::StoredString(const std::string &name) const {
    static const std::string empty;
    const auto p = Inputs().find(name);
    return p == Inputs().end() ? empty : p->second.stringValue;
}

// Writes neutral values first and refines them by name afterwards, so a name that is not found
// leaves a valid record: group 0, no data index, every link set lit. The return value is the
// light's type.
uint32_t StandardLightNode::FillShape(LightShapeClosure &c, const DeviceResource *resource) const {
    const int type = StoredInt("type");
    c.position = StoredVector("position").xyz();
    c.direction = StoredVector("dir").xyz();
    c.up = StoredVector("up").xyz();
    const float4 size = StoredVector("size");
    // z carries the cone angle of a spot light, 180 meaning no cone.
    c.size = float3{size.x, size.y, StoredInt("spot") != 0 ? StoredFloat("spot_angle") : 180.0f};
    c.multipliers = StoredVector("multipliers");
    c.castShadow = static_cast<uint>(StoredInt("cast_shadow"));
    c.portal = static_cast<uint>(StoredInt("portal"));
    c.lightGroup = 0u;
    c.dataIndex = -1;
    c.linkMask = 0xFFFFFFFFu;
    // Without a resource there are no tables to search, so the neutral values stand.
    if (resource == nullptr) return static_cast<uint32_t>(type);

    if (const uint32_t *group = Lookup(resource->lighting.lightGroups, StoredString("group"))) c.lightGroup = *group;

    const std::string &pdf = StoredString("pdf");
    // The texture table is tried first for every type, so a mesh or volume light whose "pdf" is
    // also a texture name takes the texture slot and skips its own branch.
    if (const uint32_t *slot = Lookup(resource->textures.textureSlots, pdf)) {
        c.dataIndex = static_cast<int32_t>(*slot);
    } else if (type == kMeshLight) {
        // The emitting mesh's first instance, as hits report it, and its
        // triangle count.
        if (const compute::uint2 *ids = Lookup(resource->geometry.meshInstanceIds, pdf))
            c.dataIndex = static_cast<int32_t>(ids->x);
        // Two checks are needed, since an entry can exist while the triangle pointer it holds is
        // null.
        if (const auto *triangles = Lookup(resource->geometry.meshTriangles, pdf); triangles && *triangles)
            c.size.x = static_cast<float>((*triangles)->size());
    } else if (type == kSDFLight) {
        // "<light>|<texture>": the solid's volume is kept under the light's
        // name, the texture (when any) under the second name.
        const size_t bar = pdf.find('|');
        // Without a bar, find returns npos and substr takes the whole string: "lamp|sky" gives
        // "lamp" and "sky", while "lamp" gives "lamp" and an empty texture name.
        const std::string light = pdf.substr(0, bar);
        const std::string texture = bar == std::string::npos ? std::string{} : pdf.substr(bar + 1);
        if (const float *volume = Lookup(resource->lighting.sdfLightPower, light)) c.multipliers.z = *volume;
        if (const uint32_t *slot = Lookup(resource->textures.textureSlots, texture))
            c.dataIndex = static_cast<int32_t>(*slot);
        // Puts back the stored z, which the cone angle replaced above; a solid uses all three size
        // components.
        c.size = size.xyz();
    } else if (type == kVolumeLight) {
        if (const uint32_t *volume = Lookup(resource->geometry.volumeIndices, pdf))
            c.dataIndex = static_cast<int32_t>(*volume);
    }

    // The mask has one bit per light-link set; sets numbered 32 or more
    // cannot be excluded and stay lit (wrapping them onto a lower bit would
    // darken a set the light was never meant to leave out).
    const std::string &excluded = StoredString("exclude_sets");
    // The view points into the stored string and only moves forward. "a,,b" yields "a", an empty
    // part that is skipped, and "b"; spaces are not trimmed, so they count as part of a name.
    std::string_view rest{excluded};
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string part{rest.substr(0, comma)};
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        if (part.empty()) continue;
        const uint32_t *set = Lookup(resource->geometry.lightLinkSets, part);
        if (set == nullptr) continue;
        // Set 3 clears bit 3 and turns a full mask into 0xFFFFFFF7; naming a set twice changes
        // nothing more.
        if (*set < 32u) c.linkMask &= ~(1u << *set);
        else logger::warning("light '{}': light-link set '{}' is beyond the first 32 sets; the light still lights it",
                             Id(), part);
    }
    return static_cast<uint32_t>(type);
}

std::optional<ShapedEmission> StandardLightNode::ConstantShapedEmission(const NodeMap &nodes) const {
    // Together with the lookup of "emission" below, the single-link test also rules out a linked
    // "intensity" or "light_multiplier", whose effect the returned constants could not express.
    if (StoredInt("spot") != 0 || InputLinks().size() != 1 || IsAnimated("intensity")) return std::nullopt;
    const auto link = InputLinks().find("emission");
    if (link == InputLinks().end() || link->second.otherParam != "out") return std::nullopt;
    const auto node = nodes.find(link->second.otherNode);
    // The cast yields null when the linked node is of another kind, and the light then has no
    // constant form.
    const auto *shaping = node == nodes.end() ? nullptr : dynamic_cast<const LightShapingNode *>(node->second.get());
    const std::optional<LightShaping> inputs = shaping ? shaping->ConstantInputs() : std::nullopt;
    if (!inputs) return std::nullopt;
    // Reading the stored intensity is enough here, because the checks above have excluded both a
    // link and an animation.
    return ShapedEmission{*inputs, Inputs().at("intensity").floatValue};
}

Var<float3> StandardLightNode::EvaluateEmission(PlanBuilder &plan, GlobalsRef sg, const DeviceResource *,
                                                const NodeMap &nodes) const {
    const std::string label = "default";
    VariableMap variables{nodes};
    ExecutedSet executed;
    // Upstream nodes have to run before the GetParam calls below, which share its variables and
    // label.
    Execute(plan, sg, nodes, executed, variables, label);
    executed.Finish(Id(), label);

    Var<float3> radiance = plan.Temporary<float3>();
    plan.Emit<&ScaleEmission>({GetParam<float3>("emission", plan, variables, label),
                               GetParam<float>("intensity", plan, variables, label), radiance});
    if (StoredInt("spot") != 0) {
        // Type 0 keeps the plain cone factor, while other types divide it by 1 - cos(angle): at 60
        // degrees that is 0.5, which doubles the factor.
        const Var<bool> normalize = plan.Constant<bool>(StoredInt("type") != 0);
        const Var<float> softness = GetParam<float>("softness", plan, variables, label);
        // Read through the plan, so a linked angle takes effect here, whereas FillShape records 0
        // for it.
        const Var<float> angle = GetParam<float>("spot_angle", plan, variables, label);
        const Var<float3> dir = GetParam<float3>("dir", plan, variables, label);
        const Var<float3> shaped = plan.Temporary<float3>();
        plan.Emit<&ApplySpot>({radiance, dir, angle, softness, normalize, sg, shaped});
        // Only the handle moves on to the new temporary, so the multiplier step below works on the
        // spot result when there is one and on the scaled emission otherwise.
        radiance = shaped;
    }
    // Only a linked multiplier counts: a value set on the input alone is
    // ignored.
    if (InputLinks().count("light_multiplier")) {
        const Var<float3> multiplied = plan.Temporary<float3>();
        plan.Emit<&Multiply>({radiance, GetParam<float3>("light_multiplier", plan, variables, label), multiplied});
        radiance = multiplied;
    }
    return radiance;
}

} // namespace orvane
