#pragma once
// What a host says about a mesh's subdivision surface beyond its scheme and
// level: the boundary and face-varying rules, the creasing and triangle rules,
// sharp edges and corners, holes, and which vertex primvars are interpolated
// linearly. These are the features of OpenSubdiv's Sdc options and topology
// descriptor in the core's own terms, so that OpenSubdiv stays out of the
// scene headers. The defaults are the rules the core always refined with, so
// a mesh whose host sets none of this refines as it did before.
//
// Indices are checked when a mesh is refined (MeshSubdivision.cpp): a tag
// that names a vertex or face the mesh does not have is reported and left out.
// Scene files store the tags from version 3 on (and the remote client's scene
// payloads with them); a mesh read from an older file has the defaults.

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

struct SubdivisionTags {
    // How the surface meets the mesh's boundary edges and points.
    enum class Boundary : uint8_t {
        None,         // boundary faces only support their neighbours: no surface of their own
        EdgeOnly,     // boundary edges make a smooth curve the surface ends on
        EdgeAndCorner // the same, sharp at corners (points of two boundary edges and one face)
    };
    // Where face-varying values are interpolated linearly instead of smoothly.
    enum class FaceVaryingLinear : uint8_t { None, CornersOnly, CornersPlus1, CornersPlus2, Boundaries, All };
    // How fractional crease sharpness decays from level to level.
    enum class Creasing : uint8_t { Uniform, Chaikin };
    // The Catmull-Clark rule for the children of triangles.
    enum class TriangleRule : uint8_t { CatmullClark, Smooth };

    Boundary boundary = Boundary::EdgeAndCorner;
    FaceVaryingLinear faceVarying = FaceVaryingLinear::None;
    Creasing creasing = Creasing::Chaikin;
    TriangleRule triangles = TriangleRule::CatmullClark;

    // Sharp edges as pairs of vertex indices (two entries per edge), one
    // sharpness per edge; 10 and above is infinitely sharp.
    std::vector<uint32_t> creaseVertexPairs;
    std::vector<float> creaseSharpness;
    // Sharp vertices, one sharpness each.
    std::vector<uint32_t> cornerVertices;
    std::vector<float> cornerSharpness;
    // Faces that get no surface; they still shape their neighbours.
    std::vector<uint32_t> holes;
    // Vertex primvars interpolated linearly over the refined faces (the
    // "varying" values of USD); every other vertex primvar follows the
    // scheme's smooth rules, as the positions do.
    std::vector<std::string> linearPrimvars;
};

} // namespace orvane
