/*
 * Perturbs the shading normal from a height (mode 0) or from a colour read as a tangent-space
 * normal (mode 1). For a height, Execute has the linked graph evaluated three times, at the point
 * and one texel away along u and v, each under its own label, and HeightStep turns the differences
 * into a tilt. Mode 1 needs one evaluation and hands the colour to NormalStep. A linked bias
 * replaces the shading normal as the base in both modes. The free function Bump works apart from
 * the node, on slopes the caller already has.
 */
#include "Scene/Internal/BumpNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/ShadingMath.h"
#include "Internal/Utility/StringUtils.h"
#include "Scene/Internal/NormalMapNode.h"

#include <orvane/compute/Image.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace orvane {

namespace {

// Resolution assumed when no texture size can be found, giving a step of 1/512 in uv.
constexpr float kDefaultTexels = 512.0f;
// Converts a height difference over one texel into a slope. A rise of 0.01 at intensity 1 gives a
// slope of 1, a tilt of 45 degrees.
constexpr float kSlopeFactor = 100.0f;

// ops: globals (read), shifted globals (written); immediates 2, 3: the step
// along u and along v (float bits), 4: 0 for the u step, 1 for the v step
void ShiftStep(const uint32_t *ops, const PlanLane &l) {
    const ShaderGlobals &sg = l.Globals(ops[0]);
    ShaderGlobals &shifted = l.MutableGlobals(ops[1]);
    const float du = std::bit_cast<float>(ops[2]), dv = std::bit_cast<float>(ops[3]);
    kernel_math::Onb frame{};
    frame.Construct(sg.normal, sg.tangent);
    // The same number serves as a distance in space and as an offset in uv, so heights computed
    // from position and heights read from a texture both change.
    const float3 move = ops[4] == 0 ? frame.binormal * du : frame.tangent * dv;
    // Written from the unshifted point, not added to the previous shift, so the v step fully
    // replaces the u step in the shared copy. Fields not written here keep their copied values.
    shifted.position = sg.position + move;
    shifted.objectPosition = sg.objectPosition + move;
    shifted.uv = sg.uv + (ops[4] == 0 ? float2{du, 0.0f} : float2{0.0f, dv});
}

// ops: globals, h0, hu, hv, intensity, bias, out; immediate 7: bias linked
void HeightStep(const uint32_t *ops, const PlanLane &l) {
    const ShaderGlobals &sg = l.Globals(ops[0]);
    const float h0 = l.Read<float>(ops[1]);
    const float scale = l.Read<float>(ops[4]) * kSlopeFactor;
    // Forward differences, not divided by the step length. Equal heights give (0, 0, 1), which is
    // the unperturbed axis of the frame.
    const float hx = (l.Read<float>(ops[2]) - h0) * scale;
    const float hy = -(l.Read<float>(ops[3]) - h0) * scale;
    kernel_math::Onb frame{};
    frame.Construct(ops[7] ? l.Read<float3>(ops[5]) : sg.normal, sg.tangent);
    const float3 n = frame.GetInverseTransform(compute::normalize(float3{hx, hy, 1.0f}));
    l.Store(ops[6], CorrectNormalBias(sg.geometricNormal, -sg.rayDirection, n));
}

// ops: globals, colour, intensity, bias, out; immediate 5: bias linked
void NormalStep(const uint32_t *ops, const PlanLane &l) {
    const ShaderGlobals &sg = l.Globals(ops[0]);
    const float3 base = ops[5] ? l.Read<float3>(ops[3]) : sg.normal;
    l.Store(ops[4], TangentSpaceNormal(base, sg.tangent, sg.geometricNormal, sg.rayDirection, l.Read<float3>(ops[1]),
                                       l.Read<float>(ops[2]), true, false));
}

const node_registry::AutoRegister bumpNodeRegistration{
    "bump", [](const std::string &name) -> ShaderNode * { return new BumpNode(name); }};

} // namespace

// Tilts the normal against the surface gradient given by the two slopes. The tangent must not be
// parallel to the normal, or the cross products vanish and cannot be normalised.
float3 Bump(const ShaderGlobals &sg, float amount, float slopeU, float slopeV) {
    const float3 n0 = sg.normal;
    kernel_math::Onb frame{};
    frame.Construct(sg.normal, sg.tangent);
    const float3 u = compute::normalize(compute::cross(frame.binormal, n0));
    const float3 v = compute::normalize(compute::cross(n0, sg.tangent));
    const float det = compute::dot(sg.tangent, u);
    float3 g = slopeU * u + slopeV * v;
    // Flips the gradient when the tangent and u point opposite ways, so the handedness of the
    // frame does not turn bumps into dents.
    g = (det > 0.0f ? 1.0f : -1.0f) * g;
    const float3 np = compute::normalize(std::abs(det) * n0 - g);
    // A negative amount counts as 0 and returns the original normal. There is no upper limit:
    // above 1 the weight of n0 turns negative and the tilt is exaggerated.
    const float a = std::max(amount, 0.0f);
    return compute::normalize(a * np + (1.0f - a) * n0);
}

BumpNode::BumpNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("mode", 0);
    AddInput("bump", 0.0f);
    AddInput("bumpDDX", 0.0f);
    AddInput("bumpDDY", 0.0f);
    AddInput("bias", float3{0.0f, 0.0f, 1.0f});
    AddInput("intensity", 1.0f);
    AddOutput("out", float4{0.0f, 0.0f, 1.0f, 0.0f});
}

const std::string &BumpNode::TypeToken() const {
    static const std::string token = "bump";
    return token;
}

// A bias may come from a node outside this graph whose value is already in the variable map under
// this label. That value is used directly, with its read reported to the plan here; otherwise the
// ordinary parameter lookup applies.
Var<float3> BumpNode::Bias(PlanBuilder &plan, const NodeMap &nodes, const VariableMap &variables,
                           const std::string &label) const {
    const auto link = InputLinks().find("bias");
    if (link != InputLinks().end() && !nodes.count(link->second.otherNode))
        if (const ComputeVariable *v =
                variables.Find(VariableKey{link->second.otherNode, link->second.otherParam, label})) {
            plan.NoteRead(v->value);
            return Var<float3>{v->value.operand};
        }
    return GetParam<float3>("bias", plan, variables, label);
}

void BumpNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                       VariableMap &variables, const std::string &label) const {
    const auto modeParam = Inputs().find("mode");
    const int mode = modeParam == Inputs().end() ? 0 : modeParam->second.intValue;
    // Any other mode leaves before a linked node runs or "out" is published.
    if (mode != 0 && mode != 1) return;

    // Upstream nodes are those of the graph; a bias provided from outside it
    // has nothing to run.
    ParamSet upstream;
    for (const auto &[input, link] : InputLinks()) {
        // The key is named: g++ 12 takes a temporary built in one operand of
        // || for a pointer left dangling past it.
        if (input == "bias" && !nodes.count(link.otherNode)) {
            const VariableKey outside{link.otherNode, link.otherParam, label};
            if (variables.Find(outside)) continue;
        }
        upstream.insert(input);
    }
    // This run at the unshifted point supplies the base height, the intensity and the bias, or the
    // colour in mode 1.
    ExecutableNode::Execute(upstream, plan, sg, nodes, executed, variables, label);
    const uint32_t biasLinked = BiasLinked() ? 1u : 0u;

    if (mode == 1) {
        const auto link = InputLinks().find("bump");
        if (link == InputLinks().end()) return;
        // The source's "out", whichever of its outputs the link names.
        const ComputeVariable *colour = variables.Find(VariableKey{link->second.otherNode, "out", label});
        if (!colour) return;
        plan.NoteRead(colour->value);
        const Var<float3> c{colour->value.operand};
        const Var<float> intensity = GetParam<float>("intensity", plan, variables, label);
        // The zero constant only fills the operand slot: with biasLinked at 0 the step takes the
        // shading normal, so an unlinked "bias" value has no effect.
        const Var<float3> bias = biasLinked ? Bias(plan, nodes, variables, label) : plan.Constant(float3{0.0f});
        ComputeVariable &out = Output(variables, plan, "out", label);
        plan.Emit<&NormalStep>({sg, c, intensity, bias, out.Publish<float3>(plan), biasLinked});
        return;
    }

    // The texel of the texture that produces the height.
    float w = kDefaultTexels, h = kDefaultTexels;
    // Only the first texture the direct source lists sets the step. If the source, the resource,
    // the image or a positive size is lacking, the default stays.
    if (const auto link = InputLinks().find("bump"); link != InputLinks().end()) {
        const auto source = nodes.find(link->second.otherNode);
        if (source != nodes.end() && source->second) {
            std::vector<std::string> textures;
            source->second->GetTextureList(textures);
            const DeviceResource *resource = plan.Resource();
            if (!textures.empty() && resource) {
                // A tiled name stands for many images, so tile 1001 provides the size for the
                // whole set.
                const std::string name =
                    utility::Replace(utility::Replace(textures.front(), "<UDIM>", "1001"), "<udim>", "1001");
                const auto image = resource->textures.textureImages.find(name);
                if (image != resource->textures.textureImages.end() && image->second && image->second->size().x > 0 &&
                    image->second->size().y > 0) {
                    w = static_cast<float>(image->second->size().x);
                    h = static_cast<float>(image->second->size().y);
                }
            }
        }
    }
    // Shifting a copy keeps the original point intact for HeightStep and for later nodes.
    const GlobalsRef shifted = plan.CopyGlobals(sg);
    // Variables are keyed by label, so each shifted run needs its own. The node's id keeps bump
    // nodes that feed one another apart, and the incoming label keeps nested runs apart.
    const std::string su = Id() + "_dx_" + label, sv = Id() + "_dy_" + label;
    // Operands are 32-bit words, so the floats travel as their bits. A texture 1024 wide gives a u
    // step of 1/1024.
    const uint32_t du = std::bit_cast<uint32_t>(1.0f / w), dv = std::bit_cast<uint32_t>(1.0f / h);
    // The order of these four calls matters, as both shifts write the same copy: the u run must be
    // emitted before the v shift overwrites its point.
    plan.Emit<&ShiftStep>({sg, shifted, du, dv, 0u});
    ExecutableNode::Execute(upstream, plan, shifted, nodes, executed, variables, su);
    plan.Emit<&ShiftStep>({sg, shifted, du, dv, 1u});
    ExecutableNode::Execute(upstream, plan, shifted, nodes, executed, variables, sv);

    // An unlinked "bump" gives the same constant under all three labels, so the differences are 0
    // and the normal is not tilted.
    const Var<float> h0 = GetParam<float>("bump", plan, variables, label);
    const Var<float> hu = GetParam<float>("bump", plan, variables, su);
    const Var<float> hv = GetParam<float>("bump", plan, variables, sv);
    const Var<float> intensity = GetParam<float>("intensity", plan, variables, label);
    const Var<float3> bias = biasLinked ? Bias(plan, nodes, variables, label) : plan.Constant(float3{0.0f});
    ComputeVariable &out = Output(variables, plan, "out", label);
    plan.Emit<&HeightStep>({sg, h0, hu, hv, intensity, bias, out.Publish<float3>(plan), biasLinked});
}

} // namespace orvane
