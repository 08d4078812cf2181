/*
 * Multiplies a light's color by an IES profile sampled in the emission direction. While the plan
 * is built, Execute looks up the texture name in the resource's slot table; a hit emits
 * ProfileColor with the slot number built in, a miss forwards the color. Per query, ProfileColor
 * gets its coordinates from IESTextureCoordinates and then samples the bindless array.
 */
#include "Scene/Internal/LightNodes/LightIESNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/Onb.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

const node_registry::AutoRegister lightIESNodeRegistration{
    "light_ies", [](const std::string &name) -> ShaderNode * { return new LightIESNode(name); }};

constexpr float kTwoPi = 6.28318548f;
constexpr float kPi = 3.14159274f;

// ops: color, globals, texture slot (immediate), angle scale, out
void ProfileColor(const uint32_t *ops, const PlanLane &lane) {
    const ShaderGlobals &g = lane.Globals(ops[1]);
    // The ray direction points towards the light, so it is negated to get the direction in which
    // light leaves.
    const float2 uv = IESTextureCoordinates(g.tangent, g.geometricNormal, -g.rayDirection, lane.Read<float>(ops[3]));
    // A name in the slot table whose texture never reached the array counts
    // as unbound.
    float factor = 1.0f;
    if (const DeviceResource *resource = lane.Resource(); resource && resource->textures.textureBindless) {
        const compute::BindlessArrayView textures = resource->textures.textureBindless->view();
        // Only the first channel is used: the profile changes the brightness and leaves the hue to
        // "color".
        if (textures.has_tex2d(ops[2])) factor = textures.tex2d(ops[2]).sample(uv, 0.0f).x;
    }
    lane.Store(ops[4], lane.Read<float3>(ops[0]) * factor);
}

} // namespace

float2 IESTextureCoordinates(const float3 &axis, const float3 &up, const float3 &w, float angleScale) noexcept {
    kernel_math::Onb frame;
    frame.Construct(axis, up);
    const float3 local = frame.GetTransform(w);
    // Rounding can push the cosine of a unit vector slightly past 1, where acos returns NaN; the
    // clamp prevents that.
    float theta = std::acos(std::clamp(local.z, -1.0f, 1.0f));
    // A scale of 1 reads theta 0.5 at 1.0, and a scale of -1 reads it at 0.25. Each branch keeps
    // its multiplier or divisor at 1 or more, and the cap at pi keeps v within 1.
    if (angleScale != 0.0f)
        theta = std::min(angleScale > 0.0f ? theta * (1.0f + angleScale) : theta / (1.0f - angleScale), kPi);
    float phi = std::atan2(local.y, local.x);
    // atan2 returns angles from -pi to pi; adding a turn makes them run from 0 upwards, so -pi/2
    // becomes 3 pi/2 and u is 0.75.
    if (phi < 0.0f) phi += kTwoPi;
    return float2{phi / kTwoPi, theta / kPi};
}

LightIESNode::LightIESNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("ies_texture", NodeParam{""});
    AddInput("color", float3{1.0f, 1.0f, 1.0f});
    AddInput("angle_scale", 0.0f);
    AddOutput("out", float3{1.0f, 1.0f, 1.0f});
}

const std::string &LightIESNode::TypeToken() const {
    static const std::string token = "light_ies";
    return token;
}

void LightIESNode::GetTextureList(std::vector<std::string> &list) const {
    const auto p = Inputs().find("ies_texture");
    // The empty default name means no profile, so it is not listed as a texture to load.
    if (p != Inputs().end() && !p->second.stringValue.empty()) list.push_back(p->second.stringValue);
}

void LightIESNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                           VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const Var<float3> color = GetParam<float3>("color", plan, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    const DeviceResource *resource = plan.Resource();
    const auto p = Inputs().find("ies_texture");
    // Null stands for every way of having no slot: no resource, no input, or a name not in the
    // table.
    const uint32_t *slot = nullptr;
    if (resource && p != Inputs().end()) {
        const auto it = resource->textures.textureSlots.find(p->second.stringValue);
        if (it != resource->textures.textureSlots.end()) slot = &it->second;
    }
    if (slot == nullptr) {
        out.Store(plan, color);
        return;
    }
    // The slot number is copied into the plan as an immediate, so a plan built earlier doesn't
    // follow later changes to the slot table.
    plan.Emit<&ProfileColor>(
        {color, sg, *slot, GetParam<float>("angle_scale", plan, variables, label), out.Publish<float3>(plan)});
}

} // namespace orvane
