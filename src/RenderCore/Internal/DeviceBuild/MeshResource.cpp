/*
 * Turns a polygon mesh on the host into what ray hits read on the device: triangle lists, encoded
 * corner attributes, shading frames, primvar buffers and an acceleration structure.
 * BuildMeshResource drives the work in a fixed order: the face table fixes where each face's
 * triangles go, triangulation fills the lists, attributes are mapped, computed or displaced
 * through those lists, and motion data, material primvars and the acceleration structure come
 * last. Results are kept in resource.geometry, mostly under the mesh id, and shaders reach them
 * through bindless slots derived from entity.dataIdx. The remaining functions check topology,
 * synthesize ptex primvars, resolve material names and estimate upload cost.
 */
#include "RenderCore/Internal/DeviceBuild/MeshResource.h"

#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "RenderCore/Internal/DeviceBuild/Displacement.h"
#include "RenderCore/Internal/DeviceBuild/MeshBuildContext.h"
#include "RenderCore/Internal/DeviceBuild/PrimvarMapping.h"
#include "Scene/ShaderGraph/GraphGeometryMaterial.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"

#include <orvane/compute/BindlessArray.h>

#include <memory>
#include <set>
#include <unordered_set>

namespace orvane {

using compute::AccelBuildRequest;
using compute::AccelMotionOption;
using compute::AccelOption;
using compute::AccelUsageHint;
using compute::BindlessArray;
using compute::Buffer;
using compute::BufferView;
using compute::ByteBuffer;
using compute::Device;
using compute::float2;
using compute::float3;
using compute::float4x4;
using compute::Stream;
using compute::Triangle;
using compute::uint;
using compute::uint2;

namespace {

constexpr size_t kCornerFloat3Bytes = 3u * sizeof(float3); // one float3 per corner of a triangle
// The acceleration structure of a mesh per triangle while it is built
// (the tree, its primitive references and the builder's temporaries),
// measured with Embree on the CPU device and rounded up.
constexpr double kAccelBytesPerTriangle = 192.0;

// Number of elements that can be read from the primvar: the declared count, cut to what its bytes
// hold. With numElements 10 and 24 bytes of 4-byte values the result is 6. An element size of zero
// gives 0 and avoids the division.
size_t StoredElements(const Primvar &primvar) noexcept {
    const size_t size = primvar.ElementSize();
    return size ? std::min<size_t>(primvar.numElements, primvar.data.size() / size) : 0u;
}

// Creates a buffer of count elements and queues the copy on the stream. With count 0 no copy is
// queued, so values may then be null. Shared ownership lets the resource maps keep the buffer
// after the build returns.
template <typename T>
std::shared_ptr<Buffer<T>> UploadShared(const Device &device, Stream &stream, const T *values, size_t count) {
    auto buffer = std::make_shared<Buffer<T>>(device.create_buffer<T>(count));
    if (count) stream << buffer->copy_from(values);
    return buffer;
}

// Counterpart of UploadShared for buffers that the build alone owns; an empty vector gives a
// buffer with no copy queued.
template <typename T>
Buffer<T> Upload(const Device &device, Stream &stream, const std::vector<T> &values) {
    Buffer<T> buffer = device.create_buffer<T>(values.size());
    if (!values.empty()) stream << buffer.copy_from(values.data());
    return buffer;
}

// Maps a built-in per-corner attribute ("normal", "uv", "tangent") into a
// per-corner byte buffer; false (logged) when it cannot be used.
bool LoadCornerAttribute(const MeshBuildContext &context, Stream &stream, const Primvar &primvar,
                         PrimvarDataType expected, const char *notVarying, const std::string &name,
                         const std::string &meshId, const FaceTable &faces, uint32_t vertexCount,
                         const Buffer<Triangle> &triangles, const Buffer<Triangle> &cornerTriangles, ByteBuffer &out) {
    // The built-in attributes are accepted in two interpolations, per vertex and per face corner;
    // others are refused before the value type is looked at. On any refusal out is left as it was,
    // so the caller must leave the attribute bit clear.
    const bool vertex = primvar.varyingType == PrimvarVaryingType::PerVertex;
    if (!vertex && primvar.varyingType != PrimvarVaryingType::FaceVarying) {
        logger::warning("{}", notVarying);
        return false;
    }
    // The count needed depends on the interpolation, so the face, corner and vertex counts are all
    // passed. This must pass before the values are gathered by index.
    if (primvar.dataType != expected ||
        !PrimvarCoversMesh(primvar, static_cast<uint32_t>(faces.ranges.size()), faces.cornerCount, vertexCount)) {
        logger::warning("The {} primvar of mesh '{}' has the wrong value type or too few values; it is not used.",
                        name, meshId);
        return false;
    }
    // Both paths give entry 3t + k for corner k of triangle t. They differ in the index list:
    // per-vertex values are gathered by vertex index, face-varying ones by face corner, so
    // swapping the lists would read unrelated entries.
    out = vertex ? LoadVertexPrimvar(context, stream, primvar, triangles.view())
                 : LoadFaceVaryingPrimvar(context, stream, primvar, cornerTriangles.view());
    return true;
}

// Tests the integer behind the enum, so a value that is no enumerator, a negative one included, is
// refused as well.
bool SupportedVarying(PrimvarVaryingType varying) noexcept {
    const int32_t v = static_cast<int32_t>(varying);
    return v >= 0 && v <= 4;
}

} // namespace

// Running sums over the faces: each entry is pushed before its own face is added, so it holds the
// totals of the earlier faces. Sizes {4, 2, 5} give (0, 0), (2, 4), (2, 6), with 5 triangles and
// 11 corners in total.
FaceTable BuildFaceTable(const std::vector<uint32_t> &faceSizes) {
    FaceTable table;
    table.ranges.reserve(faceSizes.size());
    for (const uint32_t n : faceSizes) {
        table.ranges.push_back(uint2{table.triangleCount, table.cornerCount});
        // The test keeps the unsigned subtraction from wrapping for faces of 0 or 1 corners. Such
        // faces still add their corners below, because their indices remain in the flat list.
        table.triangleCount += n >= 3u ? n - 2u : 0u;
        table.cornerCount += n;
        // Faces of fewer than three corners do not clear this flag: they yield no triangle, so the
        // choice of triangulation kernel does not depend on them.
        if (n >= 4u) table.allTriangles = false;
        if (n > kEarClippingMaxCorners) table.anyBeyondEarClipping = true;
        if (n < 3u) ++table.facesWithoutTriangles;
    }
    return table;
}

// Returns the first problem found as a clause to follow the mesh's name in a message, or an empty
// string when there is none. BuildMeshResource takes the corner sum and the index range as given
// and does not test them again.
std::string MeshTopologyProblem(const Mesh &mesh) {
    if (mesh.vertices.empty()) return "it has no vertex positions";
    if (mesh.faceVertexCounts.empty()) return "it has no faces";
    // Summed in 64 bits, so that sizes whose total passes 32 bits cannot wrap round to the number
    // of indices and appear to match.
    uint64_t corners = 0;
    bool anyTriangle = false;
    for (const uint32_t n : mesh.faceVertexCounts) {
        corners += n;
        anyTriangle = anyTriangle || n >= 3u;
    }
    if (corners != mesh.faceVertexIndices.size())
        return "its face sizes add up to " + std::to_string(corners) + " corners but it has " +
               std::to_string(mesh.faceVertexIndices.size()) + " face-vertex indices";
    for (const uint32_t index : mesh.faceVertexIndices)
        if (index >= mesh.vertices.size())
            return "a face-vertex index (" + std::to_string(index) + ") is past its " +
                   std::to_string(mesh.vertices.size()) + " vertices";
    if (!anyTriangle) return "no face has three or more corners";
    return {};
}

// Makes the two ptex inputs for a mesh that brings no face ids: a face id per polygon and a uv per
// corner. Entries already in out under these names are replaced.
void SynthesizePtexPrimvars(const Mesh &mesh, std::map<std::string, Primvar> &out) {
    const uint32_t faceCount = static_cast<uint32_t>(mesh.faceVertexCounts.size());
    uint32_t corners = 0;
    for (const uint32_t n : mesh.faceVertexCounts) corners += n;
    Primvar faceIds{PrimvarVaryingType::Uniform, PrimvarDataType::UInt, faceCount};
    Primvar uvs{PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2, corners};
    uint32_t *ids = faceIds.Elements<uint32_t>();
    float2 *corner = uvs.Elements<float2>();
    uint32_t ptexFace = 0;
    for (uint32_t f = 0; f < faceCount; ++f) {
        const uint32_t n = mesh.faceVertexCounts[f];
        ids[f] = ptexFace;
        // A quad takes one ptex face, another polygon one per corner, and ids[f] is the first of
        // them. Faces of 4, 3 and 4 corners get the ids 0, 1 and 4.
        ptexFace += n == 4u ? 1u : n;
        static constexpr float2 quad[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        // Quad corners run round the unit square in face order. Corners of other faces get (0, 0),
        // yet the pointer still advances for them, so later faces stay aligned with the flat
        // corner list.
        for (uint32_t k = 0; k < n; ++k) *corner++ = n == 4u ? quad[k] : float2{0.0f, 0.0f};
    }
    out.insert_or_assign("ptexFaceId", std::move(faceIds));
    out.insert_or_assign("ptexUV", std::move(uvs));
}

// Index of the material in the scene's table. An unknown name falls back to the "default" entry,
// which is created with index 0 if absent; an existing one keeps its index.
uint32_t MaterialIndexOf(DeviceResource &resource, const std::string &materialId) {
    const auto it = resource.shading.materialIndices.find(materialId);
    if (it != resource.shading.materialIndices.end()) return it->second;
    return resource.shading.materialIndices.try_emplace("default", 0u).first->second;
}

// Estimates the bytes that one vertex and one quad of the refined cage take during upload and
// build. Nothing is allocated here, and primvars of constant or instance interpolation add
// nothing, since their size does not grow with refinement.
Mesh::RefinedUseCost RefinedUploadCost(const Mesh &cage, bool motionBlur) noexcept {
    constexpr double kTriangles = 2.0, kCorners = 6.0; // of one refined quad
    Mesh::RefinedUseCost cost;
    cost.perVertex = sizeof(float3);
    // The two triangle lists, the face table and the face-vertex indices and
    // sizes on the device, normals and tangents per corner, the encoded
    // attributes and their decoded frames, and the acceleration structure
    // with its build.
    cost.perFace = kTriangles * 2.0 * sizeof(Triangle) + sizeof(uint2) + 4.0 * sizeof(uint32_t) + sizeof(uint32_t) +
                   2.0 * kTriangles * kCornerFloat3Bytes + kCorners * sizeof(VertexAttribute) +
                   kTriangles * sizeof(TriangleFrames) + kTriangles * kAccelBytesPerTriangle;
    for (const auto &[name, primvar] : cage.primvars) {
        const double size = static_cast<double>(primvar.ElementSize());
        // Skipped for the sum because the fixed part above already counts a float3 per corner for
        // both.
        if (name == "normal" || name == "tangent") continue; // in place of the ones made above
        if (name == "material_id") {
            cost.perFace += 2.0 * kTriangles * sizeof(uint32_t); // host and device copies
        } else if (name == "velocity") {
            // Mirrors the two velocity paths of BuildMeshResource. With motion blur the cost goes
            // by vertex: two positions and one velocity. Without it the velocity is expanded to
            // the six triangle corners of a quad.
            if (motionBlur) cost.perVertex += 3.0 * sizeof(float3); // two key frames and the values
            else cost.perFace += kCorners * sizeof(float3);
        } else if (primvar.varyingType == PrimvarVaryingType::Uniform) {
            // A face value is repeated for its two triangles: 8 bytes per element cost 16 per quad
            // here, against 48 when the value is held per corner.
            cost.perFace += kTriangles * size;
        } else if (primvar.varyingType == PrimvarVaryingType::PerVertex ||
                   primvar.varyingType == PrimvarVaryingType::FaceVarying) {
            cost.perFace += kCorners * size; // expanded to the triangle corners
        }
    }
    return cost;
}

bool BuildMeshResource(Stream &stream, DeviceResource &resource, MeshDeviceData &data, MeshEntity &entity,
                       const Mesh &mesh, const std::vector<const Material *> &materials, MeshBuildContext &context,
                       bool motionBlur, bool unrefined) {
    const Device &device = context.device;
    const std::string &id = mesh.id;
    BindlessArray &bindless = *resource.geometry.geometryBindless;

    // A rebuilt mesh replaces every entry of its id; what it no longer has goes.
    resource.geometry.meshVelocities.erase(id);
    // These erasures come before the early return below, so a mesh that has lost all its triangles
    // also loses its acceleration structure entry.
    resource.geometry.meshTransforms.erase(id);
    resource.geometry.meshFaceMaterials.erase(id);
    resource.geometry.meshes.erase(id);

    const FaceTable faces = BuildFaceTable(mesh.faceVertexCounts);
    const uint32_t vertexCount = static_cast<uint32_t>(mesh.vertices.size());
    const uint32_t faceCount = static_cast<uint32_t>(faces.ranges.size());
    const uint32_t triangleCount = faces.triangleCount;
    if (triangleCount == 0u || vertexCount == 0u) {
        logger::warning("Mesh '{}' has no triangle to upload; it is not rendered.", id);
        return false;
    }
    if (faces.facesWithoutTriangles)
        logger::warning("Mesh '{}' has {} faces of fewer than three corners; they are not rendered.", id,
                        faces.facesWithoutTriangles);

    // Displacement applies to subdivided copies whose material carries a
    // displacement graph that can be built.
    const GraphGeometryMaterial *displacement = nullptr;
    if (!unrefined && context.scene)
        if (const Material *material = context.scene->GetMaterial(mesh.materialId))
            if (const GraphGeometryMaterial *geometry = material->AttachedGeometryMaterial(); geometry && geometry->Valid())
                displacement = geometry;

    std::unordered_set<std::string> required;
    for (const Material *material : materials)
        if (const auto *graph = dynamic_cast<const GraphMaterial *>(material)) graph->RequiredPrimvars(required);

    std::map<std::string, Primvar> synthesized;
    // Synthesized when some graph material reads either name and the mesh has no face ids. The
    // pair is made together, so a ptexUV the mesh brings alone gives way to the synthesized one.
    if ((required.count("ptexFaceId") || required.count("ptexUV")) && !mesh.primvars.count("ptexFaceId"))
        SynthesizePtexPrimvars(mesh, synthesized);
    // Pointers into mesh.primvars and synthesized, both of which outlive the map. The synthesized
    // entries are added second and so win over mesh entries of the same name.
    std::map<std::string, const Primvar *> primvars;
    for (const auto &[name, primvar] : mesh.primvars) primvars[name] = &primvar;
    for (const auto &[name, primvar] : synthesized) primvars[name] = &primvar;
    auto find = [&](const char *name) -> const Primvar * {
        const auto it = primvars.find(name);
        return it == primvars.end() ? nullptr : it->second;
    };

    // Positions and the two triangle lists.
    std::shared_ptr<Buffer<float3>> positions = UploadShared(device, stream, mesh.vertices.data(), vertexCount);
    resource.geometry.meshPositions[id] = positions;
    auto triangles = std::make_shared<Buffer<Triangle>>(device.create_buffer<Triangle>(triangleCount));
    resource.geometry.meshTriangles[id] = triangles;
    // Needed during the build alone, to gather face-varying data, so unlike the vertex triangles
    // it is not stored in the resource.
    const Buffer<Triangle> cornerTriangles = device.create_buffer<Triangle>(triangleCount);
    const Buffer<uint2> faceRanges = Upload(device, stream, faces.ranges);
    const Buffer<uint> faceVertexIndices = Upload(device, stream, mesh.faceVertexIndices);
    const Buffer<uint> faceSizes = Upload(device, stream, mesh.faceVertexCounts);
    const bool winding = mesh.leftHanded;
    // One kernel serves the whole mesh. Triangles need no ear clipping, and a single face beyond
    // the corner limit sends every face to the fan: quads next to one 17-corner face are fanned
    // too.
    const TriangulationShader &triangulate =
        faces.allTriangles || faces.anyBeyondEarClipping ? context.fanTriangulation : context.earClipping;
    stream << triangulate(winding, faceRanges.view(), faceVertexIndices.view(), faceSizes.view(), triangles->view(),
                          cornerTriangles.view(), positions->view(), faceCount)
                  .dispatch(faceCount);
    stream.synchronize();

    // Names still to be bound as plain primvars. The built-in ones are erased as they are handled,
    // whether or not they prove usable, so the material loop further down never binds them a
    // second time.
    std::set<std::string> names;
    for (const auto &[name, primvar] : primvars) names.insert(name);

    uint32_t bits = 0;
    ByteBuffer normals, uvs, tangents;
    // A normal primvar that is present but refused leaves the bit clear, and nothing is computed
    // in its place. Without one, normals are computed here unless the mesh is displaced; the
    // displacement step sets the bit then.
    if (const Primvar *normal = find("normal")) {
        names.erase("normal");
        if (LoadCornerAttribute(context, stream, *normal, PrimvarDataType::Float3, "normal primvar is not varying",
                                "normal", id, faces, vertexCount, *triangles, cornerTriangles, normals))
            bits |= MESH_ATTRIBUTE_NORMAL;
    } else if (!displacement) {
        normals = ByteBuffer{kCornerFloat3Bytes * triangleCount};
        bits |= MESH_ATTRIBUTE_NORMAL;
        context.ComputeNormals(winding, stream, positions->view(), triangles->view(), TypedView<float3>(normals));
    }
    if (const Primvar *uv = find("uv")) {
        names.erase("uv");
        if (LoadCornerAttribute(context, stream, *uv, PrimvarDataType::Float2, "UV primvar is not varying", "uv", id,
                                faces, vertexCount, *triangles, cornerTriangles, uvs))
            bits |= MESH_ATTRIBUTE_UV;
    }
    const bool hasUV = (bits & MESH_ATTRIBUTE_UV) != 0u;
    // Without usable uvs the view is a placeholder, so it must travel with hasUV, which tells the
    // users of the view whether to read it.
    const BufferView<float2> uvView = hasUV ? TypedView<float2>(uvs) : TypedView<float2>(context.emptyUVs);
    if (const Primvar *tangent = find("tangent")) {
        names.erase("tangent");
        if (LoadCornerAttribute(context, stream, *tangent, PrimvarDataType::Float3, "Tangent primvar is not varying",
                                "tangent", id, faces, vertexCount, *triangles, cornerTriangles, tangents))
            bits |= MESH_ATTRIBUTE_TANGENT;
    } else if (!displacement && (bits & MESH_ATTRIBUTE_NORMAL)) {
        // Computed tangents need the normal bit, so a mesh whose normal primvar was refused gets
        // none here. This is why normals and uvs are settled first.
        tangents = ByteBuffer{kCornerFloat3Bytes * triangleCount};
        bits |= MESH_ATTRIBUTE_TANGENT;
        context.ComputeTangents(stream, uvView, positions->view(), triangles->view(), TypedView<float3>(tangents),
                                hasUV);
    }

    auto attributes = std::make_shared<Buffer<VertexAttribute>>(device.create_buffer<VertexAttribute>(3u * size_t{triangleCount}));
    resource.geometry.meshVertexAttributes[id] = attributes;
    bindless.emplace_on_update(MeshSlot(entity.dataIdx, MESH_SLOT_VERTEX_ATTRIBUTES), *attributes);
    if (displacement) {
        // Displacement needs storage for both streams even if the mesh brought neither. Buffers
        // loaded from primvars are kept, and the fresh ones have no contents yet, which hasNormals
        // reports for the normals.
        if (!(bits & MESH_ATTRIBUTE_NORMAL)) normals = ByteBuffer{kCornerFloat3Bytes * triangleCount};
        if (!(bits & MESH_ATTRIBUTE_TANGENT)) tangents = ByteBuffer{kCornerFloat3Bytes * triangleCount};
        DisplacementInputs inputs;
        inputs.positions = positions->view();
        inputs.triangles = triangles->view();
        inputs.uvs = uvView;
        inputs.normals = TypedView<float3>(normals);
        inputs.tangents = TypedView<float3>(tangents);
        inputs.hasUV = hasUV;
        inputs.hasNormals = (bits & MESH_ATTRIBUTE_NORMAL) != 0u;
        inputs.winding = winding;
        inputs.offset = mesh.displacementOffset;
        inputs.scale = mesh.displacementScale;
        DisplaceMesh(context, stream, *displacement, id, inputs);
        // From here both streams count as present, so the encoder below reads these buffers and
        // not the placeholders. Displacement therefore has to be queued before the encoding.
        bits |= MESH_ATTRIBUTE_NORMAL | MESH_ATTRIBUTE_TANGENT;
    }

    // Only the attribute bits go to the encoder: a host flag in the same
    // bits must not make it read a placeholder as a stream.
    const uint corners = 3u * triangleCount;
    stream << context
                  .vertexAttributeEncoding(
                      bits, TypedView<float3>((bits & MESH_ATTRIBUTE_NORMAL) ? normals : context.emptyNormals), uvView,
                      TypedView<float3>((bits & MESH_ATTRIBUTE_TANGENT) ? tangents : context.emptyTangents),
                      attributes->view(), corners)
                  .dispatch(corners);
    // The normals and tangents as hits read them, decoded from the records
    // just written (for every mesh: a host flag word may carry the attribute
    // bits, and a hit that reads them must find frames).
    auto frames = std::make_shared<Buffer<TriangleFrames>>(device.create_buffer<TriangleFrames>(triangleCount));
    resource.geometry.meshTriangleFrames[id] = frames;
    bindless.emplace_on_update(MeshSlot(entity.dataIdx, MESH_SLOT_SHADING_FRAMES), *frames);
    stream << context.triangleFrames(attributes->view(), frames->view(), triangleCount).dispatch(triangleCount);

    if (const Primvar *materialIds = find("material_id")) {
        names.erase("material_id");
        // With fewer than two materials there is nothing to choose between per face, so the
        // primvar is dropped without a warning.
        if (mesh.materialIds.size() >= 2u) {
            if (materialIds->dataType != PrimvarDataType::UInt) {
                logger::warning("The material_id primvar of mesh '{}' does not hold uint values; it is not used.", id);
            } else {
                // Set after the encoder has run, like the motion bits below, so the encoder sees
                // attribute bits alone.
                bits |= MESH_ATTRIBUTE_FACE_MATERIALS;
                std::vector<uint32_t> mapped;
                // The primvar's values index mesh.materialIds; this table takes them on to the
                // scene's material indices.
                for (const std::string &name : mesh.materialIds) mapped.push_back(MaterialIndexOf(resource, name));
                const size_t stored = StoredElements(*materialIds);
                const uint32_t *values = materialIds->Elements<uint32_t>();
                std::vector<uint32_t> perTriangle(triangleCount, 0u);
                for (uint32_t f = 0; f < faceCount; ++f) {
                    const uint32_t n = mesh.faceVertexCounts[f];
                    if (n < 3u) continue;
                    // A face past the stored values gets UINT32_MAX, which fails the range test on
                    // the next line and so ends up with material index 0, like any other value out
                    // of range.
                    const uint32_t value = f < stored ? values[f] : UINT32_MAX;
                    const uint32_t index = value < mapped.size() ? mapped[value] : 0u;
                    // Uses the same first triangle as the triangulation kernels, so entry t
                    // belongs to triangle t of the lists. If names 0 and 1 map to 5 and 7, a
                    // five-corner face of value 1 writes 7 three times.
                    std::fill_n(perTriangle.begin() + faces.ranges[f].x, n - 2u, index);
                }
                auto buffer = UploadShared(device, stream, perTriangle.data(), perTriangle.size());
                // perTriangle ends with this block, and the queued copy reads from it, so the
                // stream is waited for here.
                stream.synchronize();
                bindless.emplace_on_update(MeshSlot(entity.dataIdx, MESH_SLOT_FACE_MATERIALS), *buffer);
                resource.geometry.meshFaceMaterials[id] = std::move(buffer);
            }
        }
    }

    // Set when the position buffer holds two key frames; the acceleration structure options below
    // depend on it.
    bool velocityKeys = false;
    const Primvar *velocity = find("velocity");
    if (velocity) {
        names.erase("velocity");
        if (velocity->dataType != PrimvarDataType::Float3 || StoredElements(*velocity) < vertexCount) {
            logger::warning("The velocity primvar of mesh '{}' does not hold a float3 per vertex; it is not used.", id);
            // Treated from here as if the mesh had no velocity, so its instance motion transforms,
            // if any, are used instead.
            velocity = nullptr;
        }
    }
    if (velocity && motionBlur) {
        // Positions at shutter open fill the first half and position plus velocity the second:
        // with 100 vertices, entries 0 to 99 and 100 to 199. The triangle list indexes within one
        // key, so it serves both.
        auto keyed = std::make_shared<Buffer<float3>>(device.create_buffer<float3>(2u * size_t{vertexCount}));
        ByteBuffer values = device.create_byte_buffer(velocity->data.size());
        stream << keyed->view(0, vertexCount).copy_from(positions->view()) << values.copy_from(velocity->data.data())
               << context.addFloat3(keyed->view(0, vertexCount), TypedView<float3>(values),
                                    keyed->view(vertexCount, vertexCount), vertexCount)
                      .dispatch(vertexCount);
        // The next two lines drop this function's and the map's hold on the old position buffer,
        // which the queued copy still reads, so the wait has to come first.
        stream.synchronize();
        positions = keyed;
        resource.geometry.meshPositions[id] = keyed;
        // In this path the slot holds velocities per vertex and the velocity bit stays clear; in
        // the next one it holds them per triangle corner and the bit is set. Shaders tell the
        // layouts of this shared slot apart by the mesh flags.
        bindless.emplace_on_update(MeshSlot(entity.dataIdx, MESH_SLOT_MOTION), values);
        resource.geometry.meshVelocities[id] = std::move(values);
        velocityKeys = true;
    } else if (velocity) {
        bits |= MESH_ATTRIBUTE_VELOCITY;
        ByteBuffer perCorner = LoadVertexPrimvar(context, stream, *velocity, triangles->view());
        bindless.emplace_on_update(MeshSlot(entity.dataIdx, MESH_SLOT_MOTION), perCorner);
        resource.geometry.meshVelocities[id] = std::move(perCorner);
    } else if (!mesh.instanceMotionTransforms.empty()) {
        bits |= MESH_ATTRIBUTE_INSTANCE_MATRICES;
        std::vector<float4x4> matrices;
        for (const TransformMatrix &t : mesh.instanceMotionTransforms) matrices.push_back(t.matrix);
        auto buffer = UploadShared(device, stream, matrices.data(), matrices.size());
        bindless.emplace_on_update(MeshSlot(entity.dataIdx, MESH_SLOT_MOTION), *buffer);
        resource.geometry.meshTransforms[id] = std::move(buffer);
    }

    // The primvars the materials read, for the mesh's instance range.
    uint2 instances{0u, 1u};
    if (const auto it = resource.geometry.meshInstanceIds.find(id); it != resource.geometry.meshInstanceIds.end())
        instances = it->second;
    const uint32_t firstInstance = instances.x;
    // The range is half open and covers at least one instance: a stored (5, 3) gives 5 to 8, and
    // (5, 0) gives 5 to 6.
    const uint32_t endInstance = instances.x + std::max(1u, instances.y);
    for (const Material *material : materials) {
        const auto *graph = dynamic_cast<const GraphMaterial *>(material);
        if (!graph) continue;
        std::unordered_set<std::string> reads;
        graph->RequiredPrimvars(reads);
        // Walks the sorted set and not the unordered reads, so buffers are numbered in the same
        // order on every run. A primvar read by two materials is uploaded once for each.
        for (const std::string &name : names) {
            if (!reads.count(name)) continue;
            const Primvar &primvar = *primvars.at(name);
            if (!SupportedVarying(primvar.varyingType)) {
                logger::warning("unsupported primvar varying: {}", name);
                continue;
            }
            if (!PrimvarCoversMesh(primvar, faceCount, faces.cornerCount, vertexCount)) {
                logger::warning("The primvar '{}' of mesh '{}' has an unknown value type or too few values for its "
                                "interpolation; it is not bound.",
                                name, id);
                continue;
            }
            ByteBuffer buffer;
            switch (primvar.varyingType) {
            case PrimvarVaryingType::Constant:
            case PrimvarVaryingType::Instance:
                // One value set for the whole mesh or instance needs no expansion to triangles or
                // corners, so the bytes are copied as stored.
                buffer = device.create_byte_buffer(primvar.data.size());
                stream << buffer.copy_from(primvar.data.data());
                break;
            case PrimvarVaryingType::Uniform:
                // Needs the face table to repeat each face's value over the triangles that the
                // face was cut into.
                buffer = LoadFaceUniformPrimvar(context, stream, primvar, faceRanges.view(), faceSizes.view(),
                                                triangleCount);
                break;
            case PrimvarVaryingType::PerVertex:
                buffer = LoadVertexPrimvar(context, stream, primvar, triangles->view());
                break;
            case PrimvarVaryingType::FaceVarying:
                buffer = LoadFaceVaryingPrimvar(context, stream, primvar, cornerTriangles.view());
                break;
            }
            // k is the buffer's place in a list shared by the meshes, taken before the append.
            // Recorded bindings refer to buffers by this number, so entries must not be removed or
            // reordered.
            const uint32_t k = static_cast<uint32_t>(resource.geometry.primvarBuffers.size());
            // Has to precede the move into the list, which leaves the local buffer empty.
            bindless.emplace_on_update(PrimvarBufferSlot(bindless.size(), k), buffer);
            resource.geometry.primvarBuffers.push_back(std::move(buffer));
            // Ranges accumulate per graph and primvar name, so a graph can hold one binding for
            // each instance range it is used on.
            data.primvarBindings[graph->Name()][name].push_back(
                PrimvarBinding{static_cast<int32_t>(primvar.varyingType), static_cast<int32_t>(primvar.dataType),
                               firstInstance, endInstance, k});
        }
    }

    // Bound this late because positions may by now be the two-key buffer from the velocity branch.
    bindless.emplace_on_update(MeshSlot(entity.dataIdx, MESH_SLOT_TRIANGLES), *triangles);
    bindless.emplace_on_update(MeshSlot(entity.dataIdx, MESH_SLOT_POSITIONS), *positions);
    // Sends the slot entries staged above in one update; a slot staged after this line would not
    // be part of it.
    stream << bindless.update();

    AccelOption option;
    option.hint = AccelUsageHint::FAST_TRACE;
    option.allow_compaction = false;
    option.allow_update = false;
    // Two keys over shutter time 0 to 1 when the buffer holds both position sets, otherwise no
    // motion keys. A count that disagrees with the buffer would misread its length as vertices.
    option.motion = AccelMotionOption{velocityKeys ? 2u : 0u, 0.0f, 1.0f};
    // A medium's walk counts the crossings of its bounding mesh: a ray that
    // slipped through an edge between two of its triangles would leave the
    // medium still counting itself inside.
    option.watertight = mesh.treatAsVolume;
    auto object = std::make_shared<compute::Mesh>(device.create_mesh(*positions, *triangles, option));
    resource.geometry.meshes[id] = object;
    stream << object->build(AccelBuildRequest::PREFER_UPDATE);
    // Index lists, face tables and attribute streams local to this function are released on
    // return, so the queued work that reads them must be finished first.
    stream.synchronize();

    // Merged into the flags, so bits the host has set remain. The early return above leaves the
    // flags untouched.
    entity.meshFlags |= bits;
    return true;
}

} // namespace orvane
