#pragma once
// Displacement of a subdivided mesh on the device by its material's
// displacement graph: every vertex moves by the mean, over the triangle
// corners that use it, of the graph's position offset minus offset times the
// corner normal, scaled by the mesh's displacement scale. Normals and tangents
// are then generated anew from the moved positions.
//
// Two kernels do it, recorded for each displaced mesh because the first one
// holds the mesh's displacement graph (built as an evaluation plan with the
// build's own shader settings and "jit" on):
// - accumulation, one thread per triangle: at each corner k, the graph is
//   evaluated for a vertex shading record (type SHADER_GLOBAL_VERTEX: position
//   and object position P_k, uv UV_k or (0.5, 0.5) without uvs, geometric
//   normal of the triangle, shading normal = the corner's normal or the
//   geometric one without normals, texture footprint sqrt(uv area) or 0), and
//   (offset - displacementOffset * N, 1) is added to the corner's vertex with
//   the compare-and-swap float add;
// - apply, one thread per vertex: P += scale * sum.xyz / sum.w where sum.w > 0.
// A triangle without a geometric normal (zero area) contributes nothing.

#include "Scene/ShaderGraph/ShaderDiagnostics.h"
#include "Scene/ShaderGraph/ShaderPlan.h"
#include "Scene/ShaderGraph/ShaderSettings.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Mesh.h>
#include <orvane/compute/Stream.h>

#include <string>

namespace orvane {

class GraphGeometryMaterial;
class MeshBuildContext;

// What one displacement step reads and writes; the views stay valid for the call.
struct DisplacementInputs {
    compute::BufferView<compute::float3> positions; // moved in place
    compute::BufferView<compute::Triangle> triangles;
    compute::BufferView<compute::float2> uvs;     // per corner; read when hasUV
    compute::BufferView<compute::float3> normals; // per corner; read when hasNormals, then regenerated
    compute::BufferView<compute::float3> tangents; // per corner; regenerated
    bool hasUV = false;
    bool hasNormals = false;
    bool winding = true;
    float offset = 0.0f; // the mesh's displacement offset
    float scale = 1.0f;  // the mesh's displacement scale
};

// The displacement plan of a geometry material: its position offset for the
// caller's shading record, built against the resource whose textures it
// samples, with `settings` (the process-wide ones are neither read nor
// changed). Not Valid when the graph cannot be built (reported to
// `diagnostics`).
ShaderPlan BuildDisplacementPlan(const GraphGeometryMaterial &material, const DeviceResource *resource,
                                 ShaderDiagnostics &diagnostics, const ShaderSettings &settings);

// The displacement step of one mesh: builds the plan with the context's
// shader settings and "jit" on, against the context's displacement resource,
// prints "offset <o>; scale <s>"
// on standard output, runs both kernels on the stream and regenerates the
// normals and tangents. A plan that cannot be built leaves the positions
// unmoved (logged); normals and tangents are generated all the same. Waits
// for the stream.
void DisplaceMesh(MeshBuildContext &context, compute::Stream &stream, const GraphGeometryMaterial &material,
                  const std::string &meshId, const DisplacementInputs &inputs);

} // namespace orvane
