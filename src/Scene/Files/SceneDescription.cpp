/*
 * Saves and restores whole scenes, render settings, AOV names and image buffers as one binary
 * stream, field after field in a fixed order. Each writer has a reader that takes the same fields
 * in the same order and width, so a change to one side must be made on the other. The stream has
 * no field tags: layout differences are decided by the header's version, which is handed down to
 * the record readers that need it. Saving gathers and checks the scene's objects before the first
 * byte is written. Loading reads all records into a SceneContent and touches the Scene after that.
 * SceneDescription at the end is a thin front that forwards to KestraSceneDescriptionV1.
 */
#include "Scene/Files/SceneDescription.h"

#include "Internal/Logger.h"
#include "Internal/RenderSettings.h"
#include "Internal/Utility/TextureLookup.h"
#include "Scene/Files/ASSLoader.h"
#include "Scene/Files/Serde.h"
#include "Scene/Camera.h"
#include "Scene/Curve.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/ShaderNode.h"
#include "Scene/Textures/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace orvane {

namespace {

using compute::float3;
using compute::float4;

// ---- small writers and readers over the stream ----

template <typename T>
void Put(IDataStream &s, const T &value) {
    // The Serde specialization is picked from the deduced type of the argument, so that type fixes
    // the stored width. This is why enumerations are cast to an explicit int32_t, uint32_t or
    // uint8_t at the call.
    Serde<T>::serialize(s, value);
}

// T can't be deduced here and has to be spelled out. It must be the type the writer passed to Put,
// or all later fields are read from the wrong offset. The field name serves error messages.
template <typename T>
T Get(IDataStream &s, const char *field) {
    return Serde<T>::deserialize(s, field);
}

// Fills an existing object, which suits vectors and members, and lets T be deduced from the
// destination, so the stored layout follows the member's declared type.
template <typename T>
void GetInto(IDataStream &s, T &value, const char *field) {
    Serde<T>::deserialize(s, value, field);
}

// The components of a stored float value that mean something: all of a
// float or float4, the x, y and z of a float3 (its fourth lane is padding).
struct FloatLanes {
    // Components past count are filled with zero and must not be taken for stored data.
    float v[4];
    size_t count;
};
// The three overloads give GetFiniteInto one shape to test and print, whatever the value's type. A
// float3 reports three lanes, so whatever its padding holds can't cause a refusal.
FloatLanes Lanes(float x) { return {{x, 0.0f, 0.0f, 0.0f}, 1}; }
FloatLanes Lanes(const float3 &x) { return {{x.x, x.y, x.z, 0.0f}, 3}; }
FloatLanes Lanes(const float4 &x) { return {{x.x, x.y, x.z, x.w}, 4}; }

// Reads a float value that the renderer uses as it stands, in place (a
// float3's padding lane keeps the stored bytes), and refuses it, naming
// `owner` ("light 'key'") and the field, when one of its first `lanes`
// components is a NaN or an infinity: it would reach the picture as NaN.
// Nothing but damage or a broken writer puts one there.
template <typename T>
void GetFiniteInto(IDataStream &s, T &value, const std::string &owner, const char *field, size_t lanes = 4) {
    // Taken before the read, so that the error points at the value's first byte and not behind it.
    const uint64_t at = s.readPosition();
    GetInto(s, value, field);
    const FloatLanes l = Lanes(value);
    // The smaller of the two limits wins: a float with the default of 4 is checked in 1 lane, a
    // float3 in 3, and a float4 read with lanes set to 3 leaves w unchecked.
    const size_t n = std::min(lanes, l.count);
    if (std::all_of(l.v, l.v + n, [](float x) { return std::isfinite(x); })) return;
    std::ostringstream text;
    text << owner << ": " << field << " ";
    // Brackets appear for more than one component. A float gives "light 'key': light intensity inf
    // is not finite", a float3 gives its values as "(1, inf, 0)".
    if (n > 1) text << "(";
    for (size_t i = 0; i < n; ++i) text << (i ? ", " : "") << l.v[i];
    if (n > 1) text << ")";
    text << " is not finite";
    serde::Fail(text.str(), field, at);
}

// Returns by value for callers that convert or forward the result. The value starts zeroed and is
// handed out after the check has passed.
template <typename T>
T GetFinite(IDataStream &s, const std::string &owner, const char *field, size_t lanes = 4) {
    T value{};
    GetFiniteInto(s, value, owner, field, lanes);
    return value;
}

// The returned reference doesn't extend the stream's life. The caller's own shared_ptr parameter
// keeps it alive while the reference is in use.
IDataStream &Require(const std::shared_ptr<IDataStream> &stream) {
    if (!stream) throw std::invalid_argument("scene description: no stream given");
    return *stream;
}

// Adds "in <what> <index> of <count>" to an error raised inside a record.
template <typename Body>
void InRecord(const char *what, uint64_t index, uint64_t count, Body &&body) {
    // SceneFormatError is the one type caught, so others, such as std::bad_alloc, pass through
    // unchanged. The index counts from 0: a failure in the first of three meshes reads "in mesh
    // record 0 of 3".
    try {
        body();
    } catch (const SceneFormatError &e) {
        throw e.WithContext("in " + std::string(what) + " record " + std::to_string(index) + " of " +
                            std::to_string(count));
    }
}

// Bytes a record takes at least, used to refuse counts the data cannot hold.
constexpr uint64_t kMinStringBytes = 8;
// Two empty strings at 8 bytes and three counts at 8 bytes make 40. These minimums must not exceed
// the smallest record of any accepted version, or valid files would be refused; being too low
// merely weakens the check.
constexpr uint64_t kMinNodeBytes = 5 * 8;                // name, type, three counts
constexpr uint64_t kMinParamBytes = kMinStringBytes + 4; // name and type code
// The key and the link's three names, empty in the smallest case: 32 bytes.
constexpr uint64_t kMinLinkEntryBytes = 4 * kMinStringBytes;
constexpr uint64_t kMinGraphBytes = kMinStringBytes + 8;
// Three strings (24), two lod ends (8), the flags (4), the visibility mask (1) and the primvar
// count (8) make 45 bytes.
constexpr uint64_t kMinGeometryBytes = 3 * kMinStringBytes + 4 + 4 + 4 + 1 + 8;
// Comes to 136 bytes with all arrays empty. The subdivision tags aren't counted, because records
// before version 3 end without them.
constexpr uint64_t kMinMeshBytes = kMinGeometryBytes + 1 + 4 + 4 + 4 + 4 + 4 + 3 + 1 + 4 * 8 + 1 + 1 + 8 + 4 + 4 + 2 * 8;
// 45 bytes of geometry and three empty arrays make 69. The basis byte is left out, since files
// before version 4 lack it.
constexpr uint64_t kMinCurveBytes = kMinGeometryBytes + 3 * 8;
// Comes to 201 bytes. Following WriteLight, the four switches after the temperature share one 4,
// position, direction, up and size are the 4 * 16, and the portal byte is the single 1 ahead of
// the empty graph.
constexpr uint64_t kMinLightBytes = kMinStringBytes + 4 + 16 + 4 + 4 + 4 + 4 + 4 + 4 * 16 + 4 + 16 + 4 * 4 + 4 +
                                    3 * kMinStringBytes + 8 + 1 + kMinGraphBytes;
constexpr uint64_t kMinMaterialBytes = kMinStringBytes + kMinGraphBytes;
constexpr uint64_t kMinTextureBytes = kMinStringBytes + 4 + 4 + 4 + 1 + 4 + 8;
// Counts the shorter camera block of versions before 5: an empty name, the 24 head bytes and a
// 176-byte tail. Version 5 records are 8 bytes longer and still pass the check.
constexpr uint64_t kMinCameraBytes = kMinStringBytes + 24 + 176;

// Files before version 5 store the camera block without bytes 24 to 31
// (the film offset).
constexpr size_t kCameraHeadBytes = 24;
// The head ends at byte 24 and the tail starts at byte 32. The 8 bytes between them are the film
// offset, which ReadCamera leaves alone for older files.
constexpr size_t kCameraTailOffset = 32;
constexpr size_t kCameraTailBytes = sizeof(KernelCamera) - kCameraTailOffset;

// Mip chains longer than this cannot belong to any texture the device takes.
constexpr int32_t kMaxMipLevels = 32;

// ---- node graphs ----

const ShaderNode *AsShaderNode(const std::unique_ptr<GraphNode> &node) {
    // An empty pointer also gives null here, so callers need one test for both a missing node and
    // a node of another class.
    return dynamic_cast<const ShaderNode *>(node.get());
}

// A graph that cannot be stored is refused before anything is written.
void CheckWritable(const NodeGraph &graph, const std::string &owner) {
    // WriteGraph dereferences the result of AsShaderNode without a test of its own, so this check
    // must have passed for a graph before it is written.
    for (const auto &[name, node] : graph.Nodes()) {
        if (!AsShaderNode(node)) {
            throw std::invalid_argument("scene description: node '" + name + "' of '" + owner +
                                        "' is not a shader node and has no type token to store");
        }
    }
}

// The map's key goes ahead of the link, though the reader discards it. It can't be left out
// without moving all bytes that follow.
void WriteLinks(IDataStream &s, const GraphNode::LinkMap &links) {
    serde::WriteCount(s, links.size());
    for (const auto &[key, link] : links) {
        Put(s, key);
        Put(s, link);
    }
}

void WriteNode(IDataStream &s, const ShaderNode &node) {
    Put(s, node.Id());
    Put(s, node.TypeToken());
    serde::WriteCount(s, node.Inputs().size());
    for (const auto &[name, param] : node.Inputs()) {
        Put(s, name);
        // The type code is written for each parameter, including those without a value, because
        // the reader uses it to decide how many bytes follow.
        Put(s, static_cast<int32_t>(param.type));
        switch (param.type) {
        case GRAPH_DATA_INT: Put(s, param.intValue); break;
        case GRAPH_DATA_FLOAT: Put(s, param.floatValue); break;
        // Both vector types store the whole vectorValue, so a float3 parameter takes as many bytes
        // as a float4. ReadNode relies on this when it reads a float4 for both.
        case GRAPH_DATA_FLOAT3:
        case GRAPH_DATA_FLOAT4: Put(s, param.vectorValue); break;
        case GRAPH_DATA_STRING: Put(s, param.stringValue); break;
        default: break; // float2 and connection types are stored without a value
        }
    }
    WriteLinks(s, node.InputLinks());
    WriteLinks(s, node.OutputLinks());
}

void WriteGraph(IDataStream &s, const NodeGraph &graph) {
    const auto &root = graph.RootNode();
    // The root node's own id is preferred. Without a root node the graph's root name is stored, so
    // a graph that merely names a root keeps that name.
    Put(s, root ? root->Id() : graph.RootName());
    serde::WriteCount(s, graph.Nodes().size());
    for (const auto &[name, node] : graph.Nodes()) WriteNode(s, *AsShaderNode(node));
}

void ReadLinks(IDataStream &s, GraphNode *node, const char *field) {
    // The count is checked against the bytes left at 32 per entry: with 320 bytes remaining, a
    // count of 11 can't fit.
    const uint64_t count = serde::ReadCount(s, kMinLinkEntryBytes, serde::kMaxRecordCount, field);
    for (uint64_t i = 0; i < count; ++i) {
        Get<std::string>(s, field); // the key repeats the link's own parameter
        // The link is read in full before the node is tested, so the stream moves on by the same
        // amount when the node was dropped.
        const Link link = Get<Link>(s, field);
        // Connect files the link by where the node declares the parameter
        // and drops it when the node declares it nowhere.
        if (node) node->Connect(link.param, link.otherNode, link.otherParam);
    }
}

// `owner` names the light or material ("material 'wood'") in errors.
void ReadNode(IDataStream &s, ShaderGraph &graph, const std::string &owner) {
    // Reads one record written by WriteNode. The node pointer doesn't own anything, as the graph
    // holds its nodes, and it stays null for a dropped node. Each use below is therefore guarded,
    // while the reads themselves are unconditional.
    const std::string name = Get<std::string>(s, "node name");
    const std::string type = Get<std::string>(s, "node type");
    // An unknown token gives no node (the registry reports it); the node's
    // parameters and links are still read past.
    GraphNode *node = graph.CreateNode(type, name).get();
    if (!node) logger::warning("scene description: node '{}' of unknown type '{}' dropped", name, type);

    const uint64_t params = serde::ReadCount(s, kMinParamBytes, serde::kMaxRecordCount, "node parameter count");
    for (uint64_t i = 0; i < params; ++i) {
        const std::string param = Get<std::string>(s, "parameter name");
        const int32_t code = Get<int32_t>(s, "parameter type");
        // Gives a refused number its full address, for example "material 'wood': node 'n'
        // parameter 'p'", to which GetFinite adds the field and the values.
        const std::string where = owner + ": node '" + name + "' parameter '" + param + "'";
        // SetValue without force keeps only parameters the node declares
        // with the same type.
        switch (code) {
        case GRAPH_DATA_INT: {
            const int32_t v = Get<int32_t>(s, "int parameter");
            if (node) node->SetValue(param, static_cast<int>(v), false);
            break;
        }
        case GRAPH_DATA_FLOAT: {
            const float v = GetFinite<float>(s, where, "float parameter");
            if (node) node->SetValue(param, v, false);
            break;
        }
        case GRAPH_DATA_FLOAT3: {
            // The stored fourth float is dropped.
            const float4 v = GetFinite<float4>(s, where, "float3 parameter", 3);
            // Narrowed to a float3 so that the value's type agrees with a parameter declared as
            // float3. Passing the float4 on would offer SetValue another type.
            if (node) node->SetValue(param, float3{v.x, v.y, v.z}, false);
            break;
        }
        case GRAPH_DATA_FLOAT4: {
            const float4 v = GetFinite<float4>(s, where, "float4 parameter");
            if (node) node->SetValue(param, v, false);
            break;
        }
        case GRAPH_DATA_STRING: {
            const std::string v = Get<std::string>(s, "string parameter");
            if (node) node->SetValue(param, v, false);
            break;
        }
        // Must cover the same codes as the default case in WriteNode. A type that gains a stored
        // value needs a case in both switches, and a version test here for files written before
        // it.
        default: break; // stored without a value
        }
    }
    // Inputs come first, then outputs, as in WriteNode. Both go through Connect, so the two calls
    // differ in the name used for errors.
    ReadLinks(s, node, "input link");
    ReadLinks(s, node, "output link");
}

// Version 1 files were written for a texture lookup that read uv (0, 0) at
// the image's top row; their texture nodes keep that order, so that they
// render as they did.
void KeepVersion1TextureOrigin(ShaderGraph &graph) {
    // The node is changed through the graph's own pointer, while the cast result serves to look at
    // the type token. SetValue isn't forced, so a tex2d node that doesn't declare an int uv_origin
    // stays as it is.
    for (const auto &[name, node] : graph.Nodes()) {
        if (const ShaderNode *shader = AsShaderNode(node); shader && shader->TypeToken() == "tex2d")
            node->SetValue("uv_origin", static_cast<int>(TextureOrigin::topRow), false);
    }
}

void ReadGraph(IDataStream &s, ShaderGraph &graph, int32_t version, const std::string &owner) {
    // The root name is stored ahead of the nodes but set after the loop, when the node it refers
    // to has been created.
    const std::string root = Get<std::string>(s, "graph root name");
    const uint64_t count = serde::ReadCount(s, kMinNodeBytes, serde::kMaxRecordCount, "graph node count");
    for (uint64_t i = 0; i < count; ++i) InRecord("node", i, count, [&] { ReadNode(s, graph, owner); });
    graph.SetRoot(root);
    // Done after all nodes are read, since it walks the finished graph. Files of version 2 and
    // later skip it and keep the uv_origin they stored or the node's default.
    if (version == 1) KeepVersion1TextureOrigin(graph);
}

// ---- geometry ----

void WriteGeometry(IDataStream &s, const Geometry &g) {
    // These fields open both mesh and curve records. The id must come first, because the readers
    // need it to construct the object before ReadGeometry can fill the rest.
    Put(s, g.id);
    Put(s, g.materialId);
    Put(s, g.auxiliaryName);
    Put(s, static_cast<int32_t>(g.lodRange.first));
    Put(s, static_cast<int32_t>(g.lodRange.second));
    Put(s, static_cast<uint32_t>(g.GetFlags()));
    // One byte is stored, so the mask keeps its low 8 bits.
    Put(s, static_cast<uint8_t>(g.GetVisibilityMask()));
    Put(s, g.primvars);
}

// One byte of an enumeration, refused beyond its last value; `owner` names
// the record ("mesh 'a'").
template <typename Enum>
Enum ReadEnumByte(IDataStream &s, const std::string &owner, Enum last, const char *field) {
    // The position is kept for the error, which should point at the byte itself. With a last value
    // of 2, a stored 2 is accepted and a stored 3 is refused; no lower bound is needed, as the
    // byte is unsigned.
    const uint64_t at = s.readPosition();
    const uint8_t value = Get<uint8_t>(s, field);
    if (value > static_cast<uint8_t>(last))
        serde::Fail(owner + ": " + field + " " + std::to_string(value) + " is outside 0 to " +
                        std::to_string(static_cast<int>(last)),
                    field, at);
    return static_cast<Enum>(value);
}

// Rows 2 to 8 (the id was read to construct the object).
void ReadGeometry(IDataStream &s, Geometry &g) {
    // The reads are separate statements on purpose: the order of calls is the order of the fields
    // in the stream. Gathering them as arguments of one function call would leave that order to
    // the compiler.
    g.materialId = Get<std::string>(s, "material id");
    g.auxiliaryName = Get<std::string>(s, "auxiliary name");
    g.lodRange.first = Get<int32_t>(s, "lod range");
    g.lodRange.second = Get<int32_t>(s, "lod range");
    // ORed into the new object's flags, which start at 0.
    g.SetFlag(Get<uint32_t>(s, "flags"), true);
    g.SetVisibilityMask(static_cast<RAY_MASK>(Get<uint8_t>(s, "visibility mask")));
    GetInto(s, g.primvars, "primvars");
}

// ---- subdivision tags (version 3 on) ----

void WriteSubdivisionTags(IDataStream &s, const SubdivisionTags &t) {
    // The four rules are stored as single bytes. Adding an enumerator at the end keeps old files
    // readable, while reordering them would change what stored bytes mean; ReadSubdivisionTags
    // must then also be given the new last value.
    Put(s, static_cast<uint8_t>(t.boundary));
    Put(s, static_cast<uint8_t>(t.faceVarying));
    Put(s, static_cast<uint8_t>(t.creasing));
    Put(s, static_cast<uint8_t>(t.triangles));
    Put(s, t.creaseVertexPairs);
    Put(s, t.creaseSharpness);
    Put(s, t.cornerVertices);
    Put(s, t.cornerSharpness);
    Put(s, t.holes);
    Put(s, t.linearPrimvars);
}

void ReadSubdivisionTags(IDataStream &s, const std::string &mesh, SubdivisionTags &t) {
    using Tags = SubdivisionTags;
    // ReadEnumByte puts this in front of its message, as in "mesh 'a': creasing rule 9 is outside
    // 0 to" and the last value.
    const std::string owner = "mesh '" + mesh + "'";
    t.boundary = ReadEnumByte(s, owner, Tags::Boundary::EdgeAndCorner, "subdivision boundary rule");
    t.faceVarying = ReadEnumByte(s, owner, Tags::FaceVaryingLinear::All, "face-varying interpolation rule");
    t.creasing = ReadEnumByte(s, owner, Tags::Creasing::Chaikin, "creasing rule");
    t.triangles = ReadEnumByte(s, owner, Tags::TriangleRule::Smooth, "triangle subdivision rule");
    GetInto(s, t.creaseVertexPairs, "crease vertex pairs");
    GetInto(s, t.creaseSharpness, "crease sharpness");
    GetInto(s, t.cornerVertices, "corner vertices");
    GetInto(s, t.cornerSharpness, "corner sharpness");
    GetInto(s, t.holes, "holes");
    GetInto(s, t.linearPrimvars, "linear primvars");
}

// The field order is the format. A new field belongs at the end, with a version test in ReadMesh,
// just as the subdivision tags were added.
void WriteMesh(IDataStream &s, const Mesh &m) {
    WriteGeometry(s, m);
    Put(s, m.adaptiveSubdivision);
    Put(s, m.adaptiveDicingRate);
    Put(s, m.displacementScale);
    Put(s, m.subdivisionScheme);
    Put(s, m.subdivisionLevel);
    Put(s, m.reservedInt);
    // Written as raw bytes without a count. The reader takes the length from its own array, so
    // changing the array's size would change the format.
    s.write(m.fvarBoundary.data(), m.fvarBoundary.size());
    Put(s, m.treatAsVolume);
    Put(s, m.materialIds);
    Put(s, m.vertices);
    Put(s, m.faceVertexIndices);
    Put(s, m.faceVertexCounts);
    Put(s, m.visible);
    Put(s, m.leftHanded);
    Put(s, m.motionTransforms);
    Put(s, m.reservedFloat0);
    Put(s, m.reservedFloat1);
    Put(s, m.instanceTransforms);
    Put(s, m.instanceMotionTransforms);
    // Placed last, so that a mesh record of version 1 or 2 is the same record ending one step
    // earlier.
    WriteSubdivisionTags(s, m.subdivisionTags);
}

std::shared_ptr<Mesh> ReadMesh(IDataStream &s, int32_t version) {
    // The id is the first field and is needed by the constructor, so it is read here and not in
    // ReadGeometry.
    auto m = std::make_shared<Mesh>(Get<std::string>(s, "mesh id"));
    ReadGeometry(s, *m);
    m->adaptiveSubdivision = Get<bool>(s, "adaptive subdivision");
    m->adaptiveDicingRate = Get<float>(s, "adaptive dicing rate");
    m->displacementScale = Get<float>(s, "displacement scale");
    m->subdivisionScheme = Get<int32_t>(s, "subdivision scheme");
    // Recorded separately from the value so that the range error below can name where the level
    // was stored.
    const uint64_t levelAt = s.readPosition();
    m->subdivisionLevel = Get<int32_t>(s, "subdivision level");
    // A level means 0 (none) to 15; anything else is damage, and refining
    // toward it would only spend memory before the budget lowered it.
    if (m->subdivisionLevel < 0 || m->subdivisionLevel > Mesh::kMaxSubdivisionLevel)
        serde::Fail("mesh '" + m->id + "': subdivision level " + std::to_string(m->subdivisionLevel) +
                        " is outside 0 to " + std::to_string(Mesh::kMaxSubdivisionLevel),
                    "subdivision level", levelAt);
    m->reservedInt = Get<int32_t>(s, "reserved int");
    // Fills the fixed array in place, with the size() the writer used. There is no stored length
    // to compare it with.
    serde::ReadExact(s, m->fvarBoundary.data(), m->fvarBoundary.size(), "fvar boundary");
    m->treatAsVolume = Get<bool>(s, "treat as volume");
    // Arrays are read as stored. Nothing here compares their lengths with each other, for example
    // the face counts with the vertex indices, so later code can't take such agreement from this
    // reader.
    GetInto(s, m->materialIds, "material ids");
    GetInto(s, m->vertices, "vertices");
    GetInto(s, m->faceVertexIndices, "face vertex indices");
    GetInto(s, m->faceVertexCounts, "face vertex counts");
    m->visible = Get<bool>(s, "visible");
    m->leftHanded = Get<bool>(s, "left handed");
    GetInto(s, m->motionTransforms, "motion transforms");
    m->reservedFloat0 = Get<float>(s, "reserved float");
    m->reservedFloat1 = Get<float>(s, "reserved float");
    GetInto(s, m->instanceTransforms, "instance transforms");
    GetInto(s, m->instanceMotionTransforms, "instance motion transforms");
    // Files before version 3 hold no tags: the defaults, with which their
    // meshes were refined.
    if (version >= 3) ReadSubdivisionTags(s, m->id, m->subdivisionTags);
    return m;
}

void WriteCurve(IDataStream &s, const Curve &c) {
    WriteGeometry(s, c);
    Put(s, c.controlPoints);
    Put(s, c.endPositions);
    Put(s, c.strandSizes);
    // Follows the fields that older versions have, so that ReadCurve can stop before it for
    // versions 1 to 3.
    Put(s, static_cast<uint8_t>(c.basis));
}

std::shared_ptr<Curve> ReadCurve(IDataStream &s, int32_t version) {
    auto c = std::make_shared<Curve>(Get<std::string>(s, "curve id"));
    ReadGeometry(s, *c);
    GetInto(s, c->controlPoints, "control points");
    GetInto(s, c->endPositions, "end positions");
    GetInto(s, c->strandSizes, "strand sizes");
    // Files before version 4 hold no basis: the default strand spline, with
    // which their curves were always read.
    if (version >= 4) c->basis = ReadEnumByte(s, "curve '" + c->id + "'", Curve::Basis::Bezier, "curve basis");
    return c;
}

// ---- lights ----

void WriteLight(IDataStream &s, const Light &l) {
    // Fields go out in the order ReadLight takes them. Besides the node graph they hold spare
    // values that are stored as they stand, so dropping one would shift the rest of the record.
    Put(s, l.name);
    Put(s, static_cast<int32_t>(l.type));
    Put(s, l.color);
    Put(s, l.intensity);
    Put(s, l.temperature);
    Put(s, l.volumetric);
    Put(s, l.castShadow);
    Put(s, l.spareFlag);
    Put(s, l.spot);
    Put(s, l.spotAngle);
    Put(s, l.softness);
    Put(s, l.position);
    Put(s, l.dir);
    Put(s, l.up);
    Put(s, l.size);
    Put(s, l.spareValue);
    Put(s, l.spareColor);
    Put(s, l.multipliers);
    // Cast to a fixed 32-bit type so that the stored width doesn't depend on the member's declared
    // type.
    Put(s, static_cast<int32_t>(l.spareIndex));
    Put(s, l.sourceId);
    Put(s, l.iesFile);
    Put(s, l.group);
    Put(s, l.excludeSets);
    // Stored last although it lies after the shadow switch in the light.
    Put(s, l.portal);
    // The light itself is passed as the graph. The graph closes the record since its length varies
    // with its nodes and links.
    WriteGraph(s, l);
}

// Every value the renderer reads of a light must be finite (GetFinite); the
// spare value and vector are carried for the hosts only and stay as stored
// (the spare value's default is the largest float).
std::shared_ptr<Light> ReadLight(IDataStream &s, int32_t version) {
    std::shared_ptr<Light> l = Light::CreateLight(Get<std::string>(s, "light name"));
    // Built once from the name just read, and used as the prefix of the finite checks here and in
    // the light's node graph.
    const std::string owner = "light '" + l->name + "'";
    l->type = Get<int32_t>(s, "light type");
    // The limit of 3 lets a colour pass whose fourth lane is a NaN, while a NaN in one of the
    // first three is refused.
    GetFiniteInto(s, l->color, owner, "light colour", 3); // its fourth lane is unused
    l->intensity = GetFinite<float>(s, owner, "light intensity");
    l->temperature = GetFinite<float>(s, owner, "light temperature");
    l->volumetric = Get<bool>(s, "light volumetric");
    l->castShadow = Get<bool>(s, "light cast shadow");
    l->spareFlag = Get<bool>(s, "light flag");
    l->spot = Get<bool>(s, "light spot");
    l->spotAngle = GetFinite<float>(s, owner, "light spot angle");
    l->softness = GetFinite<float>(s, owner, "light softness");
    GetFiniteInto(s, l->position, owner, "light position");
    GetFiniteInto(s, l->dir, owner, "light direction");
    GetFiniteInto(s, l->up, owner, "light up");
    GetFiniteInto(s, l->size, owner, "light size");
    l->spareValue = Get<float>(s, "light value");
    GetInto(s, l->spareColor, "light vector");
    // No limit is given, so all components of the multipliers are checked.
    GetFiniteInto(s, l->multipliers, owner, "light multipliers");
    l->spareIndex = Get<int32_t>(s, "light index");
    l->sourceId = Get<std::string>(s, "light source id");
    l->iesFile = Get<std::string>(s, "light ies");
    l->group = Get<std::string>(s, "light group");
    GetInto(s, l->excludeSets, "light exclude sets");
    l->portal = Get<bool>(s, "light portal");
    // Passes the version on, because a light's graph can hold tex2d nodes that need the version 1
    // origin just as a material's can.
    ReadGraph(s, *l, version, owner);
    return l;
}

// ---- materials ----

// What the format can hold: a graph material with a name, nodes and an
// existing root.
const GraphMaterial *StorableMaterial(const std::shared_ptr<const Material> &material) {
    // A null material, or one of another class, makes the cast give null, and the function then
    // returns null. SaveScene leaves such materials out of the file without an error. The returned
    // pointer is borrowed from the shared_ptr passed in.
    const auto *graph = dynamic_cast<const GraphMaterial *>(material.get());
    if (!graph || graph->Name().empty() || graph->Nodes().empty() || !graph->RootNode()) return nullptr;
    return graph;
}

std::shared_ptr<Material> ReadMaterial(IDataStream &s, int32_t version) {
    // The material is created from its name first, because ReadGraph needs an existing graph to
    // create nodes in.
    std::shared_ptr<GraphMaterial> m = GraphMaterial::Create(Get<std::string>(s, "material name"));
    ReadGraph(s, *m, version, "material '" + m->Name() + "'");
    return m;
}

// ---- textures ----

void WriteTexture(IDataStream &s, const Texture &t) {
    // The data goes last and carries its own length. The resolution and the level count are stored
    // beside it as plain numbers and aren't derived from it on reading.
    Put(s, t.path);
    Put(s, static_cast<uint32_t>(t.type));
    Put(s, static_cast<uint32_t>(t.resolution.x));
    Put(s, static_cast<uint32_t>(t.resolution.y));
    Put(s, t.valid);
    Put(s, static_cast<int32_t>(t.mipLevels));
    Put(s, t.data);
}

std::shared_ptr<Texture> ReadTexture(IDataStream &s) {
    const std::string path = Get<std::string>(s, "texture path");
    const uint32_t type = Get<uint32_t>(s, "texture type");
    const uint32_t width = Get<uint32_t>(s, "texture width");
    const uint32_t height = Get<uint32_t>(s, "texture height");
    const bool valid = Get<bool>(s, "texture valid");
    const uint64_t levelsAt = s.readPosition();
    const int32_t levels = Get<int32_t>(s, "texture mip levels");
    // Tested as a signed number before the cast to uint32_t further down. A stored -1 is refused
    // here, where the cast would have turned it into 4294967295.
    if (levels < 0 || levels > kMaxMipLevels) {
        serde::Fail("mip level count " + std::to_string(levels) + " is outside 0 to " + std::to_string(kMaxMipLevels),
                    "texture mip levels", levelsAt);
    }
    // The buffer belongs to this function and is released when it returns. CreateFromData receives
    // its pointer and size.
    std::vector<uint8_t> data;
    GetInto(s, data, "texture data");
    // The stored valid byte is kept: a placeholder of a failed load stays
    // invalid, so the device upload keeps skipping it.
    std::unique_ptr<Texture> t = Texture::CreateFromData(path, data.data(), data.size(), width, height,
                                                         static_cast<uint32_t>(levels), static_cast<TEXTURE_TYPE>(type),
                                                         valid);
    // Moves ownership from the unique_ptr to a shared_ptr, the form SceneContent and the scene's
    // add call take.
    return std::shared_ptr<Texture>(std::move(t));
}

// ---- cameras ----

void WriteCamera(IDataStream &s, const Camera &c) {
    Put(s, c.name);
    // The block as stored: the eight float3 (positions and axes at shutter
    // open and close) with their padding lanes zeroed, so that no stray memory
    // reaches the file; every other byte of the stored range is a member.
    uint8_t block[sizeof(KernelCamera)];
    // The cast selects the KernelCamera part of the object, which needn't start at the same
    // address as the Camera and excludes members such as the name.
    std::memcpy(block, static_cast<const KernelCamera *>(&c), sizeof(block));
    // The list must follow the order in which KernelCamera lays out these members, because the
    // loop finds each target by its index alone.
    const compute::float3 *axes[] = {&c.position[0], &c.position[1], &c.forward[0], &c.forward[1],
                                     &c.right[0],    &c.right[1],    &c.up[0],      &c.up[1]};
    // Overwrites the eight float3 in the copied block, not in the camera. With 16 bytes per
    // float3, k = 3 puts forward[1] 48 bytes after the position's offset. The members must
    // therefore lie next to each other without a gap.
    for (size_t k = 0; k < std::size(axes); ++k)
        serde::StoreImage(*axes[k], block + offsetof(KernelCamera, position) + k * sizeof(compute::float3));
    s.write(block, sizeof(block));
}

std::shared_ptr<Camera> ReadCamera(IDataStream &s, int32_t version) {
    auto c = std::make_shared<Camera>();
    c->name = Get<std::string>(s, "camera name");
    // Points into the camera created above, so the reads below fill its kernel part directly. The
    // cast to KernelCamera matters for the same reason as in WriteCamera: offsets count from that
    // part and not from the Camera.
    auto *block = reinterpret_cast<uint8_t *>(static_cast<KernelCamera *>(c.get()));
    if (version >= 5) {
        serde::ReadExact(s, block, sizeof(KernelCamera), "camera block");
        return c;
    }
    // No film offset before version 5: the constructor's (none).
    serde::ReadExact(s, block, kCameraHeadBytes, "camera block");
    // Continues at byte 24 of the stored data but lands at byte 32 of the object, leaving bytes 24
    // to 31 as constructed. Without this split, an old file's later members would all land 8 bytes
    // too early.
    serde::ReadExact(s, block + kCameraTailOffset, kCameraTailBytes, "camera block");
    return c;
}

// ---- whole scenes ----

// Everything a scene file holds, read completely before the scene is
// touched.
struct SceneContent {
    // The vectors own their objects until AddContent moves them out. If reading fails halfway,
    // those read so far are released along with this structure.
    std::vector<std::shared_ptr<Mesh>> meshes;
    std::vector<std::shared_ptr<Curve>> curves;
    std::vector<std::shared_ptr<Light>> lights;
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<std::shared_ptr<Texture>> textures;
    std::vector<std::shared_ptr<Camera>> cameras;
};

// Reads a count and then that many records through the given reader, which takes just the stream.
// Readers that depend on the version are wrapped in lambdas that capture it.
template <typename T, typename Reader>
void ReadSection(IDataStream &s, const char *what, uint64_t minRecordBytes, std::vector<T> &out, Reader reader) {
    const std::string countField = std::string(what) + " count";
    const uint64_t count = serde::ReadCount(s, minRecordBytes, serde::kMaxRecordCount, countField.c_str());
    // The first allocation is capped at 65536 entries. A count of 1000000 reserves that many and
    // the vector grows from there as records arrive, so memory follows the data actually read.
    out.reserve(static_cast<size_t>(std::min<uint64_t>(count, 1u << 16)));
    // The object enters the list after its reader has returned, so a half-read record isn't kept.
    // A failure also leaves the loop, with the record's index added to the error.
    for (uint64_t i = 0; i < count; ++i) InRecord(what, i, count, [&] { out.push_back(reader(s)); });
}

SceneContent ReadSceneContent(IDataStream &s) {
    const uint64_t headerAt = s.readPosition();
    const auto header = Get<KestraSceneDescriptionHeader_Base>(s, "header");
    // Both ends are checked: 0 or a negative number is refused, as is a version newer than this
    // reader. It must happen before the first field whose layout depends on the version.
    if (header.version < 1 || header.version > kSceneFormatVersion) {
        serde::Fail("unsupported scene file version " + std::to_string(header.version) + " (this reader knows 1 to " +
                        std::to_string(kSceneFormatVersion) + ")",
                    "header version", headerAt);
    }
    const int32_t version = header.version;
    // The file's name, compression and lock bytes: the reading scene keeps
    // its own.
    Get<std::string>(s, "scene name");
    // Read and discarded. The calls must stay, as they move the stream past three bytes that lie
    // before the mesh count.
    Get<uint8_t>(s, "force no compression");
    Get<uint8_t>(s, "texture compression");
    Get<uint8_t>(s, "scene lock");

    SceneContent content;
    // The sections have no markers, so their order here must be the one SaveScene writes: meshes,
    // curves, lights, materials, textures, cameras.
    ReadSection(s, "mesh", kMinMeshBytes, content.meshes,
                [version](IDataStream &in) { return ReadMesh(in, version); });
    ReadSection(s, "curve", kMinCurveBytes, content.curves,
                [version](IDataStream &in) { return ReadCurve(in, version); });
    ReadSection(s, "light", kMinLightBytes, content.lights,
                [version](IDataStream &in) { return ReadLight(in, version); });
    ReadSection(s, "material", kMinMaterialBytes, content.materials,
                [version](IDataStream &in) { return ReadMaterial(in, version); });
    // Texture records have had one layout in all accepted versions, so the reader can be passed
    // without a wrapper.
    ReadSection(s, "texture", kMinTextureBytes, content.textures, ReadTexture);
    ReadSection(s, "camera", kMinCameraBytes, content.cameras,
                [version](IDataStream &in) { return ReadCamera(in, version); });
    return content;
}

// Only called once the whole file has been read: the add operations do not
// fail on valid objects, so the scene changes all at once or not at all.
void AddContent(Scene &scene, SceneContent content) {
    // The content is taken by value and its pointers are moved into the scene, leaving the lists
    // holding empty pointers that go away on return.
    for (auto &m : content.meshes) scene.AddMesh(std::move(m));
    for (auto &c : content.curves) scene.AddCurve(std::move(c));
    for (auto &l : content.lights) scene.AddLight(std::move(l));
    for (auto &m : content.materials) scene.AddMaterial(std::move(m));
    for (auto &t : content.textures) scene.AddTexture(std::move(t), Scene::TEXTURE_PURPOSE_ALL);
    for (auto &c : content.cameras) scene.AddCamera(std::move(c));
}

// Validating ahead keeps a refused scene from leaving half a file behind.
void CheckScene(const std::vector<std::shared_ptr<const Light>> &lights,
                const std::vector<const GraphMaterial *> &materials) {
    // Materials need no such test for null, since StorableMaterial let only non-null ones into the
    // list. Light graphs and material graphs go through the same check, because both are written
    // by WriteGraph.
    for (const auto &light : lights) {
        if (!light) throw std::invalid_argument("scene description: the scene lists an empty light");
        CheckWritable(*light, light->name);
    }
    for (const GraphMaterial *material : materials) CheckWritable(*material, material->Name());
}

} // namespace

// ---- KestraSceneDescriptionV1 ----

void KestraSceneDescriptionV1::SaveScene(const Scene *scene, std::shared_ptr<IDataStream> stream) {
    if (!scene) throw std::invalid_argument("scene description: no scene given");
    IDataStream &s = Require(stream);

    // All lists are gathered first, so that CheckScene sees exactly the objects whose number and
    // contents are written later.
    std::vector<const Mesh *> meshes;
    scene->GetAllMeshes(meshes);
    std::vector<const Curve *> curves;
    scene->GetAllCurves(curves);
    std::vector<std::shared_ptr<const Light>> lights;
    scene->GetAllLights(lights);
    std::vector<std::shared_ptr<const Material>> allMaterials;
    scene->GetAllMaterials(allMaterials);
    // Holds plain pointers into allMaterials, which must live until the writing is done. The count
    // stored further down is that of this filtered list, not of all materials in the scene.
    std::vector<const GraphMaterial *> materials;
    for (const auto &material : allMaterials) {
        if (const GraphMaterial *graph = StorableMaterial(material)) materials.push_back(graph);
    }
    std::vector<const Texture *> textures;
    scene->GetAllTextures(textures, Scene::TEXTURE_PURPOSE_ALL);
    std::vector<const Camera *> cameras;
    scene->GetAllCameras(cameras);
    // Must stay ahead of the first Put. After that, a refused node would leave a partial file in
    // the stream.
    CheckScene(lights, materials);

    Put(s, KestraSceneDescriptionHeader_Base{});
    // The id and the three bytes after it have to be written although ReadSceneContent drops them,
    // since the mesh count is expected right behind.
    Put(s, scene->Id());
    Put(s, static_cast<uint8_t>(scene->ForceNoCompression()));
    Put(s, static_cast<uint8_t>(scene->TextureCompression()));
    Put(s, static_cast<uint8_t>(scene->SceneLocked()));

    // Each section is its count followed by that many records. The count is an upper promise to
    // the reader: writing fewer records than announced would make it take the next section for a
    // record.
    serde::WriteCount(s, meshes.size());
    for (const Mesh *m : meshes) WriteMesh(s, *m);
    serde::WriteCount(s, curves.size());
    for (const Curve *c : curves) WriteCurve(s, *c);
    serde::WriteCount(s, lights.size());
    for (const auto &l : lights) WriteLight(s, *l);
    serde::WriteCount(s, materials.size());
    for (const GraphMaterial *m : materials) {
        // A material has no writer of its own: the name and the graph are the whole record, as
        // ReadMaterial expects.
        Put(s, m->Name());
        WriteGraph(s, *m);
    }
    serde::WriteCount(s, textures.size());
    for (const Texture *t : textures) WriteTexture(s, *t);
    serde::WriteCount(s, cameras.size());
    for (const Camera *c : cameras) WriteCamera(s, *c);
}

Scene *KestraSceneDescriptionV1::ParseScene(const std::string &name, std::shared_ptr<IDataStream> stream) {
    IDataStream &s = Require(stream);
    // The content is read before the scene is created, so a damaged file raises its error without
    // a Scene having been built.
    SceneContent content = ReadSceneContent(s);
    auto scene = std::make_unique<Scene>(name, true);
    AddContent(*scene, std::move(content));
    // Ownership passes to the caller, who has to delete the scene. Until this line the unique_ptr
    // frees it if adding the content throws.
    return scene.release();
}

// Adds a file's content to a scene that already exists and keeps its own name, compression and
// lock settings. As the file is read completely first, a format error leaves the scene as it was.
void FillSceneContent(Scene *scene, std::shared_ptr<IDataStream> stream) {
    if (!scene) throw std::invalid_argument("scene description: no scene given");
    SceneContent content = ReadSceneContent(Require(stream));
    AddContent(*scene, std::move(content));
}

void KestraSceneDescriptionV1::SaveRenderSettings(const RenderSettingsRecord *settings,
                                                  std::shared_ptr<IDataStream> stream) {
    if (!settings) throw std::invalid_argument("scene description: no render settings given");
    IDataStream &s = Require(stream);
    const RenderSettingsRecord &r = *settings;
    // The key/value part goes first as one string, followed by the plain fields. No header or
    // version is written here, so this list and the one in ParseRenderSettings have to change
    // together, and a change makes earlier streams unreadable.
    Put(s, r.settings.serialize());
    Put(s, r.filterType);
    Put(s, r.lightSamplerType);
    Put(s, r.filterSizeFloat);
    Put(s, r.shadowBias);
    Put(s, r.depth);
    Put(s, r.useACEScg);
    Put(s, r.aoDistance);
    Put(s, r.glossyFilter);
    Put(s, r.directClamp);
    Put(s, r.indirectClamp);
    Put(s, r.fog);
    Put(s, r.fogDensity);
    Put(s, r.fogPhase);
    Put(s, r.resourceOptimization);
    Put(s, r.photonRange);
    Put(s, r.photonUseGuide);
    Put(s, r.sampler);
    Put(s, r.dataFormat);
    Put(s, r.denoise);
    Put(s, r.bloom);
    Put(s, r.upscale);
    Put(s, r.lut);
    Put(s, r.bloomScale);
    Put(s, r.bloomIntensity);
    Put(s, r.bloomThreshold);
}

RenderSettingsRecord KestraSceneDescriptionV1::ParseRenderSettings(std::shared_ptr<IDataStream> stream) {
    IDataStream &s = Require(stream);
    RenderSettingsRecord r;
    // Points at the start of the text, so that a parsing error found after the read still names
    // where the text began.
    const uint64_t textAt = s.readPosition();
    const std::string text = Get<std::string>(s, "render settings text");
    // Covers the parsing and the defaults but not the read above, so a truncated stream keeps its
    // own error and isn't reported as bad JSON.
    try {
        r.settings = Configuration(text);
        // The render node relies on these keys being present; the setters
        // also recompute the settings' hash.
        Configuration &c = r.settings;
        // Each line reads a key with a fallback and writes the result back, which makes the key
        // present in any case. A text holding just a width of 640 ends up with that width, a
        // height of 1080, 1024 samples and sync off.
        c.setBool("sync", c.getBool("sync", false));
        c.setString("output_image_file_path", c.getString("output_image_file_path", ""));
        c.setInt("sample_count", c.getInt("sample_count", 1024));
        c.setInt("width", c.getInt("width", 1920));
        c.setInt("height", c.getInt("height", 1080));
    } catch (const std::exception &e) {
        serde::Fail(std::string("the settings text is not a usable JSON object: ") + e.what(), "render settings text",
                    textAt);
    }
    r.filterType = Get<int32_t>(s, "filter type");
    r.lightSamplerType = Get<int32_t>(s, "light sampler type");
    r.filterSizeFloat = Get<float>(s, "filter size");
    r.shadowBias = Get<float>(s, "shadow bias");
    r.depth = Get<int32_t>(s, "depth");
    r.useACEScg = Get<bool>(s, "ACEScg");
    r.aoDistance = Get<float>(s, "ao distance");
    r.glossyFilter = Get<float>(s, "glossy filter");
    r.directClamp = Get<float>(s, "direct clamp");
    r.indirectClamp = Get<float>(s, "indirect clamp");
    r.fog = Get<bool>(s, "fog");
    r.fogDensity = Get<float>(s, "fog density");
    r.fogPhase = Get<float>(s, "fog phase");
    r.resourceOptimization = Get<int32_t>(s, "resource optimization");
    r.photonRange = Get<int32_t>(s, "photon range");
    r.photonUseGuide = Get<bool>(s, "photon use guide");
    // One byte holding a number, not a bool, as in the record. From stores 0 or 1 and ApplyTo
    // treats other non-zero values like 1.
    r.sampler = Get<uint8_t>(s, "sampler");
    r.dataFormat = Get<int32_t>(s, "data format");
    r.denoise = Get<bool>(s, "denoise");
    r.bloom = Get<bool>(s, "bloom");
    r.upscale = Get<bool>(s, "upscale");
    r.lut = Get<bool>(s, "lut");
    r.bloomScale = Get<float>(s, "bloom scale");
    r.bloomIntensity = Get<float>(s, "bloom intensity");
    r.bloomThreshold = Get<float>(s, "bloom threshold");
    return r;
}

void KestraSceneDescriptionV1::SaveAov(std::string name, std::shared_ptr<IDataStream> stream) {
    // The name alone is stored, without a header or a mark of its kind, so the stream has to be
    // read back with ParseAov and not with ParseAovs.
    Put(Require(stream), name);
}

std::string KestraSceneDescriptionV1::ParseAov(std::shared_ptr<IDataStream> stream) {
    return Get<std::string>(Require(stream), "aov name");
}

void KestraSceneDescriptionV1::SaveAovs(std::vector<std::string> names, std::shared_ptr<IDataStream> stream) {
    Put(Require(stream), names);
}

std::vector<std::string> KestraSceneDescriptionV1::ParseAovs(std::shared_ptr<IDataStream> stream) {
    return Serde<std::vector<std::string>>::deserialize(Require(stream), "aov names");
}

void KestraSceneDescriptionV1::SaveImageBuffer(std::vector<float> pixels, std::shared_ptr<IDataStream> stream) {
    // Stores the floats and nothing about the picture's width, height or channels, which the
    // reader has to learn elsewhere.
    Put(Require(stream), pixels);
}

std::vector<float> KestraSceneDescriptionV1::ParseImageBuffer(std::shared_ptr<IDataStream> stream) {
    return Serde<std::vector<float>>::deserialize(Require(stream), "image buffer");
}

// ---- RenderSettingsRecord ----

RenderSettingsRecord RenderSettingsRecord::From(const RenderSettings &rs) {
    RenderSettingsRecord r;
    // Assigns just the Configuration base of the render settings. The remaining members aren't
    // part of it, which is why they are copied one by one below.
    r.settings = rs; // the key/value part
    r.filterType = static_cast<int32_t>(rs.filterType);
    r.lightSamplerType = static_cast<int32_t>(rs.lightSamplerType);
    r.filterSizeFloat = rs.filterSizeFloat;
    r.shadowBias = rs.shadowBias;
    r.depth = rs.depth;
    r.useACEScg = rs.useACEScg;
    r.aoDistance = rs.aoDistance;
    r.glossyFilter = rs.glossyFilter;
    r.directClamp = rs.directClamp;
    r.indirectClamp = rs.indirectClamp;
    r.fog = rs.fog;
    r.fogDensity = rs.fogDensity;
    r.fogPhase = rs.fogPhase;
    // Held as a signed 32-bit number in the record. ApplyTo casts it back to uint32_t, so a value
    // above 2147483647 is negative in the record and returns unchanged.
    r.resourceOptimization = static_cast<int32_t>(rs.resourceOptimization);
    r.photonRange = rs.photonRange;
    r.photonUseGuide = rs.photonUseGuide;
    // The settings have a switch and the record has a byte. A byte of 2 read from a stream turns
    // the switch on, and saving those settings again through From gives 1.
    r.sampler = rs.usePCG32Sampler ? 1 : 0;
    r.dataFormat = rs.dataFormat;
    // The post-process members are nested in the settings and flat in the record. A new one needs
    // a line here, in ApplyTo, in SaveRenderSettings and in ParseRenderSettings.
    r.denoise = rs.postProcess.denoise;
    r.bloom = rs.postProcess.bloom;
    r.upscale = rs.postProcess.upscale;
    r.lut = rs.postProcess.lut;
    r.bloomScale = rs.postProcess.bloomScale;
    r.bloomIntensity = rs.postProcess.bloomIntensity;
    r.bloomThreshold = rs.postProcess.bloomThreshold;
    return r;
}

void RenderSettingsRecord::ApplyTo(RenderSettings &rs) const {
    // The cast limits the assignment to the base part, so the members of RenderSettings itself
    // aren't replaced by it. Members that aren't named below keep the value they had in the
    // target.
    static_cast<Configuration &>(rs) = settings;
    // The number goes into the enumeration without a range check, here and for the light sampler,
    // so code that switches on them can meet a value outside the named ones.
    rs.filterType = static_cast<FILM_FILTER_TYPE>(filterType);
    rs.lightSamplerType = static_cast<LIGHT_SAMPLER_TYPE>(lightSamplerType);
    rs.filterSizeFloat = filterSizeFloat;
    rs.shadowBias = shadowBias;
    rs.depth = depth;
    rs.useACEScg = useACEScg;
    rs.aoDistance = aoDistance;
    rs.glossyFilter = glossyFilter;
    rs.directClamp = directClamp;
    rs.indirectClamp = indirectClamp;
    rs.fog = fog;
    rs.fogDensity = fogDensity;
    rs.fogPhase = fogPhase;
    rs.resourceOptimization = static_cast<uint32_t>(resourceOptimization);
    rs.photonRange = photonRange;
    rs.photonUseGuide = photonUseGuide;
    rs.usePCG32Sampler = sampler != 0;
    rs.dataFormat = dataFormat;
    rs.postProcess.denoise = denoise;
    rs.postProcess.bloom = bloom;
    rs.postProcess.upscale = upscale;
    rs.postProcess.lut = lut;
    rs.postProcess.bloomScale = bloomScale;
    rs.postProcess.bloomIntensity = bloomIntensity;
    rs.postProcess.bloomThreshold = bloomThreshold;
}

// ---- SceneDescription ----

void SceneDescription::SerializeScene(const Scene *scene, std::shared_ptr<IDataStream> stream) {
    KestraSceneDescriptionV1::SaveScene(scene, std::move(stream));
}

Scene *SceneDescription::DeserializeScene(const std::string &name, std::shared_ptr<IDataStream> stream) {
    // Hands on the plain pointer from ParseScene, and with it the duty to delete the scene.
    return KestraSceneDescriptionV1::ParseScene(name, std::move(stream));
}

void SceneDescription::SerializeRenderSettings(const RenderSettingsRecord *settings,
                                               std::shared_ptr<IDataStream> stream) {
    KestraSceneDescriptionV1::SaveRenderSettings(settings, std::move(stream));
}

void SceneDescription::SerializeRenderSettings(const RenderSettings *settings, std::shared_ptr<IDataStream> stream) {
    // Has to come before From, which takes a reference and would otherwise be given a dereferenced
    // null. The later check in SaveRenderSettings sees the address of the local record, which
    // isn't null.
    if (!settings) throw std::invalid_argument("scene description: no render settings given");
    const RenderSettingsRecord record = RenderSettingsRecord::From(*settings);
    KestraSceneDescriptionV1::SaveRenderSettings(&record, std::move(stream));
}

RenderSettingsRecord SceneDescription::DeserializeRenderSettingsRecord(std::shared_ptr<IDataStream> stream) {
    return KestraSceneDescriptionV1::ParseRenderSettings(std::move(stream));
}

RenderSettings SceneDescription::DeserializeRenderSettings(std::shared_ptr<IDataStream> stream) {
    const RenderSettingsRecord record = KestraSceneDescriptionV1::ParseRenderSettings(std::move(stream));
    // Starts from default settings, so members the record doesn't carry have their defaults in the
    // result.
    RenderSettings settings;
    record.ApplyTo(settings);
    return settings;
}

void SceneDescription::SerializeAov(const std::string &name, std::shared_ptr<IDataStream> stream) {
    KestraSceneDescriptionV1::SaveAov(name, std::move(stream));
}

std::string SceneDescription::DeserializeAov(std::shared_ptr<IDataStream> stream) {
    return KestraSceneDescriptionV1::ParseAov(std::move(stream));
}

void SceneDescription::SerializeAovs(std::vector<std::string> names, std::shared_ptr<IDataStream> stream) {
    KestraSceneDescriptionV1::SaveAovs(std::move(names), std::move(stream));
}

std::vector<std::string> SceneDescription::DeserializeAovs(std::shared_ptr<IDataStream> stream) {
    return KestraSceneDescriptionV1::ParseAovs(std::move(stream));
}

void SceneDescription::SerializeImageBuffer(std::vector<float> pixels, std::shared_ptr<IDataStream> stream) {
    KestraSceneDescriptionV1::SaveImageBuffer(std::move(pixels), std::move(stream));
}

std::vector<float> SceneDescription::DeserializeImageBuffer(std::shared_ptr<IDataStream> stream) {
    return KestraSceneDescriptionV1::ParseImageBuffer(std::move(stream));
}

// Picks the reader by looking for the extension anywhere in the path, with .kss tested ahead of
// .ass. A null result means that neither was found; failures while reading a .kss file arrive as
// exceptions instead.
Scene *SceneDescription::LoadScene(const std::string &path, const std::string &name) {
    if (path.size() < 4) return nullptr;
    if (path.find(".kss") != std::string::npos) {
        // Opened in binary mode, as a text stream may translate line-end bytes on some platforms
        // and so shift or change the stored fields.
        auto stream = std::make_shared<FileDataStream>(path, std::ios::in | std::ios::binary);
        return KestraSceneDescriptionV1::ParseScene(path, stream);
    }
    if (path.find(".ass") != std::string::npos) return ASSLoader::ParseScene(path, name);
    return nullptr;
}

} // namespace orvane
