#pragma once
// The curve branch of the shading-record fill (hair, fur, strands): a curve
// hit (surface hit with bary.y < 0, bary.x the parameter u along the hit
// segment) becomes a ShaderGlobals with the tube's local frame and the two
// coordinates hair shading reads:
// - barycentrics.x: where across the fibre width the hit lies, 0.5 facing
//   the viewer, towards 0 and 1 at the two silhouettes (the side given by
//   the sign of dot(cross(w, T), N), w the outgoing direction projected
//   across the fibre);
// - barycentrics.y: the parameter along the whole strand, the segment's start
//   and end parameters (binary16 in its segment record) blended by u.
// idHash is hash_instance_id(curve set idHash, strand), so every strand gets
// an id of its own; primitiveIndex is the strand index. Normals are not
// turned towards the ray and backFacing is false; objectPosition is kept.
//
// Device layout (the curve uploads): geometry bindless slot CurveIndicesSlot
// maps a global instance id to its CurveInstance in slot CurveInstancesSlot;
// per set with data index d, CurveSlot(d, ...) holds the segment starts, the
// control points (all key frames) and the segment records. With two key frames (CURVE_ATTRIBUTE_MOTION_KEYS) the
// second key of control point i is at i + the instance's user id.
//
// Segments are evaluated with the basis of their set (SegmentKindOf): two
// points, piecewise linear, or four, uniform cubic B-spline or cubic Bezier.
// Points go to world space with the instance transform, radii scale by the
// length of its first column.

#include "Integrator/Internal/Kernels/Hit/CurveEvaluator.h"
#include "Internal/Records/ShaderGlobals.h"

#include <orvane/compute/Math.h>
#include <orvane/compute/Ray.h>

namespace orvane {

class DeviceResource;

// The segments of a curve set of record flags `flags`: its own basis
// (CURVE_ATTRIBUTE_LINEAR, CURVE_ATTRIBUTE_BEZIER), else the one the device
// scene was built with for strands (DeviceGeometry::linearCurveMode).
CurveSegmentKind SegmentKindOf(const DeviceResource &resource, compute::uint flags) noexcept;

// Fills `sg` for a curve hit; `time` is read (key frames blended) only when
// `timed` is set. Does nothing when the device scene holds no curves.
void FillCurveShaderGlobal(const DeviceResource &resource, ShaderGlobals &sg, const compute::CommittedHit &hit,
                           compute::uint &materialIdx, const compute::Ray &ray, bool timed, float time);

// barycentrics.x of a curve hit: the position across the fibre width seen
// along -incident, for the evaluated unit tangent and normal. A ray along the
// tangent has no such position (non-finite result).
float CurveFibrePosition(const compute::float3 &incident, const compute::float3 &tangent,
                         const compute::float3 &normal) noexcept;

} // namespace orvane
