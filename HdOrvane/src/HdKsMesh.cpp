#include "HdKsMesh.h"

#include "HdKsConvert.h"
#include "HdKsInstancer.h"
#include "HdKsPrimvars.h"
#include "HdKsRenderState.h"

#include "gf/GfVec3f.h"
#include "hd/HdRenderIndex.h"
#include "hd/HdSceneDelegate.h"
#include "hd/HdTokens.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"

#include <algorithm>
#include <cstdint>

using HdKsConvert::Or;
using HdKsConvert::ToTransformMatrix;

namespace {
std::string LightName(const std::string &meshId) { return "meshLight_" + meshId; }

// "KS:Subdivide" and "KS:SubdivideScheme": a 64-bit unsigned or an int.
int32_t IntOf(const VtValue &value) {
    if (value.IsHolding<uint64_t>()) return static_cast<int32_t>(value.UncheckedGet<uint64_t>());
    if (value.IsHolding<int>()) return value.UncheckedGet<int>();
    return 0;
}
} // namespace

HdKsMesh::HdKsMesh(orvane::Scene *scene, const SdfPath &id) : HdMesh(id), scene(scene) {
    HdKsSceneLock lock;
    const std::string &name = id.GetString();
    mesh = scene->GetMesh(name);
    if (!mesh) {
        mesh = std::make_shared<orvane::Mesh>(name);
        auto guard = scene->BeginEditing();
        scene->AddMesh(mesh);
    }
    HdKsRenderState::Get()->CancelRemoval(scene, name);
}

HdKsMesh::~HdKsMesh() = default;

void HdKsMesh::Sync(HdSceneDelegate *delegate, HdRenderParam *, HdDirtyBits *dirtyBits, const TfToken &) {
    const SdfPath &id = GetId();
    const std::string &name = id.GetString();
    HdKsRenderState *state = HdKsRenderState::Get();
    // Read the prim before taking the lock; the delegate's answers take no
    // lock of ours.
    const VtValue treatAsVolume = delegate->Get(id, TfToken("KS:TreatAsVolume"));
    const VtValue matte = delegate->Get(id, TfToken("KS:Matte"));
    const VtValue castShadow = delegate->Get(id, TfToken("KS:CastShadow"));
    const VtValue caustics = delegate->Get(id, TfToken("KS:Caustics"));
    const bool motionBlur = Or(delegate->Get(id, TfToken("karma:object:mblur")), false);
    const bool isLight = Or(delegate->Get(id, TfToken("orv:geometryLight")), false);
    const bool visibleLight = Or(delegate->Get(id, TfToken("orv:visibleGeometryLight")), false);
    const float lightIntensity = Or(delegate->Get(id, TfToken("orv:lightIntensity")), 0.0f);

    HdKsSceneLock lock;
    auto guard = scene->BeginEditing();
    _UpdateInstancer(delegate, dirtyBits);
    if (*dirtyBits & HdChangeTracker::DirtyTransform) scene->MarkGeometryModified(name, orvane::Scene::GEOM_TRANSFORM);
    if (*dirtyBits & HdChangeTracker::DirtyMaterialId) scene->MarkGeometryModified(name, orvane::Scene::GEOM_MATERIAL);
    if (*dirtyBits & HdChangeTracker::DirtyPrimvar) {
        scene->MarkGeometryModified(name, orvane::Scene::GEOM_DATA);
        mesh->primvars.clear();
    }
    if (HdChangeTracker::IsVisibilityDirty(*dirtyBits, id)) _UpdateVisibility(delegate, dirtyBits);
    mesh->visible = delegate->GetVisible(id);
    mesh->fvarBoundary[2] = 1;

    mesh->treatAsVolume = Or(treatAsVolume, false);
    if (matte.IsHolding<int>()) {
        if (matte.UncheckedGet<int>() == 1) mesh->SetFlag(0x180, true);
        else if (matte.UncheckedGet<int>() == 2) {
            mesh->SetFlag(0x100, false);
            mesh->SetFlag(0x80, true);
        }
    }
    if (castShadow.IsHolding<bool>()) {
        mesh->SetVisibilityMask(orvane::RAY_MASK(castShadow.UncheckedGet<bool>() ? 0xFF : 0xFD));
    } else {
        mesh->SetVisibilityMask(orvane::RAY_MASK(0xFF));
    }
    if (caustics.IsHolding<int>()) {
        if (caustics.UncheckedGet<int>() == 1) {
            mesh->SetFlag(0x200, true);
            mesh->SetFlag(0x400, false);
        } else if (caustics.UncheckedGet<int>() == 2) {
            mesh->SetFlag(0x200, false);
            mesh->SetFlag(0x400, true);
        }
    }
    state->Raise(HdKsRenderState::DirtyMeshes);

    const SdfPath &instancerId = GetInstancerId();
    if (instancerId.IsEmpty()) {
        mesh->motionTransforms.clear();
        if (motionBlur) {
            float times[2];
            GfMatrix4d values[2];
            const size_t count = std::min<size_t>(2, delegate->SampleTransform(id, 2, times, values));
            for (size_t i = 0; i < count; ++i) {
                mesh->reservedFloat0 = std::max(mesh->reservedFloat0, times[i]);
                mesh->reservedFloat1 = std::min(mesh->reservedFloat1, times[i]);
                mesh->motionTransforms.emplace(times[i], ToTransformMatrix(values[i]));
            }
        } else {
            mesh->motionTransforms.emplace(0.0f, ToTransformMatrix(delegate->GetTransform(id)));
        }
        mesh->materialId = delegate->GetMaterialId(id).GetString();
    } else {
        const GfMatrix4d prim = delegate->GetTransform(id);
        auto *instancer = dynamic_cast<HdKsInstancer *>(delegate->GetRenderIndex().GetInstancer(instancerId));
        if (instancer) {
            const VtArray<GfMatrix4d> placements = instancer->GetInstanceTransforms(id);
            mesh->instanceTransforms.clear();
            for (const GfMatrix4d &a : placements) mesh->instanceTransforms.push_back(ToTransformMatrix(prim * a));
            const VtArray<GfMatrix4d> end = instancer->GetEndInstanceTransforms(id);
            if (!end.empty()) {
                mesh->instanceMotionTransforms.clear();
                for (const GfMatrix4d &b : end) mesh->instanceMotionTransforms.push_back(ToTransformMatrix(prim * b));
            }
        }
        std::string material = delegate->GetMaterialId(id).GetString();
        if (material.empty() && instancer) material = instancer->GetPrototypeMaterialId(id).GetString();
        mesh->materialId = material;
        if (instancer) instancer->CopyInstancePrimvars(id, mesh->primvars);
    }

    if (*dirtyBits & (HdChangeTracker::DirtyTopology | HdChangeTracker::DirtyPrimvar))
        SyncTopologyAndPrimvars(delegate, motionBlur);

    if (isLight) {
        geometryLight = orvane::Light::CreateLight(LightName(name));
        geometryLight->type = orvane::Light::MESH;
        geometryLight->sourceId = name;
        geometryLight->intensity = lightIntensity;
        mesh->SetVisibilityMask(orvane::RAY_MASK(visibleLight ? 0x21 : 0x20));
        scene->AddLight(geometryLight);
        state->CancelRemoval(scene, LightName(name));
    } else if (geometryLight) {
        state->Raise(HdKsRenderState::DirtyLights);
        state->RequestRemoval(scene, LightName(name), RemovalKind::Light);
        geometryLight.reset();
    }
    *dirtyBits = 0;
}

void HdKsMesh::SyncTopologyAndPrimvars(HdSceneDelegate *delegate, bool motionBlur) {
    const SdfPath &id = GetId();
    const HdMeshTopology topology = delegate->GetMeshTopology(id);
    mesh->leftHanded = topology.GetOrientation() == HdTokens->leftHanded;

    mesh->adaptiveSubdivision = Or(delegate->Get(id, TfToken("KS:AdaptiveSubdisivion")), false);
    int32_t level = IntOf(delegate->Get(id, TfToken("KS:Subdivide")));
    const VtValue iterations = delegate->Get(id, TfToken("arnold:subdiv_iterations"));
    if (iterations.IsHolding<unsigned char>()) level = iterations.UncheckedGet<unsigned char>();
    else if (iterations.IsHolding<int>()) level = iterations.UncheckedGet<int>();
    int32_t scheme = IntOf(delegate->Get(id, TfToken("KS:SubdivideScheme")));
    const VtValue type = delegate->Get(id, TfToken("arnold:subdiv_type"));
    if (type.IsHolding<std::string>() && type.UncheckedGet<std::string>() == "catclark") scheme = 1;
    mesh->subdivisionLevel = level;
    mesh->subdivisionScheme = scheme;

    VtValue points;
    if (motionBlur) {
        float times[2];
        VtValue values[2];
        if (delegate->SamplePrimvar(id, HdTokens->points, 2, times, values) > 0) points = values[0];
    }
    if (points.IsEmpty()) points = delegate->Get(id, HdTokens->points);
    mesh->vertices.clear();
    if (points.IsHolding<VtArray<GfVec3f>>())
        for (const GfVec3f &p : points.UncheckedGet<VtArray<GfVec3f>>()) mesh->vertices.push_back({p[0], p[1], p[2]});

    mesh->faceVertexIndices.assign(topology.GetFaceVertexIndices().begin(), topology.GetFaceVertexIndices().end());
    mesh->faceVertexCounts.assign(topology.GetFaceVertexCounts().begin(), topology.GetFaceVertexCounts().end());
    HdKsPrimvars::ConvertMeshPrimvars(delegate, id, mesh->primvars);

    const HdGeomSubsets &subsets = topology.GetGeomSubsets();
    if (subsets.empty()) return;
    mesh->materialIds.clear();
    const size_t faces = mesh->faceVertexCounts.size();
    std::vector<int32_t> assigned(faces, 0);
    for (size_t j = 0; j < subsets.size(); ++j) {
        mesh->materialIds.push_back(subsets[j].materialId.GetString());
        for (int face : subsets[j].indices)
            if (face >= 0 && size_t(face) < faces) assigned[size_t(face)] = int32_t(j);
    }
    orvane::Primvar ids(orvane::PrimvarVaryingType::Uniform, orvane::PrimvarDataType::UInt, uint32_t(faces));
    std::copy(assigned.begin(), assigned.end(), ids.Elements<int32_t>());
    mesh->primvars["material_id"] = std::move(ids);
}

void HdKsMesh::Finalize(HdRenderParam *renderParam) {
    {
        HdKsSceneLock lock;
        HdKsRenderState *state = HdKsRenderState::Get();
        state->Raise(HdKsRenderState::DirtyMeshes);
        state->RequestRemoval(scene, GetId().GetString(), RemovalKind::Mesh);
        if (geometryLight) {
            state->Raise(HdKsRenderState::DirtyLights);
            state->RequestRemoval(scene, LightName(GetId().GetString()), RemovalKind::Light);
        }
    }
    HdRprim::Finalize(renderParam);
}
