/*
 * Computes the colour of a daylight sky and sun disc for one view direction. Execute lays out
 * operands and three on/off immediates in a fixed order while the plan is built; SkyStep unpacks
 * them by index into a PhysicalSkyInputs, forms the sun direction and calls PhysicalSkyRadiance.
 * That function takes everything from its arguments and the constant table kSky, so it can be
 * called without a plan. A new operand shifts the later indices, which SkyStep must then follow.
 */
#include "Scene/Internal/PhysicalSkyNode.h"

#include "Internal/NodeRegistry.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr float kDegrees = 0.0174532924f;

// Per channel (red, green, blue) and slot (A, B, C, D, E, F, H, G, I): the
// coefficient is (c0 x^3 + c1 x^2 + c2 x + c3) T + (c4 x^3 + c5 x^2 + c6 x + c7).
constexpr float kSky[3][9][8] = {
    {{-0.0193f, -0.2592f, 1.051f, -0.5058f, 0.008f, 0.2102f, -1.2526f, 0.6693f},
     {-0.0665f, 0.0008f, 0.2127f, -0.8952f, 0.0236f, 0.0508f, -0.2075f, 0.246f},
     {-0.0004f, -0.0513f, 0.3284f, 2.312f, 0.0028f, 0.207f, -1.8153f, 6.788f},
     {-0.0219f, 0.09f, -0.358f, -0.7689f, 0.0071f, -0.038f, 0.24f, -1.971f},
     {-0.0098f, -0.0089f, 0.0825f, -0.0373f, 0.0015f, 0.0116f, -0.0685f, 0.2421f},
     {-0.0079f, 0.0637f, -0.1807f, 0.0243f, 0.0026f, -0.0303f, 0.1261f, -0.067f},
     {0.0001f, 0.0004f, -0.0056f, 0.0452f, -0.0001f, -0.0003f, 0.0037f, -0.031f},
     {-0.0048f, 0.0339f, -0.0785f, 0.0496f, 0.0015f, -0.0147f, 0.0518f, -0.041f},
     {0.0f, 0.0003f, -0.002f, 0.0065f, 0.0f, -0.0001f, 0.001f, 0.038f}},
    {{-0.0249f, -0.2107f, 0.8965f, -0.4036f, 0.0098f, 0.17f, -1.0547f, 0.561f},
     {-0.0618f, -0.0189f, 0.2928f, -0.9162f, 0.0214f, 0.0669f, -0.2631f, 0.284f},
     {-0.001f, -0.034f, 0.21f, 3.108f, 0.0034f, 0.178f, -1.52f, 7.564f},
     {-0.02f, 0.0736f, -0.278f, -0.851f, 0.0063f, -0.029f, 0.18f, -2.12f},
     {-0.0105f, -0.006f, 0.07f, -0.031f, 0.0016f, 0.0098f, -0.058f, 0.22f},
     {-0.0085f, 0.068f, -0.192f, 0.028f, 0.0028f, -0.0325f, 0.134f, -0.073f},
     {0.0001f, 0.0005f, -0.0062f, 0.048f, -0.0001f, -0.0003f, 0.004f, -0.033f},
     {-0.0052f, 0.036f, -0.083f, 0.053f, 0.0016f, -0.0155f, 0.0545f, -0.044f},
     {0.0f, 0.0003f, -0.0022f, 0.007f, 0.0f, -0.0001f, 0.0011f, 0.04f}},
    {{-0.0316f, -0.163f, 0.72f, -0.298f, 0.012f, 0.131f, -0.84f, 0.45f},
     {-0.055f, -0.041f, 0.38f, -0.95f, 0.019f, 0.085f, -0.32f, 0.32f},
     {-0.002f, -0.015f, 0.08f, 4.0f, 0.0042f, 0.15f, -1.2f, 8.5f},
     {-0.018f, 0.056f, -0.19f, -0.95f, 0.0055f, -0.02f, 0.12f, -2.3f},
     {-0.0115f, -0.003f, 0.055f, -0.024f, 0.0018f, 0.008f, -0.047f, 0.2f},
     {-0.0092f, 0.073f, -0.205f, 0.033f, 0.003f, -0.035f, 0.143f, -0.08f},
     {0.0001f, 0.0006f, -0.007f, 0.052f, -0.0001f, -0.0004f, 0.0044f, -0.036f},
     {-0.0058f, 0.039f, -0.09f, 0.058f, 0.0018f, -0.0168f, 0.059f, -0.048f},
     {0.0f, 0.0004f, -0.0025f, 0.0078f, 0.0f, -0.0002f, 0.0013f, 0.042f}},
};

float Coefficient(int channel, int slot, float x, float T) {
    const float *c = kSky[channel][slot];
    return (c[0] * x * x * x + c[1] * x * x + c[2] * x + c[3]) * T + (c[4] * x * x * x + c[5] * x * x + c[6] * x + c[7]);
}

// ops: globals, turbidity, albedo, intensity, sky tint, sun tint, sun size,
// X, Y, Z, elevation, azimuth, sun direction, out; immediates 14: use
// degrees, 15: sun, 16: sky
void SkyStep(const uint32_t *ops, const PlanLane &l) {
    PhysicalSkyInputs in;
    in.turbidity = l.Read<float>(ops[1]);
    in.groundAlbedo = l.Read<float3>(ops[2]);
    in.intensity = l.Read<float>(ops[3]);
    in.skyTint = l.Read<float3>(ops[4]);
    in.sunTint = l.Read<float3>(ops[5]);
    in.sunSize = l.Read<float>(ops[6]);
    in.X = l.Read<float3>(ops[7]);
    in.Y = l.Read<float3>(ops[8]);
    in.Z = l.Read<float3>(ops[9]);
    // Elevation 45 and azimuth 90 give d = (0.707, 0.707, 0), halfway between X and Y. The result
    // is not normalised here, so it has unit length only if X, Y and Z are orthonormal; the other
    // branch normalises the given direction itself.
    if (ops[14]) {
        const float e = l.Read<float>(ops[10]) * kDegrees, a = l.Read<float>(ops[11]) * kDegrees;
        const float3 d{std::sin(a) * std::cos(e), std::sin(e), std::cos(a) * std::cos(e)};
        in.sun = in.X * d.x + in.Y * d.y + in.Z * d.z;
    } else {
        in.sun = compute::normalize(l.Read<float3>(ops[12]));
    }
    in.enableSun = ops[15] != 0;
    in.enableSky = ops[16] != 0;
    l.Store(ops[13], PhysicalSkyRadiance(in, -l.Globals(ops[0]).rayDirection));
}

const node_registry::AutoRegister physicalSkyNodeRegistration{
    "physical_sky", [](const std::string &name) -> ShaderNode * { return new PhysicalSkyNode(name); }};

} // namespace

float3 PhysicalSkyRadiance(const PhysicalSkyInputs &in, const float3 &v) {
    // Moves both directions into the sky's frame, where y is the zenith component. The formulas
    // below then need no knowledge of how the sky is turned in the world.
    const float3 vL{compute::dot(v, in.X), compute::dot(v, in.Y), compute::dot(v, in.Z)};
    const float3 sL{compute::dot(in.sun, in.X), compute::dot(in.sun, in.Y), compute::dot(in.sun, in.Z)};
    const float cosTheta = vL.y, mu = sL.y;
    // Rounding can carry the dot product of two unit vectors slightly past 1, where acos returns
    // NaN; the clamp prevents that.
    const float cg = std::clamp(compute::dot(compute::normalize(vL), compute::normalize(sL)), -1.0f, 1.0f);
    const float gamma = std::acos(cg);
    // The fit is evaluated only within these ranges: a turbidity of 20 counts as 10, and a sun
    // below the horizon uses the coefficients for x = 0.001. The angle gamma still follows the
    // real sun direction.
    const float T = std::clamp(in.turbidity, 1.0f, 10.0f);
    const float x = std::clamp(mu, 0.001f, 1.0f);

    float3 L{0.0f};
    if (in.enableSky) {
        // Directions at or below the horizon are evaluated as if just above it, which keeps the
        // exponent B / (c + 0.01) finite and the square root real. The fade in the return
        // statement then removes the sky there.
        const float c = std::max(cosTheta, 0.001f);
        for (int ch = 0; ch < 3; ++ch) {
            float k[9];
            for (int s = 0; s < 9; ++s) k[s] = Coefficient(ch, s, x, T);
            const float A = k[0], B = k[1], C = k[2], D = k[3], E = k[4], F = k[5], H = k[6], G = k[7], I = k[8];
            // Since cg lies in -1..1, q is at least (1 - |H|)^2 and so not negative, apart from
            // rounding. The small constant in the divisor below covers q near zero, and q *
            // sqrt(q) is q to the power 1.5.
            const float q = 1.0f + H * H - 2.0f * H * cg;
            L[ch] = std::max(0.0f, (1.0f + A * std::exp(B / (c + 0.01f))) *
                                       (C + D * std::exp(E * gamma) + F * cg * cg +
                                        G * (1.0f + cg * cg) / (q * std::sqrt(q) + 0.000001f) + I * std::sqrt(c)));
        }
        // The ground only brightens the sky slightly: an albedo of 0.1 gives a factor of 1.01, an
        // albedo of 1 gives 1.1.
        L = L * (float3{1.0f} + 0.1f * in.groundAlbedo) * in.skyTint;
    }
    float3 S{0.0f};
    if (in.enableSun) {
        // sunSize is the disc's full angle in degrees, so the radius is half of it: 0.51 gives
        // about 0.00445 radians.
        const float r = in.sunSize * 0.5f * kDegrees;
        // A size of 0 makes cos(r) equal 1, which cg cannot exceed, so no disc is drawn.
        if (cg > std::cos(r)) {
            // t runs from 0 at the centre of the disc to 1 at its rim. The limb factor accordingly
            // falls from 1 to 0.4; at t = 0.6, mu2 is 0.8 and the factor is 0.88.
            const float t = std::acos(cg) / std::max(r, 0.000001f);
            const float mu2 = std::sqrt(std::max(1.0f - t * t, 0.0f));
            const float limb = 1.0f - 0.6f * (1.0f - mu2);
            // Solid angle of the cone with half-angle r. Dividing by it makes a smaller disc
            // brighter, so that resizing the sun leaves its total light nearly unchanged.
            const float omega = 6.2831855f * (1.0f - std::cos(r));
            const float3 colour{Coefficient(0, 8, x, T), Coefficient(1, 8, x, T), Coefficient(2, 8, x, T)};
            S = compute::max(colour, float3{0.0f}) * (100000.0f / std::max(omega, 0.00000001f)) * limb * in.sunTint;
        }
    }
    // The fade reaches full strength at cosTheta = 0.05, about 3 degrees above the horizon, and
    // zero at the horizon. It applies to the sky alone; the sun is added after it, and intensity
    // scales both.
    return (L * std::clamp(20.0f * cosTheta, 0.0f, 1.0f) + S) * in.intensity;
}

PhysicalSkyNode::PhysicalSkyNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("turbidity", 3.0f);
    AddInput("ground_albedo", float3{0.1f, 0.1f, 0.1f});
    AddInput("use_degrees", 1);
    AddInput("elevation", 45.0f);
    AddInput("azimuth", 90.0f);
    AddInput("sun_direction", float3{0.0f, 1.0f, 0.0f});
    AddInput("intensity", 1.0f);
    AddInput("sky_tint", float3{1.0f, 1.0f, 1.0f});
    AddInput("sun_tint", float3{1.0f, 1.0f, 1.0f});
    AddInput("sun_size", 0.51f);
    AddInput("enable_sun", 1);
    AddInput("enable_sky", 1);
    AddInput("X", float3{1.0f, 0.0f, 0.0f});
    AddInput("Y", float3{0.0f, 1.0f, 0.0f});
    AddInput("Z", float3{0.0f, 0.0f, 1.0f});
    AddOutput("out", float3{0.0f, 0.0f, 0.0f});
}

const std::string &PhysicalSkyNode::TypeToken() const {
    static const std::string token = "physical_sky";
    return token;
}

void PhysicalSkyNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                              VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    // Each push fills the index that SkyStep reads, starting with the globals at 0; reordering the
    // pushes changes what the step sees without any type error.
    std::vector<uint32_t> ops{sg};
    ops.push_back(GetParam<float>("turbidity", plan, variables, label));
    ops.push_back(GetParam<float3>("ground_albedo", plan, variables, label));
    ops.push_back(GetParam<float>("intensity", plan, variables, label));
    ops.push_back(GetParam<float3>("sky_tint", plan, variables, label));
    ops.push_back(GetParam<float3>("sun_tint", plan, variables, label));
    ops.push_back(GetParam<float>("sun_size", plan, variables, label));
    for (const char *axis : {"X", "Y", "Z"}) ops.push_back(GetParam<float3>(axis, plan, variables, label));
    const bool degrees = Inputs().at("use_degrees").intValue != 0;
    // The sun inputs of the mode not chosen still occupy their slots, filled with constants that
    // SkyStep does not read. This keeps "out" at index 13 and the switches at 14 to 16 in both
    // modes.
    const Var<float> zero = plan.Constant(0.0f);
    ops.push_back(degrees ? GetParam<float>("elevation", plan, variables, label) : zero);
    ops.push_back(degrees ? GetParam<float>("azimuth", plan, variables, label) : zero);
    ops.push_back(degrees ? plan.Constant(float3{0.0f, 1.0f, 0.0f}).operand
                          : GetParam<float3>("sun_direction", plan, variables, label).operand);
    ops.push_back(Output(variables, plan, "out", label).Publish<float3>(plan));
    // These last three entries are plain 0 or 1 values, not operands; SkyStep tests them directly
    // instead of reading them through the lane.
    ops.push_back(degrees ? 1u : 0u);
    ops.push_back(Inputs().at("enable_sun").intValue != 0 ? 1u : 0u);
    ops.push_back(Inputs().at("enable_sky").intValue != 0 ? 1u : 0u);
    plan.Emit<&SkyStep>(ops);
}

} // namespace orvane
