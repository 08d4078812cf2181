#pragma once
// The curve uploads of a geometry rebuild: every curve set of the scene, in
// ascending byte order of its id, is charged against the rebuild's memory
// budget, turned into one curve primitive (a set of the Strand basis:
// uniform cubic B-spline, or piecewise linear under the render setting
// "linearCurve"; a Linear set: piecewise linear; a Bezier set: cubic
// Bezier, its record flagged with CURVE_ATTRIBUTE_LINEAR or
// CURVE_ATTRIBUTE_BEZIER and its basis marked in curveBases), given a
// CurveInstance record and placed as one instance per instance transform (or
// one instance) after the instances that already exist.
//
// Cubic sets get one extrapolated point before and after every strand
// (2 p0 - p1 and 2 p(m-1) - p(m-2)), so the B-spline segments span exactly the
// input points; linear sets use their points unchanged.
//
// Per curve set with data index d (the mesh count plus its record position)
// the geometry bindless array holds at CurveSlot(d, ...)
//   CURVE_SLOT_SEGMENT_STARTS    (uint32, one per segment: its first control point)
//   CURVE_SLOT_CONTROL_POINTS    (float4, all key frames one after another)
//   CURVE_SLOT_SEGMENT_RECORDS   (CurveSegmentRecord, read at a segment's start)
//   CURVE_SLOT_END_POSITIONS     the raw end-of-shutter positions (float3), only
//                                with CURVE_ATTRIBUTE_VELOCITY (motion blur off)
// and, for all sets, the curve records at CurveInstancesSlot and the table
// from global instance id to record position at CurveIndicesSlot.
//
// DeviceResource tables by curve id: curves (the primitives), curveSegments
// (segment starts), curveControlPoints (key-frame control points), curvePoints
// (the segment records as 16-byte float4 elements), curveVectors (the raw end
// positions); curveInstanceIds holds (first global instance id, count).

#include "RenderCore/Internal/DeviceBuild/MeshUpload.h"

#include <orvane/compute/AccelOption.h>
#include <orvane/compute/Buffer.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace orvane {

class Curve;
struct Primvar;

// Where a segment lies along its strand and which strand it belongs to. The
// record of a segment sits at the index of its first control point; the
// parameters are binary16 bits (rounded to nearest).
struct alignas(16) CurveSegmentRecord {
    uint16_t start = 0;  // strand parameter in [0, 1] where the segment starts
    uint16_t end = 0;    // ... and where it ends
    uint32_t strand = 0; // the strand's index within its curve set
    float u = 0.0f;      // the strand's uv ("uv" primvar, else (0.5, 0.5))
    float v = 0.0f;
};
static_assert(sizeof(CurveSegmentRecord) == 16 && alignof(CurveSegmentRecord) == 16);

// The host arrays of one curve set as they go to the device.
struct CurveDeviceArrays {
    std::vector<compute::float4> controlPoints; // every key frame, key 0 first
    std::vector<uint32_t> segmentStarts;
    std::vector<CurveSegmentRecord> records;     // one per control point of a key frame
    uint32_t pointsPerKey = 0;                   // control points of one key frame
    uint32_t keyframes = 1;                      // 1, or 2 with motion keys
    uint32_t skippedStrands = 0;                 // strands of fewer than two points
};

// Cubic B-spline layout. A strand of m >= 2 points becomes m + 2 extended
// points and m - 1 segments; the record of segment j of a strand of n
// extended points holds (clamp((j-1)/(n-4)), clamp(j/(n-4))), a one-segment
// strand (0, 1); its three last records stay zero. Strands of fewer than two
// points have no neighbour to extrapolate from and are left out (their strand
// index is still counted). With `motionKeys` a second key frame is built the
// same way from the end positions (radii from the first key).
CurveDeviceArrays BuildCubicCurveArrays(const Curve &curve, bool motionKeys);

// Piecewise-linear layout: the points unchanged, m - 1 segments per strand of
// m points, every record written: point i of the strand holds
// (clamp((i-1)/(m-1)), clamp(i/(m-1))); a single point holds (0, 0).
CurveDeviceArrays BuildLinearCurveArrays(const Curve &curve, bool motionKeys);

// Cubic Bezier layout: the points unchanged, (m - 1) / 3 segments per strand
// of m = 3k + 1 >= 4 points, segment j starting at the strand's point 3j
// with the record (j / k, (j + 1) / k) there; other records stay zero. A
// strand of another count is left out (its strand index is still counted).
CurveDeviceArrays BuildBezierCurveArrays(const Curve &curve, bool motionKeys);

// Estimated device bytes of a curve set: with P points, E' = sum(c + 2) over
// strands of c >= 1 points and G = sum(c - 1) over strands of c >= 2,
// 4G + 64E' with motion keys (motion blur on and end positions), else
// 4G + 32E' (+ 12P for the raw end positions when motion blur is off and
// they exist), plus every primvar's data bytes; all times `factor`, truncated.
uint64_t ApproximateCurveMemory(const Curve &curve, bool motionBlur, double factor);

// A set's primvars the material reads are bound as GeometryPrimvars.h says:
// constant ones, those of a value per instance, and those of a value per
// strand (Uniform), whose buffer holds one element per strand.

// The cubic upload (Strand sets as B-splines). Does nothing on the "dx"
// backend, which has no cubic curve primitive. A set that does not fit the budget is named in it and
// skipped; a set without points, with strand sizes that do not add up to its
// points, or without a strand of two points, is skipped with a warning.
void RebuildCubicCurves(GeometryBuildTarget &target);

// The linear upload (Strand sets as polylines), on every backend; instances carry the number of control
// points of a key frame as their user id, as the cubic ones do.
void RebuildLinearCurves(GeometryBuildTarget &target);

} // namespace orvane
