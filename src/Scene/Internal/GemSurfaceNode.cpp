/*
 * Builds the plan step that fills a closure for a gem surface. While the plan is built,
 * FillClosure runs the node's inputs and resolves each parameter to an operand; per hit,
 * GemClosureStep reads those operands and the shading globals and writes the lane's closure. The
 * probe helpers decide there whether the scatter color is passed on.
 */
#include "Scene/Internal/GemSurfaceNode.h"

#include "Internal/Records/SurfaceClosure.h"
#include "Internal/NodeRegistry.h"
#include "Internal/Utility/ShadingMath.h"
#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/Accel.h>

namespace orvane {

namespace {

// ops: globals, dispersion, transmission depth, specular color, transmission
// color, transmission scatter, ior
void GemClosureStep(const uint32_t *ops, const PlanLane &lane) {
    const ShaderGlobals &sg = lane.Globals(ops[0]);
    SurfaceClosure &c = lane.Closure();
    c.emission = float3{};
    c.backFacing = sg.backFacing;
    const float depth = lane.Read<float>(ops[2]);
    c.reflectionColor = compute::clamp(lane.Read<float3>(ops[3]), 0.0f, 1.0f);
    c.transmissionColor = lane.Read<float3>(ops[4]);
    c.extraRoughness = 0.0f;
    c.transmissionDepth = depth;
    c.solid = true;
    // The depth test comes first, so a depth of 0 or less costs no trace. When the condition
    // fails, subsurfaceRadius is left unwritten.
    if (depth > 0.0f && GemSurfaceNode::ProbeHits(lane.Resource(), GemSurfaceNode::ProbeRay(sg)))
        c.subsurfaceRadius = lane.Read<float3>(ops[5]);
    c.transmissionIOR = lane.Read<float>(ops[6]);
    // Only the low byte of y counts here, while z counts whole; one bounce in either is enough to
    // zero the dispersion below.
    const uint32_t deltaAndTransmission = (sg.depthRecord.y & 0xffu) + sg.depthRecord.z;
    c.dispersion = deltaAndTransmission > 0u ? 0.0f : lane.Read<float>(ops[1]);
}

const node_registry::AutoRegister gemSurfaceNodeRegistration{
    "gem", [](const std::string &name) -> ShaderNode * { return new GemSurfaceNode(name); }};

} // namespace

GemSurfaceNode::GemSurfaceNode(std::string name) : BSDFNode{std::move(name)} {
    AddInput("specular_color", float3{1.0f, 1.0f, 1.0f});
    AddInput("transmission_color", float3{1.0f, 1.0f, 1.0f});
    AddInput("dispersion", 0.0f);
    AddInput("transmission_depth", 0.0f);
    AddInput("transmission_scatter", float3{1.0f, 1.0f, 1.0f});
    AddInput("ior", 1.5f);
    AddOutput("surface", NodeParam{GRAPH_DATA_CLOSURE});
}

const std::string &GemSurfaceNode::TypeToken() const {
    static const std::string token = "gem";
    return token;
}

compute::Ray GemSurfaceNode::ProbeRay(const ShaderGlobals &sg) {
    const float3 below = -sg.geometricNormal;
    // The origin is offset so that the ray does not hit the face it starts on; the direction is
    // the incoming one, without refraction.
    return compute::make_ray(offset_ray(sg.position, below), sg.rayDirection);
}

bool GemSurfaceNode::ProbeHits(const DeviceResource *resource, const compute::Ray &ray) {
    if (!resource) return false;
    compute::AccelTraceOptions options;
    options.visibility_mask = 255u;
    // Leaves curves out, so hair or fur behind a face does not count as geometry.
    options.curve_bases = compute::CurveBasisSet::make_none();
    // Empty entries are skipped, and the first structure with a hit settles the answer.
    for (const auto &accel : resource->geometry.accels)
        if (accel && *accel && !accel->trace_closest(ray, options).miss()) return true;
    return false;
}

Var<float3> GemSurfaceNode::EvaluateOpacity(PlanBuilder &plan, Var<float2>, GlobalsRef, const NodeMap &) const {
    return plan.Constant(float3{1.0f, 1.0f, 1.0f});
}

Var<uint> GemSurfaceNode::FillClosure(PlanBuilder &plan, Var<float2>, GlobalsRef sg, const NodeMap &nodes) const {
    VariableMap variables{nodes};
    ExecutedSet executed;
    const std::string label = "default";
    // Runs before the GetParam calls, which look up linked values in the variables it fills.
    Execute(plan, sg, nodes, executed, variables, label);
    const Var<float> dispersion = GetParam<float>("dispersion", plan, variables, label);
    const Var<float> depth = GetParam<float>("transmission_depth", plan, variables, label);
    const Var<float3> specular = GetParam<float3>("specular_color", plan, variables, label);
    const Var<float3> transmission = GetParam<float3>("transmission_color", plan, variables, label);
    const Var<float3> scatter = GetParam<float3>("transmission_scatter", plan, variables, label);
    const Var<float> ior = GetParam<float>("ior", plan, variables, label);
    // The order must match the ops indices in GemClosureStep: sg is ops[0], ior is ops[6].
    plan.Emit<&GemClosureStep>({sg, dispersion, depth, specular, transmission, scatter, ior});
    return plan.Constant<uint>(BSDF_GEM);
}

} // namespace orvane
