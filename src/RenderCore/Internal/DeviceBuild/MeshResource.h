#pragma once
// The device data of one mesh, built for the mesh upload: triangulation on the
// device, one VertexAttribute record per triangle corner (normal, tangent and
// uv, loaded from the "normal", "uv" and "tangent" primvars or generated),
// displacement of subdivided meshes, per-triangle material indices from
// "material_id", velocity as a second motion key frame (motion blur on) or as
// per-corner attribute, per-instance matrices, the primvars the mesh's
// materials read, the mesh's five geometry bindless slots and its built
// bottom-level Mesh.
//
// Geometry bindless slots of data index d: MeshSlot(d, ...) (positions hold
// two key frames back to back with velocity motion); primvar buffer k at
// PrimvarBufferSlot.

#include "Internal/Records/GeometryRecords.h"
#include "Scene/Mesh.h"
#include "Scene/Primvar.h"

#include <orvane/compute/Stream.h>
#include <orvane/compute/Vector.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvane {

class DeviceResource;
class Material;
class MeshBuildContext;

// Per face its first triangle and first corner. A face of n corners has
// max(0, n - 2) triangles, so faces of fewer than three corners take none
// (and keep their corners, so per-corner data stays aligned).
struct FaceTable {
    std::vector<compute::uint2> ranges;
    uint32_t triangleCount = 0;
    uint32_t cornerCount = 0;
    bool allTriangles = true;      // no face of 4 or more corners
    bool anyBeyondEarClipping = false; // some face of more than 16 corners
    uint32_t facesWithoutTriangles = 0; // faces of fewer than 3 corners
};
FaceTable BuildFaceTable(const std::vector<uint32_t> &faceSizes);

// Why the mesh cannot be uploaded, or empty when it can: no vertices, no
// faces, face sizes that do not add up to the face-vertex index count, an
// index past the vertices, or no face of three or more corners.
std::string MeshTopologyProblem(const Mesh &mesh);

// The Ptex primvars that materials may read: "ptexFaceId" (per face, uint:
// the running sum over earlier faces of 1 per quad and n per other n-gon) and
// "ptexUV" (per face corner, float2: (0,0), (1,0), (1,1), (0,1) on a quad,
// (0, 0) on every corner of other faces).
void SynthesizePtexPrimvars(const Mesh &mesh, std::map<std::string, Primvar> &out);

// The material index of a material id; the entry "default" (created with
// index 0 when absent) for an id the material table lacks.
uint32_t MaterialIndexOf(DeviceResource &resource, const std::string &materialId);

// What BuildMeshResource and the mesh's acceleration structure hold, at
// their peak, for each vertex and face of a refinement of `cage` (all quads:
// two triangles and six triangle corners a face), with the cage's primvars
// carried over: the subdivision budget's share of the upload
// (Mesh::GenerateSubdividedMesh).
Mesh::RefinedUseCost RefinedUploadCost(const Mesh &cage, bool motionBlur) noexcept;

// Builds the mesh's device data into `resource` (per-id tables under the
// mesh id, the geometry bindless array, the primvar buffers) and `data` (the
// primvar bindings), ORs the attribute bits into entity.meshFlags, and waits
// for the stream. `unrefined` tells that `mesh` is the scene's own mesh (a
// subdivided copy is displaced when its material has a valid displacement
// graph). The binding range of the mesh's primvars starts at its first global
// instance id, taken from resource.geometry.meshInstanceIds. False (logged) when the
// mesh has nothing to upload; the topology must already have passed
// MeshTopologyProblem.
bool BuildMeshResource(compute::Stream &stream, DeviceResource &resource, MeshDeviceData &data, MeshEntity &entity,
                       const Mesh &mesh, const std::vector<const Material *> &materials, MeshBuildContext &context,
                       bool motionBlur, bool unrefined);

} // namespace orvane
