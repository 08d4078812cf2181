#pragma once
// The 3-D bake kernel: one thread per sample of a mesh's surface. Thread i of
// n draws (rng_init(i / n), then rng_next) a triangle and a uniform point on
// it, builds the shading point there in the mesh's object space (no instance
// transform), lets the material's closure plan fill a fresh closure, brings
// the closure's normal into the point's tangent frame and converts the
// closure into StandardMaterialParameters. It writes element i of its three
// outputs: the parameters, the point and its uv (as (u, v, 0)).
//
// What the kernel reads (argument order of Bake3DShader): the mesh's record
// (only meshFlags: MESH_ATTRIBUTE_UV / _NORMAL / _TANGENT), its triangle
// count, the parameter output, the point output, the uv output, the
// triangles, the object-space positions and the vertex attributes (3 per
// triangle). The host checks the mesh before the dispatch (every vertex index
// inside the positions, attributes for every triangle where the flags ask
// for them); a thread that still finds its triangle out of range writes
// nothing.

#include "Integrator/Internal/MaterialHandler/NeuralMaterialDecoder.h"
#include "Internal/Records/GeometryRecords.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Records/SurfaceClosure.h"
#include "Internal/Utility/PackedVertex.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Math.h>
#include <orvane/compute/Mesh.h>

#include <cstddef>
#include <cstdint>

namespace orvane {
class DeviceResource;
class ShaderPlan;
} // namespace orvane

namespace bake {

// The mesh a 3-D bake samples, in its object space.
struct Bake3DInputs {
    uint32_t meshFlags = 0; // MESH_ATTRIBUTE_UV / _NORMAL / _TANGENT bits
    uint32_t triangleCount = 0;
    orvane::compute::BufferView<orvane::compute::Triangle> triangles;
    orvane::compute::BufferView<orvane::compute::float3> positions;
    orvane::compute::BufferView<orvane::VertexAttribute> attributes; // 3 per triangle
};

// The shading point of bake thread `index` of `size` and the sample u its
// closure fill takes. Draws: the triangle, two for the barycentrics (a
// uniform point), then u = (d5, d4).
struct BakePoint {
    orvane::ShaderGlobals sg;
    orvane::compute::float2 u{};
    uint32_t triangle = 0;
};

// The triangle of draw d in [0, 1] among `count` (above 0): truncated
// d * count, kept below count, which a draw of 1 (or one whose product rounds
// up to count) would reach.
uint32_t BakeTriangleIndex(float d, uint32_t count) noexcept;

// False (point untouched) for a mesh without triangles or with a triangle
// whose vertices or attributes lie outside the buffers.
bool Bake3DPoint(const Bake3DInputs &mesh, uint32_t index, uint32_t size, BakePoint &point);

// A world-space closure normal in the tangent frame of the shading point, as
// (x, y, z) with (x, y) the tangent-space normal that the neural closure
// decodes back into it (DecodeShadingNormal). The unperturbed shading normal
// gives (0, 0, 1); so do a point without a tangent frame and a normal that
// is zero or not finite.
orvane::compute::float3 BakeTangentNormal(const orvane::compute::float3 &normal, const orvane::ShaderGlobals &sg);

// The decoder parameters of a filled closure whose normal is in tangent
// space (BakeTangentNormal): the tangent-space normal from its x and y, the
// four colors, and the other members as the inverse of the neural closure's
// fill (FillClosureFromParameters): lobe weights, roughnesses, coat,
// specularIOR as (ior - 1) / 2, thinWalled = not solid, transmission depth
// and scatter, dispersion, anisotropy, rotation, subsurface radius and
// anisotropy. Emission, sheen and the closure weight have no member.
StandardMaterialParameters convertClosureToStandardParameters(const orvane::SurfaceClosure &closure);

// What the kernel fills closures with: the material's closure plan (built
// with the bake's settings), the resource it reads, and the parameter block
// bound to it (at least plan->RequiredParameterBytes() bytes).
struct Bake3DClosure {
    const orvane::ShaderPlan *plan = nullptr;
    const orvane::DeviceResource *resource = nullptr;
    const void *parameters = nullptr;
    size_t parameterBytes = 0;
};

using Bake3DShader =
    orvane::compute::Shader<1, orvane::MeshEntity, uint32_t, orvane::compute::BufferView<StandardMaterialParameters>,
                            orvane::compute::BufferView<orvane::compute::float3>,
                            orvane::compute::BufferView<orvane::compute::float3>,
                            orvane::compute::BufferView<orvane::compute::Triangle>,
                            orvane::compute::BufferView<orvane::compute::float3>,
                            orvane::compute::BufferView<orvane::VertexAttribute>>;

// Builds the kernel; `closure` is captured by value and its plan must
// outlive the kernel's dispatches.
Bake3DShader Bake3DKernel(const orvane::compute::Device &device, const Bake3DClosure &closure);

} // namespace bake
