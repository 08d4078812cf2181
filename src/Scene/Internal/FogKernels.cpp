/*
 * Renders fog over an image in two stages: samples are averaged into a work layer, then the layer
 * is blended into the picture. FogAccumulate derives the coefficients, bounds the camera ray by
 * the stored depth, and folds in opacity and a one-light estimate. FogComposite reads that layer,
 * so it has to run after the samples it should show. The transmittance helpers serve both the
 * whole segment and the stretch up to the scatter point.
 */
#include "Scene/Internal/FogKernels.h"

#include <orvane/compute/Kernel.h>

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

float IntegrateHeightDecaySigma(const float &y1, const float &y0, const float &h0, const float &c, const float &k,
                                const float &sigma) noexcept {
    const float ytop = h0 + sigma / k; // where the extinction reaches 0
    // Both ends are cut at the fog top, so a segment wholly above it has a = b, zero lengths and
    // transmittance 1.
    const float a = std::min(ytop, y1);
    const float b = std::min(ytop, y0);
    const float sigmaTop = std::clamp(sigma - (y1 - h0) * k, 0.0f, sigma);
    const float inDecay = std::max(0.0f, (a - std::max(b, h0)) / c);
    const float belowHorizon = std::max(0.0f, (std::min(a, h0) - b) / c);
    // The optical depth in the fall-off layer is a trapezoid: the upper extinction over the length
    // plus the linear growth. With sigma 1, k 0.5, h0 0, c 1, y1 4 and y0 -1, the top is 2,
    // inDecay 2 and belowHorizon 1, giving exp(-1) * exp(-1).
    return std::exp(-(sigmaTop * inDecay + 0.5f * k * c * inDecay * inDecay)) * std::exp(-sigma * belowHorizon);
}

float HeightTransmittance(const float3 &origin, const float3 &d, float D, float h0, float k, float sigma) noexcept {
    const float3 end = origin + d * D;
    // A level segment would divide by c = 0 in the general form, so its constant extinction is
    // applied directly.
    if (d.y == 0.0f) {
        const float y = std::max(origin.y, end.y);
        return std::exp(-(sigma - std::clamp((y - h0) * k, 0.0f, sigma)) * D);
    }
    return IntegrateHeightDecaySigma(std::max(origin.y, end.y), std::min(origin.y, end.y), h0, std::abs(d.y), k, sigma);
}

float FogPhase(const float3 &d, const float3 &w, float g) noexcept {
    // Light reaching the camera keeps its direction when w = d (it travels
    // along -w, then along -d): the angle of scattering is that of d and w,
    // and g > 0, forward scattering, must peak there.
    const float s = 1.0f + g * g - 2.0f * g * dot(d, w);
    // The constant is 1 / (4 pi). For g = 0.5, s is 0.25 at d = w and 2.25 at d = -w, so forward
    // scattering is 27 times stronger.
    return (1.0f - g * g) * 0.07957747f / (s * std::sqrt(s));
}

float FogSigma(float inverseDensity, float scale) noexcept {
    // A density of 0 arrives as an inverse of 0: no fog, not an infinitely
    // dense one.
    return inverseDensity == 0.0f ? 0.0f : 1.0f / (inverseDensity * scale);
}

void FogAccumulate(const FogKernelContext &ctx, const KernelCamera &camera, uint n, float inverseDensity,
                   const float3 &color, float h0, float heightDecay, float scale, float g, float maxDepth) {
    const uint2 pixel = dispatch_id().xy();
    const uint2 size = dispatch_size().xy();
    const size_t i = size_t{pixel.y} * size.x + pixel.x;
    const float sigma = FogSigma(inverseDensity, scale);
    const float k = heightDecay / scale;
    const float3 sigmaS = color / scale;
    ctx.services->RunThread(pixel, n, [&](FogThread &t) {
        // The camera ray through the pixel, with a box filter one pixel wide.
        const float2 offset = t.Get2D() - 0.5f;
        const float2 film = (float2{float(pixel.x) + 0.5f, float(pixel.y) + 0.5f} + offset) /
                            float2{float(size.x), float(size.y)};
        float3 O, d;
        t.GenerateCameraRay(n, size, camera, film, O, d);

        const float z = ctx.aovs->GetValue(ctx.depth, static_cast<uint>(i)).x;
        const float D = z == 0.0f ? maxDepth : std::min(z, maxDepth);
        float T = std::exp(-sigma * D);
        if (k > 0.0f) T = HeightTransmittance(O, d, D, h0, k, sigma);

        float3 L{0.0f};
        // With this rate a draw passes D with probability exp(-2), about 0.135; such samples add
        // no light but still count in the mean.
        const float lambda = 2.0f / D;
        const float xi = t.Get1D();
        const float distance = -std::log(1.0f - xi) / lambda;
        if (D > distance) {
            const float3 X = O + d * distance;
            float Tx = std::exp(-sigma * distance);
            const float pdfDistance = lambda * std::exp(-lambda * distance);
            ShaderGlobals globals{SHADER_GLOBAL_SURFACE};
            globals.position = X;
            globals.geometricNormal = d;
            float pdfSelect = 0.0f;
            const uint light = t.SampleLightIndex(globals, pdfSelect);
            if (pdfSelect > 0.0f) {
                LightSample sample;
                t.SampleLightEmission(light, sample, globals);
                if (sample.pdf > 0.0f && t.Misses(X, sample.direction, sample.distance)) {
                    // Replaces the homogeneous Tx only once the light is known to be visible.
                    if (k > 0.0f) Tx = HeightTransmittance(O, d, distance, h0, k, sigma);
                    L = FogPhase(d, sample.direction, g) * sigmaS * Tx * sample.radiance /
                        (sample.pdf * pdfSelect * pdfDistance);
                }
            }
        }

        // Undoes the previous division to recover the sum, so n must start at 0 and rise by one.
        // At n = 3, a stored opacity of 0.4 and a new 0.8 give (1.2 + 0.8) / 4 = 0.5.
        float4 a = ctx.layer.read(i) * float(n);
        a = float4{a.xyz() + L, a.w + (1.0f - T)};
        ctx.layer.write(i, a / float(n + 1u));
    });
}

void FogComposite(const FogKernelContext &ctx) {
    const uint2 pixel = dispatch_id().xy();
    const uint i = pixel.y * dispatch_size_x() + pixel.x;
    const float4 f = ctx.layer.read(i);
    const float4 b = ctx.aovs->GetValue(ctx.beauty, i);
    const float m = f.w;
    // The result replaces its own input, so a second run on the same image would apply the fog
    // twice.
    ctx.aovs->SetValue(ctx.beauty, i, float4{b.xyz() + m * (f.xyz() - b.xyz()), 1.0f});
}

} // namespace orvane
