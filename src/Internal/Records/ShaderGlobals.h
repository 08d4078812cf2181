#pragma once
// Everything a shading function knows about one shading point: filled by the
// tracing functions from a hit, read by shader-node plans, BSDFs, light
// samplers, camera models and AOV kernels. A kernel record: the field order is
// fixed, every member starts at zero, and it is copied bit for bit (shader
// plans copy it to evaluate a graph at shifted positions).

#include <orvane/compute/Math.h>

namespace orvane {

struct LightSample;

// Kind of shading point.
enum ShaderGlobalType : int {
    SHADER_GLOBAL_SURFACE = 0, // a surface hit of any integrator, AOV or hair kernel
    SHADER_GLOBAL_VOLUME = 1,  // a point inside a medium
    SHADER_GLOBAL_LIGHT = 2,   // a point on a light
    SHADER_GLOBAL_VERTEX = 3,  // a mesh vertex while device meshes are built
};

// The ray kind that visibility (shadow) testers store in `visibilityMask`;
// opacity code tests for it.
inline constexpr compute::uint kVisibilityRayKind = 2;

struct ShaderGlobals {
    // Every member zero (depthRecord (0, 0, 0, 0), no light sample) except
    // the kind of shading point.
    ShaderGlobals() noexcept = default;
    explicit ShaderGlobals(ShaderGlobalType kind) noexcept : type{kind} {}

    ShaderGlobalType type = SHADER_GLOBAL_SURFACE;
    compute::float2 uv{};
    compute::float3 position{};
    // Interpolated position before the instance transform.
    compute::float3 objectPosition{};
    // Unit geometric normal, turned towards the side the ray came from.
    compute::float3 geometricNormal{};
    // Unit shading normal, turned like the geometric normal.
    compute::float3 normal{};
    compute::float3 tangent{};
    // Unit direction of the incoming ray, from its origin towards the hit.
    compute::float3 rayDirection{};
    float hitDistance = 0.0f;
    // The ray hit the side away from the geometric normal (triangles only).
    bool backFacing = false;
    // The path's depth counters: low 8 bits of x rough bounces, low 8 bits of
    // y delta bounces, z transmission bounces, w subsurface bounces.
    compute::uint4 depthRecord{};
    // Low 16 bits of the hit object's flag word.
    compute::uint objectFlags = 0;
    // Kind (visibility class) of the ray that produced the hit; the
    // visibility testers store kVisibilityRayKind.
    compute::uint visibilityMask = 0;
    compute::uint frameIndex = 0;
    // Footprint of texture lookups at the hit, in texture coordinates (uv
    // units; 0 reads the finest level): the kernels that follow a ray cone
    // set it to the cone's width at the hit times uvPerWorld, so that the
    // level of detail does not depend on the scene's units.
    float coneWidth = 0.0f;
    // Hash of the hit object's id (the instance index until a triangle fill
    // replaces it).
    compute::uint idHash = 0;
    compute::uint instanceIndex = 0;
    compute::uint primitiveIndex = 0;
    compute::float2 barycentrics{};
    // Light-linking set of the hit object (high 16 bits of its flag word).
    compute::uint lightingSet = 0;
    // The light sample of the current next-event estimate; null until the
    // integrator has sampled a light at this point.
    const LightSample *lightSample = nullptr;
    // Above 0: the hair BSDF averages its fibre over the whole fibre width
    // instead of shading the offset of the hit (barycentrics.x). Every fill
    // sets 0; only the hair pre-pass sets 1, for the hair it follows. Kept
    // apart from coneWidth, the texture footprint.
    float far_field = 0.0f;
    // Texture coordinates per world unit at the hit: the square root of the
    // ratio of the face's area in uv space to its area in world space (after
    // the instance transform), written by the shading-record fill. 0 where
    // the hit has no uvs of its own (triangles of meshes without uvs, curves,
    // points, volume bounds).
    float uvPerWorld = 0.0f;
};

} // namespace orvane
