#pragma once
// The records that carry one light between the light samplers, the per-shape
// sampling and evaluation functions and the integrators, and the light type
// numbers that select a shape function.
//
// Conventions of every shape function (the shapes: Lights/LightShapes.h):
// - densities are per unit solid angle at the shading point (or ray origin);
// - a density of 0 marks an unusable sample or a ray that misses the light;
// - `radiance` is a geometric factor (1 for area lights sampled in solid
//   angle, 1/d^2 for a point light, ...) except for the mesh light, which
//   stores its material emission; the sampler multiplies in the light's
//   emission afterwards;
// - infinite lights report the distance 1e8.

#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

// The number of each light shape, as the scene's Light::TYPE numbers it;
// Lights/LightShapes.h lists the shapes in this order.
enum LIGHT_TYPE : uint32_t {
    LIGHT_POINT = 0, // point light; sphere light when size.x != 0
    LIGHT_DIRECTIONAL = 1,
    LIGHT_RECT = 2,
    LIGHT_DOME = 3,
    LIGHT_DISK = 4,
    LIGHT_CYLINDER = 5,
    LIGHT_MESH = 6,
    LIGHT_VOLUME = 7,
    LIGHT_TORUS = 8,
    LIGHT_SDF = 9,
    LIGHT_GAUSSIAN_SPLAT = 10,
};

// Escape distance of infinite lights (the shadow-ray length of their samples).
inline constexpr float kInfiniteLightDistance = 1e8f;

// The shape of one light as the shape functions read it.
struct LightShapeClosure {
    // Point-light position; centre of sphere, rectangle and other area lights.
    compute::float3 position{};
    // Normal of one-sided area lights (they emit toward +direction); for a
    // directional light the direction its light travels; for a mesh light an
    // orientation hint (zero keeps the triangles' winding).
    compute::float3 direction{};
    // Second axis of the light's frame (the rectangle's height axis).
    compute::float3 up{};
    // x, y: the shape's dimensions (sphere radius; rectangle width and
    // height; directional opening angle in degrees; mesh triangle count);
    // z: spread angle in degrees, 180 unless the light is a spot light.
    compute::float3 size{};
    // Mesh lights: the instance id of the emitting mesh instance, as hits
    // report it (GlobalInstanceId); -1 when none.
    int32_t dataIndex = 0;
    // x scales diffuse, y specular contributions; w only where asked for.
    compute::float4 multipliers{};
    compute::uint lightGroup = 0;
    // A shading point of light-link set s is lit only when bit s is set.
    compute::uint linkMask = 0;
    compute::uint castShadow = 0;
    compute::uint portal = 0;
};

// Light linking: a light of link mask `linkMask` reaches a point of
// light-link set `set`; sets from 32 up have no bit and are always reached.
inline bool LightReachesSet(compute::uint linkMask, compute::uint set) noexcept {
    return set >= 32u || ((linkMask >> set) & 1u) != 0u;
}

// The result of evaluating a light that a ray reaches.
struct LightEvaluation {
    compute::float3 radiance{};
    // Density with which the light's sampling would produce the ray's
    // direction; 0 when the ray does not reach the light.
    float pdf = 0.0f;
    float distance = 0.0f;
    compute::float2 uv{};
};

} // namespace orvane
