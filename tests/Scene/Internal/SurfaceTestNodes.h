#pragma once
// A surface node for the tests of the nodes that combine surfaces, and a
// runner of a material's three plans.
//
// "test_tagged_surface" marks what it fills so that a test can tell which
// surface ran and with what sample: baseColor := ("tag", u.x, u.y),
// backFacing from the globals, coat += 1 (so 1 means exactly one surface
// filled the closure); it returns "bsdf". Its opacity is "opacity" (under the
// label "opac"), its host answer whether that can be below 1; its
// transmission record gets transmissionIOR := "tag" and roughness += 1.
//
// "test_id_index" publishes the hit's idHash as an int on "out": a per-hit
// selector. "test_constant" publishes its "value" on "out", as a float or,
// with "as_int" 1, converted to an int.

#include "Scene/ShaderGraph/ShaderTestNodes.h"

#include "Internal/Records/SurfaceClosure.h"
#include "Internal/Records/TransmissionClosure.h"
#include "Scene/ShaderGraph/MaterialInstance.h"
#include "Internal/NodeRegistry.h"
#include "Scene/ShaderGraph/BSDFNode.h"
#include "Scene/ShaderGraph/GraphMaterial.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

class TaggedSurface : public BSDFNode {
public:
    explicit TaggedSurface(std::string name) : BSDFNode{std::move(name)} {
        AddInput("tag", 1.0f);
        AddInput("opacity", float3{1.0f, 1.0f, 1.0f});
        AddInput("bsdf", 0);
        AddOutput("out", NodeParam{GRAPH_DATA_CLOSURE});
    }
    const std::string &TypeToken() const override {
        static const std::string token = "test_tagged_surface";
        return token;
    }
    BSDF_TYPE BSDFId() const override { return static_cast<BSDF_TYPE>(Inputs().at("bsdf").intValue); }
    bool EvaluateOpacity(const NodeMap &) const override {
        const float4 o = Inputs().at("opacity").vectorValue;
        return InputLinks().count("opacity") || o.x < 1.0f || o.y < 1.0f || o.z < 1.0f;
    }
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2>, GlobalsRef sg, const NodeMap &nodes) const override {
        VariableMap variables{nodes};
        ExecutedSet executed;
        Execute(ParamSet{"opacity"}, plan, sg, nodes, executed, variables, "opac");
        return GetParam<float3>("opacity", plan, variables, "opac");
    }
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override {
        VariableMap variables{nodes};
        ExecutedSet executed;
        Execute(plan, sg, nodes, executed, variables, "default");
        const Var<uint> result = plan.Temporary<uint>();
        plan.Emit<&Fill>({sg, u, GetParam<float>("tag", plan, variables, "default"),
                          plan.Constant<uint>(BSDFId()), result});
        return result;
    }
    void FillTransmissionClosure(PlanBuilder &plan, Var<float2>, GlobalsRef sg, const NodeMap &nodes) const override {
        VariableMap variables{nodes};
        ExecutedSet executed;
        Execute(plan, sg, nodes, executed, variables, "opac");
        plan.Emit<&Transmit>({GetParam<float>("tag", plan, variables, "opac")});
    }

private:
    static void Fill(const uint32_t *ops, const PlanLane &lane) {
        SurfaceClosure &c = lane.Closure();
        const float2 u = lane.Read<float2>(ops[1]);
        c.backFacing = lane.Globals(ops[0]).backFacing;
        c.baseColor = float3{lane.Read<float>(ops[2]), u.x, u.y};
        c.coat += 1.0f;
        lane.Store(ops[4], lane.Read<uint>(ops[3]));
    }
    static void Transmit(const uint32_t *ops, const PlanLane &lane) {
        TransmissionClosure &t = lane.Transmission();
        t.transmissionIOR = lane.Read<float>(ops[0]);
        t.roughness += 1.0f;
    }
};

class IdIndexNode : public ExecutableNode {
public:
    explicit IdIndexNode(std::string name) : ExecutableNode{std::move(name)} { AddOutput("out", 0); }
    const std::string &TypeToken() const override {
        static const std::string token = "test_id_index";
        return token;
    }
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override {
        ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
        plan.Emit<&Id>({sg, Output(variables, plan, "out", label).Publish<int>(plan)});
    }
    using ExecutableNode::Execute;

private:
    static void Id(const uint32_t *ops, const PlanLane &lane) {
        lane.Store(ops[1], static_cast<int>(lane.Globals(ops[0]).idHash));
    }
};

class ConstantNode : public ExecutableNode {
public:
    explicit ConstantNode(std::string name) : ExecutableNode{std::move(name)} {
        AddInput("value", 0.0f);
        AddInput("as_int", 0);
        AddOutput("out", 0.0f);
    }
    const std::string &TypeToken() const override {
        static const std::string token = "test_constant";
        return token;
    }
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override {
        ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
        const float value = Inputs().at("value").floatValue;
        ComputeVariable &out = Output(variables, plan, "out", label);
        if (Inputs().at("as_int").intValue) out.Store(plan, plan.Constant(static_cast<int>(value)));
        else out.Store(plan, plan.Constant(value));
    }
    using ExecutableNode::Execute;
};

// Registered once per test program, however many of its files include this.
inline const node_registry::AutoRegister constantRegistration{
    "test_constant", [](const std::string &n) -> ShaderNode * { return new ConstantNode(n); }};
inline const node_registry::AutoRegister taggedSurfaceRegistration{
    "test_tagged_surface", [](const std::string &n) -> ShaderNode * { return new TaggedSurface(n); }};
inline const node_registry::AutoRegister idIndexRegistration{
    "test_id_index", [](const std::string &n) -> ShaderNode * { return new IdIndexNode(n); }};

// What a material's plans give for one hit.
struct SurfaceResult {
    uint bsdf = 0;
    SurfaceClosure closure;
    float3 opacity;
    TransmissionClosure transmission;
};

// The plans of one material, built once, run per hit.
class SurfaceRunner {
public:
    // `resource` reaches the plans' runs (ShadingPoint::resource).
    explicit SurfaceRunner(const std::shared_ptr<GraphMaterial> &material, const DeviceResource *resource_ = nullptr)
        : diagnostics{material->Name()}, resource{resource_} {
        const auto instance = material->CreateInstance(resource, material);
        plans = BuildSurfacePlans(*instance, diagnostics, resource);
    }

    // `prepared` is the closure as the caller hands it over.
    SurfaceResult Run(const ShaderGlobals &sg, float2 u = {}, const SurfaceClosure &prepared = {}) const {
        SurfaceResult r;
        r.closure = prepared;
        ShadingPoint point;
        point.u = u;
        point.closure = &r.closure;
        point.transmission = &r.transmission;
        point.resource = resource;
        const float4 bits = RunPlan(plans.closure, sg, point);
        std::memcpy(&r.bsdf, &bits.x, 4);
        r.opacity = RunPlan(plans.opacity, sg, point).xyz();
        RunPlan(plans.transmission, sg, point);
        return r;
    }

    // The closure plan over a batch: per lane the BSDF and the closure.
    std::vector<SurfaceResult> RunBatch(const std::vector<ShaderGlobals> &points, const std::vector<float2> &us) const {
        const size_t n = points.size();
        std::vector<SurfaceResult> results(n);
        std::vector<const ShaderGlobals *> globals(n);
        std::vector<SurfaceClosure *> closures(n);
        std::vector<TransmissionClosure *> transmissions(n);
        for (size_t i = 0; i < n; ++i) {
            globals[i] = &points[i];
            closures[i] = &results[i].closure;
            transmissions[i] = &results[i].transmission;
        }
        std::vector<float4> bits(n), opacity(n);
        ShadingBatch batch;
        batch.count = static_cast<uint32_t>(n);
        batch.globals = globals.data();
        batch.u = us.data();
        batch.closures = closures.data();
        batch.transmissions = transmissions.data();
        batch.resource = resource;
        batch.parameters = ShaderNode::GetParameterBlockData().data();
        batch.parameterBytes = ShaderNode::GetParameterBlockData().size();
        PlanWorkspace workspace;
        batch.results = bits.data();
        plans.closure.Run(batch, workspace);
        batch.results = opacity.data();
        plans.opacity.Run(batch, workspace);
        batch.results = nullptr;
        plans.transmission.Run(batch, workspace);
        for (size_t i = 0; i < n; ++i) {
            std::memcpy(&results[i].bsdf, &bits[i].x, 4);
            results[i].opacity = opacity[i].xyz();
        }
        return results;
    }

    bool Valid() const { return plans.closure.Valid() && plans.opacity.Valid() && plans.transmission.Valid(); }

    ShaderDiagnostics diagnostics;
    SurfacePlans plans;

private:
    const DeviceResource *resource;
};

// Makes a tagged surface in `material`.
inline GraphNode &AddTaggedSurface(GraphMaterial &material, const std::string &name, float tag, int bsdf = 0,
                                   float3 opacity = float3{1.0f, 1.0f, 1.0f}) {
    GraphNode &node = *material.CreateNode("test_tagged_surface", name);
    node.SetValue("tag", tag, false);
    node.SetValue("bsdf", bsdf, false);
    node.SetValue("opacity", opacity, false);
    return node;
}

// Counts the lines of `log` that contain `text`.
inline size_t CountLines(const std::string &log, const std::string &text) {
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

} // namespace orvane::test
