#pragma once
// Gaussian-splat light: the scene's Gaussian splats light the other objects.
// Along a ray it delivers the radiance that the splat objects themselves
// deliver (GaussianSplatRadiance, supplied by the splat renderer). Next-event
// directions come from a table of 32 anisotropic 3-D Gaussian lobes fitted
// to the splats (384 floats, lobe i at 12 i: mu, u, v, scale), turned at each
// shading point into a directional mixture of equal weights: a direction is
// the one toward a point drawn from a lobe, and its density is the mixture's
// density of such directions.

#include "Internal/Records/LightSample.h"
#include "Internal/Records/LightShape.h"
#include "Integrator/Internal/LightSampler/Lights/LightShapeTraits.h"
#include "Internal/Utility/Distributions/AnisotropicG3D.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane {

// The radiance that one splat object delivers along a ray, up to tMax; may
// write the distance of what it met. Kernel side: thread-safe.
class GaussianSplatRadiance {
public:
    virtual ~GaussianSplatRadiance() = default;
    virtual compute::float3 Radiance(const compute::float3 &origin, const compute::float3 &direction, float tMax,
                                     float &distance) const = 0;
};

// The splat objects a light's radiance queries walk, in their table order.
struct GaussianSplatObjects {
    const GaussianSplatRadiance *const *objects = nullptr;
    uint32_t count = 0;
};

inline constexpr uint32_t kGSLightLobes = 32;
inline constexpr uint32_t kGSLightLobeFloats = 12;

namespace detail {
// The mixture of a lobe table (384 floats) seen from p.
inline AG3DMixture<kGSLightLobes> GSLightMixture(const float *table, const compute::float3 &p) noexcept {
    AG3DMixture<kGSLightLobes> m;
    for (uint32_t i = 0; i < kGSLightLobes; ++i) {
        const float *f = table + kGSLightLobeFloats * i;
        AnisotropicG3D &g = m.gaussians[i];
        g.mu = compute::float3{f[0], f[1], f[2]};
        g.u = compute::float3{f[3], f[4], f[5]};
        g.v = compute::float3{f[6], f[7], f[8]};
        g.n = compute::cross(g.u, g.v);
        g.scale = compute::float3{f[9], f[10], f[11]};
        m.weights[i] = 0.03125f;
    }
    m.construct_directional(p);
    return m;
}
} // namespace detail

// `table` is the light's lobe table, or null when it has none (nothing is
// sampled then). Draws one get1D and three get2D from `sampler`.
template <typename SamplerT>
inline void SampleGSLight(LightSample &sample, const float *table, const GaussianSplatObjects &splats,
                          const compute::float3 &p, SamplerT &sampler) noexcept {
    if (table == nullptr) return;
    const AG3DMixture<kGSLightLobes> m = detail::GSLightMixture(table, p);
    m.sample_directional(sampler, sample.direction, sample.pdf);
    sample.radiance = compute::float3{0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < splats.count; ++i)
        sample.radiance = sample.radiance + splats.objects[i]->Radiance(p, sample.direction, 1e9f, sample.distance);
}

// Adds the splats' radiance along the ray (radiance is added to, never
// set); pdf is written only when the light has a lobe table.
inline void EvaluateGSLight(LightEvaluation &eval, const float *table, const GaussianSplatObjects &splats,
                            const compute::float3 &o, const compute::float3 &w, float tMax) noexcept {
    if (table != nullptr) eval.pdf = detail::GSLightMixture(table, o).pdf_directional(w);
    for (uint32_t i = 0; i < splats.count; ++i)
        eval.radiance = eval.radiance + splats.objects[i]->Radiance(o, w, tMax, eval.distance);
}

// The light table's Gaussian-splat lights: the lobe table gives their
// densities, the splat objects of the shape context their radiance.
struct GaussianSplatLightShape : LightShapeDefaults {
    static constexpr LIGHT_TYPE type = LIGHT_GAUSSIAN_SPLAT;
    static constexpr bool infinite = true;
    static constexpr LightReach reach = LightReach::alongRay;
    // No photons: the splats' radiance is known only as what they deliver
    // along a whole ray, not where along it they emit, so no start on the
    // splats could carry it without tracing them; their light reaches the
    // image through next-event estimation and scattered rays alone.
    static constexpr PhotonStart photons = PhotonStart::none;

    // The lobe table of the scene build, when it has one: then dataIndex
    // becomes 0 (GaussianSplatLight.cpp).
    static bool Snapshot(LightTableEntry &e, const DeviceResource *resource);

    static const float *LobeTable(const LightTableEntry &e) noexcept {
        return e.closure.dataIndex >= 0 ? e.shapeData.data() : nullptr;
    }

    static GaussianSplatObjects Objects(const LightShapeContext &context) noexcept {
        return GaussianSplatObjects{context.splatObjects, context.splatObjectCount};
    }

    template <typename SamplerT>
    static void Sample(const LightTableEntry &e, const LightShapeContext &context, LightSample &sample,
                       const ShaderGlobals &globals, const compute::float2 &, SamplerT &sampler) noexcept {
        SampleGSLight(sample, LobeTable(e), Objects(context), globals.position, sampler);
    }

    static void Evaluate(const LightTableEntry &e, const LightShapeContext &context, LightEvaluation &eval,
                         const compute::float3 &o, const compute::float3 &w, float tMax) noexcept {
        EvaluateGSLight(eval, LobeTable(e), Objects(context), o, w, tMax);
    }

    static LightEmitter Emit(const LightTableEntry &, const LightShapeContext &, const compute::float2 &) noexcept {
        return LightEmitter{};
    }
};

} // namespace orvane
