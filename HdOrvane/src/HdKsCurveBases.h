#pragma once
// USD's basis curves (UsdGeomBasisCurves) in the core's two curve forms,
// exactly: linear curves as polylines (Curve::Basis::Linear; a periodic one
// closed by its first point again), cubic ones of every basis and wrap as
// cubic Bezier segments (Curve::Basis::Bezier), each segment the same cubic
// as the segment USD defines:
// - segments: the first four vertices, then every vstep further (bezier 3,
//   bspline and catmullRom 1); a periodic curve wraps around to its first
//   vertices (n / vstep segments), a pinned bspline or catmullRom curve adds
//   the phantom points 2 P0 - P1 and 2 P(n-1) - P(n-2) at its ends (n - 1
//   segments; a pinned bezier curve is a nonperiodic one);
// - each segment's four points go to the Bezier points of the same cubic:
//   bezier as they are, bspline (b0 = (Q0 + 4 Q1 + Q2) / 6, b1 = (2 Q1 + Q2) / 3,
//   b2 = (Q1 + 2 Q2) / 3, b3 = (Q1 + 4 Q2 + Q3) / 6), catmullRom (b0 = P1,
//   b1 = P1 + (P2 - P0) / 6, b2 = P2 - (P3 - P1) / 6, b3 = P2); neighbouring
//   segments share their end point, so a curve of k segments is one strand
//   of 3k + 1 points.
// Radii are half the widths: constant or uniform (one per curve) as they
// are; vertex widths interpolated as the points are (a negative radius,
// which a catmullRom overshoot can give, becomes 0); varying widths (one per
// segment end) linearly along each segment. A curve whose vertex count the
// basis and wrap refuse (USD's validity table) becomes a strand of no point,
// so that per-curve values keep their curve's number.

#include "Scene/Curve.h"

#include <orvane/compute/Vector.h>

#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct UsdCurveShape {
    enum class Type { Linear, Cubic };
    enum class Basis { Bezier, BSpline, CatmullRom };
    enum class Wrap { Nonperiodic, Periodic, Pinned };
    Type type = Type::Cubic;
    Basis basis = Basis::Bezier;
    Wrap wrap = Wrap::Nonperiodic;
};

// How the widths are given (USD's interpolations for curves).
enum class CurveWidthsKind { Constant, Uniform, Vertex, Varying };

struct CurveWidths {
    CurveWidthsKind kind = CurveWidthsKind::Constant;
    std::vector<float> values; // one, one per curve, per vertex or per segment end
};

struct ConvertedCurves {
    orvane::Curve::Basis basis = orvane::Curve::Basis::Bezier;
    std::vector<orvane::compute::float4> controlPoints; // x, y, z, radius
    std::vector<uint32_t> strandSizes;                  // one per curve
    std::vector<size_t> refusedCurves;                  // curves whose vertex count the shape refuses
};

namespace HdKsCurveBases {
// Segments of a curve of n vertices; 0 when the shape refuses n.
size_t SegmentCount(const UsdCurveShape &shape, size_t n);
// Values a varying primvar holds for a curve of n vertices (segment ends).
size_t VaryingCount(const UsdCurveShape &shape, size_t n);
// The curves of `counts` vertices each, vertex k of the whole prim being
// point indices[k] (k itself without indices), with the widths given; a
// curve with a vertex past the points, or past the widths of vertex
// interpolation, is refused too. The widths of the other kinds must hold as
// many values as their kind needs (the caller checked).
ConvertedCurves Convert(const UsdCurveShape &shape, const PXR_NS::VtIntArray &counts,
                        const PXR_NS::VtIntArray &indices, const PXR_NS::VtVec3fArray &points,
                        const CurveWidths &widths);
} // namespace HdKsCurveBases
