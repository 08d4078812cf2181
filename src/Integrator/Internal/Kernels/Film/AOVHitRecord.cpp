/*
 * Turns a committed ray hit into the surface record that the AOVs are written from, with a pair of
 * positions for motion when asked. FillAOVShaderGlobal sets the fields common to all hits, then
 * hands over to the fill for triangles, curves, points or volume bounds, which completes or
 * overwrites them. The triangle and curve fills reach their data through one bindless array:
 * tables at slots derived from the array's size lead from the instance to its entity or curve
 * record, whose dataIdx gives the geometry slots.
 */
#include "Integrator/Internal/Kernels/Film/AOVHitRecord.h"

#include "Integrator/Internal/Kernels/Hit/ShadingRecord.h"

#include "Integrator/Internal/Kernels/Hit/CurveShadingRecord.h"
#include "Integrator/Internal/Kernels/Hit/InstanceTransform.h"
#include "Internal/Records/VolumeInstance.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/PackedVertex.h"
#include "Internal/Utility/TriangleFrames.h"
#include "Internal/Utility/ShadingMath.h"
#include "Internal/Records/DeviceResource.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace orvane {

using compute::CommittedHit;
using compute::float3;
using compute::float3x3;
using compute::float4;
using compute::float4x4;
using compute::Ray;
using compute::uint;

namespace {

// Used as a length that needs no squares: a vector of (1e-30, 0, 0) has a squared length of 0 in
// float, while this returns 1e-30.
float MaxAbsComponent(const float3 &v) noexcept {
    return std::max(std::abs(v.x), std::max(std::abs(v.y), std::abs(v.z)));
}

// Tangent for meshes that store none. It depends on the normal alone, so it does not follow the uv
// layout.
float3 FrameTangent(const float3 &n) noexcept {
    Onb frame;
    frame.Construct(n);
    return frame.tangent;
}

// Needs sg.rayDirection set by the caller, for the facing test. Geometry is read in object space;
// points go to world space by m3 and t, normals by the inverse transpose, which keeps them
// perpendicular to the surface under non-uniform scale.
void FillTriangle(const DeviceResource &resource, ShaderGlobals &sg, const CommittedHit &hit, uint &material,
                  const Ray &ray, bool needMotion, float3 &posA, float3 &posB) {
    const compute::BindlessArrayView bindless = resource.geometry.geometryBindless->view();
    const size_t slots = bindless.size();
    const uint inst = hit.inst;
    const uint prim = hit.prim;
    sg.barycentrics = hit.bary;
    sg.instanceIndex = inst;
    sg.primitiveIndex = prim;

    const float4x4 m = AccelInstanceTransform(&resource, inst);
    const float3x3 m3 = compute::make_float3x3(m);
    const float3 t = m[3].xyz();
    const float3x3 normalMatrix = TransposeInverse(m3);

    const uint entityIndex = bindless.buffer<uint>(InstanceEntitiesSlot(slots)).read(inst);
    const MeshEntity entity = bindless.buffer<MeshEntity>(MeshEntitiesSlot(slots)).read(entityIndex);
    sg.idHash = entity.idHash;
    // One word packs both values: meshFlags of 0x00030005 gives objectFlags 5 and lightingSet 3.
    sg.objectFlags = entity.meshFlags & 0xFFFFu;
    sg.lightingSet = entity.meshFlags >> 16u;
    if (!resource.geometry.meshFaceMaterials.empty() && (entity.meshFlags & MESH_ATTRIBUTE_FACE_MATERIALS) != 0u)
        material = bindless.buffer<uint>(MeshSlot(entity.dataIdx, MESH_SLOT_FACE_MATERIALS)).read(prim);
    else material = entity.materialIdx;

    const compute::Triangle tri =
        bindless.buffer<compute::Triangle>(MeshSlot(entity.dataIdx, MESH_SLOT_TRIANGLES)).read(prim);
    const compute::BufferView<float3> positions =
        bindless.buffer<float3>(MeshSlot(entity.dataIdx, MESH_SLOT_POSITIONS));
    const float3 p0 = positions.read(tri.i0), p1 = positions.read(tri.i1), p2 = positions.read(tri.i2);
    const float3 local = hit.interpolate(p0, p1, p2);
    sg.objectPosition = local;
    sg.position = m3 * local + t;

    const float3 direction = compute::ray_direction(ray);
    float3 g = compute::cross(p1 - p0, p2 - p0);
    if (MaxAbsComponent(g) < 1e-8f) g = compute::cross(p0 - p1, p2 - p1);
    // The test below is written as a negated comparison so that a NaN scale counts as degenerate
    // too.
    const float scale = MaxAbsComponent(g);
    // A triangle without area has no normal: it is shaded as if it faced
    // the ray, instead of passing 0 / 0 on to the AOVs.
    const bool degenerate = !(scale > 0.0f) || !std::isfinite(scale);
    if (!degenerate) g = compute::normalize(g / scale); // dividing first keeps tiny triangles from underflowing
    float3 n = g;

    const compute::BufferView<VertexAttribute> attributes =
        bindless.buffer<VertexAttribute>(MeshSlot(entity.dataIdx, MESH_SLOT_VERTEX_ATTRIBUTES));
    // Attributes are stored per triangle corner, not per shared vertex: triangle 5 reads entries
    // 15, 16 and 17. The velocities further down use the same numbering.
    VertexAttribute a[3] = {attributes.read(3u * size_t{prim}), attributes.read(3u * size_t{prim} + 1u),
                            attributes.read(3u * size_t{prim} + 2u)};
    const VertexAttributeAccessor a0{a[0]}, a1{a[1]}, a2{a[2]};
    const bool hasNormals = (entity.meshFlags & MESH_ATTRIBUTE_NORMAL) != 0u;
    const bool hasTangents = (entity.meshFlags & MESH_ATTRIBUTE_TANGENT) != 0u;
    TriangleFrames frames;
    if (hasNormals || hasTangents)
        frames = bindless.buffer<TriangleFrames>(MeshSlot(entity.dataIdx, MESH_SLOT_SHADING_FRAMES)).read(prim);
    // Without stored normals n remains the face normal, which gives flat shading.
    if (hasNormals) n = hit.interpolate(frames.Normal(0), frames.Normal(1), frames.Normal(2));

    if (degenerate) {
        // Pointing against the ray makes the facing test below come out at -1, so such a triangle
        // is never back facing.
        sg.geometricNormal = -compute::normalize(direction);
        // Vertex normals computed from such a triangle may be zero as well.
        const float3 shading = hasNormals ? normalMatrix * n : float3{0.0f};
        const float len = compute::length(shading);
        sg.normal = len > 0.0f && std::isfinite(len) ? shading / len : sg.geometricNormal;
    } else {
        sg.geometricNormal = compute::normalize(normalMatrix * g);
        sg.normal = compute::normalize(normalMatrix * n);
    }
    // Facing is judged by the geometric normal, and both normals flip together so they stay on the
    // same side. For a ray and a normal both along (0, 0, -1) the dot product is 1, and the normal
    // becomes (0, 0, 1).
    sg.backFacing = compute::dot(sg.rayDirection, sg.geometricNormal) > 0.0f;
    if (sg.backFacing) {
        sg.geometricNormal = -sg.geometricNormal;
        sg.normal = -sg.normal;
    }
    // Comes after the flip, because it compares the shading normal with a geometric normal that
    // already faces the viewer.
    sg.normal = CorrectNormalBias(sg.geometricNormal, -direction, sg.normal);

    if (hasTangents)
        sg.tangent =
            compute::normalize(normalMatrix * hit.interpolate(frames.Tangent(0), frames.Tangent(1), frames.Tangent(2)));
    else sg.tangent = FrameTangent(sg.normal);
    if ((entity.meshFlags & MESH_ATTRIBUTE_UV) != 0u)
        sg.uv = hit.interpolate(a0.decode_uv(), a1.decode_uv(), a2.decode_uv());
    else sg.uv = compute::float2{0.5f, 0.5f};

    if (!needMotion) return;
    posA = sg.position;
    // The flags decide how the motion slot is read: as one offset per triangle corner, or as a
    // matrix. Offsets are added in object space and then take the current transform; the matrix
    // replaces that transform for the same local point. With neither flag both positions are
    // equal, which means no motion.
    if ((entity.meshFlags & MESH_ATTRIBUTE_VELOCITY) != 0u) {
        const compute::BufferView<float3> velocities =
            bindless.buffer<float3>(MeshSlot(entity.dataIdx, MESH_SLOT_MOTION));
        const size_t c = 3u * size_t{prim};
        posB = m3 * hit.interpolate(p0 + velocities.read(c), p1 + velocities.read(c + 1u),
                                    p2 + velocities.read(c + 2u)) +
               t;
    } else if ((entity.meshFlags & MESH_ATTRIBUTE_INSTANCE_MATRICES) != 0u) {
        const float4x4 mb = bindless.buffer<float4x4>(MeshSlot(entity.dataIdx, MESH_SLOT_MOTION)).read(0u);
        posB = compute::make_float3x3(mb) * local + mb[3].xyz();
    } else {
        posB = sg.position;
    }
}

// The segment through `count` points of `points` from `first`, the reads
// kept inside the buffer.
CurveEvaluator SegmentEvaluator(const compute::BufferView<float4> &points, size_t first, CurveSegmentKind kind,
                                const float3x3 *m3, const float3 &t, float radiusScale) {
    float4 c[4];
    const size_t count = SegmentPointCount(kind);
    // Needs at least one point in the buffer. With 10 points and first at 8, a four-point segment
    // reads 8, 9, 9, 9.
    const size_t last = points.size() - 1u;
    for (size_t k = 0; k < count; ++k) {
        c[k] = points.read(std::min(first + k, last));
        // The fourth component is the radius, which takes only the scale. A null m3 leaves the
        // points as stored.
        if (m3) c[k] = float4{*m3 * c[k].xyz() + t, c[k].w * radiusScale};
    }
    return CurveEvaluator::create(kind, c);
}

// Works in world space throughout: the control points are transformed before the evaluator is
// built, so the curve can be compared with the world-space hit point. The hit's first barycentric
// is the parameter along the segment.
void FillCurve(const DeviceResource &resource, ShaderGlobals &sg, const CommittedHit &hit, uint &material,
               const Ray &ray, bool needMotion, float3 &posA, float3 &posB) {
    const compute::BindlessArrayView bindless = resource.geometry.geometryBindless->view();
    const size_t slots = bindless.size();
    const uint inst = hit.inst;
    const float u = hit.bary.x;
    // The hit distance counts in lengths of the ray's own direction, so that direction is used
    // here without normalizing.
    const float3 hitPoint = compute::ray_origin(ray) + compute::ray_direction(ray) * hit.committed_ray_t;

    const uint recordIndex = bindless.buffer<uint>(CurveIndicesSlot(slots)).read(inst);
    const CurveInstance ci = bindless.buffer<CurveInstance>(CurveInstancesSlot(slots)).read(recordIndex);
    material = ci.materialIdx;
    sg.idHash = ci.idHash;
    sg.objectFlags = ci.flags & 0xFFFFu;

    // Maps the primitive to its segment's first control point. The segment records are indexed by
    // that point as well, not by the primitive.
    const uint first = bindless.buffer<uint>(CurveSlot(ci.dataIdx, CURVE_SLOT_SEGMENT_STARTS)).read(hit.prim);
    // Segment record: x the strand parameters of the segment's two ends
    // (two binary16), y the strand index, zw the strand's uv.
    const float4 record = bindless.buffer<float4>(CurveSlot(ci.dataIdx, CURVE_SLOT_SEGMENT_RECORDS)).read(first);
    // The float only carries bits. For 0x3C003800 the low half decodes to 0.5 and the high half to
    // 1.0, so u = 0.5 gives uv.y = 0.75.
    const uint params = std::bit_cast<uint>(record.x);
    const float q0 = compute::half_bits_to_float(static_cast<uint16_t>(params & 0xFFFFu));
    const float q1 = compute::half_bits_to_float(static_cast<uint16_t>(params >> 16u));
    sg.uv.y = q0 + (q1 - q0) * u;

    const float4x4 m = AccelInstanceTransform(&resource, inst);
    const float3x3 m3 = compute::make_float3x3(m);
    const float3 t = m[3].xyz();
    const CurveSegmentKind kind = SegmentKindOf(resource, ci.flags);
    // A radius is one number, so it is scaled by the length of the transform's first axis: a
    // uniform scale of 2 doubles it.
    const CurveEvaluator evaluator =
        SegmentEvaluator(bindless.buffer<float4>(CurveSlot(ci.dataIdx, CURVE_SLOT_CONTROL_POINTS)), first, kind, &m3,
                         t, compute::length(m3[0]));
    const CurveEvaluation e = evaluator.evaluate(u, hitPoint);
    sg.position = e.position;
    sg.geometricNormal = e.normal;
    sg.normal = e.normal;
    sg.tangent = e.tangent;

    // The angle around the tube: 0.5 where the surface faces the viewer,
    // towards 0 and 1 at the silhouettes.
    const float3 wo = -compute::normalize(compute::ray_direction(ray));
    // Removing the part along the strand leaves the view direction within the cross-section, where
    // the angle to the normal is measured.
    const float3 w = compute::normalize(wo - sg.tangent * compute::dot(wo, sg.tangent));
    // Rounding can push the dot product just past 1, and the square root below would then yield
    // NaN.
    const float c = std::clamp(compute::dot(sg.geometricNormal, w), -1.0f, 1.0f);
    const float sign = compute::dot(compute::cross(w, sg.geometricNormal), sg.tangent) >= 0.0f ? 1.0f : -1.0f;
    // The sign tells which side of the strand was hit. For c = 0.6 the root is 0.8, so uv.x is 0.9
    // on one side and 0.1 on the other.
    sg.uv.x = 0.5f + 0.5f * sign * std::sqrt(1.0f - c * c);
    sg.backFacing = false;

    if (!needMotion) return;
    posA = sg.position;
    if ((ci.flags & CURVE_ATTRIBUTE_VELOCITY) != 0u &&
        bindless.has_buffer(CurveSlot(ci.dataIdx, CURVE_SLOT_END_POSITIONS))) {
        const compute::BufferView<float3> ends =
            bindless.buffer<float3>(CurveSlot(ci.dataIdx, CURVE_SLOT_END_POSITIONS));
        float4 c4[4];
        const size_t count = SegmentPointCount(kind);
        for (size_t k = 0; k < count; ++k) {
            const float3 p = ends.read(std::min<size_t>(first + k, ends.size() - 1u));
            // Only a position is taken from this curve, so its radius can be zero.
            c4[k] = float4{p.x, p.y, p.z, 0.0f};
        }
        const CurveEvaluator end = CurveEvaluator::create(kind, c4);
        // Evaluated at the hit's own u, so both positions belong to the same place along the
        // strand.
        posB = end.position(u).xyz();
    } else {
        posB = sg.position;
    }
}

} // namespace

// With no resource or no acceleration structures nothing is written, so the caller must give sg,
// material and the positions usable values beforehand. Points and volume bounds do not write posA
// and posB even when needMotion is set.
void FillAOVShaderGlobal(const DeviceResource *resource, ShaderGlobals &sg, const CommittedHit &hit, uint &material,
                         const Ray &ray, const compute::uint4 &depthRecord, uint visibilityMask, uint frameIndex,
                         bool needMotion, float3 &posA, float3 &posB) {
    if (resource == nullptr || resource->geometry.accels.empty()) return;
    sg.frameIndex = frameIndex;
    sg.depthRecord = depthRecord;
    sg.rayDirection = compute::normalize(compute::ray_direction(ray));
    sg.hitDistance = hit.committed_ray_t;
    sg.visibilityMask = visibilityMask;
    sg.coneWidth = 0.0f;
    // A fallback id, replaced by the stored hash in the triangle and curve fills.
    sg.idHash = hit.inst;
    if (hit.is_triangle()) {
        // The fills dereference the bindless array without a test, so it is checked here; without
        // it the record keeps just the common fields.
        if (resource->geometry.geometryBindless)
            FillTriangle(*resource, sg, hit, material, ray, needMotion, posA, posB);
    } else if (hit.is_curve()) {
        if (!resource->geometry.curves.empty() && resource->geometry.geometryBindless)
            FillCurve(*resource, sg, hit, material, ray, needMotion, posA, posB);
    } else if (hit.is_procedural()) {
        // A procedural hit that is neither points nor a volume bound also keeps only the common
        // fields, and material stays as passed in.
        if (IsPointsHit(*resource, hit.inst)) FillPointsRecord(*resource, sg, hit, material, ray);
        else if (IsVolumeBoundHit(*resource, hit.inst)) FillVolumeBoundRecord(sg, material, ray);
    }
}

} // namespace orvane
