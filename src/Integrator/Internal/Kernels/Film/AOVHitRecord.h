#pragma once
// The shading record of a camera ray's first hit for the kernels that write
// feature AOVs (the auxiliary AOV pass): triangle meshes, curves, points and
// volume bounds, the hit's material index and, on request, the two end
// points of the hit point's motion over the shutter interval.
//
// It differs from the shading fill (ShadingRecord.h) in three ways: a mesh's
// id is its entity's idHash itself and a curve's its instance's idHash, so
// every instance of one geometry shares the id the cryptomatte manifests
// list; instance transforms are always the static ones; and it computes the
// motion end points:
// - triangles: posB = M3 x interpolate(p_k + velocity_k) + t with per-corner
//   velocities (meshFlags bit 3), or the second object-to-world transform of
//   slot MESH_SLOT_MOTION applied to the interpolated position (bit 4), else posA;
// - curves: with CURVE_ATTRIBUTE_VELOCITY, the segment evaluated through the
//   per-control-point end positions of CURVE_SLOT_END_POSITIONS (world space, as the
//   curve upload stores them), else posA;
// - procedural hits write neither.
// A triangle without area (both edge products zero) has no normal of its own
// and takes the reverse ray direction. Curve segments are evaluated with the
// basis the device scene was built with (linear or cubic B-spline).
// Curve records: uv.x the position around the tube (0.5 facing the viewer),
// uv.y the parameter along the strand.

#include "Internal/Records/ShaderGlobals.h"

#include <orvane/compute/Math.h>
#include <orvane/compute/Ray.h>

namespace orvane {

class DeviceResource;

// transpose(inverse(m)): carries normals through the linear part of a
// transform.
inline compute::float3x3 TransposeInverse(const compute::float3x3 &m) noexcept {
    return compute::transpose(compute::inverse(m));
}

// `globals` must be a fresh record; `material`, `posA` and `posB` keep the
// caller's values where the hit kind writes none. Without any top-level
// accel nothing is written.
void FillAOVShaderGlobal(const DeviceResource *resource, ShaderGlobals &globals, const compute::CommittedHit &hit,
                         compute::uint &material, const compute::Ray &ray, const compute::uint4 &depthRecord,
                         compute::uint visibilityMask, compute::uint frameIndex, bool needMotion,
                         compute::float3 &posA, compute::float3 &posB);

} // namespace orvane
