#pragma once
// Mesh light: an instance of a scene mesh that emits through its material.
// A triangle is chosen uniformly by index and a point uniformly on it, so the
// area density is 1 / (N A), A the chosen triangle's world-space area; the
// solid-angle density is that times d^2 / max(cos, 1e-7). Emission is
// one-sided, toward the triangle normal (turned toward a non-zero
// orientation hint `direction`); sampling and hits from the back side both
// get density 0. A degenerate triangle (zero area) contributes nothing.
//
// The triangles are taken from the device scene once, when the light sampler
// is built, and kept in world space (MeshLightGeometry.h).

#include "Internal/Records/LightSample.h"
#include "Internal/Records/LightShape.h"
#include "Integrator/Internal/LightSampler/Lights/LightShapeTraits.h"
#include "Integrator/Internal/LightSampler/Lights/MeshLightGeometry.h"
#include "Internal/Utility/Random.h"
#include "Internal/Utility/Warp.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane {

namespace detail {
// The emitting normal of a triangle (zero for a degenerate one) and its area.
inline compute::float3 MeshLightNormal(const MeshLightTriangle &t, const compute::float3 &hint,
                                       float &area) noexcept {
    const compute::float3 c = compute::cross(t.p1 - t.p0, t.p2 - t.p0);
    const float len = compute::length(c);
    area = 0.5f * len;
    if (!(len > 0.0f) || !std::isfinite(len)) {
        area = 0.0f;
        return compute::float3{0.0f, 0.0f, 0.0f};
    }
    compute::float3 n = c / len;
    const float hintMax = std::max({std::abs(hint.x), std::abs(hint.y), std::abs(hint.z)});
    if (compute::dot(n, hint) < 0.0f && hintMax > 0.0f) n = -n;
    return n;
}
} // namespace detail

// The point of the mesh for u: a triangle by u.x, a uniform point of it
// from a private stream seeded by u.y; with its emitting normal, uv and the
// triangle's area. False (point, uv and area unset) when nothing can be
// sampled: no triangles, or a degenerate one.
inline bool SampleMeshLightPoint(const MeshLightGeometry &mesh, const LightShapeClosure &closure,
                                 const compute::float2 &u, compute::float3 &point, compute::float3 &normal,
                                 compute::float2 &uv, float &area) noexcept {
    if (mesh.count == 0u || mesh.triangles == nullptr) return false;
    uint32_t state = rng_init(u.y);
    const float a = rng_next(state);
    const float b = rng_next(state);
    const compute::float2 xi{b, a};
    const uint32_t i = std::min(static_cast<uint32_t>(u.x * static_cast<float>(mesh.count)), mesh.count - 1u);
    const MeshLightTriangle &t = mesh.triangles[i];
    float triangleArea = 0.0f;
    normal = detail::MeshLightNormal(t, closure.direction, triangleArea);
    if (triangleArea == 0.0f) return false;
    area = triangleArea;
    const compute::float2 bc = kernel_math::UniformSampleTriangle(xi);
    const float b2 = 1.0f - bc.x - bc.y;
    point = bc.x * t.p0 + bc.y * t.p1 + b2 * t.p2;
    uv = mesh.hasUv ? bc.x * t.uv0 + bc.y * t.uv1 + b2 * t.uv2 : compute::float2{0.5f, 0.5f};
    return true;
}

// Fills direction, distance, uv, pdf, useMis and the material point's
// normal (for the caller's emission lookup). radiance is left to the
// caller (the material's emission). Returns false when nothing can be
// sampled (no triangles, or a degenerate one): pdf is then 0.
inline bool SampleMeshLight(const MeshLightGeometry &mesh, LightSample &sample, const LightShapeClosure &closure,
                            const compute::float3 &p, const compute::float2 &u, compute::float3 &point,
                            compute::float3 &normal) noexcept {
    sample.useMis = true;
    sample.pdf = 0.0f;
    float area = 0.0f;
    if (!SampleMeshLightPoint(mesh, closure, u, point, normal, sample.uv, area)) return false;
    const compute::float3 d = point - p;
    sample.distance = compute::length(d);
    sample.direction = d / sample.distance;
    const float areaPdf = 1.0f / (static_cast<float>(mesh.count) * area);
    const float cosLight = -compute::dot(sample.direction, normal);
    sample.pdf = cosLight > 0.0f ? sample.distance * sample.distance / std::max(cosLight, 1e-7f) * areaPdf : 0.0f;
    return true;
}

// The density with which SampleMeshLight would pick the point of triangle
// `prim` at distance t along w (0 from the back side or on a degenerate
// triangle), and its uv from the hit's barycentrics (weights of corners 1
// and 2).
inline void EvaluateMeshLight(LightEvaluation &eval, const MeshLightGeometry &mesh, const LightShapeClosure &closure,
                              uint32_t prim, compute::float2 bary, float t, const compute::float3 &w,
                              compute::float3 &normal) noexcept {
    eval.radiance = compute::float3{1.0f, 1.0f, 1.0f};
    eval.pdf = 0.0f;
    eval.distance = t;
    if (prim >= mesh.count || mesh.triangles == nullptr) return;
    const MeshLightTriangle &tri = mesh.triangles[prim];
    float area = 0.0f;
    normal = detail::MeshLightNormal(tri, closure.direction, area);
    eval.uv = mesh.hasUv ? (1.0f - bary.x - bary.y) * tri.uv0 + bary.x * tri.uv1 + bary.y * tri.uv2
                         : compute::float2{0.5f, 0.5f};
    if (area == 0.0f) return;
    const float cosLight = -compute::dot(w, normal);
    if (!(cosLight > 0.0f)) return;
    eval.pdf = t * t / std::max(cosLight, 1e-7f) / (static_cast<float>(mesh.count) * area);
}

// The light table's mesh lights. Scattered rays find them through the
// scene's hits on the emitting instance (EvaluateMeshLight with the hit's
// primitive); a ray alone meets nothing, so Evaluate is the default's.
struct MeshLightShape : LightShapeDefaults {
    static constexpr LIGHT_TYPE type = LIGHT_MESH;
    static constexpr LightReach reach = LightReach::instance;
    static constexpr bool common = true;
    static constexpr PhotonStart photons = PhotonStart::onLight;

    // The world-space triangles of the bound mesh instance, its material and
    // uv; dataIndex becomes the instance id and size.x the triangle count
    // (MeshLight.cpp).
    static bool Snapshot(LightTableEntry &e, const DeviceResource *resource);

    // The material emission at a sampled or hit point, seen along
    // rayDirection from a point of light-link set lightingSet (MeshLight.cpp).
    static compute::float3 MaterialEmission(const LightTableEntry &e, const LightShapeContext &context,
                                            compute::uint lightingSet, const compute::float3 &point,
                                            const compute::float3 &normal, const compute::float2 &uv,
                                            const compute::float3 &rayDirection);

    template <typename SamplerT>
    static void Sample(const LightTableEntry &e, const LightShapeContext &context, LightSample &sample,
                       const ShaderGlobals &globals, const compute::float2 &u, SamplerT &) {
        compute::float3 point{}, normal{};
        if (SampleMeshLight(e.mesh, sample, e.closure, globals.position, u, point, normal))
            sample.radiance =
                MaterialEmission(e, context, globals.lightingSet, point, normal, sample.uv, sample.direction);
        else
            sample.radiance = compute::float3{0.0f, 0.0f, 0.0f};
    }

    // Photons leave a point of the mesh chosen as next-event estimation
    // chooses it (density 1 / (N A)) about the triangle's emitting normal,
    // with the material's emission there, seen head-on, as their power
    // factor (MeshLight.cpp).
    static LightEmitter Emit(const LightTableEntry &e, const LightShapeContext &context, const compute::float2 &u);
};

} // namespace orvane
