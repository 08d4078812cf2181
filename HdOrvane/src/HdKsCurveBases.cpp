/*
 * Turns each curve into one strand of float4 control points with the radius in w, so that
 * positions and vertex radii pass through the same basis arithmetic. SegmentCount decides whether
 * a vertex count is usable, and both VaryingCount and Convert build on its answer, 0 meaning
 * refused. Convert walks the curves in order with running vertex and varying offsets that advance
 * past refused curves too, so that later curves still read their own data. The results depend on
 * the arguments alone.
 */
#include "HdKsCurveBases.h"

#include <algorithm>
#include <array>

PXR_NAMESPACE_USING_DIRECTIVE

using orvane::compute::float4;

namespace {

using Window = std::array<float4, 4>;

size_t Vstep(const UsdCurveShape &shape) { return shape.basis == UsdCurveShape::Basis::Bezier ? 3u : 1u; }

// A pinned curve of a basis that does not pass through its ends.
bool Phantoms(const UsdCurveShape &shape) {
    return shape.wrap == UsdCurveShape::Wrap::Pinned && shape.basis != UsdCurveShape::Basis::Bezier;
}

float4 Mix(const float4 &a, float wa, const float4 &b, float wb) { return a * wa + b * wb; }

// The Bezier points of the segment of window w (positions and radii alike).
Window ToBezier(UsdCurveShape::Basis basis, const Window &w) {
    switch (basis) {
    case UsdCurveShape::Basis::Bezier: return w;
    case UsdCurveShape::Basis::BSpline:
        // The weights of each point add up to 1. Evenly spaced values 0, 1, 2, 3 give 1, 4/3, 5/3,
        // 2, and the Catmull-Rom case below gives the same for them.
        return {(w[0] + w[1] * 4.0f + w[2]) * (1.0f / 6.0f), Mix(w[1], 2.0f / 3.0f, w[2], 1.0f / 3.0f),
                Mix(w[1], 1.0f / 3.0f, w[2], 2.0f / 3.0f), (w[1] + w[2] * 4.0f + w[3]) * (1.0f / 6.0f)};
    case UsdCurveShape::Basis::CatmullRom:
        return {w[1], w[1] + (w[2] - w[0]) * (1.0f / 6.0f), w[2] - (w[3] - w[1]) * (1.0f / 6.0f), w[2]};
    }
    return w;
}

} // namespace

namespace HdKsCurveBases {

size_t SegmentCount(const UsdCurveShape &shape, size_t n) {
    if (shape.type == UsdCurveShape::Type::Linear) {
        // The closing segment from the last vertex back to the first is counted, so 4 vertices
        // give 4 segments here and 3 on an open curve.
        if (shape.wrap == UsdCurveShape::Wrap::Periodic) return n >= 2 ? n : 0;
        return n >= 2 ? n - 1 : 0;
    }
    const size_t vstep = Vstep(shape);
    // Two vertices are enough because the phantom points complete a window of four.
    if (Phantoms(shape)) return n >= 2 ? n - 1 : 0;
    // A periodic Bezier curve of 6 vertices has 2 segments; one of 7 is refused, since 7 is no
    // multiple of 3.
    if (shape.wrap == UsdCurveShape::Wrap::Periodic) return n >= 3 && n % vstep == 0 ? n / vstep : 0;
    // The test n >= 4 comes first because n - 4 is unsigned and would wrap. With Bezier, 7
    // vertices give 3 / 3 + 1 = 2 segments and 8 are refused; with a step of 1, 7 vertices give 4.
    return n >= 4 && (n - 4) % vstep == 0 ? (n - 4) / vstep + 1 : 0;
}

size_t VaryingCount(const UsdCurveShape &shape, size_t n) {
    const size_t segments = SegmentCount(shape, n);
    if (segments == 0) return 0;
    // On a periodic curve the last segment ends where the first begins, so that end has no value
    // of its own.
    return shape.wrap == UsdCurveShape::Wrap::Periodic ? segments : segments + 1;
}

ConvertedCurves Convert(const UsdCurveShape &shape, const VtIntArray &counts, const VtIntArray &indices,
                        const VtVec3fArray &points, const CurveWidths &widths) {
    ConvertedCurves out;
    const bool linear = shape.type == UsdCurveShape::Type::Linear;
    out.basis = linear ? orvane::Curve::Basis::Linear : orvane::Curve::Basis::Bezier;
    const bool indexed = !indices.empty();
    size_t firstVertex = 0, firstVarying = 0;
    std::vector<float4> vertices; // the curve's vertices, w their radius (vertex widths)
    for (size_t c = 0; c < counts.size(); ++c) {
        // A negative count is taken as 0 and so refused; cast directly it would become a huge
        // size.
        const size_t n = counts[c] > 0 ? size_t(counts[c]) : 0;
        const size_t segments = SegmentCount(shape, n);
        const size_t varying = VaryingCount(shape, n);
        const size_t begin = firstVertex;
        // Both offsets move on before the curve can be refused, which keeps the following curves
        // aligned with their vertices and widths.
        firstVertex += n;
        const size_t varyingBegin = firstVarying;
        firstVarying += varying;
        // The vertices, their points found.
        bool found = segments > 0;
        vertices.clear();
        for (size_t k = begin; found && k < begin + n; ++k) {
            // A vertex past the end of the indices becomes -1, which the next test refuses like
            // any other bad index.
            const int index = indexed ? (k < indices.size() ? indices[k] : -1) : int(k);
            found = index >= 0 && size_t(index) < points.size();
            if (!found) break;
            const GfVec3f &p = points[size_t(index)];
            float radius = 0.0f;
            switch (widths.kind) {
            case CurveWidthsKind::Constant: radius = widths.values.empty() ? 0.0f : 0.5f * widths.values[0]; break;
            case CurveWidthsKind::Uniform: radius = c < widths.values.size() ? 0.5f * widths.values[c] : 0.0f; break;
            case CurveWidthsKind::Vertex:
                // Vertex widths are looked up by point index, as the points are, not by the
                // vertex's position in the curve.
                found = size_t(index) < widths.values.size();
                radius = found ? 0.5f * widths.values[size_t(index)] : 0.0f;
                break;
            case CurveWidthsKind::Varying: break; // per segment end, below
            }
            vertices.push_back(float4{p[0], p[1], p[2], radius});
        }
        if (!found) {
            out.refusedCurves.push_back(c);
            out.strandSizes.push_back(0);
            continue;
        }
        // The radius at segment end e of a varying width.
        const auto varyingRadius = [&](size_t e) {
            // The modulo brings the closing end of a periodic curve back to its first value;
            // `varying` is not 0 here because refused curves have already been skipped.
            const size_t at = varyingBegin + (shape.wrap == UsdCurveShape::Wrap::Periodic ? e % varying : e);
            return at < widths.values.size() ? 0.5f * widths.values[at] : 0.0f;
        };
        const size_t strandStart = out.controlPoints.size();
        if (linear) {
            for (size_t s = 0; s <= segments; ++s) {
                // The modulo only matters for periodic curves: with 4 vertices, s runs from 0 to 4
                // and the last point is vertex 0 again.
                float4 p = vertices[s % n];
                if (widths.kind == CurveWidthsKind::Varying) p.w = varyingRadius(s);
                out.controlPoints.push_back(p);
            }
        } else {
            if (Phantoms(shape)) {
                // Both phantoms are computed before either is inserted, since the insertion shifts
                // the indices. For two vertices at 0 and 1 they lie at -1 and 2, and their radii
                // are extrapolated likewise.
                const float4 first = vertices.front() * 2.0f - vertices[1];
                const float4 last = vertices.back() * 2.0f - vertices[n - 2];
                vertices.insert(vertices.begin(), first);
                vertices.push_back(last);
            }
            // m is read after the phantoms are added, so it can differ from n.
            const size_t vstep = Vstep(shape), m = vertices.size();
            for (size_t s = 0; s < segments; ++s) {
                Window w;
                // Only periodic curves wrap here: for a Bezier one of 6 vertices, segment 1 takes
                // vertices 3, 4, 5 and 0.
                for (size_t t = 0; t < 4; ++t) w[t] = vertices[(s * vstep + t) % m];
                Window b = ToBezier(shape.basis, w);
                if (widths.kind == CurveWidthsKind::Varying) {
                    const float r0 = varyingRadius(s), r1 = varyingRadius(s + 1);
                    // Inner values at the thirds make the cubic reproduce a straight line: radii 1
                    // and 4 give 1, 2, 3, 4.
                    b[0].w = r0;
                    b[1].w = (2.0f * r0 + r1) / 3.0f;
                    b[2].w = (r0 + 2.0f * r1) / 3.0f;
                    b[3].w = r1;
                } else if (widths.kind != CurveWidthsKind::Vertex) {
                    // Every vertex has the same radius for these kinds, so it is set directly and
                    // picks up no rounding from the basis weights.
                    for (float4 &p : b) p.w = w[0].w;
                }
                // Neighbouring segments share their end point.
                if (s == 0) out.controlPoints.push_back(b[0]);
                for (size_t t = 1; t < 4; ++t) out.controlPoints.push_back(b[t]);
            }
        }
        // Runs over this strand for every kind of width, so negative authored widths are also
        // raised to 0.
        for (size_t i = strandStart; i < out.controlPoints.size(); ++i)
            out.controlPoints[i].w = std::max(0.0f, out.controlPoints[i].w);
        out.strandSizes.push_back(uint32_t(out.controlPoints.size() - strandStart));
    }
    return out;
}

} // namespace HdKsCurveBases
