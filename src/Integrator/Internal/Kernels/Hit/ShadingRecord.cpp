#include "Integrator/Internal/Kernels/Hit/ShadingRecord.h"

#include "Integrator/Internal/Kernels/Hit/CurveShadingRecord.h"
#include "Integrator/Internal/Kernels/Hit/InstanceTransform.h"
#include "Integrator/Internal/Kernels/Hit/ShadingRecordTable.h"
#include "Internal/Records/VolumeInstance.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/PackedVertex.h"
#include "Internal/Utility/TriangleFrames.h"
#include "Internal/Utility/ShadingMath.h"
#include "Internal/Records/DeviceResource.h"

#include <algorithm>
#include <cmath>

namespace orvane {

using compute::CommittedHit;
using compute::float2;
using compute::float3;
using compute::float3x3;
using compute::float4x4;
using compute::Ray;
using compute::uint;
using compute::uint4;

namespace {

// User ids the device scene build gives instances.
constexpr uint kDeformingMeshUserId = 1u; // triangles: vertices move along their velocities
constexpr uint kMotionInstanceUserId = 2u; // triangles: SRT key frames
constexpr uint kPointsUserId = 1u;         // procedural spheres of a point set (scene accels)
constexpr uint kVolumeBoundUserId = 2u;    // procedural boxes of the volume accel

float MaxAbsComponent(const float3 &v) noexcept {
    return std::max(std::abs(v.x), std::max(std::abs(v.y), std::abs(v.z)));
}

float3 OnbTangent(const float3 &n) noexcept {
    Onb frame;
    frame.Construct(n);
    return frame.tangent;
}

// Texture coordinates per world unit over a face with world edges e1, e2 and
// uv edges d1, d2: sqrt(uv area / world area), 0 for a face without area in
// either space.
float UvPerWorld(const float3 &e1, const float3 &e2, const float2 &d1, const float2 &d2) noexcept {
    const float world = compute::length(compute::cross(e1, e2));
    const float uv = std::abs(d1.x * d2.y - d1.y * d2.x);
    const float scale = world > 0.0f ? std::sqrt(uv / world) : 0.0f;
    return std::isfinite(scale) ? scale : 0.0f;
}

void FillCommon(ShaderGlobals &sg, const CommittedHit &hit, const Ray &ray, uint4 pathInfo, uint rayType,
                uint sampleIndex) {
    sg.frameIndex = sampleIndex;
    sg.depthRecord = pathInfo;
    sg.rayDirection = compute::normalize(compute::ray_direction(ray));
    sg.hitDistance = hit.committed_ray_t;
    sg.visibilityMask = rayType;
    sg.coneWidth = 0.0f;
    sg.far_field = 0.0f;
    sg.uvPerWorld = 0.0f;
    sg.idHash = hit.inst;
}

void FillTriangle(const DeviceResource &resource, ShaderGlobals &sg, const CommittedHit &hit, uint &materialIdx,
                  const Ray &ray, bool timed, float time, unsigned fillMask, const ShadingRecordTable *table) {
    const DeviceResource *r = &resource;
    const compute::BindlessArrayView bindless = resource.geometry.geometryBindless->view();
    const size_t slots = bindless.size();
    const uint inst = hit.inst;
    const uint prim = hit.prim;

    sg.barycentrics = hit.bary;
    sg.instanceIndex = inst;
    sg.primitiveIndex = prim;

    const uint userId = timed ? AccelInstanceUserId(r, inst) : 0u;
    float4x4 m;
    if (timed && userId == kMotionInstanceUserId) AccelInstanceMotionTransform(r, hit, time, m);
    else m = AccelInstanceTransform(r, inst);

    // The slots' views as the kernel's table took them, while the array is
    // still what it was then; else from the array.
    const ShadingRecordTable::GeometryViews *cached = table != nullptr ? table->Views(bindless) : nullptr;
    const uint entityIndex = cached != nullptr ? cached->instanceEntities.read(inst)
                                               : bindless.buffer<uint>(InstanceEntitiesSlot(slots)).read(inst);
    const MeshEntity entity = cached != nullptr ? cached->meshEntities.read(entityIndex)
                                                : bindless.buffer<MeshEntity>(MeshEntitiesSlot(slots)).read(entityIndex);
    const ShadingRecordTable::MeshViews *mesh =
        cached != nullptr && entity.dataIdx < cached->meshes.size() ? &cached->meshes[entity.dataIdx] : nullptr;
    sg.idHash = hash_instance_id(entity.idHash, inst);
    sg.objectFlags = entity.meshFlags & 0xFFFFu;
    sg.lightingSet = entity.meshFlags >> 16u;

    if (!resource.geometry.meshFaceMaterials.empty() && (entity.meshFlags & MESH_ATTRIBUTE_FACE_MATERIALS) != 0u)
        materialIdx = (mesh != nullptr ? mesh->faceMaterials
                                       : bindless.buffer<uint>(MeshSlot(entity.dataIdx, MESH_SLOT_FACE_MATERIALS)))
                          .read(prim);
    else materialIdx = entity.materialIdx;

    const float3 t = m[3].xyz();
    const float3x3 m3 = compute::make_float3x3(m);

    const compute::Triangle tri =
        (mesh != nullptr ? mesh->triangles
                         : bindless.buffer<compute::Triangle>(MeshSlot(entity.dataIdx, MESH_SLOT_TRIANGLES)))
            .read(prim);
    const compute::BufferView<float3> positions =
        mesh != nullptr ? mesh->positions : bindless.buffer<float3>(MeshSlot(entity.dataIdx, MESH_SLOT_POSITIONS));
    float3 p0 = positions.read(tri.i0), p1 = positions.read(tri.i1), p2 = positions.read(tri.i2);
    if (timed && userId == kDeformingMeshUserId) {
        const compute::BufferView<float3> velocities =
            bindless.buffer<float3>(MeshSlot(entity.dataIdx, MESH_SLOT_MOTION));
        p0 += velocities.read(tri.i0) * time;
        p1 += velocities.read(tri.i1) * time;
        p2 += velocities.read(tri.i2) * time;
    }
    const float3 local = hit.interpolate(p0, p1, p2);
    sg.objectPosition = local;
    sg.position = m3 * local + t;

    const float3x3 *prepared = table != nullptr ? table->NormalMatrix(inst, m3) : nullptr;
    const float3x3 normalMatrix = prepared != nullptr ? *prepared : compute::transpose(compute::inverse(m3));
    float3 ng = compute::cross(p1 - p0, p2 - p0);
    if (MaxAbsComponent(ng) < 1e-8f) ng = compute::cross(p0 - p1, p2 - p1);
    // Dividing by the largest component first keeps tiny triangles from
    // underflowing in the normalization.
    ng = compute::normalize(ng / MaxAbsComponent(ng));
    float3 n = ng;

    const bool normals = (entity.meshFlags & MESH_ATTRIBUTE_NORMAL) != 0u;
    const bool tangents = (entity.meshFlags & MESH_ATTRIBUTE_TANGENT) != 0u;
    TriangleFrames frames;
    if (normals || tangents)
        frames = (mesh != nullptr
                      ? mesh->frames
                      : bindless.buffer<TriangleFrames>(MeshSlot(entity.dataIdx, MESH_SLOT_SHADING_FRAMES)))
                     .read(prim);
    if (normals) {
        n = hit.interpolate(frames.Normal(0), frames.Normal(1), frames.Normal(2));
        if (compute::dot(ng, n) < 0.0f) n = -n;
    }
    sg.geometricNormal = compute::normalize(normalMatrix * ng);
    sg.normal = compute::normalize(normalMatrix * n);

    const float3 direction = compute::ray_direction(ray);
    // sg.rayDirection is normalize(direction), written by the common part.
    sg.backFacing = compute::dot(sg.rayDirection, sg.geometricNormal) > 0.0f;
    if (sg.backFacing) {
        sg.geometricNormal = -sg.geometricNormal;
        sg.normal = -sg.normal;
    }
    sg.normal = CorrectNormalBias(sg.geometricNormal, -direction, sg.normal);

    if (tangents)
        sg.tangent = compute::normalize(normalMatrix *
                                        hit.interpolate(frames.Tangent(0), frames.Tangent(1), frames.Tangent(2)));
    else sg.tangent = OnbTangent(sg.normal);

    if ((entity.meshFlags & MESH_ATTRIBUTE_UV) != 0u && (fillMask & kRecordUV) != 0u) {
        const compute::BufferView<VertexAttribute> attributes =
            mesh != nullptr ? mesh->attributes
                            : bindless.buffer<VertexAttribute>(MeshSlot(entity.dataIdx, MESH_SLOT_VERTEX_ATTRIBUTES));
        VertexAttribute a[3] = {attributes.read(3u * size_t{prim} + 0u), attributes.read(3u * size_t{prim} + 1u),
                                attributes.read(3u * size_t{prim} + 2u)};
        const VertexAttributeAccessor a0{a[0]}, a1{a[1]}, a2{a[2]};
        const float2 uv0 = a0.decode_uv(), uv1 = a1.decode_uv(), uv2 = a2.decode_uv();
        sg.uv = hit.interpolate(uv0, uv1, uv2);
        sg.uvPerWorld = UvPerWorld(m3 * (p1 - p0), m3 * (p2 - p0), uv1 - uv0, uv2 - uv0);
    } else sg.uv = float2{0.5f, 0.5f};
}

// The hit point from the ray as stored: committed_ray_t is in units of the
// (possibly unnormalized) direction.
float3 HitPoint(const Ray &ray, float t) noexcept {
    return compute::ray_origin(ray) + compute::ray_direction(ray) * t;
}

void Fill(const DeviceResource &resource, ShaderGlobals &sg, const CommittedHit &hit, uint &materialIdx,
          const Ray &ray, uint4 pathInfo, uint rayType, uint sampleIndex, bool timed, float time, unsigned fillMask,
          const ShadingRecordTable *table) {
    FillCommon(sg, hit, ray, pathInfo, rayType, sampleIndex);
    if (hit.is_triangle()) {
        if ((fillMask & kRecordTriangle) != 0u && resource.geometry.geometryBindless)
            FillTriangle(resource, sg, hit, materialIdx, ray, timed, time, fillMask, table);
    } else if (hit.is_curve()) {
        FillCurveShaderGlobal(resource, sg, hit, materialIdx, ray, timed, time);
    } else if (hit.is_procedural()) {
        // Points are the only procedural primitives of the scene accels, so
        // they are tested first; a volume-accel box is what remains.
        if (IsPointsHit(resource, hit.inst)) FillPointsRecord(resource, sg, hit, materialIdx, ray);
        else if (!timed && IsVolumeBoundHit(resource, hit.inst)) FillVolumeBoundRecord(sg, materialIdx, ray);
    }
}

} // namespace

// A points instance of the scene accels: user id 1 and inside the range the
// point upload placed.
bool IsPointsHit(const DeviceResource &resource, uint inst) {
    if (!resource.geometry.pointsInstances || !resource.geometry.pointData) return false;
    if (inst < resource.geometry.pointsInstanceBase ||
        inst - resource.geometry.pointsInstanceBase >= resource.geometry.pointsInstances->size())
        return false;
    return AccelInstanceUserId(&resource, inst) == kPointsUserId;
}

void FillPointsRecord(const DeviceResource &resource, ShaderGlobals &sg, const CommittedHit &hit, uint &materialIdx,
                      const Ray &ray) {
    sg.position = HitPoint(ray, sg.hitDistance);
    sg.uv = float2{0.5f, 0.5f};
    const PointsInstance pi = resource.geometry.pointsInstances->read(hit.inst - resource.geometry.pointsInstanceBase);
    sg.objectFlags = pi.flags & 0xFFFFu;
    materialIdx = pi.materialIdx;
    sg.instanceIndex = hit.inst;
    sg.primitiveIndex = hit.prim; // the point, which per-point primvars are read by
    // The sphere lies in the set's own space; its instance transform places
    // it (an ellipsoid under a non-uniform scale, whose normal the inverse
    // transpose carries).
    const float4x4 m = AccelInstanceTransform(&resource, hit.inst);
    const compute::float3x3 m3 = compute::make_float3x3(m);
    const float3 centre = resource.geometry.pointData->read(size_t{pi.pointStart} + hit.prim).xyz();
    const float3 local = compute::inverse(m3) * (sg.position - m[3].xyz());
    sg.objectPosition = local;
    sg.geometricNormal = compute::normalize(compute::transpose(compute::inverse(m3)) * (local - centre));
    // As on a triangle, the record faces the ray: a ray from inside the
    // sphere meets its inner side.
    sg.backFacing = compute::dot(sg.rayDirection, sg.geometricNormal) > 0.0f;
    if (sg.backFacing) sg.geometricNormal = -sg.geometricNormal;
    sg.normal = sg.geometricNormal;
    sg.tangent = OnbTangent(sg.normal);
}

// A box of the volume accel (volume bounds are placed there with user id 2).
bool IsVolumeBoundHit(const DeviceResource &resource, uint inst) {
    return resource.geometry.volumeInstances && resource.geometry.volumeAccel &&
           resource.geometry.volumeAccel->instance_user_id(inst) == kVolumeBoundUserId;
}

void FillVolumeBoundRecord(ShaderGlobals &sg, uint &materialIdx, const Ray &ray) {
    sg.objectFlags = 0u;
    sg.position = HitPoint(ray, sg.hitDistance);
    // Whatever frame the record already held; the bound sets none of its own.
    sg.uv.y = compute::dot(compute::cross(sg.tangent, -sg.rayDirection), sg.geometricNormal);
    materialIdx = 0u;
    sg.backFacing = false;
}


void FillShaderGlobal(const DeviceResource *resource, ShaderGlobals &sg, const CommittedHit &hit, uint &materialIdx,
                      const Ray &ray, uint4 pathInfo, uint rayType, uint sampleIndex, float time, unsigned fillMask,
                      const ShadingRecordTable *table) {
    if (!resource) return;
    Fill(*resource, sg, hit, materialIdx, ray, pathInfo, rayType, sampleIndex, true, time, fillMask, table);
}

void FillShaderGlobal(const DeviceResource *resource, ShaderGlobals &sg, const CommittedHit &hit, uint &materialIdx,
                      const Ray &ray, uint4 pathInfo, uint rayType, uint sampleIndex, unsigned fillMask,
                      const ShadingRecordTable *table) {
    if (!resource || resource->geometry.accels.empty()) return;
    Fill(*resource, sg, hit, materialIdx, ray, pathInfo, rayType, sampleIndex, false, 0.0f, fillMask, table);
}

} // namespace orvane
