#pragma once
// The fog's model and its two kernels. Extinction is homogeneous, sigma
// everywhere, or a height fog (k > 0): sigma up to the horizon height h0,
// falling off linearly with slope k above it, 0 above the fog top h0 +
// sigma / k. Transmittance along straight segments is evaluated in closed
// form; the light the fog scatters towards the camera is estimated with one
// exponentially distributed scatter distance (mean half the segment), one
// light sample, one shadow ray and the Henyey-Greenstein phase function.
// Nothing is ray-marched, so the cost depends on neither depth nor density.
//
// Coefficients from the node's parameters: sigma = density / scale (0, no
// fog, for a density of 0), k = height_decay / scale, scattering color /
// scale.
//
// The accumulation kernel folds one sample into the fog layer of every
// pixel, a running mean: rgb the in-scattered radiance, w the opacity 1 - T
// of the pixel's visible segment (the camera ray up to the depth, or
// max_depth where nothing was hit). The composite blends the layer into
// "beauty" by its opacity: c = b + f.w (f.rgb - b).

#include "Internal/Utility/AOVAccessor.h"
#include "Scene/Camera.h"
#include "Scene/Internal/FogServices.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Math.h>

namespace orvane {

// The height fog's transmittance along a segment between the heights y1
// (upper) and y0 (lower) whose unit direction has |y| = c (not 0), for k > 0:
// the part in the fall-off layer (extinction growing from its value at the
// upper end with slope k c per unit length) and the part below h0.
float IntegrateHeightDecaySigma(const float &y1, const float &y0, const float &h0, const float &c, const float &k,
                                const float &sigma) noexcept;
// The height fog's transmittance from `origin` to origin + d * D (k > 0); a
// horizontal segment takes the extinction at its height.
float HeightTransmittance(const compute::float3 &origin, const compute::float3 &d, float D, float h0, float k,
                          float sigma) noexcept;
// Henyey-Greenstein: (1 - g^2) / (4 pi (1 + g^2 - 2 g dot(d, w))^(3/2)), d
// from the camera into the scene, w from the scatter point to the light; g >
// 0 scatters forward (a glow around lights seen through the fog).
float FogPhase(const compute::float3 &d, const compute::float3 &w, float g) noexcept;
// sigma from the node's inverse density (0 for a density of 0) and scale.
float FogSigma(float inverseDensity, float scale) noexcept;

// What the kernels reach besides their uniforms.
struct FogKernelContext {
    compute::BufferView<compute::float4> layer; // the fog work buffer
    const FogServices *services = nullptr;
    const AOVAccessor *aovs = nullptr;
    AOVAccessor::Slot depth;
    AOVAccessor::Slot beauty;
};

// One sample n of the pixel of the calling thread, folded into the layer.
void FogAccumulate(const FogKernelContext &context, const KernelCamera &camera, compute::uint n,
                   float inverseDensity, const compute::float3 &color, float heightHorizon, float heightDecay,
                   float scale, float phase, float maxDepth);
// The layer of the calling thread's pixel blended into "beauty" (alpha 1).
void FogComposite(const FogKernelContext &context);

} // namespace orvane
