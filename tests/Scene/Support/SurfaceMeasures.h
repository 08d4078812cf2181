#pragma once
// Measures of polygon meshes for the subdivision tests: the area and the
// enclosed volume of the faces (each face a fan of triangles), the box of the
// vertices the faces use, a cube cage, and the area of the Catmull-Clark
// limit surface of a cage evaluated with OpenSubdiv's patch tables (adaptive
// refinement around the extraordinary points, then Gauss-Legendre quadrature
// of |dP/du x dP/dv| over every patch), a figure independent of the uniform
// refinement the core renders.

#include "Scene/Mesh.h"

#include <orvane/compute/Vector.h>

#include <opensubdiv/far/patchMap.h>
#include <opensubdiv/far/patchTable.h>
#include <opensubdiv/far/patchTableFactory.h>
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace orvane::test {

struct Vec3d {
    double x = 0, y = 0, z = 0;
    Vec3d operator-(const Vec3d &o) const { return {x - o.x, y - o.y, z - o.z}; }
};
inline Vec3d Cross(const Vec3d &a, const Vec3d &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Dot(const Vec3d &a, const Vec3d &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double Length(const Vec3d &a) { return std::sqrt(Dot(a, a)); }
inline Vec3d ToVec3d(const compute::float3 &p) { return {p.x, p.y, p.z}; }

// Calls f(p0, p1, p2) for the fan triangles of every face.
template <typename F>
void ForEachFanTriangle(const Mesh &mesh, F f) {
    size_t corner = 0;
    for (uint32_t n : mesh.faceVertexCounts) {
        const Vec3d p0 = ToVec3d(mesh.vertices[mesh.faceVertexIndices[corner]]);
        for (uint32_t k = 1; k + 1 < n; ++k)
            f(p0, ToVec3d(mesh.vertices[mesh.faceVertexIndices[corner + k]]),
              ToVec3d(mesh.vertices[mesh.faceVertexIndices[corner + k + 1]]));
        corner += n;
    }
}

inline double SurfaceArea(const Mesh &mesh) {
    double area = 0.0;
    ForEachFanTriangle(mesh, [&](const Vec3d &a, const Vec3d &b, const Vec3d &c) {
        area += 0.5 * Length(Cross(b - a, c - a));
    });
    return area;
}

// Positive for a closed surface whose faces turn counter-clockwise seen from
// outside.
inline double EnclosedVolume(const Mesh &mesh) {
    double volume = 0.0;
    ForEachFanTriangle(mesh, [&](const Vec3d &a, const Vec3d &b, const Vec3d &c) { volume += Dot(a, Cross(b, c)) / 6.0; });
    return volume;
}

struct Box {
    Vec3d lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
};
// The box of the vertices that some face uses.
inline Box FaceBox(const Mesh &mesh) {
    Box box;
    for (uint32_t i : mesh.faceVertexIndices) {
        const Vec3d p = ToVec3d(mesh.vertices[i]);
        box.lo = {std::min(box.lo.x, p.x), std::min(box.lo.y, p.y), std::min(box.lo.z, p.z)};
        box.hi = {std::max(box.hi.x, p.x), std::max(box.hi.y, p.y), std::max(box.hi.z, p.z)};
    }
    return box;
}

// The cube [-1, 1]^3 as six quads turning counter-clockwise seen from
// outside; vertex i has x = +1 when bit 0 of i is set, y with bit 1, z with
// bit 2.
inline void MakeCubeCage(Mesh &mesh) {
    mesh.vertices.clear();
    for (int i = 0; i < 8; ++i)
        mesh.vertices.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    mesh.faceVertexCounts.assign(6, 4);
    mesh.faceVertexIndices = {0, 2, 3, 1, 4, 5, 7, 6, 0, 1, 5, 4, 2, 6, 7, 3, 0, 4, 6, 2, 1, 3, 7, 5};
}

// The cube's twelve edges as vertex pairs (vertices that differ in one bit).
inline std::vector<uint32_t> CubeEdgePairs() {
    std::vector<uint32_t> pairs;
    for (uint32_t a = 0; a < 8; ++a)
        for (uint32_t bit : {1u, 2u, 4u})
            if (!(a & bit)) pairs.insert(pairs.end(), {a, a | bit});
    return pairs;
}

// The cube's cage with every edge creased to `sharpness` (10 and above:
// infinitely sharp, so that every level of it is the cube itself, area 24).
inline void MakeSharpCubeCage(Mesh &mesh, float sharpness = 10.0f) {
    MakeCubeCage(mesh);
    mesh.subdivisionTags.creaseVertexPairs = CubeEdgePairs();
    mesh.subdivisionTags.creaseSharpness.assign(12, sharpness);
}

// The Catmull-Clark limit surface of a cage (edge-and-corner boundaries, its
// creases and no other tag), isolated `isolation` levels around
// extraordinary points. Gregory end caps stand in for the limit only in the
// last level's rings around those points, whose share of the surface is
// about 4^-isolation; infinitely sharp edges are the boundaries of regular
// patches, exact.
class CatmullClarkLimit {
public:
    explicit CatmullClarkLimit(const Mesh &cage, int isolation = 8) {
        namespace Sdc = OpenSubdiv::Sdc;
        using Factory = OpenSubdiv::Far::TopologyRefinerFactory<OpenSubdiv::Far::TopologyDescriptor>;
        OpenSubdiv::Far::TopologyDescriptor descriptor;
        descriptor.numVertices = static_cast<int>(cage.vertices.size());
        descriptor.numFaces = static_cast<int>(cage.faceVertexCounts.size());
        descriptor.numVertsPerFace = reinterpret_cast<const int *>(cage.faceVertexCounts.data());
        descriptor.vertIndicesPerFace = reinterpret_cast<const OpenSubdiv::Far::Index *>(cage.faceVertexIndices.data());
        const SubdivisionTags &tags = cage.subdivisionTags;
        descriptor.numCreases = static_cast<int>(tags.creaseSharpness.size());
        descriptor.creaseVertexIndexPairs = reinterpret_cast<const OpenSubdiv::Far::Index *>(tags.creaseVertexPairs.data());
        descriptor.creaseWeights = tags.creaseSharpness.data();
        Sdc::Options options;
        options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER);
        refiner.reset(Factory::Create(descriptor, Factory::Options(Sdc::SCHEME_CATMARK, options)));
        if (!refiner) return;
        OpenSubdiv::Far::TopologyRefiner::AdaptiveOptions adaptive(isolation);
        adaptive.useInfSharpPatch = true;
        refiner->RefineAdaptive(adaptive);
        OpenSubdiv::Far::PatchTableFactory::Options patchOptions(static_cast<unsigned>(isolation));
        patchOptions.SetEndCapType(OpenSubdiv::Far::PatchTableFactory::Options::ENDCAP_GREGORY_BASIS);
        patchOptions.useInfSharpPatch = true;
        table.reset(OpenSubdiv::Far::PatchTableFactory::Create(*refiner, patchOptions));
        map = std::make_unique<OpenSubdiv::Far::PatchMap>(*table);

        const int refined = refiner->GetNumVerticesTotal();
        points.resize(static_cast<size_t>(refined + table->GetNumLocalPoints()));
        for (size_t i = 0; i < cage.vertices.size(); ++i)
            points[i] = {cage.vertices[i].x, cage.vertices[i].y, cage.vertices[i].z};
        const OpenSubdiv::Far::PrimvarRefinerReal<double> primvarRefiner(*refiner);
        Point *src = points.data();
        for (int level = 1; level < refiner->GetNumLevels(); ++level) {
            Point *dst = src + refiner->GetLevel(level - 1).GetNumVertices();
            primvarRefiner.Interpolate(level, src, dst);
            src = dst;
        }
        table->ComputeLocalPointValues(points.data(), points.data() + refined);
    }
    bool Valid() const { return table != nullptr; }

    // Calls f(position, dP/du x dP/dv, weight) at the n x n points of the
    // Gauss-Legendre rule of `n` (1 to 6) on every patch: the cross product's
    // length times the weight sums to the surface's area.
    template <typename F>
    void ForEachSample(int n, F f) const {
        static constexpr double nodes[6][6] = {
            {0.5},
            {0.2113248654051871, 0.7886751345948129},
            {0.1127016653792583, 0.5, 0.8872983346207417},
            {0.0694318442029737, 0.3300094782075719, 0.6699905217924281, 0.9305681557970263},
            {0.0469100770306680, 0.2307653449471585, 0.5, 0.7692346550528415, 0.9530899229693320},
            {0.0337652428984240, 0.1693953067668677, 0.3806904069584015, 0.6193095930415985, 0.8306046932331323,
             0.9662347571015760}};
        static constexpr double weights[6][6] = {
            {1.0},
            {0.5, 0.5},
            {0.2777777777777778, 0.4444444444444444, 0.2777777777777778},
            {0.1739274225687269, 0.3260725774312731, 0.3260725774312731, 0.1739274225687269},
            {0.1184634425280945, 0.2393143352496832, 0.2844444444444444, 0.2393143352496832, 0.1184634425280945},
            {0.0856622461895852, 0.1803807865240693, 0.2339569672863455, 0.2339569672863455, 0.1803807865240693,
             0.0856622461895852}};
        const int rule = std::clamp(n, 1, 6) - 1;
        ForEachPatch([&](const OpenSubdiv::Far::PatchParam &param) {
            // The derivatives come by the parameters of the patch's depth
            // (the face's halved `depth` times); the sub-faces of a face that
            // is no quad count that split among the levels too.
            const double fraction = std::ldexp(1.0, -param.GetDepth());
            for (int si = 0; si <= rule; ++si)
                for (int ti = 0; ti <= rule; ++ti) {
                    Vec3d p, du, dv;
                    if (Evaluate(param, nodes[rule][si], nodes[rule][ti], p, du, dv))
                        f(p, Cross(du, dv), weights[rule][si] * weights[rule][ti] * fraction * fraction);
                }
        });
    }

    // Calls f(position) at the centres of an n x n grid on every patch.
    template <typename F>
    void ForEachPoint(int n, F f) const {
        ForEachPatch([&](const OpenSubdiv::Far::PatchParam &param) {
            for (int si = 0; si < n; ++si)
                for (int ti = 0; ti < n; ++ti) {
                    Vec3d p, du, dv;
                    if (Evaluate(param, (si + 0.5) / n, (ti + 0.5) / n, p, du, dv)) f(p);
                }
        });
    }

    double Area() const {
        double area = 0.0;
        ForEachSample(6, [&](const Vec3d &, const Vec3d &normal, double weight) { area += weight * Length(normal); });
        return area;
    }

private:
    template <typename F>
    void ForEachPatch(F f) const {
        for (int a = 0; a < table->GetNumPatchArrays(); ++a)
            for (int i = 0; i < table->GetNumPatches(a); ++i) f(table->GetPatchParam(a, i));
    }

    // The position and derivatives (by the face's parameters) at (s, t) of
    // the patch's own domain.
    bool Evaluate(const OpenSubdiv::Far::PatchParam &param, double s, double t, Vec3d &p, Vec3d &du, Vec3d &dv) const {
        float u = static_cast<float>(s), v = static_cast<float>(t);
        param.Unnormalize(u, v);
        const OpenSubdiv::Far::PatchTable::PatchHandle *handle = map->FindPatch(param.GetFaceId(), u, v);
        if (!handle) return false;
        float wP[20], wDu[20], wDv[20];
        table->EvaluateBasis(*handle, u, v, wP, wDu, wDv);
        const OpenSubdiv::Far::ConstIndexArray cvs = table->GetPatchVertices(*handle);
        p = du = dv = Vec3d{};
        for (int k = 0; k < cvs.size(); ++k) {
            const Point &c = points[static_cast<size_t>(cvs[k])];
            p = {p.x + wP[k] * c.x, p.y + wP[k] * c.y, p.z + wP[k] * c.z};
            du = {du.x + wDu[k] * c.x, du.y + wDu[k] * c.y, du.z + wDu[k] * c.z};
            dv = {dv.x + wDv[k] * c.x, dv.y + wDv[k] * c.y, dv.z + wDv[k] * c.z};
        }
        return true;
    }

    struct Point {
        double x, y, z;
        void Clear() { x = y = z = 0.0; }
        void AddWithWeight(const Point &p, double w) {
            x += w * p.x;
            y += w * p.y;
            z += w * p.z;
        }
    };
    std::unique_ptr<OpenSubdiv::Far::TopologyRefiner> refiner;
    std::unique_ptr<OpenSubdiv::Far::PatchTable> table;
    std::unique_ptr<OpenSubdiv::Far::PatchMap> map;
    std::vector<Point> points;
};

inline double CatmullClarkLimitArea(const Mesh &cage, int isolation = 8) {
    const CatmullClarkLimit limit(cage, isolation);
    return limit.Valid() ? limit.Area() : -1.0;
}

} // namespace orvane::test
