#pragma once
// The Gaussian-splat upload of a geometry rebuild: every splat set that holds
// splats gets an acceleration structure of its own (not one of the instance
// accels), in which splat i is instance i of one shared proxy, a regular
// icosahedron scaled to enclose the unit sphere, placed with T * R * S: the
// splat's position, its normalized rotation and its scale times the number of
// standard deviations at which opacity * exp(-L^2 / 2) falls to 0.01. The
// instances are non-opaque (visibility mask 255, user id 0), so a ray query
// reports every splat whose proxy the ray crosses. The splat records are
// copied unchanged (64 bytes each) into resource.geometry.splatData under the set id;
// the proxy buffers, mesh and accel are kept under the same id. There is no
// budget check for splats.

#include "RenderCore/Internal/DeviceBuild/MeshUpload.h"
#include "Scene/SplatGaussian.h"

#include <orvane/compute/Math.h>
#include <orvane/compute/Mesh.h>

#include <array>

namespace orvane {

// The icosahedron: faces at distance phi^2 / sqrt(3) from its centre.
inline constexpr float kSplatProxyPhi = 1.618034f;
extern const std::array<compute::float3, 12> kSplatProxyVertices;
extern const std::array<compute::Triangle, 20> kSplatProxyTriangles;
// sqrt(3) / phi^2: scales the icosahedron to enclose the unit sphere.
inline constexpr float kSplatProxyFit = 0.6615846f;

// The proxy's scale per unit of splat scale: L * kSplatProxyFit with
// L = sqrt(-2 ln(min(0.97, 0.01 / opacity))) (evaluated in single precision
// as pow(ln t / (-4.5 / 9), 0.5)). An opacity of 0 takes the 0.97 bound.
float SplatProxyScale(float opacity) noexcept;

// T * R * S of one splat's proxy. A quaternion of zero length counts as the
// identity rotation.
compute::float4x4 SplatProxyTransform(const SplatGaussian &splat) noexcept;

// Uploads every splat set of the scene, in the order the scene lists them.
void RebuildGaussianSplats(GeometryBuildTarget &target);

} // namespace orvane
