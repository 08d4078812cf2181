/*
 * Searches for the sensor direction that reaches a target through the two-surface lens. Each step
 * of the walk calls LossAndGradient, which traces the direction with TraceParameters and then
 * differentiates the loss on the traced geometry.
 */
#include "Integrator/Internal/CameraModel/ManifoldWalkLensPathFinding.h"

namespace orvane {

using namespace compute;

namespace lens_walk {

// Stops at the front hit without refracting there, since that refraction is what the loss
// measures.
bool TraceParameters(const float2 &x, const float3 &origin, const LensTable &lens, float zStart, float3 &nRear,
                     float3 &nFront, float3 &p0) noexcept {
    const Vec3<float> d = DirectionOf(x.x, x.y);
    LensTracingState state{};
    state.origin = origin;
    state.dir = float3{d.x, d.y, d.z};
    nRear = nFront = float3{0.0f};
    float zAcc = zStart;
    LensElementInterface rear = lens[1];
    zAcc += rear.thickness;
    rear.z = zAcc;
    if (!trace(state, nRear, rear)) return false;
    state.origin = state.origin + state.dir * state.t;
    if (!RefractAtInterface(state, nRear, rear)) return false;
    state.dir = state.nextDir;
    LensElementInterface front = lens[0];
    // Continues from the rear vertex: with zStart = 10 and thicknesses 0.12 and 0.52 the vertices
    // lie at 10.12 and 10.64.
    zAcc += front.thickness;
    front.z = zAcc;
    if (!trace(state, nFront, front)) return false;
    p0 = state.origin + state.dir * state.t;
    return true;
}

bool LossAndGradient(const float2 &x, const float3 &origin, const float3 &target, const LensTable &lens, float zStart,
                     float &loss, float2 &gradient) noexcept {
    float3 nRear, nFront, p0;
    if (!TraceParameters(x, origin, lens, zStart, nRear, nFront, p0)) return false;
    // Unit seeds make l.d come out as (dloss/dtheta, dloss/du).
    const Dual theta{x.x, float2{1.0f, 0.0f}}, u{x.y, float2{0.0f, 1.0f}};
    const Dual l = FrontRefractionLoss(theta, u, lens, nRear, nFront, p0, target);
    loss = l.v;
    gradient = l.d;
    return true;
}

} // namespace lens_walk

float2 ManifoldWalkLensPathFinding(uint32_t iterations, float2 start, float3 origin, float3 target,
                                   const LensTable &lens, float zStart) noexcept {
    float2 x = start, xPrev = start, g{0.0f, 0.0f}, gPrev{0.0f, 0.0f};
    // The inverse-Hessian estimate, H[column][row].
    float2 H[2] = {float2{1.0f, 0.0f}, float2{0.0f, 1.0f}};
    for (uint32_t i = 0; i < iterations; ++i) {
        float loss = 0.0f;
        // x failed to trace, so the previous parameters are returned; at i = 0 these are `start`.
        if (!lens_walk::LossAndGradient(x, origin, target, lens, zStart, loss, g)) return xPrev;
        if (i > 0u) {
            const float2 s = x - xPrev, y = g - gPrev;
            const float sy = dot(y, s);
            // Avoids an infinite rho; x has just traced and is returned.
            if (sy == 0.0f) break;
            const float rho = 1.0f / sy;
            // The BFGS inverse update, which keeps H symmetric.
            const float2 Hy = H[0] * y.x + H[1] * y.y;
            const float a = (1.0f + rho * dot(y, Hy)) * rho;
            for (int c = 0; c < 2; ++c)
                for (int r = 0; r < 2; ++r)
                    H[c][r] = H[c][r] + a * s[r] * s[c] - rho * (Hy[r] * s[c] + s[r] * Hy[c]);
        }
        // H is still the identity at i = 0, so a gradient of (0.4, 0) moves x by (-0.3, 0).
        const float2 p = -(H[0] * g.x + H[1] * g.y);
        xPrev = x;
        gPrev = g;
        x = x + 0.75f * p;
    }
    // After the last full step this x has not been traced.
    return x;
}

} // namespace orvane
