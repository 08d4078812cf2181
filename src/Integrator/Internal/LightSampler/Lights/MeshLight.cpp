/*
 * Turns a scene mesh instance into a light: its triangles are copied to world space when the light
 * table is built, and its material supplies the emission. Snapshot must succeed first, because it
 * fills the triangle list, count, material index and uv flag that sampling and Emit read from the
 * entry. Emit picks a surface point through SampleMeshLightPoint, as next-event estimation does,
 * and both take their colour from MaterialEmission.
 */
#include "Integrator/Internal/LightSampler/Lights/MeshLight.h"

#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Utility/PackedVertex.h"
#include "Scene/Light.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/Buffer.h>
#include <orvane/compute/Mesh.h>

#include <vector>

namespace orvane {

using namespace compute;

namespace {

float3 TransformPoint(const float4x4 &m, const float3 &p) {
    // Only the affine 3x4 part: the device build stores an instance number
    // in the last row of instance matrices.
    return m[0].xyz() * p.x + m[1].xyz() * p.y + m[2].xyz() * p.z + m[3].xyz();
}

// World-space triangles of the mesh instance a mesh light is bound to.
bool SnapshotMeshLight(const Light &light, const DeviceResource *resource, std::vector<MeshLightTriangle> &out,
                       uint32_t &instanceId, uint32_t &materialIndex, bool &hasUv) {
    if (resource == nullptr) return false;
    const auto ids = resource->geometry.meshInstanceIds.find(light.sourceId);
    const auto tris = resource->geometry.meshTriangles.find(light.sourceId);
    const auto pos = resource->geometry.meshPositions.find(light.sourceId);
    // An entry whose y is 0 counts as no instance, just like a missing one. The maps can also hold
    // null buffers, so the pointers are tested before they are dereferenced below.
    if (ids == resource->geometry.meshInstanceIds.end() || ids->second.y == 0u ||
        tris == resource->geometry.meshTriangles.end() || pos == resource->geometry.meshPositions.end() ||
        !tris->second || !pos->second)
        return false;
    instanceId = ids->second.x;
    // The id holds two indices, the acceleration structure and the instance within it; both are
    // range-checked before the transform is read.
    const uint32_t k = InstanceAccelIndex(instanceId), inst = InstanceLocalIndex(instanceId);
    if (k >= resource->geometry.accels.size() || !resource->geometry.accels[k] ||
        inst >= resource->geometry.accels[k]->instance_count())
        return false;
    const float4x4 m = resource->geometry.accels[k]->instance_transform(inst);

    // A mesh without an entity record still makes a light, with material 0 and no uv.
    materialIndex = 0;
    hasUv = false;
    const auto entity = resource->geometry.meshData.meshEntityRecords.find(light.sourceId);
    if (entity != resource->geometry.meshData.meshEntityRecords.end()) {
        materialIndex = entity->second.materialIdx;
        hasUv = (entity->second.meshFlags & MESH_ATTRIBUTE_UV) != 0u;
    }
    const compute::Buffer<VertexAttribute> *attributes = nullptr;
    if (hasUv) {
        const auto a = resource->geometry.meshVertexAttributes.find(light.sourceId);
        if (a != resource->geometry.meshVertexAttributes.end() && a->second) attributes = a->second.get();
    }
    const auto &triangles = *tris->second;
    const auto &positions = *pos->second;
    // Attributes are stored per triangle corner, not per vertex: triangle 2 reads entries 6, 7 and
    // 8, so 10 triangles need at least 30 entries. A shorter buffer is ignored as a whole, and the
    // points then get uv (0.5, 0.5).
    if (attributes != nullptr && attributes->size() < 3u * triangles.size()) attributes = nullptr;
    hasUv = attributes != nullptr;

    out.clear();
    out.reserve(triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i) {
        const Triangle t = triangles.read(i);
        // One index out of range rejects the whole light. The list is then partly filled, so a
        // caller must not use it after false.
        if (t.i0 >= positions.size() || t.i1 >= positions.size() || t.i2 >= positions.size()) return false;
        MeshLightTriangle w;
        w.p0 = TransformPoint(m, positions.read(t.i0));
        w.p1 = TransformPoint(m, positions.read(t.i1));
        w.p2 = TransformPoint(m, positions.read(t.i2));
        if (attributes != nullptr) {
            w.uv0 = attributes->read(3u * i).uv;
            w.uv1 = attributes->read(3u * i + 1u).uv;
            w.uv2 = attributes->read(3u * i + 2u).uv;
        }
        // Degenerate triangles are kept: EvaluateMeshLight looks triangles up by the hit's
        // primitive index, and dropping one would shift all later ones.
        out.push_back(w);
    }
    return !out.empty();
}

} // namespace

bool MeshLightShape::Snapshot(LightTableEntry &e, const DeviceResource *resource) {
    const Light &light = *e.light;
    uint32_t instanceId = 0, materialIndex = 0;
    bool hasUv = false;
    // On failure the closure and e.mesh are left untouched.
    if (!SnapshotMeshLight(light, resource, e.triangles, instanceId, materialIndex, hasUv)) {
        logger::warning("light '{}': its mesh '{}' is not on the device; the light is left out", light.name,
                        light.sourceId);
        return false;
    }
    e.closure.dataIndex = static_cast<int32_t>(instanceId);
    e.closure.size.x = static_cast<float>(e.triangles.size());
    e.mesh.count = static_cast<uint32_t>(e.triangles.size());
    e.mesh.materialIndex = materialIndex;
    e.mesh.hasUv = hasUv;
    return true;
}

LightEmitter MeshLightShape::Emit(const LightTableEntry &e, const LightShapeContext &context, const float2 &u) {
    LightEmitter emitter;
    float3 point{}, normal{};
    float2 uv{};
    float area = 0.0f;
    // With no triangles, or a degenerate one chosen, the default emitter is returned.
    if (!SampleMeshLightPoint(e.mesh, e.closure, u, point, normal, uv, area)) return emitter;
    emitter.kind = LightEmitterKind::surface;
    emitter.position = point;
    emitter.frame.Construct(normal);
    emitter.pdfScale = 1.0f;
    // The density is pdfScale / pdfMeasure: 4 triangles and a chosen area of 0.5 give 1 / 2.
    emitter.pdfMeasure = static_cast<float>(e.mesh.count) * area;
    // A photon leaves for no receiver yet: the material is asked as from
    // light-link set 0, the shading points' default.
    emitter.power = MaterialEmission(e, context, 0u, point, normal, uv, -normal);
    emitter.uv = uv;
    return emitter;
}

float3 MeshLightShape::MaterialEmission(const LightTableEntry &e, const LightShapeContext &context, uint lightingSet,
                                        const float3 &point, const float3 &normal, const float2 &uv,
                                        const float3 &rayDirection) {
    // Without an emission source the factor is white, which leaves the light's own intensity
    // unchanged.
    if (context.meshEmission == nullptr) return float3{1.0f, 1.0f, 1.0f};
    ShaderGlobals g;
    g.type = SHADER_GLOBAL_SURFACE;
    g.position = point;
    // The snapshot keeps no object-space positions, so the material sees the world-space point
    // here as well.
    g.objectPosition = point;
    g.uv = uv;
    g.geometricNormal = normal;
    g.normal = normal;
    g.rayDirection = rayDirection;
    g.lightingSet = lightingSet;
    return context.meshEmission->Emission(e.mesh.materialIndex, g);
}

} // namespace orvane
