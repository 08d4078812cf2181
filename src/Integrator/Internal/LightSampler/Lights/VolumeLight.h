#pragma once
// Volume light: a volume object whose material emits. A point is drawn from
// a mixture of 64 isotropic Gaussians fitted to the emission in normalized
// volume coordinates ([0, 1]^3 over the volume's box; 320 floats: centre and
// standard deviation of lobe i at 4 i, the weights from 256); points outside
// the box are rejected with density 0. The density is per unit world volume:
// the mixture's density divided by |det| of the object-to-world map (a
// mirroring map has a negative determinant, not a negative density); the
// light table's sample converts it to solid angle. No MIS: rays collect
// volume emission in the integrators' volume code.

#include "Internal/Records/LightSample.h"
#include "Internal/Records/LightShape.h"
#include "Integrator/Internal/LightSampler/Lights/LightShapeTraits.h"
#include "Internal/Records/VolumeInstance.h"
#include "Internal/Utility/Distributions/Gaussian3D.h"
#include "Internal/Utility/Random.h"

#include <orvane/compute/Math.h>

#include <cmath>
#include <cstdint>

namespace orvane {

inline constexpr uint32_t kVolumeLightLobes = 64;
inline constexpr uint32_t kVolumeLightFloats = 320;

// Reads a VolumeInstance's packed affine maps.
class VolumeInstanceHelper {
public:
    explicit VolumeInstanceHelper(const VolumeInstance &instance) noexcept : instance{instance} {}
    // Object to world: column k = transform[k].xyz, translation in column 3.
    compute::float4x4 Transform() const noexcept { return Unpack(instance.transform); }
    compute::float4x4 InvTransform() const noexcept { return Unpack(instance.invTransform); }
    uint32_t MaterialIdx() const noexcept { return instance.materialIdx & kVolumeMaterialTagMask; }

private:
    static compute::float4x4 Unpack(const compute::float4 (&t)[3]) noexcept {
        compute::float4x4 m;
        for (int k = 0; k < 3; ++k) m[k] = compute::float4{t[k].x, t[k].y, t[k].z, 0.0f};
        m[3] = compute::float4{t[0].w, t[1].w, t[2].w, 1.0f};
        return m;
    }
    const VolumeInstance &instance;
};

// A point of the emission mixture from a private stream seeded by u.y:
// its normalized volume coordinate p, its world point P and its density per
// unit world volume. False (nothing written) when the point falls outside
// the box.
inline bool SampleVolumeLightPoint(const VolumeInstance &instance, const float *mixture, const compute::float2 &u,
                                   compute::float3 &p, compute::float3 &P, float &density) noexcept {
    const compute::float4x4 M = VolumeInstanceHelper(instance).Transform();
    uint32_t state = rng_init(u.y);
    RNGSampler sampler(state);
    G3DMixture<kVolumeLightLobes> g;
    for (uint32_t i = 0; i < kVolumeLightLobes; ++i) {
        g.gaussians[i].mu = compute::float3{mixture[4 * i], mixture[4 * i + 1], mixture[4 * i + 2]};
        g.gaussians[i].sigma = mixture[4 * i + 3];
        g.weights[i] = mixture[256 + i];
    }
    const compute::float3 s = g.sample_g3d(sampler);
    const float d = g.pdf(s);
    const bool inside = s.x > 0.0f && s.y > 0.0f && s.z > 0.0f && s.x < 0.99999f && s.y < 0.99999f &&
                        s.z < 0.99999f;
    if (!inside) return false;
    const compute::float3 q = s - compute::float3{0.5f, 0.5f, 0.5f};
    P = M[0].xyz() * q.x + M[1].xyz() * q.y + M[2].xyz() * q.z + M[3].xyz();
    const compute::float3 a = M[0].xyz(), b = M[1].xyz(), c = M[2].xyz();
    const float det = a.x * (b.y * c.z - c.y * b.z) - b.x * (a.y * c.z - c.y * a.z) + c.x * (a.y * b.z - b.y * a.z);
    density = det != 0.0f ? d / std::abs(det) : 0.0f;
    p = s;
    return true;
}

// Fills direction, distance, pdf and useMis (false) and returns the sampled
// normalized volume coordinate in `point` for the caller's emission lookup
// (radiance is left to the caller). Returns false, with pdf 0 and nothing
// else written, when the point falls outside the box. Only u.y is used: it
// seeds the private random stream.
inline bool SampleVolumeLight(const VolumeInstance &instance, const float *mixture, LightSample &sample,
                              const compute::float3 &x, const compute::float2 &u, compute::float3 &point) noexcept {
    compute::float3 p{}, P{};
    float density = 0.0f;
    if (!SampleVolumeLightPoint(instance, mixture, u, p, P, density)) {
        sample.pdf = 0.0f;
        return false;
    }
    const compute::float3 v = P - x;
    sample.distance = compute::length(v);
    sample.direction = v / sample.distance;
    sample.pdf = density;
    sample.useMis = false;
    point = p;
    return true;
}

// The light table's volume lights.
struct VolumeLightShape : LightShapeDefaults {
    static constexpr LIGHT_TYPE type = LIGHT_VOLUME;
    static constexpr PhotonStart photons = PhotonStart::onLight;

    // The volume's record and its emission mixture (VolumeLight.cpp).
    static bool Snapshot(LightTableEntry &e, const DeviceResource *resource);

    // A point of the mixture with the material's emission there as its
    // radiance (VolumeLight.cpp).
    template <typename SamplerT>
    static void Sample(const LightTableEntry &e, const LightShapeContext &context, LightSample &sample,
                       const ShaderGlobals &globals, const compute::float2 &u, SamplerT &) noexcept {
        SampleVolumeLightShape(e, context, sample, globals, u);
    }

    // SampleVolumeLight, the emission of the volume's material at the point
    // (context.volumeEmission; 0 without one), and the density converted to
    // solid angle at the shading point (the per-volume density times the
    // squared distance), as every light shape reports its density: radiance
    // over density then carries the 1 / d^2 of a volume element seen from
    // distance d.
    static void SampleVolumeLightShape(const LightTableEntry &e, const LightShapeContext &context,
                                       LightSample &sample, const ShaderGlobals &globals,
                                       const compute::float2 &u) noexcept;

    // Photons leave a point of the mixture (its density per unit volume)
    // alike in every direction, with the material's emission there as
    // their power factor; uv is (0, 0), as next-event samples leave it
    // (VolumeLight.cpp).
    static LightEmitter Emit(const LightTableEntry &e, const LightShapeContext &context,
                             const compute::float2 &u) noexcept;

    // The emission of the volume's material at normalized coordinate p
    // (0 without one).
    static compute::float3 MaterialEmission(const LightTableEntry &e, const LightShapeContext &context,
                                            const compute::float3 &p) noexcept;
};

} // namespace orvane
