#pragma once
// Photon emission aimed at the boxes of the caustic casters. Lights with a
// position (point, sphere, rectangle) send a photon toward a uniform point
// of a face of a box that the emission point sees; lights without one
// (directional, dome) keep their direction and start the photon inside the
// outline of a box projected onto the plane across the scene. The density
// of every choice goes into the photon's pdf, so the power over the pdf
// stays unbiased for every path whose first segment meets a box.
//
// A box takes part in the choice and the density for a point p only
// through the faces p sees that have an area: a box that contains p, or
// whose only faces p sees are flat (a caster in a plane seen edge-on),
// is left out of both, so sampler and density stay one pair. Likewise a
// box whose outline has no area for a direction. With no box left the
// caller takes the light's unguided emission for that photon.
//
// The samplers take any generator with get1D and get2D (the mapper passes
// its selection sampler). Densities here leave out the light's selection
// probability.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/OBBGeometry.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonEmission.h"
#include "Internal/Utility/KernelConversion.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane {

// Boxes as pairs of corners: box i is [corners[2i], corners[2i + 1]].
struct OBBSet {
    const compute::float3 *corners = nullptr;
    uint32_t count = 0;
    compute::float3 Lo(uint32_t i) const noexcept { return corners[2u * i]; }
    compute::float3 Hi(uint32_t i) const noexcept { return corners[2u * i + 1u]; }
};

// Faces 2k (minimum) and 2k + 1 (maximum) of axis k.
struct OBBVisibleFaces {
    int face[3]{};
    uint32_t count = 0;
};

inline float OBBFaceArea(const compute::float3 &lo, const compute::float3 &hi, uint32_t axis) noexcept {
    const compute::float3 e = hi - lo;
    return std::max(e[(axis + 1u) % 3u], 0.0f) * std::max(e[(axis + 2u) % 3u], 0.0f);
}

// The faces with an area that p lies outside of, in axis order.
inline OBBVisibleFaces VisibleOBBFaces(const compute::float3 &lo, const compute::float3 &hi,
                                       const compute::float3 &p) noexcept {
    OBBVisibleFaces f;
    for (uint32_t k = 0; k < 3u; ++k) {
        if (!(p[k] < lo[k] || p[k] > hi[k]) || !(OBBFaceArea(lo, hi, k) > 0.0f)) continue;
        f.face[f.count++] = static_cast<int>(2u * k + (p[k] < lo[k] ? 0u : 1u));
    }
    return f;
}

inline uint32_t UsableOBBCount(const OBBSet &boxes, const compute::float3 &p) noexcept {
    uint32_t n = 0;
    for (uint32_t i = 0; i < boxes.count; ++i) n += VisibleOBBFaces(boxes.Lo(i), boxes.Hi(i), p).count > 0u ? 1u : 0u;
    return n;
}

// Index u x n, which may round up to n for u just below 1.
inline uint32_t OBBPick(float u, uint32_t n) noexcept {
    return std::min(float_to_uint(u * static_cast<float>(n)), n - 1u);
}

// A unit direction from p toward a uniform point of a visible face of a
// uniformly chosen usable box; false (and no draw) when no box is usable.
template <typename Generator>
bool SampleDirectionFromOBBs(const OBBSet &boxes, const compute::float3 &p, Generator &s,
                             compute::float3 &direction) noexcept {
    const uint32_t usable = UsableOBBCount(boxes, p);
    if (usable == 0u) return false;
    uint32_t pick = OBBPick(s.get1D(), usable), b = 0;
    OBBVisibleFaces faces;
    for (uint32_t i = 0; i < boxes.count; ++i) {
        faces = VisibleOBBFaces(boxes.Lo(i), boxes.Hi(i), p);
        if (faces.count == 0u) continue;
        b = i;
        if (pick == 0u) break;
        --pick;
    }
    const compute::float3 lo = boxes.Lo(b), hi = boxes.Hi(b);
    const int face = faces.face[OBBPick(s.get1D(), faces.count)];
    const compute::float2 vw = s.get2D();
    const uint32_t axis = static_cast<uint32_t>(face) / 2u;
    compute::float3 q;
    q[axis] = (face & 1) != 0 ? hi[axis] : lo[axis];
    const uint32_t a1 = (axis + 1u) % 3u, a2 = (axis + 2u) % 3u;
    // The face's first free axis (x before y before z) takes v.
    const uint32_t first = std::min(a1, a2), second = std::max(a1, a2);
    q[first] = lo[first] + vw.x * (hi[first] - lo[first]);
    q[second] = lo[second] + vw.y * (hi[second] - lo[second]);
    direction = compute::normalize(q - p);
    return true;
}

// Solid-angle density of SampleDirectionFromOBBs at p for the unit d. The
// face a ray enters through is that of the slab it enters last; from a
// point outside the box it is one of the faces the point sees.
inline float PDFOBBs(const OBBSet &boxes, const compute::float3 &p, const compute::float3 &d) noexcept {
    uint32_t usable = 0;
    float pdf = 0.0f;
    for (uint32_t i = 0; i < boxes.count; ++i) {
        const compute::float3 lo = boxes.Lo(i), hi = boxes.Hi(i);
        const OBBVisibleFaces faces = VisibleOBBFaces(lo, hi, p);
        if (faces.count == 0u) continue;
        ++usable;
        float t = 0.0f;
        if (!rbIntersection(lo, hi, p, d, t) || !(t > 0.0f)) continue;
        const compute::float3 n = compute::min((lo - p) / d, (hi - p) / d);
        const uint32_t axis = n.x >= n.y && n.x >= n.z ? 0u : (n.y >= n.z ? 1u : 2u);
        const float area = OBBFaceArea(lo, hi, axis);
        const float cosine = std::abs(d[axis]);
        if (!(area > 0.0f) || !(cosine > 0.0f)) continue;
        pdf += t * t / (area * cosine * static_cast<float>(faces.count));
    }
    return usable > 0u ? pdf / static_cast<float>(usable) : 0.0f;
}

// The box's 8 corners projected onto the plane through c with unit normal
// d, and the 12 triangles of its surface (as corner triples); each point of
// the projected outline is covered twice.
struct OBBOutline {
    static constexpr int kTriangles[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 5, 6}, {5, 7, 6}, {1, 3, 7}, {1, 7, 5},
                                              {0, 6, 2}, {0, 4, 6}, {3, 2, 6}, {3, 6, 7}, {1, 4, 0}, {1, 5, 4}};
    compute::float3 corner[8];
    float area[12]{};
    float total = 0.0f;

    OBBOutline(const compute::float3 &lo, const compute::float3 &hi, const compute::float3 &c,
               const compute::float3 &d) noexcept {
        for (int k = 0; k < 8; ++k)
            corner[k] = ProjectPointOntoPlane(
                compute::float3{(k & 4) != 0 ? hi.x : lo.x, (k & 2) != 0 ? hi.y : lo.y, (k & 1) != 0 ? hi.z : lo.z},
                c, d);
        for (int j = 0; j < 12; ++j) {
            area[j] = TriangleArea(corner[kTriangles[j][0]], corner[kTriangles[j][1]], corner[kTriangles[j][2]]);
            total += area[j];
        }
    }
    // The outline's area.
    float Area() const noexcept { return 0.5f * total; }
    bool Contains(const compute::float3 &x) const noexcept {
        for (int j = 0; j < 12; ++j)
            if (area[j] > 0.0f &&
                IsPointInTriangle(x, corner[kTriangles[j][0]], corner[kTriangles[j][1]], corner[kTriangles[j][2]]))
                return true;
        return false;
    }
};

// A point of the plane through c with unit normal d, uniform inside the
// outline of a uniformly chosen box whose outline has an area; false (and
// no draw) when none has.
template <typename Generator>
bool SamplePositionFromOBBs(const OBBSet &boxes, const compute::float3 &c, const compute::float3 &d, Generator &s,
                            compute::float3 &x) noexcept {
    uint32_t usable = 0;
    for (uint32_t i = 0; i < boxes.count; ++i)
        usable += OBBOutline{boxes.Lo(i), boxes.Hi(i), c, d}.Area() > 0.0f ? 1u : 0u;
    if (usable == 0u) return false;
    uint32_t pick = OBBPick(s.get1D(), usable);
    for (uint32_t i = 0; i < boxes.count; ++i) {
        const OBBOutline outline{boxes.Lo(i), boxes.Hi(i), c, d};
        if (!(outline.Area() > 0.0f)) continue;
        if (pick > 0u) {
            --pick;
            continue;
        }
        // A triangle by area; rounding that leaves r above 0 takes the last
        // one with an area.
        float r = s.get1D() * outline.total;
        int selected = 0;
        for (int j = 0; j < 12; ++j)
            if (outline.area[j] > 0.0f) selected = j;
        for (int j = 0; j < 12; ++j) {
            r -= outline.area[j];
            if (r <= 0.0f && outline.area[j] > 0.0f) {
                selected = j;
                break;
            }
        }
        const int *t = OBBOutline::kTriangles[selected];
        x = SamplePointInTriangle(outline.corner[t[0]], outline.corner[t[1]], outline.corner[t[2]], s.get2D());
        return true;
    }
    return false;
}

// Area density of SamplePositionFromOBBs at x.
inline float PositionPDFOBBs(const OBBSet &boxes, const compute::float3 &c, const compute::float3 &d,
                             const compute::float3 &x) noexcept {
    uint32_t usable = 0;
    float pdf = 0.0f;
    for (uint32_t i = 0; i < boxes.count; ++i) {
        const OBBOutline outline{boxes.Lo(i), boxes.Hi(i), c, d};
        const float a = outline.Area();
        if (!(a > 0.0f)) continue;
        ++usable;
        if (outline.Contains(x)) pdf += 1.0f / a;
    }
    return usable > 0u ? pdf / static_cast<float>(usable) : 0.0f;
}

// The box-guided photon of the start e, as SampleLightShapeEmission gives
// the unguided one (the same conventions for power and density, the light's
// selection left out): a start on the light sends its photon toward a box,
// a light at infinity keeps its direction and starts inside a box's
// outline. False when no box is usable for the photon's position or
// direction: the caller then takes SampleLightShapeEmission of the same
// start, which leaves from the same point or along the same direction.
template <typename Generator>
bool SampleOBBShapeEmission(const LightEmitter &e, const OBBSet &boxes, const SceneDisk &disk, Generator &s,
                            PhotonSample &out) noexcept {
    PhotonSample p;
    switch (e.kind) {
    case LightEmitterKind::surface:
    case LightEmitterKind::point: {
        p.position = e.position;
        if (!SampleDirectionFromOBBs(boxes, p.position, s, p.direction)) return false;
        const float pdf = PDFOBBs(boxes, p.position, p.direction);
        p.power = e.kind == LightEmitterKind::surface
                      ? e.power * std::max(0.0f, compute::dot(p.direction, e.frame.normal))
                      : e.power;
        p.pdf = pdf * e.pdfScale / e.pdfMeasure;
        break;
    }
    case LightEmitterKind::beam:
    case LightEmitterKind::sky: {
        p.direction = e.direction;
        p.power = e.power;
        compute::float3 x;
        if (!SamplePositionFromOBBs(boxes, disk.centre, p.direction, s, x)) return false;
        p.position = x - p.direction * disk.radius;
        p.pdf = e.pdfScale / e.pdfMeasure * PositionPDFOBBs(boxes, disk.centre, p.direction, x);
        break;
    }
    case LightEmitterKind::none: break;
    }
    out = p;
    return true;
}

} // namespace orvane
