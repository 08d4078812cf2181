/*
 * Converts what Hydra reports about a mesh's surface into the core's terms, and builds per-face
 * normals from a core mesh's own points and faces. The scheme and the rule tokens go through one
 * lookup that falls back on empty or unknown values, so a bad token costs a warning and not the
 * mesh. Creases are checked as a whole before the first one is written, because their three arrays
 * only make sense together. The functions keep no state between calls; the faceted normals read
 * the mesh's points, faces and handedness, so those must be current when they are made.
 */
#include "HdKsMeshSurface.h"

#include "Internal/Logger.h"

#include <pxr/imaging/pxOsd/tokens.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

PXR_NAMESPACE_USING_DIRECTIVE

using orvane::SubdivisionTags;

namespace {

// The value of `token` among the `choices`; the fallback for an empty token,
// and for an unknown one with a warning naming the attribute and the prim.
template <class T>
T Choose(const TfToken &token, std::initializer_list<std::pair<TfToken, T>> choices, T fallback,
         const char *attribute, const SdfPath &id) {
    // An empty token means nothing was given, so it takes the fallback without a warning.
    if (token.IsEmpty()) return fallback;
    for (const auto &[name, value] : choices)
        if (token == name) return value;
    orvane::logger::warning("HdOrvane: mesh {}: {} \"{}\" is not one of the schema's values; the schema's fallback "
                            "is used",
                            id.GetString(), attribute, token.GetString());
    return fallback;
}

// USD gives creases as runs of points (creaseLengths points each, laid out
// in creaseIndices) with one sharpness per run or one per edge.
void AddCreases(const PxOsdSubdivTags &tags, const SdfPath &id, SubdivisionTags &out) {
    const VtIntArray &lengths = tags.GetCreaseLengths();
    const VtIntArray &indices = tags.GetCreaseIndices();
    const VtFloatArray &sharpness = tags.GetCreaseWeights();
    // Only a mesh with neither lengths nor indices has no creases; if just one of the two is
    // empty, the checks below report it.
    if (lengths.empty() && indices.empty()) return;
    size_t points = 0, edges = 0;
    bool valid = true;
    for (int length : lengths) {
        valid = valid && length >= 2;
        // A negative length cast to size_t would become a huge count, so only positive ones are
        // summed; the flag above has already marked the tags invalid.
        if (length > 0) {
            points += static_cast<size_t>(length);
            edges += static_cast<size_t>(length) - 1;
        }
    }
    // Both can hold at once, when each crease has two points and so one edge; crease and edge
    // numbers then agree, and either reading gives the same values.
    const bool perCrease = sharpness.size() == lengths.size();
    const bool perEdge = sharpness.size() == edges;
    if (!valid || points != indices.size() || (!perCrease && !perEdge)) {
        orvane::logger::warning("HdOrvane: mesh {}: its {} creases (creaseLengths, each at least 2) name {} points, "
                                "creaseIndices holds {} and creaseSharpnesses {} values (one per crease or one per "
                                "edge, {}); the creases are left out",
                                id.GetString(), lengths.size(), points, indices.size(), sharpness.size(), edges);
        // Nothing has been written to the output yet, so a rejected set leaves no partial creases
        // behind.
        return;
    }
    out.creaseVertexPairs.reserve(2 * edges);
    out.creaseSharpness.reserve(edges);
    // With lengths {3, 2} and indices {0, 1, 2, 5, 6} the pairs are (0,1), (1,2) and (5,6): 2 and
    // 5 are not joined, since each run starts at its own offset. The edge counter runs on across
    // creases, so per-edge sharpness is read in that same order.
    size_t first = 0, edge = 0;
    for (size_t crease = 0; crease < lengths.size(); ++crease) {
        const size_t length = static_cast<size_t>(lengths[crease]);
        for (size_t k = 0; k + 1 < length; ++k, ++edge) {
            out.creaseVertexPairs.push_back(static_cast<uint32_t>(indices[first + k]));
            out.creaseVertexPairs.push_back(static_cast<uint32_t>(indices[first + k + 1]));
            out.creaseSharpness.push_back(perCrease ? sharpness[crease] : sharpness[edge]);
        }
        first += length;
    }
}

} // namespace

namespace HdKsMeshSurface {

int32_t SchemeOf(const TfToken &scheme, const SdfPath &id) {
    const auto &t = *PxOsdOpenSubdivTokens;
    return Choose<int32_t>(scheme, {{t.none, 0}, {t.catmullClark, 1}, {t.loop, 2}, {t.bilinear, 3}}, 1,
                           "subdivisionScheme", id);
}

SubdivisionTags TagsOf(const PxOsdSubdivTags &tags, const VtIntArray &holes, const SdfPath &id) {
    const auto &t = *PxOsdOpenSubdivTokens;
    using Boundary = SubdivisionTags::Boundary;
    using FaceVarying = SubdivisionTags::FaceVaryingLinear;
    SubdivisionTags out;
    out.boundary = Choose(tags.GetVertexInterpolationRule(),
                          {{t.none, Boundary::None}, {t.edgeOnly, Boundary::EdgeOnly},
                           {t.edgeAndCorner, Boundary::EdgeAndCorner}},
                          Boundary::EdgeAndCorner, "interpolateBoundary", id);
    out.faceVarying = Choose(tags.GetFaceVaryingInterpolationRule(),
                             {{t.none, FaceVarying::None}, {t.cornersOnly, FaceVarying::CornersOnly},
                              {t.cornersPlus1, FaceVarying::CornersPlus1}, {t.cornersPlus2, FaceVarying::CornersPlus2},
                              {t.boundaries, FaceVarying::Boundaries}, {t.all, FaceVarying::All}},
                             FaceVarying::CornersPlus1, "faceVaryingLinearInterpolation", id);
    // The schema has no creasing method; OpenSubdiv's and USD's default is
    // uniform.
    out.creasing = Choose(tags.GetCreaseMethod(),
                          {{t.uniform, SubdivisionTags::Creasing::Uniform}, {t.chaikin, SubdivisionTags::Creasing::Chaikin}},
                          SubdivisionTags::Creasing::Uniform, "the crease method", id);
    out.triangles = Choose(tags.GetTriangleSubdivision(),
                           {{t.catmullClark, SubdivisionTags::TriangleRule::CatmullClark},
                            {t.smooth, SubdivisionTags::TriangleRule::Smooth}},
                           SubdivisionTags::TriangleRule::CatmullClark, "triangleSubdivisionRule", id);
    AddCreases(tags, id, out);
    for (int corner : tags.GetCornerIndices()) out.cornerVertices.push_back(static_cast<uint32_t>(corner));
    out.cornerSharpness.assign(tags.GetCornerWeights().begin(), tags.GetCornerWeights().end());
    for (int hole : holes) out.holes.push_back(static_cast<uint32_t>(hole));
    return out;
}

orvane::Primvar FacetedNormals(const orvane::Mesh &mesh) {
    using orvane::compute::float3;
    const size_t faces = mesh.faceVertexCounts.size();
    // The primvar holds one value per face, and the indices added below map each corner to its
    // face's value.
    orvane::Primvar normals(orvane::PrimvarVaryingType::FaceVarying, orvane::PrimvarDataType::Float3,
                            static_cast<uint32_t>(faces));
    normals.indices.reserve(mesh.faceVertexIndices.size());
    float3 *out = normals.Elements<float3>();
    const float sign = mesh.leftHanded ? -1.0f : 1.0f;
    size_t corner = 0;
    for (size_t f = 0; f < faces; ++f) {
        const uint32_t n = mesh.faceVertexCounts[f];
        // Relative to the first corner, so that a face far from the origin
        // keeps its precision.
        float3 sum{0.0f};
        // Tested before the mesh's arrays are read: the face's corners must lie within the index
        // array and its first corner must name an existing vertex. Otherwise the sum stays zero
        // and the face gets +z.
        const bool whole = n > 0 && corner + n <= mesh.faceVertexIndices.size() &&
                           mesh.faceVertexIndices[corner] < mesh.vertices.size();
        // Fans the face from its first corner: four corners give the triangles (0,1,2) and
        // (0,2,3), fewer than three give none.
        for (uint32_t k = 1; whole && k + 1 < n; ++k) {
            const uint32_t a = mesh.faceVertexIndices[corner + k], b = mesh.faceVertexIndices[corner + k + 1];
            // Drops just the triangle that names a missing vertex; the face's other triangles
            // still count.
            if (a >= mesh.vertices.size() || b >= mesh.vertices.size()) continue;
            const float3 &origin = mesh.vertices[mesh.faceVertexIndices[corner]];
            sum += orvane::compute::cross(mesh.vertices[a] - origin, mesh.vertices[b] - origin);
        }
        const float length = orvane::compute::length(sum);
        out[f] = length > 0.0f && std::isfinite(length) ? sign * sum / length : float3{0.0f, 0.0f, 1.0f};
        // One index for each corner the face has among the mesh's: a count
        // past them (a negative one reads as four billion) adds no more.
        const size_t corners = mesh.faceVertexIndices.size();
        normals.indices.insert(normals.indices.end(), corner < corners ? std::min<size_t>(n, corners - corner) : 0,
                               static_cast<uint32_t>(f));
        // Advances by the full count even for a face that was not whole, so once a count runs past
        // the end, the later faces get +z and no indices.
        corner += n;
    }
    return normals;
}

} // namespace HdKsMeshSurface
