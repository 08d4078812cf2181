/*
 * Estimates occlusion or surface curvature at a hit by tracing rays while shading. Execute
 * resolves the inputs and fixes both modes in the plan; RayTracedStep then seeds its generator
 * from the hit and the frame, builds a basis around the normal and traces through ClosestHit.
 * Occlusion takes one random ray per evaluation and curvature one or two, so a single result is a
 * noisy sample.
 */
#include "Scene/Internal/RayTracedNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/Random.h"
#include "Internal/Utility/ShadingMath.h"
#include "Internal/Utility/Warp.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/Ray.h>

#include <bit>
#include <cmath>

namespace orvane {

namespace {

// The closest hit over all of the resource's structures; nothing skipped.
compute::CommittedHit ClosestHit(const DeviceResource *resource, const compute::Ray &ray) {
    compute::CommittedHit best{};
    // Starting as a miss lets the first hit replace it whatever its distance; a null resource
    // returns this same miss.
    best.hit_type = compute::HitType::miss;
    if (!resource) return best;
    compute::AccelTraceOptions options;
    options.visibility_mask = 255u;
    options.curve_bases = compute::CurveBasisSet::make_none();
    for (const auto &accel : resource->geometry.accels) {
        if (!accel || !*accel) continue;
        const compute::CommittedHit h = accel->trace_closest(ray, options);
        // Strictly nearer wins, so at equal distances the earlier structure keeps the hit.
        if (!h.miss() && (best.miss() || h.committed_ray_t < best.committed_ray_t)) best = h;
    }
    return best;
}

// ops: globals, radius, positive, negative, fall off, out; immediates 6:
// mode (0 occlusion), 7: output mode
void RayTracedStep(const uint32_t *ops, const PlanLane &l) {
    const ShaderGlobals &sg = l.Globals(ops[0]);
    const float3 pos = l.Read<float3>(ops[2]), neg = l.Read<float3>(ops[3]);
    // The frame index enters the seed so that an unchanged hit gets new directions as frames
    // advance; the position then separates neighbouring hits.
    uint32_t s = rng_init(compute::fract(sg.hitDistance + sg.uv.x)) + (sg.frameIndex << 3);
    s = HashPointToSeed(s, sg.position.x, sg.position.y, sg.position.z);
    kernel_math::Onb frame{};
    frame.Construct(sg.normal, sg.tangent);
    float3 o{0.0f};
    if (ops[6] == 0u) {
        const float x = rng_next(s);
        const float y = rng_next(s);
        const float3 d = frame.GetInverseTransform(CosineSampleHemisphere(float2{x, y}));
        const compute::CommittedHit h =
            ClosestHit(l.Resource(), compute::make_ray(offset_ray(sg.position, sg.geometricNormal), d, 0.0f, 100.0f));
        if (!h.miss()) {
            // Nearer hits pull towards negative: distance 0.5 with fall off 2 gives a = 1 - e^-1,
            // about 0.63. A fall off of 0 gives a = 0, so a hit at any distance yields plain
            // negative.
            const float a = 1.0f - std::exp(-h.committed_ray_t * l.Read<float>(ops[4]));
            o = neg + a * (pos - neg);
        } else {
            o = pos;
        }
    } else {
        const float r = l.Read<float>(ops[1]);
        const float first = rng_next(s);
        const float second = rng_next(s);
        const float3 d = frame.GetInverseTransform(UniformSampleHemisphere(float2{second, first}));
        int k = 0;
        if (!ClosestHit(l.Resource(), compute::make_ray(sg.position, d, 1e-5f, r)).miss()) {
            k = -1; // something within the radius above the surface: concave
        } else {
            // From the end of the unblocked ray, look back down along the normal. The end lies at
            // most r above the tangent plane, so a length of 2r reaches at least r below it.
            const float3 q = sg.position + r * d;
            const compute::CommittedHit h2 = ClosestHit(l.Resource(), compute::make_ray(q, -sg.normal, 0.0f, 2.0f * r));
            if (h2.miss()) {
                k = 1; // the surface falls away below the probe's end: convex
            } else {
                const float3 e = (q - h2.committed_ray_t * sg.normal) - sg.position;
                // Height of the surface found, measured along the normal from the hit: negative
                // lies lower and leans convex.
                const float z = compute::dot(e, frame.normal);
                if (std::abs(z) > 0.5f) k = z < 0.0f ? 1 : -1;
            }
        }
        // With positive 1 and negative 0, output mode 2 gives (1, 0, 0) for convex, (0, 1, 0) for
        // concave and black for flat; mode 3 leaves negative in each case.
        o = neg;
        const uint32_t m = ops[7];
        if (k == 1) {
            if (m == 0u) o = pos;
            else if (m == 2u) o.x = pos.x;
        } else if (k == -1) {
            if (m == 1u) o = pos;
            else if (m == 2u) o.y = pos.y;
        }
    }
    l.Store(ops[5], o);
}

const node_registry::AutoRegister rayTracedNodeRegistration{
    "ray_traced", [](const std::string &name) -> ShaderNode * { return new RayTracedNode(name); }};

} // namespace

// Mixes the bits of each coordinate into the running seed, so their order matters and 0 and -0
// hash differently.
uint32_t HashPointToSeed(uint32_t seed, float x, float y, float z) {
    for (const float c : {x, y, z}) seed ^= std::bit_cast<uint32_t>(c) + 2654435769u + (seed << 6) + (seed >> 2);
    return seed;
}

RayTracedNode::RayTracedNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("radius", 0.02f);
    AddInput("fall_off", 0.0f);
    AddInput("positive", float3{1.0f, 1.0f, 1.0f});
    AddInput("negative", float3{0.0f, 0.0f, 0.0f});
    AddInput("mode", 0);
    AddInput("output_mode", 0);
    AddOutput("out", float3{1.0f, 1.0f, 1.0f});
}

const std::string &RayTracedNode::TypeToken() const {
    static const std::string token = "ray_traced";
    return token;
}

void RayTracedNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                            VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    const Var<float> radius = GetParam<float>("radius", plan, variables, label);
    const Var<float3> pos = GetParam<float3>("positive", plan, variables, label);
    const Var<float3> neg = GetParam<float3>("negative", plan, variables, label);
    const int mode = Inputs().at("mode").intValue;
    // The step reads fall off in occlusion mode alone; otherwise the constant just keeps the
    // operand slot filled.
    const Var<float> fallOff = mode == 0 ? GetParam<float>("fall_off", plan, variables, label) : plan.Constant(0.0f);
    const int outputMode = Inputs().at("output_mode").intValue;
    // Output modes outside 0 to 2 paint nothing: any such value acts alike.
    const uint32_t m = outputMode >= 0 && outputMode <= 2 ? static_cast<uint32_t>(outputMode) : 3u;
    plan.NoteReadsRecord(kRecordUV); // its random seed takes the hit's u
    // The order must match the step's indices. The last two entries are plain numbers that the
    // step compares directly, without l.Read.
    plan.Emit<&RayTracedStep>({sg, radius, pos, neg, fallOff, out.Publish<float3>(plan), mode == 0 ? 0u : 1u, m});
}

} // namespace orvane
