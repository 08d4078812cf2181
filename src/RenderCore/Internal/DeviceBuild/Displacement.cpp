/*
 * Moves the vertices of a mesh by its material's position-offset graph and regenerates the shading
 * frame from the result. DisplaceMesh builds the graph into a plan, and RunDisplacementKernels
 * evaluates it per triangle, sums the corner offsets per vertex in a temporary buffer and applies
 * the mean in a second pass. The plan, its parameter block and the buffer are used by the recorded
 * kernels, so the stream is waited for before they go out of use. Normals are an input of the
 * first pass and are overwritten only after it.
 */
#include "RenderCore/Internal/DeviceBuild/Displacement.h"

#include "Internal/Logger.h"
#include "RenderCore/Internal/DeviceBuild/MeshBuildContext.h"
#include "RenderCore/Internal/DeviceBuild/MeshBuildKernels.h"
#include "Internal/ImageKernels/SharedKernels.h"
#include "Scene/ShaderGraph/GeometryMaterialInstance.h"
#include "Scene/ShaderGraph/GraphGeometryMaterial.h"
#include "Scene/ShaderGraph/ParameterBlock.h"
#include "Scene/ShaderGraph/ShaderNode.h"

namespace orvane {

using namespace compute;

namespace {

// Runs the accumulation and apply kernels of one mesh.
void RunDisplacementKernels(const Device &device, Stream &stream, const ShaderPlan &plan,
                            const DeviceResource *resource, const DisplacementInputs &in) {
    const uint triangleCount = static_cast<uint>(in.triangles.size());
    const uint vertexCount = static_cast<uint>(in.positions.size());
    // One float4 per vertex: xyz sums the corner offsets and w counts the corners that
    // contributed.
    const Buffer<float4> accumulator = device.create_buffer<float4>(vertexCount);
    const std::vector<uint8_t> &block = ShaderNode::ParametersOf(resource).Data();

    // The same memory seen as single words, since the atomic add works on one float at a time.
    // Component j of vertex i is word 4 * i + j, so the count of vertex 7 is word 31.
    const BufferView<uint> words = accumulator.view().as<uint>();
    const BufferView<float3> positions = in.positions;
    const BufferView<Triangle> triangles = in.triangles;
    const BufferView<float2> uvs = in.uvs;
    const BufferView<float3> normals = in.normals;
    const bool hasUV = in.hasUV;
    const bool hasNormals = in.hasNormals;
    const ShaderPlan *displacement = &plan;
    // The kernels capture this raw pointer, not a copy of the bytes, so the block must not be
    // resized or changed until the stream has been synchronized.
    const void *parameters = block.data();
    const size_t parameterBytes = block.size();

    auto accumulate = device.compile<1>(
        [=](float offset) {
            const uint t = dispatch_x();
            const Triangle tri = triangles.read(t);
            const uint corners[3] = {tri.i0, tri.i1, tri.i2};
            const float3 p[3] = {positions.read(tri.i0), positions.read(tri.i1), positions.read(tri.i2)};
            const float3 c = cross(p[1] - p[0], p[2] - p[0]);
            const float cl = length(c);
            // The negated comparison also rejects a NaN length, and isinf rejects an overflowing
            // one; either would put invalid values into the sums of vertices shared with good
            // triangles.
            if (!(cl > 0.0f) || isinf(cl)) return; // no geometric normal
            const float3 ng = c / cl;
            float2 uv[3] = {float2{0.5f}, float2{0.5f}, float2{0.5f}};
            float footprint = 0.0f;
            if (hasUV) {
                for (uint k = 0; k < 3u; ++k) uv[k] = uvs.read(3u * t + k);
                const float3 a{uv[1].x - uv[0].x, uv[1].y - uv[0].y, 0.0f};
                const float3 b{uv[2].x - uv[0].x, uv[2].y - uv[0].y, 0.0f};
                // The cross product is twice the uv area. For uvs (0, 0), (1, 0), (0, 1) its
                // length is 1, the area 0.5 and the footprint about 0.707.
                footprint = std::sqrt(0.5f * length(cross(a, b)));
            }
            ShaderGlobals globals[3];
            const ShaderGlobals *lanes[3];
            float3 shading[3];
            for (uint k = 0; k < 3u; ++k) {
                ShaderGlobals &g = globals[k];
                g.type = SHADER_GLOBAL_VERTEX;
                g.position = g.objectPosition = p[k];
                g.uv = uv[k];
                g.geometricNormal = ng;
                // Normals and uvs are stored per corner at 3 * t + k, while positions are stored
                // per vertex and reached through the triangle's indices.
                shading[k] = hasNormals ? normals.read(3u * t + k) : ng;
                g.normal = shading[k];
                g.coneWidth = footprint;
                lanes[k] = &g;
            }
            float4 results[3];
            // Each worker thread keeps its own workspace and reuses it from triangle to triangle,
            // so concurrent triangles do not share scratch memory.
            thread_local PlanWorkspace workspace;
            ShadingBatch batch;
            // The three corners are evaluated as one batch, whose lanes point at the records
            // filled above; results[k] belongs to corner k.
            batch.count = 3;
            batch.globals = lanes;
            batch.resource = resource;
            batch.parameters = parameters;
            batch.parameterBytes = parameterBytes;
            batch.results = results;
            displacement->Run(batch, workspace);
            for (uint k = 0; k < 3u; ++k) {
                // The mesh's offset shifts the zero level along the normal: a graph offset of 0.8
                // along the normal with offset 0.5 leaves 0.3 outward.
                const float3 d = results[k].xyz() - offset * shading[k];
                // Triangles that share a vertex may run at the same time, so a plain read and
                // write here could lose a contribution.
                AtomicAddFloat(words, 4u * corners[k] + 0u, d.x);
                AtomicAddFloat(words, 4u * corners[k] + 1u, d.y);
                AtomicAddFloat(words, 4u * corners[k] + 2u, d.z);
                AtomicAddFloat(words, 4u * corners[k] + 3u, 1.0f);
            }
        },
        ShaderOption{.name = "DisplacementAccumulationKernel"});

    const BufferView<float4> sums = accumulator.view();
    auto apply = device.compile<1>(
        [=](float scale) {
            const uint i = dispatch_x();
            float4 a = sums.read(i);
            // A vertex that no valid triangle uses has a count of 0 and stays where it is, which
            // also avoids the division by zero.
            if (!(a.w > 0.0f)) return;
            a = a / a.w;
            // Dividing by the count gives a shared vertex one position for all its triangles.
            // Offsets 0.2 and 0.4 along one direction have the mean 0.3, and scale 2 moves the
            // vertex by 0.6.
            positions.write(i, positions.read(i) + a.xyz() * scale);
        },
        ShaderOption{.name = "DisplacementApplyKernel"});

    if (triangleCount == 0u || vertexCount == 0u) return;
    // The sums must be zeroed before the accumulation and complete before the apply pass reads
    // them, so the order on the stream is fixed.
    stream << SharedKernels::Manager()->ZeroOut(accumulator) << accumulate(in.offset).dispatch(triangleCount)
           << apply(in.scale).dispatch(vertexCount);
    stream.synchronize();
}

} // namespace

ShaderPlan BuildDisplacementPlan(const GraphGeometryMaterial &material, const DeviceResource *resource,
                                 ShaderDiagnostics &diagnostics, const ShaderSettings &settings) {
    const std::unique_ptr<GeometryMaterialInstance> instance = material.CreateInstance(resource);
    PlanBuilder plan{"displacement " + material.Name(), &diagnostics, resource, &settings};
    // PositionOffset adds the graph's nodes to the plan, reading the plan's own globals, which the
    // kernel supplies per corner at run time.
    plan.SetResult(instance->PositionOffset(plan, plan.Globals()));
    return plan.Finish();
}

void DisplaceMesh(MeshBuildContext &context, Stream &stream, const GraphGeometryMaterial &material,
                  const std::string &meshId, const DisplacementInputs &inputs) {
    {
        // A plan's constants (the render time among them) go into the
        // parameter block of the upload's own displacement resource, which
        // the kernels below read: no other upload, of this core or another,
        // takes slots in it.
        ShaderSettings settings = context.shaderSettings;
        // settings is a copy, so switching jit on here does not reach the context's other shaders.
        settings.jit = true;
        ShaderDiagnostics diagnostics{material.Name()};
        const ShaderPlan plan = BuildDisplacementPlan(material, context.deviceResource, diagnostics, settings);
        logger::debug("The displacement of mesh '{}': offset {}, scale {}", meshId, inputs.offset, inputs.scale);
        if (plan.Valid())
            RunDisplacementKernels(context.device, stream, plan, context.deviceResource, inputs);
        else
            logger::error("The displacement of mesh '{}' by '{}' could not be built; the mesh is not displaced.",
                          meshId, material.Name());
    }
    // Runs whether or not the plan was valid, so the mesh has normals and tangents in both cases.
    // It has to follow the displacement, which reads the old normals and changes the positions
    // these are derived from.
    context.ComputeNormals(inputs.winding, stream, inputs.positions, inputs.triangles, inputs.normals);
    context.ComputeTangents(stream, inputs.hasUV ? inputs.uvs : TypedView<float2>(context.emptyUVs), inputs.positions,
                            inputs.triangles, inputs.tangents, inputs.hasUV);
}

} // namespace orvane
