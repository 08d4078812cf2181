#pragma once
// Disk light: a one-sided circular emitter of radius size.x around
// `position`, emitting toward +`direction`, with the in-plane axes
// X = cross(direction, up) and Y = up. uv reports the disk coordinates
// (dot(q - c, X) / R, dot(q - c, Y) / R) of the point, in [-1, 1]^2.
//
// SampleDiskLight / EvaluateDiskLight sample uniformly by area
// (pA = 1 / (pi R^2), in solid angle pA t^2 / |cos|). The spread-aware pair
// mixes that with uniform sampling of the cone of half-angle size.z
// (degrees, clamped to [0.01, 90]) around -direction, choosing the area
// technique with probability w = sqrt(clamp(size.z / 90, 0, 1)); both report
// the mixture density pc' + w (pA' - pc') of the direction.

#include "Internal/Records/LightSample.h"
#include "Internal/Records/LightShape.h"
#include "Integrator/Internal/LightSampler/Lights/LightShapeTraits.h"
#include "Integrator/Internal/LightSampler/Lights/PointLight.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/Warp.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace detail {
inline float DiskAreaDensity(const LightShapeClosure &c) noexcept {
    return 1.0f / ((c.size.x * c.size.x) * orvane::compute::pi);
}
inline compute::float2 DiskCoordinates(const LightShapeClosure &c, const compute::float3 &q) noexcept {
    const compute::float3 X = compute::cross(c.direction, c.up);
    return compute::float2{compute::dot(q - c.position, X) / c.size.x, compute::dot(q - c.position, c.up) / c.size.x};
}
struct DiskSpread {
    float cosSpread = 0.0f, density = 0.0f, w = 1.0f;
};
inline DiskSpread MakeDiskSpread(const LightShapeClosure &c) noexcept {
    DiskSpread s;
    s.cosSpread = std::cos(std::clamp(c.size.z, 0.01f, 90.0f) * 0.017453292f);
    s.density = 1.0f / (orvane::compute::two_pi * (1.0f - s.cosSpread));
    s.w = std::sqrt(std::clamp(c.size.z / 90.0f, 0.0f, 1.0f));
    return s;
}
// The point of the disk at disk coordinates d.
inline compute::float3 DiskPoint(const LightShapeClosure &c, const compute::float2 &d) noexcept {
    const float R = c.size.x;
    const compute::float3 X = compute::cross(c.direction, c.up);
    return c.position + (X * R) * d.x + (c.up * R) * d.y;
}
// The point of the disk for the 2-D sample, its direction and distance.
inline compute::float2 SampleDiskPoint(const LightShapeClosure &c, const compute::float3 &p, const compute::float2 &u,
                                       LightSample &sample) noexcept {
    const compute::float2 d = kernel_math::ConcentricSampleDisk(u);
    const compute::float3 q = DiskPoint(c, d);
    const compute::float3 v = q - p;
    sample.distance = compute::length(v);
    sample.direction = compute::normalize(v);
    return d;
}
} // namespace detail

inline void SampleDiskLight(LightSample &sample, const LightShapeClosure &closure,
                            const compute::float3 &p, const compute::float2 &u) noexcept {
    const compute::float2 d = detail::SampleDiskPoint(closure, p, u, sample);
    const float cosN = compute::dot(closure.direction, sample.direction);
    sample.pdf = detail::DiskAreaDensity(closure) * (sample.distance * sample.distance) / std::abs(cosN);
    sample.radiance = compute::float3{1.0f, 1.0f, 1.0f};
    sample.uv = d;
    // One-sided; a point in the disk's plane sees it edge-on.
    if (!(cosN < 0.0f) || !std::isfinite(sample.pdf)) sample.pdf = 0.0f;
}

inline void EvaluateDiskLight(LightEvaluation &eval, const LightShapeClosure &closure, const compute::float3 &p,
                              const compute::float3 &w) noexcept {
    float density = 0.0f, t = 0.0f;
    const float cosN = compute::dot(closure.direction, w);
    if (cosN < 0.0f) {
        t = compute::dot(closure.position - p, closure.direction) / cosN;
        if (t > 0.0f) {
            const compute::float2 xy = detail::DiskCoordinates(closure, p + w * t);
            if (xy.x * xy.x + xy.y * xy.y < 1.0f) {
                eval.uv = xy;
                density = detail::DiskAreaDensity(closure) * (t * t) / std::abs(cosN);
            }
        }
    }
    eval.radiance = compute::float3{1.0f, 1.0f, 1.0f};
    eval.pdf = density;
    eval.distance = t;
}

// xi chooses the technique (an extra uniform number).
inline void SampleDiskLightMIS(LightSample &sample, const LightShapeClosure &closure,
                               const compute::float3 &p, const compute::float2 &u, float xi) noexcept {
    sample.radiance = compute::float3{1.0f, 1.0f, 1.0f};
    const float pA = detail::DiskAreaDensity(closure);
    const detail::DiskSpread s = detail::MakeDiskSpread(closure);
    const compute::float3 &n = closure.direction;
    if (xi < s.w) {
        sample.uv = detail::SampleDiskPoint(closure, p, u, sample);
        const float cosN = compute::dot(n, sample.direction);
        const float pAs = pA * (sample.distance * sample.distance) / std::abs(cosN);
        const float pc = std::abs(cosN) > s.cosSpread ? s.density : 0.0f;
        sample.pdf = pc + s.w * (pAs - pc);
        if (!(cosN < 0.0f && pAs > 0.0f) || !std::isfinite(sample.pdf)) sample.pdf = 0.0f;
    } else {
        float pc = 0.0f;
        const compute::float3 l = uniformSampleCone(u, s.cosSpread, pc);
        kernel_math::Onb frame;
        frame.Construct(-n);
        sample.direction = compute::normalize(frame.GetInverseTransform(l));
        sample.distance = compute::dot(closure.position - p, n) / compute::dot(sample.direction, n);
        const float pAs = pA * (sample.distance * sample.distance) / std::abs(compute::dot(n, sample.direction));
        const compute::float2 xy = detail::DiskCoordinates(closure, p + sample.direction * sample.distance);
        sample.uv = xy;
        sample.pdf = pc + s.w * (pAs - pc);
        if (!(sample.distance > 0.0f && xy.x * xy.x + xy.y * xy.y < 1.0f && pc > 0.0f && pAs > 0.0f) ||
            !std::isfinite(sample.pdf))
            sample.pdf = 0.0f;
    }
}

inline void EvaluateDiskLightMIS(LightEvaluation &eval, const LightShapeClosure &closure, const compute::float3 &p,
                                 const compute::float3 &w) noexcept {
    float density = 0.0f;
    const compute::float3 &n = closure.direction;
    const float cosN = compute::dot(n, w);
    const float t = compute::dot(closure.position - p, n) / cosN;
    if (cosN < 0.0f && t > 0.0f) {
        const compute::float2 xy = detail::DiskCoordinates(closure, p + w * t);
        if (xy.x * xy.x + xy.y * xy.y < 1.0f) {
            eval.uv = xy;
            const float pAs = detail::DiskAreaDensity(closure) * (t * t) / std::abs(cosN);
            const detail::DiskSpread s = detail::MakeDiskSpread(closure);
            const float pc = std::abs(cosN) >= s.cosSpread ? s.density : 0.0f;
            density = pc + s.w * (pAs - pc);
        }
    }
    eval.radiance = compute::float3{1.0f, 1.0f, 1.0f};
    eval.pdf = density;
    // A ray parallel to the plane reports distance 0 rather than infinity.
    eval.distance = std::isfinite(t) ? t : 0.0f;
}

// A disk's photons leave a uniform point of it (density 1 / (pi R^2)) about
// +direction; uv is the point's disk coordinates, as its samples report.
inline LightEmitter EmitDiskLight(const LightShapeClosure &c, const compute::float2 &u) noexcept {
    const compute::float2 d = kernel_math::ConcentricSampleDisk(u);
    LightEmitter e;
    e.kind = LightEmitterKind::surface;
    e.position = detail::DiskPoint(c, d);
    e.frame.tangent = compute::cross(c.direction, c.up);
    e.frame.binormal = c.up;
    e.frame.normal = c.direction;
    e.pdfScale = 1.0f;
    e.pdfMeasure = (c.size.x * c.size.x) * orvane::compute::pi;
    e.power = compute::float3{1.0f};
    e.uv = d;
    return e;
}

// The light table's disk lights; with a spot light in the table, the
// spread-aware pair.
struct DiskLightShape : LightShapeDefaults {
    static constexpr LIGHT_TYPE type = LIGHT_DISK;
    static constexpr LightReach reach = LightReach::box;
    static constexpr PhotonStart photons = PhotonStart::onLight;

    static float BoxHalfSize(const LightShapeClosure &c) noexcept { return c.size.x; }

    static CPULightBounds Bound(const LightBoundInputs &in) noexcept {
        CPULightBounds b;
        b.b = Cube(in.position, in.sx);
        b.w = in.direction;
        b.phi = in.intensity * kPi * in.sx * in.sx;
        SetCones(b, 0.0f, 1.0f, kPiOver2, 0.0f);
        b.twoSided = false;
        return b;
    }

    template <typename SamplerT>
    static void Sample(const LightTableEntry &e, const LightShapeContext &context, LightSample &sample,
                       const ShaderGlobals &globals, const compute::float2 &u, SamplerT &sampler) noexcept {
        if (context.spread) SampleDiskLightMIS(sample, e.closure, globals.position, u, sampler.get1D());
        else SampleDiskLight(sample, e.closure, globals.position, u);
    }

    static void Evaluate(const LightTableEntry &e, const LightShapeContext &context, LightEvaluation &eval,
                         const compute::float3 &o, const compute::float3 &w, float) noexcept {
        if (context.spread) EvaluateDiskLightMIS(eval, e.closure, o, w);
        else EvaluateDiskLight(eval, e.closure, o, w);
    }

    static LightEmitter Emit(const LightTableEntry &e, const LightShapeContext &, const compute::float2 &u) noexcept {
        return EmitDiskLight(e.closure, u);
    }
};

} // namespace orvane
