// Uniform and adaptive subdivision of meshes (OpenSubdiv Far/Sdc). Uniform
// refinement follows the mesh's scheme (Catmull-Clark, Loop or bilinear) and
// its subdivision tags (boundary, face-varying, creasing and triangle rules,
// creases, corners, holes, linear primvars); the faces of holes are left out
// of the refined mesh with their per-face and per-corner values. Adaptive
// refinement is Catmull-Clark with the core's fixed rules and no tags.
//
// Both paths first check the topology the refiner would otherwise trust
// blindly (validation is off for speed): corner counts must add up to the index
// list, every index must name a vertex, and faces with fewer than 3 corners are
// dropped together with their per-face and per-corner primvar values. Uniform
// levels are capped at 15 (the refiner keeps four bits of the level), further
// so that the refined mesh stays within 2^30 face corners, the most the device
// build accepts per scene, and then to what the subdivision budget allows
// (MeshSubdivisionBudget.cpp): a damaged or careless level must not take the
// machine's memory. Adaptive isolation is capped at 10, and its dicing grid
// is kept within the same corner limit and budget.

#include "Scene/MeshSubdivision.h"

#include "Internal/Logger.h"

#include <opensubdiv/far/patchMap.h>
#include <opensubdiv/far/patchTable.h>
#include <opensubdiv/far/patchTableFactory.h>
#include <opensubdiv/far/ptexIndices.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace Far = OpenSubdiv::Far;
namespace Sdc = OpenSubdiv::Sdc;
using orvane::Mesh;
using orvane::Primvar;
using orvane::PrimvarDataType;
using orvane::PrimvarVaryingType;
using orvane::compute::float2;
using orvane::compute::float3;
using orvane::compute::float4;
namespace logger = orvane::logger;

namespace {

constexpr int kMaxRefinementLevel = Mesh::kMaxSubdivisionLevel;
// Patches locate themselves in their ptex face with 10-bit parameters, so
// adaptive isolation goes no deeper than 10 levels (deeper patches overflow
// them and the patch map walks out of its tree).
constexpr int kMaxIsolationLevel = 10;
// SubdivisionLevelFor shifts this limit right by two bits per level, which works because it is a
// power of four. At level 15 the shift leaves exactly 1.
constexpr uint64_t kMaxRefinedCorners = uint64_t(1) << 30;

using RefinerFactory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;

// OpenSubdiv prints its complaints with printf unless told otherwise.
void RouteOpenSubdivMessages() {
    // The callbacks are global to OpenSubdiv, so they are installed once per process, however many
    // meshes are refined and from whichever thread. Both entry points call this before they create
    // a refiner, so that the reason for a failed creation reaches the log.
    static std::once_flag once;
    std::call_once(once, [] {
        Far::SetErrorCallback([](Far::ErrorType, const char *message) { logger::warning("OpenSubdiv: {}", message); });
        Far::SetWarningCallback([](const char *message) { logger::warning("OpenSubdiv: {}", message); });
    });
}

// Rules for SubdivideAdaptively, which does not look at the mesh's scheme or tags; the uniform
// path takes its options from SurfaceOptions instead.
RefinerFactory::Options RefinerOptions() {
    Sdc::Options options;
    options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER);
    options.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_NONE);
    options.SetCreasingMethod(Sdc::Options::CREASE_CHAIKIN);
    options.SetTriangleSubdivision(Sdc::Options::TRI_SUB_CATMARK);
    RefinerFactory::Options factoryOptions(Sdc::SCHEME_CATMARK, options);
    factoryOptions.validateFullTopology = false;
    return factoryOptions;
}

// The descriptor holds raw pointers into the mesh's count and index arrays, so those must not be
// resized or swapped while it is in use. The casts from uint32_t to int rely on PrepareTopology
// having refused vertex and corner counts above INT32_MAX and indices past the vertices.
Far::TopologyDescriptor Describe(const Mesh &mesh) {
    Far::TopologyDescriptor descriptor;
    descriptor.numVertices = static_cast<int>(mesh.vertices.size());
    descriptor.numFaces = static_cast<int>(mesh.faceVertexCounts.size());
    descriptor.numVertsPerFace = reinterpret_cast<const int *>(mesh.faceVertexCounts.data());
    descriptor.vertIndicesPerFace = reinterpret_cast<const Far::Index *>(mesh.faceVertexIndices.data());
    // With false, the refiner takes the corners in the order given and the refined faces keep that
    // order. The mesh's leftHanded flag therefore goes on describing them unchanged.
    descriptor.isLeftHanded = false;
    return descriptor;
}

// ---- conversions between primvar elements and interpolation elements ----------

template <typename T>
constexpr int kComponents = 1;
// The primary template's 1 covers float. float3 has to say 3 here, as sizeof(float3) may include
// padding that must not be read as a component.
template <>
constexpr int kComponents<float2> = 2;
template <>
constexpr int kComponents<float3> = 3;
template <>
constexpr int kComponents<float4> = 4;

// These overloads tie an interpolation element to a run of floats. The caller passes an array of
// four, so the Vertex overload can read f[3] even for a float3 source, where LoadElement has left
// it 0.
void FromFloats(const float *f, FVarFloat &e) { e.value = f[0]; }
void FromFloats(const float *f, FVarVertexUV &e) { e = {f[0], f[1]}; }
void FromFloats(const float *f, Vertex &e) { e = {f[0], f[1], f[2], f[3]}; }
void ToFloats(const FVarFloat &e, float *f) { f[0] = e.value; }
void ToFloats(const FVarVertexUV &e, float *f) { f[0] = e.u; f[1] = e.v; }
void ToFloats(const Vertex &e, float *f) { f[0] = e.x; f[1] = e.y; f[2] = e.z; f[3] = e.w; }

// Components the element does not hold read as 0 (the padding of a float3
// among them).
template <typename T, typename Element>
Element LoadElement(const uint8_t *bytes) {
    // The values are copied out with memcpy because the primvar stores plain bytes. Only the real
    // components of T are copied; the rest of f stays 0.
    float f[4] = {};
    std::memcpy(f, bytes, sizeof(float) * kComponents<T>);
    Element e;
    FromFloats(f, e);
    return e;
}

template <typename T, typename Element>
void StoreElement(const Element &e, uint8_t *bytes) {
    // The second array drops what T does not hold: for float3, the interpolated w in f[3] is not
    // copied to out, so the padding is written as 0. The final memcpy takes sizeof(T) bytes, hence
    // T may be no larger than four floats.
    float f[4] = {}, out[4] = {};
    ToFloats(e, f);
    std::copy(f, f + kComponents<T>, out);
    std::memcpy(bytes, out, sizeof(T));
}

// Elements that are both announced and present.
size_t UsableCount(const Primvar &primvar) {
    // With 8-byte elements, 10 announced values and 64 bytes of data, the result is 8. A type
    // without a size gives 0 instead of a division by zero.
    const size_t size = primvar.ElementSize();
    return size == 0 ? 0 : std::min<size_t>(primvar.numElements, primvar.data.size() / size);
}

// Base values copied into the start of an interpolation buffer.
template <typename T, typename Element>
void LoadBase(const Primvar &primvar, size_t count, std::vector<Element> &buffer) {
    // If 6 values are wanted and 4 are usable, elements 0 to 3 are loaded and 4 and 5 are cleared.
    // Nothing is read past the primvar's data, and no base element is left unset before
    // interpolation spreads it to finer levels. The buffer must hold at least count elements.
    const size_t usable = std::min(count, UsableCount(primvar));
    for (size_t i = 0; i < count; ++i) {
        if (i < usable) buffer[i] = LoadElement<T, Element>(primvar.data.data() + i * sizeof(T));
        else buffer[i].Clear();
    }
}

// Refines a buffer whose first part holds the base level's values through every
// level of the refiner; returns the offset of the last level's values.
template <typename Element, typename Count, typename Step>
size_t InterpolateLevels(const Far::TopologyRefiner &refiner, std::vector<Element> &buffer, Count count, Step step) {
    // The buffer holds the levels one after another, and each step reads one level and writes the
    // next. For the vertices of a single quad refined to level 2 the levels hold 4, 9 and 25
    // values: step 1 reads at 0 and writes at 4, step 2 reads at 4 and writes at 13, and 13 is
    // returned. The buffer must be sized for the sum, here 38, and count must count the same kind
    // of item the step interpolates. A refiner with just its base level returns 0.
    size_t offset = 0;
    for (int level = 1; level < refiner.GetNumLevels(); ++level) {
        const size_t next = offset + count(refiner.GetLevel(level - 1));
        step(level, buffer.data() + offset, buffer.data() + next);
        offset = next;
    }
    return offset;
}

// A face-varying primvar describes one value per corner: through `indices` (all
// below the number of values) or, unindexed, one value per corner in order.
bool FaceVaryingMatches(const Primvar &primvar, size_t corners) {
    // Usable values are counted rather than announced ones, so a list cut short fails here instead
    // of being read past its end. Without indices the match must be exact: 20 values for 24
    // corners fail. With indices the values may be shared, as when a cube's 24 corners point into
    // 14 values, but each index must name a usable one.
    const size_t values = UsableCount(primvar);
    if (primvar.indices.empty()) return values == corners;
    if (primvar.indices.size() != corners) return false;
    return std::all_of(primvar.indices.begin(), primvar.indices.end(), [&](uint32_t i) { return i < values; });
}

// OpenSubdiv takes face-varying values through indices, so an unindexed list gets 0, 1, 2 and so
// on. Corners then share no value, which makes the refiner treat the edges between faces as seams
// in that channel. Existing indices are kept.
void GiveIdentityIndices(Primvar &primvar) {
    if (!primvar.indices.empty()) return;
    primvar.indices.resize(primvar.numElements);
    for (uint32_t i = 0; i < primvar.numElements; ++i) primvar.indices[i] = i;
}

// Checks the topology and drops faces of fewer than 3 corners, with their
// values in Uniform and FaceVarying primvars. False (logged) when the mesh
// cannot be refined at all.
bool PrepareTopology(Mesh &mesh) {
    // The sum is 64 bits wide, so damaged counts cannot wrap around in 32 bits and match the index
    // list by accident. The slicing of the index list further down depends on this equality.
    uint64_t corners = 0;
    for (uint32_t c : mesh.faceVertexCounts) corners += c;
    if (corners != mesh.faceVertexIndices.size()) {
        logger::error("Mesh '{}': the face corner counts add up to {} but there are {} face vertex indices; "
                      "not subdivided",
                      mesh.id, corners, mesh.faceVertexIndices.size());
        return false;
    }
    // OpenSubdiv counts and indexes with signed 32-bit integers, and Describe casts to them.
    if (mesh.vertices.size() > static_cast<size_t>(INT32_MAX) || corners > static_cast<uint64_t>(INT32_MAX)) {
        logger::error("Mesh '{}' is too large to subdivide ({} vertices, {} face corners)", mesh.id,
                      mesh.vertices.size(), corners);
        return false;
    }
    for (uint32_t index : mesh.faceVertexIndices) {
        if (index >= mesh.vertices.size()) {
            logger::error("Mesh '{}': face vertex index {} is out of range ({} vertices); not subdivided", mesh.id,
                          index, mesh.vertices.size());
            return false;
        }
    }

    // From here on, faces and keep describe the old face list. The passes below all work from
    // them, so values, indices and holes are dropped by the same decision.
    const size_t faces = mesh.faceVertexCounts.size();
    std::vector<bool> keep(faces);
    size_t dropped = 0;
    for (size_t f = 0; f < faces; ++f) {
        keep[f] = mesh.faceVertexCounts[f] >= 3;
        if (!keep[f]) ++dropped;
    }
    // The common case returns before anything is copied or rewritten.
    if (dropped == 0) return true;
    logger::warning("Mesh '{}': {} faces with fewer than 3 corners are dropped before subdivision", mesh.id, dropped);

    // Corner ranges of the old faces, for the per-corner lists.
    std::vector<uint32_t> newCounts, newIndices;
    // One flag for each old corner, laid out like the old index list. With corner counts 4, 2, 3
    // and the middle face dropped, it reads four true, two false, three true.
    std::vector<bool> keepCorner;
    keepCorner.reserve(corners);
    for (size_t f = 0, corner = 0; f < faces; ++f) {
        const uint32_t c = mesh.faceVertexCounts[f];
        if (keep[f]) {
            newCounts.push_back(c);
            newIndices.insert(newIndices.end(), mesh.faceVertexIndices.begin() + corner,
                              mesh.faceVertexIndices.begin() + corner + c);
        }
        keepCorner.insert(keepCorner.end(), c, keep[f]);
        corner += c;
    }
    // Rebuilds a byte array from the elements the predicate keeps and returns how many are left.
    // The callers pass UsableCount as count, which keeps the byte ranges inside data; bytes after
    // the last usable element are discarded.
    const auto filter = [](std::vector<uint8_t> &data, size_t elementSize, size_t count, auto kept) {
        std::vector<uint8_t> out;
        out.reserve(data.size());
        size_t written = 0;
        for (size_t i = 0; i < count; ++i) {
            if (!kept(i)) continue;
            out.insert(out.end(), data.begin() + i * elementSize, data.begin() + (i + 1) * elementSize);
            ++written;
        }
        data.swap(out);
        return static_cast<uint32_t>(written);
    };
    for (auto &[name, primvar] : mesh.primvars) {
        const size_t size = primvar.ElementSize();
        const size_t usable = UsableCount(primvar);
        if (primvar.varyingType == PrimvarVaryingType::Uniform && size > 0) {
            // The list may be shorter or longer than the face list. Values past the last face
            // belong to no face, so keep is not asked about them and they stay at the end; testing
            // i against faces first is what keeps the lookup in range.
            primvar.numElements = filter(primvar.data, size, usable, [&](size_t i) { return i >= faces || keep[i]; });
        } else if (primvar.varyingType == PrimvarVaryingType::FaceVarying) {
            // An indexed primvar loses just the indices of the dropped corners. Its values stay,
            // since other corners may share them and the remaining indices still refer to their
            // positions.
            if (primvar.indices.size() == corners) {
                std::vector<uint32_t> indices;
                for (size_t i = 0; i < corners; ++i)
                    if (keepCorner[i]) indices.push_back(primvar.indices[i]);
                // Without indices the value itself belongs to the corner, so the data is filtered.
                // A primvar that fits neither form is left alone here and fails FaceVaryingMatches
                // later.
                primvar.indices.swap(indices);
            } else if (primvar.indices.empty() && usable == corners && size > 0) {
                primvar.numElements = filter(primvar.data, size, usable, [&](size_t i) { return keepCorner[i]; });
            }
        }
    }
    // Holes name faces by their index, which the dropped faces shift.
    std::vector<uint32_t> newIndex(faces, UINT32_MAX);
    // Kept faces are numbered in order and dropped ones stay UINT32_MAX. If face 1 of 4 is
    // dropped, the map is 0, UINT32_MAX, 1, 2, so holes 1 and 2 become the single hole 1.
    for (size_t f = 0, next = 0; f < faces; ++f)
        if (keep[f]) newIndex[f] = static_cast<uint32_t>(next++);
    std::vector<uint32_t> holes;
    // An index past the old faces is passed through unchanged. It is still out of range for the
    // new, shorter list, so the check in PrepareTags catches it.
    for (uint32_t hole : mesh.subdivisionTags.holes)
        if (hole >= faces) holes.push_back(hole); // PrepareTags reports it
        else if (newIndex[hole] != UINT32_MAX) holes.push_back(newIndex[hole]);
    mesh.subdivisionTags.holes.swap(holes);
    mesh.faceVertexCounts.swap(newCounts);
    mesh.faceVertexIndices.swap(newIndices);
    return true;
}

// ---- the surface a host describes ------------------------------------------------

Sdc::SchemeType SchemeOf(const Mesh &mesh) {
    // The result decides more than smoothing: Loop accepts triangles only, so creation of the
    // refiner can fail for this scheme where the other two would succeed.
    switch (mesh.subdivisionScheme) {
    case 2: return Sdc::SCHEME_LOOP;
    case 3: return Sdc::SCHEME_BILINEAR;
    default: return Sdc::SCHEME_CATMARK;
    }
}

const char *SchemeName(Sdc::SchemeType scheme) {
    switch (scheme) {
    case Sdc::SCHEME_LOOP: return "Loop";
    case Sdc::SCHEME_BILINEAR: return "bilinear";
    default: return "Catmull-Clark";
    }
}

// The scheme and rules of the mesh's tags, for uniform refinement.
RefinerFactory::Options SurfaceOptions(const Mesh &mesh) {
    using Tags = orvane::SubdivisionTags;
    const Tags &tags = mesh.subdivisionTags;
    // The default branches give a tag value outside the named cases a defined rule: edges and
    // corners sharp for the boundary, no linear regions for face-varying data. These are also the
    // values RefinerOptions sets.
    Sdc::Options options;
    switch (tags.boundary) {
    case Tags::Boundary::None: options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_NONE); break;
    case Tags::Boundary::EdgeOnly: options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY); break;
    default: options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER); break;
    }
    switch (tags.faceVarying) {
    case Tags::FaceVaryingLinear::CornersOnly: options.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_CORNERS_ONLY); break;
    case Tags::FaceVaryingLinear::CornersPlus1: options.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_CORNERS_PLUS1); break;
    case Tags::FaceVaryingLinear::CornersPlus2: options.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_CORNERS_PLUS2); break;
    case Tags::FaceVaryingLinear::Boundaries: options.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_BOUNDARIES); break;
    case Tags::FaceVaryingLinear::All: options.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_ALL); break;
    default: options.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_NONE); break;
    }
    options.SetCreasingMethod(tags.creasing == Tags::Creasing::Uniform ? Sdc::Options::CREASE_UNIFORM
                                                                        : Sdc::Options::CREASE_CHAIKIN);
    options.SetTriangleSubdivision(tags.triangles == Tags::TriangleRule::Smooth ? Sdc::Options::TRI_SUB_SMOOTH
                                                                                : Sdc::Options::TRI_SUB_CATMARK);
    // These options serve the refiner of the vertices and, passed on in pieces, the extra refiner
    // of each face-varying primvar. Validation is off, so the checks of PrepareTopology and
    // PrepareTags have to come before the refiner is created.
    RefinerFactory::Options factoryOptions(SchemeOf(mesh), options);
    factoryOptions.validateFullTopology = false;
    return factoryOptions;
}

// The finite test rejects NaN and infinity. There is no upper bound, as OpenSubdiv takes sharpness
// of 10 and more as infinitely sharp.
bool UsableSharpness(float sharpness) { return std::isfinite(sharpness) && sharpness >= 0.0f; }

// Keeps the sharp elements (`width` vertex indices and one sharpness each:
// 2 for a crease edge, 1 for a corner) whose vertices exist and differ and
// whose sharpness is usable, with a warning naming the mesh for the others;
// all are left out when indices and sharpness values do not pair up.
void KeepUsableSharpness(const Mesh &mesh, const char *what, size_t width, std::vector<uint32_t> &indices,
                         std::vector<float> &sharpness) {
    const size_t vertices = mesh.vertices.size();
    // Three crease edges need 2 * 3 = 6 vertex indices with 3 sharpness values. With 5 indices
    // there is no telling which value belongs to which pair, so the whole list is emptied instead
    // of guessed at.
    if (indices.size() != width * sharpness.size()) {
        logger::warning("Mesh '{}': {} vertex indices of {} and {} sharpness values do not pair up ({} indices to "
                        "a value); they are left out",
                        mesh.id, indices.size(), what, sharpness.size(), width);
        indices.clear();
        sharpness.clear();
        return;
    }
    std::vector<uint32_t> keptIndices;
    std::vector<float> keptSharpness;
    for (size_t e = 0; e < sharpness.size(); ++e) {
        const uint32_t *element = indices.data() + width * e;
        bool usable = UsableSharpness(sharpness[e]);
        // The range test holds for each index; the comparison with element[0] starts at k = 1, so
        // it matters for creases alone. With 8 vertices, the pair (4, 4) fails as an edge of one
        // vertex, (2, 9) fails on range, and the single corner (4) passes.
        for (size_t k = 0; k < width; ++k) usable = usable && element[k] < vertices && (k == 0 || element[k] != element[0]);
        if (!usable) continue;
        // Indices and sharpness are appended together, so the two lists still pair up after the
        // swap. DescribeSurface relies on that when it takes the crease and corner counts from the
        // sharpness lists.
        keptIndices.insert(keptIndices.end(), element, element + width);
        keptSharpness.push_back(sharpness[e]);
    }
    if (keptSharpness.size() != sharpness.size())
        logger::warning("Mesh '{}': {} of {} {} name a vertex the mesh does not have (of {}) or have no usable "
                        "sharpness; they are left out",
                        mesh.id, sharpness.size() - keptSharpness.size(), sharpness.size(), what, vertices);
    indices.swap(keptIndices);
    sharpness.swap(keptSharpness);
}

// Leaves out, with a warning naming the mesh, the tags the refiner would read
// past its arrays on (validation is off): creases and corners of vertices the
// mesh does not have, sharpness lists of the wrong length, negative or
// non-finite sharpness, holes past the faces.
void PrepareTags(Mesh &mesh) {
    // Must run after PrepareTopology, because holes are compared with the face count that remains
    // once short faces are gone. It must also run before DescribeSurface, since the swaps here
    // replace the arrays the descriptor points to.
    orvane::SubdivisionTags &tags = mesh.subdivisionTags;
    const size_t faces = mesh.faceVertexCounts.size();
    KeepUsableSharpness(mesh, "crease edges", 2, tags.creaseVertexPairs, tags.creaseSharpness);
    KeepUsableSharpness(mesh, "corners", 1, tags.cornerVertices, tags.cornerSharpness);
    const size_t holes = tags.holes.size();
    std::erase_if(tags.holes, [&](uint32_t face) { return face >= faces; });
    if (tags.holes.size() != holes)
        logger::warning("Mesh '{}': {} hole indices name a face the mesh does not have (of {}); they are left out",
                        mesh.id, holes - tags.holes.size(), faces);
}

// The topology with the checked tags of PrepareTags; it points into the mesh.
Far::TopologyDescriptor DescribeSurface(const Mesh &mesh) {
    // The tag pointers carry the same lifetime rule as those from Describe. The counts come from
    // the sharpness lists, and the crease index list is read as two entries per crease.
    Far::TopologyDescriptor descriptor = Describe(mesh);
    const orvane::SubdivisionTags &tags = mesh.subdivisionTags;
    descriptor.numCreases = static_cast<int>(tags.creaseSharpness.size());
    descriptor.creaseVertexIndexPairs = reinterpret_cast<const Far::Index *>(tags.creaseVertexPairs.data());
    descriptor.creaseWeights = tags.creaseSharpness.data();
    descriptor.numCorners = static_cast<int>(tags.cornerSharpness.size());
    descriptor.cornerVertexIndices = reinterpret_cast<const Far::Index *>(tags.cornerVertices.data());
    descriptor.cornerWeights = tags.cornerSharpness.data();
    descriptor.numHoles = static_cast<int>(tags.holes.size());
    descriptor.holeIndices = reinterpret_cast<const Far::Index *>(tags.holes.data());
    return descriptor;
}

// What the refiner made of the cage that the host may not expect: crease
// edges between vertices that share no edge (they sharpen nothing), and
// edges or vertices that are not manifold (more than two faces at an edge,
// faces that disagree on its direction, a vertex where separate fans of
// faces meet), along which OpenSubdiv keeps the surface infinitely sharp.
void ReportTopology(const Mesh &mesh, const Far::TopologyRefiner &refiner) {
    // Only the base level is read, so the messages count elements of the cage and not of the
    // refined mesh. The crease vertices must already be in range, which PrepareTags sees to; the
    // mesh is not changed.
    const Far::TopologyLevel &base = refiner.GetLevel(0);
    const std::vector<uint32_t> &pairs = mesh.subdivisionTags.creaseVertexPairs;
    size_t missing = 0;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (base.FindEdge(static_cast<Far::Index>(pairs[i]), static_cast<Far::Index>(pairs[i + 1])) ==
            Far::INDEX_INVALID)
            ++missing;
    if (missing > 0)
        logger::warning("Mesh '{}': {} of {} crease edges join vertices that share no edge; they sharpen nothing",
                        mesh.id, missing, pairs.size() / 2);
    size_t edges = 0, vertices = 0;
    // The predicate is summed as 0 or 1, so a single warning gives the totals instead of one line
    // per edge or vertex.
    for (Far::Index e = 0; e < base.GetNumEdges(); ++e) edges += base.IsEdgeNonManifold(e) ? 1 : 0;
    for (Far::Index v = 0; v < base.GetNumVertices(); ++v) vertices += base.IsVertexNonManifold(v) ? 1 : 0;
    if (edges + vertices > 0)
        logger::warning("Mesh '{}': {} edges and {} vertices are not manifold; the surface is kept sharp along them",
                        mesh.id, edges, vertices);
}

// The level to refine to: the request clamped to 15, lowered to stay within
// 2^30 face corners and then to what the subdivision budget allows for the
// refinement and its use, with a warning naming the mesh, the asked level and
// the level used when it differs.
int EffectiveLevel(const Mesh &mesh, const Mesh::RefinedUseCost &use) {
    // Three levels are kept apart so that the warning can name the limit that applied. A cube of
    // 24 corners asking for 20 has clamped = 15 and fitting = 12. If the budget admits 12, the
    // corner warning is logged; if it admits 9, the budget warning is logged and quotes the cost
    // of level 10. A negative request becomes 0 without a warning.
    const int asked = mesh.subdivisionLevel;
    const int clamped = std::clamp(asked, 0, kMaxRefinementLevel);
    const int fitting = Mesh::SubdivisionLevelFor(asked, mesh.faceVertexIndices.size());
    const uint64_t budget = Mesh::SubdivisionBudget();
    int level = fitting;
    while (level > 0 && mesh.EstimateSubdivisionBytes(level, use) > budget) --level;

    // The budget is tested first because it is the last limit applied: when it lowered the level,
    // it is the one that decided the result, even if the corner limit had already cut the request.
    if (level < fitting) {
        // The first level that does not fit tells the user how far off it is.
        const uint64_t needed = mesh.EstimateSubdivisionBytes(level + 1, use);
        if (level == 0)
            logger::warning("Mesh '{}': subdivision level {} not applied: even level 1 would take about {} bytes, "
                            "above the subdivision budget of {} bytes; the mesh is rendered unsubdivided",
                            mesh.id, asked, needed, budget);
        else
            logger::warning("Mesh '{}': subdivision level {} lowered to level {}: level {} would take about {} bytes, "
                            "above the subdivision budget of {} bytes",
                            mesh.id, asked, level, level + 1, needed, budget);
    } else if (level < clamped) {
        logger::warning("Mesh '{}': subdivision level {} would exceed {} face corners; using level {}", mesh.id, asked,
                        kMaxRefinedCorners, level);
    } else if (asked > kMaxRefinementLevel) {
        logger::warning("Mesh '{}': subdivision level {} is above {}; using {}", mesh.id, asked, kMaxRefinementLevel,
                        kMaxRefinementLevel);
    }
    return level;
}

} // namespace

// ---- primvar refinement ---------------------------------------------------------

template <typename T>
void SubdivideFaceUniformPrimvar(const std::vector<uint32_t> &baseFaces, Primvar &primvar) {
    // baseFaces gives the source face of each refined face, in output order, so refinement comes
    // down to a gather. A quad and a triangle at level 1 give 0,0,0,0,1,1,1, and the values 5 and
    // 9 become 5,5,5,5,9,9,9. Values are copied and not blended, which keeps integer ids intact.
    constexpr size_t size = sizeof(T);
    const size_t usable = UsableCount(primvar);
    // Sized up front: growing by doubling would take up to twice the memory
    // the subdivision budget planned for.
    std::vector<uint8_t> out(baseFaces.size() * size, 0);
    // A base face without a usable value leaves its refined faces at the zeros the buffer was
    // created with.
    for (size_t i = 0; i < baseFaces.size(); ++i)
        if (baseFaces[i] < usable) std::memcpy(out.data() + i * size, primvar.data.data() + baseFaces[i] * size, size);
    primvar.data.swap(out);
    primvar.numElements = static_cast<uint32_t>(baseFaces.size());
}

// Refines one face-varying primvar with a refiner of its own, built from the caller's descriptor
// plus one channel. Cage, creases, holes, scheme and level are those of the vertex refiner, so the
// refined faces come out in the same order and the values line up with the new corners. On a
// mismatch or a failed creation it returns without refined values.
template <typename T, typename Element>
void SubdivideFaceVaryingPrimvar(unsigned level, Primvar &primvar, Far::TopologyDescriptor &descriptor,
                                 Sdc::SchemeType scheme, const Sdc::Options &options) {
    if (primvar.varyingType != PrimvarVaryingType::FaceVarying) return;
    // Indices come before the check because the channel needs one index per corner. For an
    // unindexed list the check then compares the length of the new index list with the number of
    // corners.
    GiveIdentityIndices(primvar);
    size_t corners = 0;
    for (int f = 0; f < descriptor.numFaces; ++f) corners += static_cast<size_t>(descriptor.numVertsPerFace[f]);
    if (!FaceVaryingMatches(primvar, corners)) {
        logger::warning("A face-varying primvar with {} values and {} indices does not match the {} face corners "
                        "of its mesh; it is not subdivided",
                        primvar.numElements, primvar.indices.size(), corners);
        return;
    }
    // Read after the match has succeeded, so the indices handed to the refiner are all below this
    // number.
    const size_t values = UsableCount(primvar);

    Far::TopologyDescriptor::FVarChannel channel;
    channel.numValues = static_cast<int>(values);
    channel.valueIndices = reinterpret_cast<const Far::Index *>(primvar.indices.data());
    // The descriptor belongs to the caller and is used again for the next primvar, while channel
    // is a local. It is detached right after Create, before the null check can return, since
    // otherwise the caller would be left with a pointer to a dead local.
    descriptor.numFVarChannels = 1;
    descriptor.fvarChannels = &channel;
    RefinerFactory::Options factoryOptions(scheme, options);
    factoryOptions.validateFullTopology = false;
    std::unique_ptr<Far::TopologyRefiner> refiner(RefinerFactory::Create(descriptor, factoryOptions));
    descriptor.numFVarChannels = 0;
    descriptor.fvarChannels = nullptr;
    if (!refiner) return;
    refiner->RefineUniform(Far::TopologyRefiner::UniformOptions(static_cast<int>(level)));

    // Room for the channel's values on all levels together, as InterpolateLevels expects. The
    // number of values per level differs from the number of vertices, because a vertex on a seam
    // has several values.
    std::vector<Element> buffer(static_cast<size_t>(refiner->GetNumFVarValuesTotal(0)));
    LoadBase<T, Element>(primvar, values, buffer);
    const Far::PrimvarRefiner primvarRefiner(*refiner);
    const size_t last = InterpolateLevels(
        *refiner, buffer, [](const Far::TopologyLevel &l) { return static_cast<size_t>(l.GetNumFVarValues(0)); },
        [&](int l, Element *src, Element *dst) { primvarRefiner.InterpolateFaceVarying(l, src, dst, 0); });

    const Far::TopologyLevel &finest = refiner->GetLevel(refiner->GetMaxLevel());
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(finest.GetNumFaceVertices()) * sizeof(T));
    size_t count = 0;
    for (int f = 0; f < finest.GetNumFaces(); ++f) {
        // The same hole test in the same face order is used for baseFaces and for the new index
        // list. Skipping differently here would shift the values against the corners of the faces
        // that follow.
        if (finest.IsFaceHole(f)) continue;
        const Far::ConstIndexArray fvalues = finest.GetFaceFVarValues(f, 0);
        for (int k = 0; k < fvalues.size(); ++k) {
            const size_t at = out.size();
            out.resize(at + sizeof(T));
            StoreElement<T, Element>(buffer[last + static_cast<size_t>(fvalues[k])], out.data() + at);
            ++count;
        }
    }
    primvar.data.swap(out);
    // The output has one value per refined corner in order, so the old indices, which name base
    // values, have to go. A single quad at level 1 ends with 4 faces of 4 corners and 16 values,
    // even though the refiner computed just 9 distinct ones.
    primvar.indices.clear();
    primvar.numElements = static_cast<uint32_t>(count);
}

// Unlike the face-varying case, this works on the refiner that also refines the positions, so
// element i of the result belongs to refined vertex i. Hole faces do not remove vertices, and the
// values are kept for the full vertex list in both places.
template <typename T, typename Element>
void SubdivideVertexPrimvar(unsigned level, Primvar &primvar, const Far::PrimvarRefiner &primvarRefiner,
                            bool linear) {
    if (primvar.varyingType != PrimvarVaryingType::PerVertex) return;
    const Far::TopologyRefiner &refiner = primvarRefiner.GetTopologyRefiner();
    const size_t base = static_cast<size_t>(refiner.GetLevel(0).GetNumVertices());
    // Missing values are taken as zeros.
    std::vector<Element> buffer(static_cast<size_t>(refiner.GetNumVerticesTotal()));
    // A primvar shorter than the vertex list is still refined. Its missing tail counts as zeros,
    // which blend into the refined values nearby.
    LoadBase<T, Element>(primvar, base, buffer);
    const size_t last = InterpolateLevels(
        refiner, buffer, [](const Far::TopologyLevel &l) { return static_cast<size_t>(l.GetNumVertices()); },
        [&](int l, Element *src, Element *dst) {
            // InterpolateVarying blends linearly within the parent face or edge, so base vertices
            // keep their values. Interpolate uses the smoothing weights of the scheme, the same as
            // for positions.
            if (linear) primvarRefiner.InterpolateVarying(l, src, dst);
            else primvarRefiner.Interpolate(l, src, dst);
        });
    // last is the offset of the finest level the refiner holds. The caller must therefore pass the
    // level the refiner was refined to, or count and offset would refer to different levels.
    const size_t count = static_cast<size_t>(refiner.GetLevel(static_cast<int>(level)).GetNumVertices());
    std::vector<uint8_t> out(count * sizeof(T));
    for (size_t i = 0; i < count; ++i) StoreElement<T, Element>(buffer[last + i], out.data() + i * sizeof(T));
    primvar.data.swap(out);
    primvar.numElements = static_cast<uint32_t>(count);
}

// The template bodies are in this source file, so the instantiations listed here are the ones
// another translation unit can link against. A new element type needs a line here as well as a
// branch in SubdivideUniformly.
template void SubdivideFaceUniformPrimvar<uint32_t>(const std::vector<uint32_t> &, Primvar &);
template void SubdivideFaceUniformPrimvar<float>(const std::vector<uint32_t> &, Primvar &);
template void SubdivideFaceUniformPrimvar<float2>(const std::vector<uint32_t> &, Primvar &);
template void SubdivideFaceUniformPrimvar<float4>(const std::vector<uint32_t> &, Primvar &);
template void SubdivideFaceVaryingPrimvar<float, FVarFloat>(unsigned, Primvar &, Far::TopologyDescriptor &,
                                                            Sdc::SchemeType, const Sdc::Options &);
template void SubdivideFaceVaryingPrimvar<float2, FVarVertexUV>(unsigned, Primvar &, Far::TopologyDescriptor &,
                                                                Sdc::SchemeType, const Sdc::Options &);
template void SubdivideFaceVaryingPrimvar<float3, Vertex>(unsigned, Primvar &, Far::TopologyDescriptor &,
                                                          Sdc::SchemeType, const Sdc::Options &);
template void SubdivideFaceVaryingPrimvar<float4, Vertex>(unsigned, Primvar &, Far::TopologyDescriptor &,
                                                          Sdc::SchemeType, const Sdc::Options &);
template void SubdivideVertexPrimvar<float, FVarFloat>(unsigned, Primvar &, const Far::PrimvarRefiner &, bool);
template void SubdivideVertexPrimvar<float2, FVarVertexUV>(unsigned, Primvar &, const Far::PrimvarRefiner &, bool);
template void SubdivideVertexPrimvar<float3, Vertex>(unsigned, Primvar &, const Far::PrimvarRefiner &, bool);
template void SubdivideVertexPrimvar<float4, Vertex>(unsigned, Primvar &, const Far::PrimvarRefiner &, bool);

// ---- Mesh ------------------------------------------------------------------------

namespace orvane {

// For 24 base corners and a request of 15, the limits at levels 15, 14 and 13 are 1, 4 and 16
// corners, all below 24; level 12 allows 64, so the result is 12. Shifting the limit down avoids
// multiplying the corner count up, which could overflow. Above 2^28 corners not even level 1 fits
// and the result is 0.
int Mesh::SubdivisionLevelFor(int32_t requested, uint64_t faceCorners) noexcept {
    int level = std::clamp(requested, 0, kMaxRefinementLevel);
    // Every level turns each corner into four (a face of c corners becomes c
    // quads), so level L has 4^L times the base corners: it fits while the base
    // has at most 2^30 / 4^L corners.
    while (level > 0 && faceCorners > (kMaxRefinedCorners >> (2 * level))) --level;
    return level;
}

std::unique_ptr<Mesh> Mesh::GenerateSubdividedMesh(const RefinedUseCost &use) const {
    // Refinement rewrites a mesh in place, so it is run on a copy and this mesh stays the
    // unrefined cage.
    auto mesh = std::make_unique<Mesh>(id);
    mesh->subdivisionScheme = subdivisionScheme;
    mesh->subdivisionLevel = subdivisionLevel;
    mesh->adaptiveSubdivision = adaptiveSubdivision;
    mesh->displacementScale = displacementScale;
    mesh->displacementOffset = displacementOffset;
    mesh->leftHanded = leftHanded;
    mesh->vertices = vertices;
    mesh->faceVertexCounts = faceVertexCounts;
    mesh->faceVertexIndices = faceVertexIndices;
    mesh->materialIds = materialIds;
    mesh->materialId = materialId;
    mesh->fvarBoundary = fvarBoundary;
    // SubdivideUniformly reads its scheme, level and tags from the copy, so they have to be set
    // before the call below. PrepareTags may also shorten the tag lists, and that too then affects
    // the copy alone.
    mesh->subdivisionTags = subdivisionTags;
    mesh->instanceMotionTransforms = instanceMotionTransforms;
    // Shading normals of the coarse mesh do not fit the refined surface; the
    // device build derives new ones.
    for (const auto &[name, primvar] : primvars)
        if (name != "normal") mesh->primvars.emplace(name, primvar);
    // The result is returned whether or not it was refined. An early return leaves the cage, minus
    // any faces PrepareTopology dropped, so a caller cannot tell from the pointer that refinement
    // failed.
    mesh->SubdivideUniformly(use);
    return mesh;
}

void Mesh::SubdivideUniformly(const RefinedUseCost &use) {
    RouteOpenSubdivMessages();
    // Faces are dropped before the level is chosen, so the corner limit and the estimate see the
    // topology that will really be refined. The drop therefore happens even when the level turns
    // out to be 0.
    if (!PrepareTopology(*this) || faceVertexCounts.empty()) return;
    const int level = EffectiveLevel(*this, use);
    if (level == 0) return;
    // Placed after the level check, so that a mesh left unrefined gets no warnings about its tags,
    // and before the descriptor takes pointers to the tag arrays.
    PrepareTags(*this);

    const RefinerFactory::Options options = SurfaceOptions(*this);
    Far::TopologyDescriptor descriptor = DescribeSurface(*this);
    std::unique_ptr<Far::TopologyRefiner> refiner(RefinerFactory::Create(descriptor, options));
    // Nothing has been refined at this point, so positions, topology and primvars still agree with
    // one another.
    if (!refiner) {
        // OpenSubdiv's own message (logged above) says why; a Loop surface
        // of a face that is no triangle is the usual case.
        logger::error("Mesh '{}' cannot be refined as a {} surface; it is rendered as its control cage", id,
                      SchemeName(options.schemeType));
        return;
    }
    ReportTopology(*this, *refiner);
    refiner->RefineUniform(Far::TopologyRefiner::UniformOptions(level));
    const Far::PrimvarRefiner primvarRefiner(*refiner);
    const unsigned L = static_cast<unsigned>(level);
    const Far::TopologyLevel &finest = refiner->GetLevel(level);

    // The base face of every face of the last level that is not a hole, in
    // the order of the refined faces.
    std::vector<uint32_t> baseFaces;
    {
        // The list starts with the base faces numbered 0, 1, 2 and so on, and
        // InterpolateFaceUniform copies each parent's entry to its children. A single quad at
        // level 2 takes 1 + 4 + 16 = 21 entries, and its finest level starts at 5. The enclosing
        // block frees the list before the primvar buffers are allocated.
        std::vector<uint32_t> parents(static_cast<size_t>(refiner->GetNumFacesTotal()));
        for (size_t f = 0; f < faceVertexCounts.size(); ++f) parents[f] = static_cast<uint32_t>(f);
        const size_t last = InterpolateLevels(
            *refiner, parents, [](const Far::TopologyLevel &l) { return static_cast<size_t>(l.GetNumFaces()); },
            [&](int l, uint32_t *src, uint32_t *dst) { primvarRefiner.InterpolateFaceUniform(l, src, dst); });
        baseFaces.reserve(static_cast<size_t>(finest.GetNumFaces()));
        for (int f = 0; f < finest.GetNumFaces(); ++f)
            if (!finest.IsFaceHole(f)) baseFaces.push_back(parents[last + static_cast<size_t>(f)]);
    }
    const std::vector<std::string> &linear = subdivisionTags.linearPrimvars;

    for (auto &[name, primvar] : primvars) {
        // GenerateSubdividedMesh has already left this one out; the test is for a mesh that is
        // refined in place.
        if (name == "normal") continue;
        const PrimvarDataType type = primvar.dataType;
        switch (primvar.varyingType) {
        case PrimvarVaryingType::Uniform:
            // Float3 and Float4 share one instantiation, since values are copied as whole elements
            // here and no component is interpreted. This requires both to have the size of a
            // float4. UInt has a branch for per-face values only: ids can be copied from face to
            // face but not interpolated, so per-vertex and face-varying UInt primvars stay as they
            // are.
            if (type == PrimvarDataType::Float) SubdivideFaceUniformPrimvar<float>(baseFaces, primvar);
            else if (type == PrimvarDataType::Float2) SubdivideFaceUniformPrimvar<float2>(baseFaces, primvar);
            else if (type == PrimvarDataType::Float3 || type == PrimvarDataType::Float4)
                SubdivideFaceUniformPrimvar<float4>(baseFaces, primvar);
            else if (type == PrimvarDataType::UInt) SubdivideFaceUniformPrimvar<uint32_t>(baseFaces, primvar);
            break;
        case PrimvarVaryingType::PerVertex: {
            // The tag list is matched by exact name, and it is consulted for per-vertex primvars
            // alone; face-varying ones follow the rule in the Sdc options.
            const bool isLinear = std::find(linear.begin(), linear.end(), name) != linear.end();
            if (type == PrimvarDataType::Float)
                SubdivideVertexPrimvar<float, FVarFloat>(L, primvar, primvarRefiner, isLinear);
            else if (type == PrimvarDataType::Float2)
                SubdivideVertexPrimvar<float2, FVarVertexUV>(L, primvar, primvarRefiner, isLinear);
            else if (type == PrimvarDataType::Float3)
                SubdivideVertexPrimvar<float3, Vertex>(L, primvar, primvarRefiner, isLinear);
            else if (type == PrimvarDataType::Float4)
                SubdivideVertexPrimvar<float4, Vertex>(L, primvar, primvarRefiner, isLinear);
            break;
        }
        case PrimvarVaryingType::FaceVarying: {
            // Taken from the options of the vertex refiner and not set up again, so that the
            // additional refiner follows the same scheme and creasing.
            const auto scheme = options.schemeType;
            const auto &sdc = options.schemeOptions;
            if (type == PrimvarDataType::Float)
                SubdivideFaceVaryingPrimvar<float, FVarFloat>(L, primvar, descriptor, scheme, sdc);
            else if (type == PrimvarDataType::Float2)
                SubdivideFaceVaryingPrimvar<float2, FVarVertexUV>(L, primvar, descriptor, scheme, sdc);
            else if (type == PrimvarDataType::Float3)
                SubdivideFaceVaryingPrimvar<float3, Vertex>(L, primvar, descriptor, scheme, sdc);
            else if (type == PrimvarDataType::Float4)
                SubdivideFaceVaryingPrimvar<float4, Vertex>(L, primvar, descriptor, scheme, sdc);
            break;
        }
        default: break;
        }
    }

    // Positions go through the same buffer layout as the primvars, but always with the smoothing
    // weights. The base vertices fill the start of the buffer exactly, because the descriptor took
    // its vertex count from this vector.
    std::vector<Vertex> buffer(static_cast<size_t>(refiner->GetNumVerticesTotal()));
    for (size_t i = 0; i < vertices.size(); ++i) buffer[i] = {vertices[i].x, vertices[i].y, vertices[i].z, 0.0f};
    const size_t last = InterpolateLevels(
        *refiner, buffer, [](const Far::TopologyLevel &l) { return static_cast<size_t>(l.GetNumVertices()); },
        [&](int l, Vertex *src, Vertex *dst) { primvarRefiner.Interpolate(l, src, dst); });

    std::vector<float3> newVertices(static_cast<size_t>(finest.GetNumVertices()));
    for (size_t i = 0; i < newVertices.size(); ++i) {
        const Vertex &v = buffer[last + i];
        newVertices[i] = {v.x, v.y, v.z};
    }
    std::vector<uint32_t> newCounts, newIndices;
    newCounts.reserve(baseFaces.size());
    // Reserved with the corners of hole faces included, so this is an upper bound and the loop
    // does not reallocate.
    newIndices.reserve(static_cast<size_t>(finest.GetNumFaceVertices()));
    for (int f = 0; f < finest.GetNumFaces(); ++f) {
        if (finest.IsFaceHole(f)) continue;
        const Far::ConstIndexArray corners = finest.GetFaceVertices(f);
        newCounts.push_back(static_cast<uint32_t>(corners.size()));
        for (int k = 0; k < corners.size(); ++k) newIndices.push_back(static_cast<uint32_t>(corners[k]));
    }
    // The swaps come last because the descriptor still points to the old counts and indices, and
    // each face-varying primvar in the loop above builds a refiner from them. Swapping earlier
    // would hand those refiners the refined topology or freed memory.
    vertices.swap(newVertices);
    faceVertexCounts.swap(newCounts);
    faceVertexIndices.swap(newIndices);
}

// Replaces the mesh by a triangle grid evaluated on the limit surface. The cage is isolated
// adaptively and turned into a patch table; each ptex face is then sampled at (N+1) x (N+1)
// points, and its N x N cells are split into two triangles each. Per-vertex primvars are evaluated
// at the same points, one face-varying channel at the triangle corners, and per-face values are
// repeated. Unlike in the uniform path, level 0 does not return early.
void Mesh::SubdivideAdaptively() {
    RouteOpenSubdivMessages();
    if (!PrepareTopology(*this) || faceVertexCounts.empty()) return;
    const int level = std::clamp(subdivisionLevel, 0, kMaxIsolationLevel);
    if (subdivisionLevel > kMaxIsolationLevel)
        logger::warning("Mesh '{}': adaptive isolation level {} is above {}; using {}", id, subdivisionLevel,
                        kMaxIsolationLevel, kMaxIsolationLevel);
    const size_t baseCorners = faceVertexIndices.size();

    // The face-varying channel evaluated on the limit surface: the first float
    // face-varying primvar (by name) that matches the corners. Other
    // face-varying primvars are left as they are.
    Primvar *channel = nullptr;
    // Kept beside the pointer as the name under which the channel was found.
    std::string channelName;
    for (auto &[name, primvar] : primvars) {
        if (name == "normal" || primvar.varyingType != PrimvarVaryingType::FaceVarying ||
            primvar.dataType == PrimvarDataType::UInt || primvar.ElementSize() == 0)
            continue;
        if (!FaceVaryingMatches(primvar, baseCorners)) {
            logger::warning("Mesh '{}': face-varying primvar '{}' does not match the face corners; not evaluated", id,
                            name);
            continue;
        }
        // Done before the channel is described below, since fvarChannel points straight at this
        // index list. From here until the values are written back, the indices must not change.
        GiveIdentityIndices(primvar);
        channel = &primvar;
        channelName = name;
        break;
    }

    // Describe is used and not DescribeSurface, so creases, corners and holes do not reach this
    // refiner.
    Far::TopologyDescriptor descriptor = Describe(*this);
    Far::TopologyDescriptor::FVarChannel fvarChannel;
    if (channel) {
        fvarChannel.numValues = static_cast<int>(UsableCount(*channel));
        fvarChannel.valueIndices = reinterpret_cast<const Far::Index *>(channel->indices.data());
        descriptor.numFVarChannels = 1;
        descriptor.fvarChannels = &fvarChannel;
    }
    std::unique_ptr<Far::TopologyRefiner> refiner(RefinerFactory::Create(descriptor, RefinerOptions()));
    if (!refiner) {
        logger::error("SubdivideAdaptively: Failed to create TopologyRefiner");
        return;
    }
    Far::TopologyRefiner::AdaptiveOptions adaptive(level);
    // The secondary level limits the isolation of smooth irregular vertices. 15 is the largest
    // value it can hold, so these are isolated as deep as the main level allows.
    adaptive.SetSecondaryLevel(15);
    adaptive.useInfSharpPatch = true;
    adaptive.useSingleCreasePatch = false;
    // Lets irregular places of the channel, such as seams, drive isolation too, and not just those
    // of the vertices.
    adaptive.considerFVarChannels = channel != nullptr;
    refiner->RefineAdaptive(adaptive);

    Far::PatchTableFactory::Options patchOptions(static_cast<unsigned>(level));
    // Around extraordinary vertices the surface is closed with Gregory patches. Their control
    // points are not refined vertices but extra local points, which is why the buffers below have
    // a second part.
    patchOptions.SetEndCapType(Far::PatchTableFactory::Options::ENDCAP_GREGORY_BASIS);
    // The infinitely sharp and single-crease settings repeat those of the refinement above. The
    // patch table has to be built under the same assumptions as the isolation, so change them in
    // both places or not at all.
    patchOptions.useInfSharpPatch = true;
    patchOptions.useSingleCreasePatch = false;
    patchOptions.includeBaseLevelIndices = true;
    patchOptions.includeFVarBaseLevelIndices = false;
    patchOptions.triangulateQuads = false;
    patchOptions.generateAllLevels = false;
    patchOptions.shareEndCapPatchPoints = true;
    patchOptions.generateVaryingTables = false;
    patchOptions.generateVaryingLocalPoints = true;
    patchOptions.generateFVarTables = channel != nullptr;
    // With the legacy form turned off, the channel gets patches matching its own smooth
    // interpolation instead of plain linear quads. evaluateChannel depends on this for its basis
    // weights.
    patchOptions.generateFVarLegacyLinearPatches = false;
    patchOptions.generateLegacySharpCornerPatches = true;
    patchOptions.SetPatchPrecision<float>();
    patchOptions.SetFVarPatchPrecision<float>();
    // -1 with a null index list selects the channels the refiner has, at most the one set up
    // above.
    patchOptions.numFVarChannels = -1;
    patchOptions.fvarChannelIndices = nullptr;
    std::unique_ptr<Far::PatchTable> table(Far::PatchTableFactory::Create(*refiner, patchOptions));
    if (!table) {
        logger::error("SubdivideAdaptively: Failed to create PatchTable");
        return;
    }
    const Far::PrimvarRefiner primvarRefiner(*refiner);

    // Control points: every refined vertex, then the patch table's local points.
    const size_t refined = static_cast<size_t>(refiner->GetNumVerticesTotal());
    const size_t localPoints = static_cast<size_t>(table->GetNumLocalPoints());
    // Fills a buffer whose first entries are the base values: first the refined vertices level by
    // level, then the local points, which are weighted sums of those and so have to come second.
    // It is used for the positions and again for each per-vertex primvar, so both are addressed by
    // the same patch vertex indices.
    const auto refineVertexValues = [&](std::vector<Vertex> &buffer) {
        InterpolateLevels(
            *refiner, buffer, [](const Far::TopologyLevel &l) { return static_cast<size_t>(l.GetNumVertices()); },
            [&](int l, Vertex *src, Vertex *dst) { primvarRefiner.Interpolate(l, src, dst); });
        if (localPoints > 0) table->ComputeLocalPointValues(buffer.data(), buffer.data() + refined);
    };
    std::vector<Vertex> controlPoints(refined + localPoints);
    for (size_t i = 0; i < vertices.size(); ++i) controlPoints[i] = {vertices[i].x, vertices[i].y, vertices[i].z, 0.0f};
    refineVertexValues(controlPoints);

    std::vector<Vertex> channelPoints;
    // The channel has its own value topology, so its buffer is sized from face-varying counts and
    // not from vertex counts. The layout is the same: refined values first, local points after
    // them.
    if (channel) {
        const size_t refinedValues = static_cast<size_t>(refiner->GetNumFVarValuesTotal(0));
        const size_t localValues = static_cast<size_t>(table->GetNumLocalPointsFaceVarying(0));
        channelPoints.resize(refinedValues + localValues);
        const size_t values = UsableCount(*channel);
        const size_t size = channel->ElementSize();
        // Whatever its float type, the channel is carried in a Vertex with the unused components
        // 0. A Float3 copies 12 bytes, so its padding does not turn up as w.
        for (size_t i = 0; i < values; ++i) {
            float f[4] = {};
            std::memcpy(f, channel->data.data() + i * size,
                        channel->dataType == PrimvarDataType::Float3 ? 12 : std::min<size_t>(size, 16));
            channelPoints[i] = {f[0], f[1], f[2], f[3]};
        }
        InterpolateLevels(
            *refiner, channelPoints,
            [](const Far::TopologyLevel &l) { return static_cast<size_t>(l.GetNumFVarValues(0)); },
            [&](int l, Vertex *src, Vertex *dst) { primvarRefiner.InterpolateFaceVarying(l, src, dst, 0); });
        if (localValues > 0)
            table->ComputeLocalPointValuesFaceVarying(channelPoints.data(), channelPoints.data() + refinedValues, 0);
    }

    // Maps a ptex face and a (u, v) in it to the patch that covers the point. It is built from the
    // finished table and used for positions and channel alike.
    const Far::PatchMap patchMap(*table);
    const Far::PtexIndices ptexIndices(*refiner);
    const size_t ptexFaces = static_cast<size_t>(ptexIndices.GetNumFaces());
    // A rate of 0.01 gives 100 cells, 0.3 gives 3.33 and so 3, and 4 gives 0.25, which rounds to 0
    // and is raised to 1 on the next line. A zero, negative or NaN rate fails the comparison and
    // gives 1.
    double cells = adaptiveDicingRate > 0.0f ? std::round(1.0 / static_cast<double>(adaptiveDicingRate)) : 1.0;
    cells = std::max(1.0, cells);
    // A cell has two triangles and so 6 corners, hence 6 * ptexFaces * N * N must stay within
    // 2^30. For a cube with 6 ptex faces that allows 5461 cells per side.
    const double maxCells = std::floor(std::sqrt(static_cast<double>(kMaxRefinedCorners) / (6.0 * ptexFaces)));
    if (cells > maxCells) {
        logger::warning("Mesh '{}': a dicing rate of {} would exceed {} triangle corners; using {} cells per side",
                        id, adaptiveDicingRate, kMaxRefinedCorners, std::max(1.0, maxCells));
        // One cell per side is the least that can be built, so it is used even when the limit
        // works out below 1.
        cells = std::max(1.0, maxCells);
    }
    // The grid's memory: per grid point its patch record, position and
    // per-vertex primvar values; per cell the six corner indices, two ptex face
    // ids, six (u, v) pairs with their copy in "ptexUV", the evaluated channel
    // and the per-face primvar copies.
    double pointBytes = sizeof(Far::PatchTable::PatchHandle *) + 2 * sizeof(float) + sizeof(float3);
    // Ids and (u, v) pairs are counted twice because the work arrays still exist while
    // "ptexFaceId" and "ptexUV" are filled from them. With 4-byte ids and 8-byte pairs this is 24
    // + 16 + 96 = 136 bytes a cell.
    double cellBytes = 6 * sizeof(uint32_t) + 2 * 2 * sizeof(uint32_t) + 2 * 6 * sizeof(float2);
    if (channel) cellBytes += 6 * (sizeof(Vertex) + channel->ElementSize());
    // The cases mirror the loop near the end that resamples the remaining primvars. A type handled
    // there but not counted here would make the estimate too low. The other face-varying primvars
    // are not rewritten and so cost nothing extra.
    for (const auto &[name, primvar] : primvars) {
        if (name == "normal" || &primvar == channel) continue;
        if (primvar.varyingType == PrimvarVaryingType::PerVertex && primvar.dataType != PrimvarDataType::UInt)
            pointBytes += static_cast<double>(primvar.ElementSize());
        else if (primvar.varyingType == PrimvarVaryingType::Uniform)
            cellBytes += 2.0 * static_cast<double>(primvar.ElementSize());
    }
    // Computed in double, so large face counts and fine grids cannot overflow. A ptex face has
    // (n+1) * (n+1) points but n * n cells.
    const auto gridBytes = [&](double n) {
        return static_cast<double>(ptexFaces) * ((n + 1) * (n + 1) * pointBytes + n * n * cellBytes);
    };
    const double budget = static_cast<double>(Mesh::SubdivisionBudget());
    // A grid of one cell per side is built whatever the budget says, because there is nothing
    // coarser to fall back to.
    if (cells > 1.0 && gridBytes(cells) > budget) {
        const double asked = cells;
        // The first guess ignores the extra row and column of points, so it starts at or above the
        // answer and the loop steps down. With 10 bytes a point, 20 a cell, one face and a budget
        // of 3000, the guess is 10; that takes 1210 + 2000 = 3210, while 9 takes 1000 + 1620 =
        // 2620 and is used.
        double fitting = std::floor(std::sqrt(budget / (static_cast<double>(ptexFaces) * (pointBytes + cellBytes))));
        fitting = std::clamp(fitting, 1.0, cells);
        while (fitting > 1.0 && gridBytes(fitting) > budget) fitting -= 1.0;
        cells = fitting;
        logger::warning("Mesh '{}': a dicing rate of {} ({} cells per side) would take about {:.0f} bytes, above the "
                        "subdivision budget of {:.0f} bytes; using {} cells per side",
                        id, adaptiveDicingRate, asked, gridBytes(asked), budget, cells);
    }
    // The corner limit keeps this conversion in range: even a single ptex face allows no more than
    // 13377 cells per side.
    const uint32_t N = static_cast<uint32_t>(cells);
    const float invN = 1.0f / static_cast<float>(N);

    // Every grid point remembers its patch and parameters, so that vertex
    // primvars can be evaluated with the same weights afterwards.
    struct GridPoint {
        // Null when the map finds no patch for the point; evaluate then yields zeros. The handle
        // points into the patch table, which must outlive the grid.
        const Far::PatchTable::PatchHandle *patch;
        float u, v;
    };
    std::vector<GridPoint> grid;
    // ptexFaces is a size_t and stands first, so the whole product is computed at that width and
    // not in 32 bits.
    grid.reserve(ptexFaces * (N + 1) * (N + 1));
    std::vector<float3> newVertices;
    newVertices.reserve(grid.capacity());
    // Reserved up front: growing by doubling would take up to twice what the
    // budget planned for.
    const size_t cellCount = ptexFaces * N * N;
    std::vector<uint32_t> newIndices, trianglePtex;
    newIndices.reserve(6 * cellCount);
    trianglePtex.reserve(2 * cellCount);
    std::vector<float2> cornerUV;
    cornerUV.reserve(6 * cellCount);
    std::vector<Vertex> channelValues;
    if (channel) channelValues.reserve(6 * cellCount);
    // Scratch space shared by both evaluators, so they must not run at the same time. The largest
    // patch here, the Gregory patch, has 20 control points, and a regular one has 16.
    float weights[20];

    // The value at a point is the weighted sum of the patch's control points. The weights depend
    // on the patch and on u, v alone, so passing another points buffer evaluates another primvar
    // at the same place on the surface.
    const auto evaluate = [&](const GridPoint &point, const std::vector<Vertex> &points, Vertex &out) {
        out.Clear();
        if (!point.patch) return;
        table->EvaluateBasis(*point.patch, point.u, point.v, weights);
        const Far::ConstIndexArray cvs = table->GetPatchVertices(*point.patch);
        for (int k = 0; k < cvs.size() && k < 20; ++k) out.AddWithWeight(points[static_cast<size_t>(cvs[k])], weights[k]);
    };
    // The channel is evaluated per triangle corner and not per grid point, since the output is a
    // face-varying list. It uses the channel's own basis and value indices, which can differ from
    // those of the positions near seams. One value is appended per call, also when no patch is
    // found, so the list stays in step with cornerUV.
    const auto evaluateChannel = [&](int ptexFace, float u, float v) {
        Vertex value;
        value.Clear();
        const Far::PatchTable::PatchHandle *patch = patchMap.FindPatch(ptexFace, u, v);
        if (patch) {
            table->EvaluateBasisFaceVarying(*patch, u, v, weights);
            const Far::ConstIndexArray cvs = table->GetPatchFVarValues(*patch, 0);
            for (int k = 0; k < cvs.size() && k < 20; ++k)
                value.AddWithWeight(channelPoints[static_cast<size_t>(cvs[k])], weights[k]);
        }
        channelValues.push_back(value);
    };

    // Remembers how many ptex faces each base face was split into, so that per-face values can be
    // repeated correctly after the topology has been replaced.
    std::vector<uint32_t> ptexFacesOfBase(faceVertexCounts.size());
    for (size_t f = 0; f < faceVertexCounts.size(); ++f) {
        const int first = ptexIndices.GetFaceId(static_cast<Far::Index>(f));
        // Ptex numbering gives a quad one face and any other polygon one per corner, so a triangle
        // takes 3 consecutive ids and a pentagon 5.
        const uint32_t subFaces = faceVertexCounts[f] == 4 ? 1 : faceVertexCounts[f];
        ptexFacesOfBase[f] = subFaces;
        for (uint32_t s = 0; s < subFaces; ++s) {
            const int ptexFace = first + static_cast<int>(s);
            // Index of this ptex face's first grid point. Neighbouring ptex faces do not share
            // points: each one writes its full border, so positions along common edges occur more
            // than once.
            const uint32_t base = static_cast<uint32_t>(newVertices.size());
            // The outer loop runs over v and the inner one over u, and points are appended row by
            // row. The index formula in at depends on this order.
            for (uint32_t k = 0; k <= N; ++k) {
                for (uint32_t l = 0; l <= N; ++l) {
                    GridPoint point{nullptr, static_cast<float>(l) * invN, static_cast<float>(k) * invN};
                    point.patch = patchMap.FindPatch(ptexFace, point.u, point.v);
                    Vertex p;
                    evaluate(point, controlPoints, p);
                    // Appended together with the position, so grid[i] describes vertex i. The
                    // per-vertex primvars are evaluated from this list later.
                    grid.push_back(point);
                    newVertices.push_back({p.x, p.y, p.z});
                }
            }
            // With N = 2 and base = 9, row 1 and column 2 give 9 + 1 * 3 + 2 = 14.
            const auto at = [&](uint32_t r, uint32_t c) { return base + r * (N + 1) + c; };
            for (uint32_t r = 0; r < N; ++r) {
                for (uint32_t c = 0; c < N; ++c) {
                    // The two triangles share the diagonal from (r, c) to (r + 1, c + 1) and run
                    // the same way round.
                    const uint32_t tri[6] = {at(r, c), at(r, c + 1), at(r + 1, c + 1),
                                             at(r, c), at(r + 1, c + 1), at(r + 1, c)};
                    newIndices.insert(newIndices.end(), tri, tri + 6);
                    // Once per triangle, so the list has one entry per output face.
                    trianglePtex.push_back(static_cast<uint32_t>(ptexFace));
                    trianglePtex.push_back(static_cast<uint32_t>(ptexFace));
                    const float u0 = c * invN, u1 = (c + 1) * invN, v0 = r * invN, v1 = (r + 1) * invN;
                    // Must list the corners in the same order as tri, since both become per-corner
                    // data of the same triangles. Row r corresponds to v and column c to u.
                    const float2 uv[6] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v0}, {u1, v1}, {u0, v1}};
                    cornerUV.insert(cornerUV.end(), uv, uv + 6);
                    if (channel)
                        for (const float2 &corner : uv) evaluateChannel(ptexFace, corner.x, corner.y);
                }
            }
        }
    }

    // Taken before the swap, because the primvar loop needs the number of cage vertices and
    // vertices will hold the grid by then.
    const size_t baseVertices = vertices.size();
    const size_t triangles = trianglePtex.size();
    // Safe to replace only now: the descriptor and the loop over the base faces have been reading
    // the old counts and indices up to this point.
    vertices.swap(newVertices);
    faceVertexIndices.swap(newIndices);
    faceVertexCounts.assign(triangles, 3u);

    if (channel && !channelValues.empty()) {
        const size_t size = channel->ElementSize();
        std::vector<uint8_t> out(channelValues.size() * size);
        for (size_t i = 0; i < channelValues.size(); ++i) {
            const Vertex &v = channelValues[i];
            float f[4] = {v.x, v.y, v.z, v.w};
            // The fourth float is the padding of a Float3 element; it is written as 0 and not left
            // to whatever w holds.
            if (channel->dataType == PrimvarDataType::Float3) f[3] = 0.0f;
            std::memcpy(out.data() + i * size, f, size);
        }
        channel->data.swap(out);
        channel->numElements = static_cast<uint32_t>(channelValues.size());
        // The values are now one per triangle corner in order, so the old indices into the cage's
        // values no longer apply.
        channel->indices.clear();
    }

    for (auto &[name, primvar] : primvars) {
        if (name == "normal" || &primvar == channel) continue;
        const size_t size = primvar.ElementSize();
        if (size == 0) continue;
        if (primvar.varyingType == PrimvarVaryingType::PerVertex && primvar.dataType != PrimvarDataType::UInt) {
            // A primvar with too few values keeps its cage data here, whereas uniform refinement
            // fills the missing ones with zeros.
            if (UsableCount(primvar) < baseVertices) continue;
            std::vector<Vertex> points(refined + localPoints);
            for (size_t i = 0; i < baseVertices; ++i) {
                float f[4] = {};
                std::memcpy(f, primvar.data.data() + i * size,
                            primvar.dataType == PrimvarDataType::Float3 ? 12 : size);
                points[i] = {f[0], f[1], f[2], f[3]};
            }
            // Runs the same refinement as for the positions, so the patch vertex indices stored in
            // the table are valid for this buffer as well.
            refineVertexValues(points);
            // One value per grid point, matching the new vertex list.
            std::vector<uint8_t> out(grid.size() * size);
            for (size_t i = 0; i < grid.size(); ++i) {
                Vertex v;
                evaluate(grid[i], points, v);
                float f[4] = {v.x, v.y, v.z, v.w};
                if (primvar.dataType == PrimvarDataType::Float3) f[3] = 0.0f;
                std::memcpy(out.data() + i * size, f, size);
            }
            primvar.data.swap(out);
            primvar.numElements = static_cast<uint32_t>(grid.size());
        } else if (primvar.varyingType == PrimvarVaryingType::Uniform) {
            const size_t usable = UsableCount(primvar);
            std::vector<uint8_t> out;
            out.reserve(triangles * size);
            const std::vector<uint8_t> zero(size, 0);
            for (size_t f = 0; f < ptexFacesOfBase.size(); ++f) {
                const uint8_t *value = f < usable ? primvar.data.data() + f * size : zero.data();
                // size_t(2) at the front makes the product wider than the 32-bit N, which could
                // otherwise overflow it.
                for (size_t k = 0; k < size_t(2) * N * N * ptexFacesOfBase[f]; ++k)
                    out.insert(out.end(), value, value + size);
            }
            primvar.data.swap(out);
            primvar.numElements = static_cast<uint32_t>(triangles);
        }
    }

    // Added after the loop above, which would otherwise take these for cage primvars and expand
    // them again. The copies rely on the constructor having sized data for the given element
    // count.
    Primvar faceIds(PrimvarVaryingType::Uniform, PrimvarDataType::UInt, static_cast<uint32_t>(triangles));
    std::memcpy(faceIds.data.data(), trianglePtex.data(), triangles * sizeof(uint32_t));
    // Assignment replaces a primvar the mesh may already have under this name, as happens again
    // for "ptexUV" below.
    primvars["ptexFaceId"] = std::move(faceIds);
    // One pair per triangle corner, 6 for each cell, without indices.
    Primvar faceUVs(PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2, static_cast<uint32_t>(cornerUV.size()));
    std::memcpy(faceUVs.data.data(), cornerUV.data(), cornerUV.size() * sizeof(float2));
    primvars["ptexUV"] = std::move(faceUVs);
}

} // namespace orvane
