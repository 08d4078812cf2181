/*
 * Picks a random point on a mesh for each thread, evaluates the material's closure there and
 * stores the result as decoder parameters. Bake3DKernel drives the chain: Bake3DPoint builds the
 * shading point, the closure plan fills a closure at it, BakeTangentNormal rewrites that closure's
 * normal, and convertClosureToStandardParameters packs the fields. The normal has to be rewritten
 * before the packing, which copies its x and y without looking at the frame they are in. Threads
 * share nothing but the input buffers, and each writes its own element of the outputs.
 */
#include "Integrator/Internal/MaterialHandler/NeuralMaterialBakeKernel.h"

#include "Internal/Utility/KernelConversion.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/Random.h"
#include "Scene/ShaderGraph/ShaderPlan.h"

#include <algorithm>
#include <cmath>

namespace bake {

using orvane::compute::float2;
using orvane::compute::float3;

namespace {

// b.x and b.y weight the second and third vertex and the first gets the rest: b = (0.25, 0.5)
// gives 0.25 a0 + 0.25 a1 + 0.5 a2.
template <typename T>
T Interpolate(const float2 &b, const T &a0, const T &a1, const T &a2) noexcept {
    return (1.0f - b.x - b.y) * a0 + b.x * a1 + b.y * a2;
}

float MaxAbs(const float3 &v) noexcept { return std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z))); }

bool Finite(const float3 &v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

uint32_t BakeTriangleIndex(float d, uint32_t count) noexcept {
    // With 10 triangles a draw of 0.57 gives 5, and a draw of 1 gives 10, which the min brings
    // back to 9.
    return std::min(orvane::float_to_uint(d * static_cast<float>(count)), count - 1u);
}

bool Bake3DPoint(const Bake3DInputs &mesh, uint32_t index, uint32_t size, BakePoint &point) {
    using orvane::MESH_ATTRIBUTE_NORMAL;
    using orvane::MESH_ATTRIBUTE_TANGENT;
    using orvane::MESH_ATTRIBUTE_UV;
    // The smaller of the stated count and the buffer's size, so a count that is too large cannot
    // index past the triangles.
    const uint32_t count = std::min<uint64_t>(mesh.triangleCount, mesh.triangles.size());
    if (count == 0 || size == 0) return false;
    // The seed depends on index and size alone, so the same thread of an equally large dispatch
    // repeats its point. The order of the five draws below is part of that: swapping two of them
    // changes the samples.
    uint32_t state = orvane::rng_init(static_cast<float>(index) / static_cast<float>(size));
    const uint32_t t = BakeTriangleIndex(orvane::rng_next(state), count);
    const orvane::compute::Triangle tri = mesh.triangles[t];
    const size_t n = mesh.positions.size();
    if (tri.i0 >= n || tri.i1 >= n || tri.i2 >= n) return false;
    const float3 p0 = mesh.positions[tri.i0], p1 = mesh.positions[tri.i1], p2 = mesh.positions[tri.i2];
    const float d2 = orvane::rng_next(state);
    const float d3 = orvane::rng_next(state);
    // The square root makes the point uniform over the area. The first vertex has weight 1 - r, so
    // using d2 directly would crowd the samples around it. Draws d2 = 0.25 and d3 = 0.5 give r =
    // 0.5, b = (0.25, 0.25) and a weight of 0.5 for p0.
    const float r = std::sqrt(d2);
    const float2 b{d3 * r, (1.0f - d3) * r};

    orvane::ShaderGlobals sg{orvane::SHADER_GLOBAL_SURFACE};
    sg.primitiveIndex = t;
    sg.barycentrics = b;
    const float3 P = Interpolate(b, p0, p1, p2);
    sg.position = P;
    sg.objectPosition = P;
    float3 ng = cross(p1 - p0, p2 - p0);
    if (MaxAbs(ng) < 1e-8f) ng = cross(p0 - p1, p2 - p1);
    const float m = MaxAbs(ng);
    // Scaled by its largest component first, so that the tiny normal of a
    // sliver triangle normalizes without underflow; a degenerate one has none.
    ng = m > 0.0f ? normalize(ng / m) : float3{0.0f, 0.0f, 1.0f};
    float3 ns = ng;

    const uint32_t flags = mesh.meshFlags;
    // Triangle t uses attributes 3t to 3t + 2, so triangle 4 needs at least 15 of them. The
    // product is taken in size_t, where a large t does not wrap at 32 bits.
    const bool haveAttributes = mesh.attributes.size() >= size_t{t} * 3u + 3u;
    // Missing attributes matter only when a flag asks for them; a mesh without these flags bakes
    // from its positions alone.
    if ((flags & (MESH_ATTRIBUTE_NORMAL | MESH_ATTRIBUTE_TANGENT | MESH_ATTRIBUTE_UV)) && !haveAttributes) return false;
    orvane::VertexAttribute a[3];
    if (haveAttributes)
        for (int k = 0; k < 3; ++k) a[k] = mesh.attributes[size_t{t} * 3u + k];
    const orvane::VertexAttributeAccessor a0{a[0]}, a1{a[1]}, a2{a[2]};
    if (flags & MESH_ATTRIBUTE_NORMAL) {
        ns = Interpolate(b, a0.decode_normal(), a1.decode_normal(), a2.decode_normal());
        // Turns the interpolated normal to the geometric normal's side, so that the two agree on
        // which side is the front.
        ns = ns * (dot(ng, ns) >= 0.0f ? 1.0f : -1.0f);
    }
    ng = normalize(ng);
    // Interpolated unit normals come out shorter than 1 where the vertices disagree, so the length
    // is restored before the normal serves as a frame axis.
    ns = normalize(ns);
    sg.geometricNormal = ng;
    sg.normal = ns;
    sg.backFacing = false;
    if (flags & MESH_ATTRIBUTE_TANGENT) {
        sg.tangent = normalize(Interpolate(b, a0.decode_tangent(), a1.decode_tangent(), a2.decode_tangent()));
    } else {
        // Without vertex tangents, a tangent is derived from the final shading normal, hence after
        // its flip and normalization.
        Onb frame;
        frame.Construct(ns);
        sg.tangent = frame.tangent;
    }
    sg.uv = (flags & MESH_ATTRIBUTE_UV) ? Interpolate(b, a0.decode_uv(), a1.decode_uv(), a2.decode_uv())
                                        : float2{0.5f, 0.5f};
    const float d4 = orvane::rng_next(state);
    const float d5 = orvane::rng_next(state);
    point.sg = sg;
    point.u = float2{d5, d4};
    point.triangle = t;
    return true;
}

float3 BakeTangentNormal(const float3 &normal, const orvane::ShaderGlobals &sg) {
    const float3 flat{0.0f, 0.0f, 1.0f};
    const float len = length(normal);
    const float3 across = cross(sg.normal, sg.tangent);
    // Finite components can still overflow to an infinite length, and a tangent parallel to the
    // normal leaves a zero cross product; neither yields a usable frame.
    if (!Finite(normal) || !(len > 0.0f) || !std::isfinite(len) || !(dot(across, across) > 0.0f)) return flat;
    // The frame the neural closure decodes in, where a tangent-space (x, y)
    // stands for the frame coordinates (-y, -x, z).
    Onb frame;
    frame.Construct(sg.normal, sg.tangent);
    const float3 local = frame.GetTransform(normal / len);
    return Finite(local) ? float3{-local.y, -local.x, local.z} : flat;
}

// Values are copied without clamping, so they may lie outside what the decoder can return. An IOR
// of 1.5 is stored as 0.25, and one of 4 as 1.5, while the decoder stops at 1, which is an IOR of
// 3.
StandardMaterialParameters convertClosureToStandardParameters(const orvane::SurfaceClosure &closure) {
    StandardMaterialParameters p;
    p.tangentNormal = float2{closure.normal.x, closure.normal.y};
    p.baseColor = closure.baseColor;
    p.subsurfaceColor = closure.subsurfaceColor;
    p.specularColor = closure.specularColor;
    p.transmissionColor = closure.transmissionColor;

    p.metalness = closure.metalnessTransmissionSheen.x;
    p.transmissionWeight = closure.metalnessTransmissionSheen.y;
    p.specularWeight = closure.specularBaseSubsurface.x;
    p.baseWeight = closure.specularBaseSubsurface.y;
    p.subsurfaceWeight = closure.specularBaseSubsurface.z;
    p.coat = closure.coat;
    p.diffuseRoughness = closure.diffuseRoughness;
    p.coatRoughness = closure.coatRoughness;
    p.specularRoughness = closure.specularRoughness;
    // The neural closure decodes the stored IOR as 1 + 2 p.
    p.specularIOR = (closure.specularIOR - 1.0f) * 0.5f;
    p.transmissionDepth = closure.transmissionDepth;
    p.transmissionScatter = closure.transmissionScatter;
    p.extraRoughness = closure.extraRoughness;
    p.dispersion = closure.dispersion;
    p.thinWalled = !closure.solid;
    p.specularAnisotropy = closure.specularAnisotropy;
    p.specularRotation = closure.specularRotation;
    p.subsurfaceRadius = closure.subsurfaceRadius;
    p.subsurfaceAnisotropy = closure.subsurfaceAnisotropy;
    return p;
}

Bake3DShader Bake3DKernel(const orvane::compute::Device &device, const Bake3DClosure &closure) {
    using namespace orvane::compute;
    return device.compile<1>(
        [closure](orvane::MeshEntity mesh, uint32_t triangleCount, BufferView<StandardMaterialParameters> parameters,
                  BufferView<float3> points, BufferView<float3> uvs, BufferView<Triangle> triangles,
                  BufferView<float3> positions, BufferView<orvane::VertexAttribute> attributes) {
            const uint32_t i = dispatch_x();
            const Bake3DInputs inputs{mesh.meshFlags, triangleCount, triangles, positions, attributes};
            BakePoint point;
            // Element i of the outputs then keeps whatever the buffers held before the dispatch.
            if (!Bake3DPoint(inputs, i, dispatch_size_x(), point)) return;
            // Each thread starts from a value-initialized closure, so a member that the plan does
            // not set has its default and not a leftover.
            orvane::SurfaceClosure filled{};
            orvane::ShadingPoint shading;
            shading.globals = &point.sg;
            shading.u = point.u;
            shading.closure = &filled;
            shading.resource = closure.resource;
            shading.parameters = closure.parameters;
            shading.parameterBytes = closure.parameterBytes;
            closure.plan->Run(shading); // the BSDF type it returns is not kept
            filled.normal = BakeTangentNormal(filled.normal, point.sg);
            parameters.write(i, convertClosureToStandardParameters(filled));
            points.write(i, point.sg.position);
            uvs.write(i, float3{point.sg.uv.x, point.sg.uv.y, 0.0f});
        },
        ShaderOption{.name = "Bake3DKernel"});
}

} // namespace bake
