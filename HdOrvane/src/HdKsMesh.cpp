#include "HdKsMesh.h"

#include "HdKsComputedPrimvars.h"
#include "HdKsConvert.h"
#include "HdKsFallbackMaterial.h"
#include "HdKsInstancer.h"
#include "HdKsMeshSurface.h"
#include "HdKsPrimvarNames.h"
#include "HdKsPrimvars.h"
#include "HdKsRenderState.h"
#include "HdKsRendererAttributes.h"
#include "HdKsTokens.h"

#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"

#include <pxr/imaging/hd/renderIndex.h>
#include <pxr/imaging/hd/sceneDelegate.h>
#include <pxr/imaging/hd/tokens.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <cstdint>
#include <optional>

PXR_NAMESPACE_USING_DIRECTIVE

using HdKsConvert::Or;
using HdKsConvert::ToMotionKey;
using HdKsConvert::ToTransformMatrix;

namespace {
std::string LightName(const std::string &meshId) { return "meshLight_" + meshId; }

// The same placements, matrix for matrix (the rest of a TransformMatrix
// follows from its matrix).
bool SameTransforms(const std::vector<TransformMatrix> &a, const std::vector<TransformMatrix> &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TransformMatrix &x, const TransformMatrix &y) {
        return std::memcmp(&x.matrix, &y.matrix, sizeof(x.matrix)) == 0;
    });
}

// The mesh's per-instance primvars (those its instancer copied in).
std::map<std::string, orvane::Primvar> InstancePrimvars(const std::map<std::string, orvane::Primvar> &primvars) {
    std::map<std::string, orvane::Primvar> instance;
    for (const auto &[name, primvar] : primvars)
        if (primvar.varyingType == orvane::PrimvarVaryingType::Instance) instance.emplace(name, primvar);
    return instance;
}

bool SamePrimvars(const std::map<std::string, orvane::Primvar> &a, const std::map<std::string, orvane::Primvar> &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
        return x.first == y.first && x.second.dataType == y.second.dataType && x.second.data == y.second.data;
    });
}

// "KS:Subdivide" and "KS:SubdivideScheme": a 64-bit unsigned or an int;
// nothing for another type or none.
std::optional<int32_t> IntOf(const VtValue &value) {
    if (value.IsHolding<uint64_t>()) return static_cast<int32_t>(value.UncheckedGet<uint64_t>());
    if (value.IsHolding<int>()) return value.UncheckedGet<int>();
    return std::nullopt;
}

// A skinned mesh of UsdImaging's legacy delegate, whose points the delegate
// computes and whose normals it does not list: its authored normals (one
// per point or per face corner, told apart by their count), posed as its
// points are, become its "normal" primvar. False when it has none to pose
// or lists normals of its own.
bool PoseSkinnedNormals(HdSceneDelegate *delegate, const SdfPath &id, const HdMeshTopology &topology,
                        orvane::Mesh &mesh) {
    if (!HdKsComputedPrimvars::Computed(delegate, id, HdTokens->points) ||
        HdKsPrimvars::InterpolationOf(delegate, id, HdTokens->normals, HdInterpolationCount) != HdInterpolationCount)
        return false;
    VtVec3fArray normals = delegate->Get(id, HdTokens->normals).GetWithDefault<VtVec3fArray>();
    const VtIntArray &corners = topology.GetFaceVertexIndices();
    const bool perPoint = !normals.empty() && normals.size() == mesh.vertices.size();
    if (!perPoint && (normals.empty() || normals.size() != corners.size())) return false;
    // Where the computation cannot pose them they stay at rest, as the
    // scene-index path leaves normals its skinning cannot pose.
    HdKsComputedPrimvars::SkinNormals(delegate, id, perPoint ? nullptr : &corners, normals);
    PrimvarConversionContext context;
    context.primvars = &mesh.primvars;
    context.value = VtValue(normals);
    const HdInterpolation interpolation = perPoint ? HdInterpolationVertex : HdInterpolationFaceVarying;
    context.descriptor = HdPrimvarDescriptor(HdTokens->normals, interpolation, HdPrimvarRoleTokens->normal);
    context.interpolation = HdKsPrimvars::VaryingTypeOf(interpolation);
    context.storedName = HdKsPrimvarNames::kNormal;
    mesh.primvars.erase(context.storedName);
    return HdKsPrimvars::ConvertPrimvar(context);
}

} // namespace

HdKsMesh::HdKsMesh(orvane::Scene *scene, HdKsRenderState &state, const SdfPath &id)
    : HdMesh(id), scene(scene), state(state) {
    HdKsSceneLock lock(state);
    const std::string &name = id.GetString();
    // A new mesh joins the scene at its first sync: Hydra syncs no prim of
    // a purpose the render does not draw (guide, proxy), which would stand
    // in the scene without points.
    mesh = scene->GetMesh(name);
    if (!mesh) mesh = std::make_shared<orvane::Mesh>(name);
    state.CancelRemoval(name);
}

HdKsMesh::~HdKsMesh() = default;

const TfTokenVector &HdKsMesh::GetBuiltinPrimvarNames() const {
    static const TfTokenVector names{HdTokens->points, HdTokens->normals};
    return names;
}

void HdKsMesh::Sync(HdSceneDelegate *delegate, HdRenderParam *, HdDirtyBits *dirtyBits, const TfToken &) {
    const HdKsTokensType &tokens = HdKsTokens();
    const SdfPath &id = GetId();
    const std::string &name = id.GetString();
    const HdDirtyBits bits = *dirtyBits;
    // Read the prim before taking the lock; the delegate's answers take no
    // lock of ours.
    const VtValue treatAsVolume = HdKsRendererAttribute(delegate, id, tokens.treatAsVolume);
    const VtValue matte = HdKsRendererAttribute(delegate, id, tokens.matte);
    const VtValue castShadow = HdKsRendererAttribute(delegate, id, tokens.castShadow);
    const VtValue caustics = HdKsRendererAttribute(delegate, id, tokens.caustics);
    const bool motionBlur = Or(HdKsRendererAttribute(delegate, id, tokens.objectMotionBlur), false);
    const bool isLight = Or(HdKsRendererAttribute(delegate, id, tokens.geometryLight), false);
    const bool visibleLight = Or(HdKsRendererAttribute(delegate, id, tokens.visibleGeometryLight), false);
    const float lightIntensity = Or(HdKsRendererAttribute(delegate, id, tokens.lightIntensity), 0.0f);
    _UpdateInstancer(delegate, dirtyBits);
    HdInstancer::_SyncInstancerAndParents(delegate->GetRenderIndex(), GetInstancerId());
    if (HdChangeTracker::IsVisibilityDirty(bits, id)) _UpdateVisibility(delegate, dirtyBits);
    const bool categoriesDirty = (bits & HdChangeTracker::DirtyCategories) != 0;
    const VtArray<TfToken> categories = categoriesDirty ? delegate->GetCategories(id) : VtArray<TfToken>();

    HdKsSceneLock lock(state);
    auto guard = scene->BeginEditing();
    if (scene->GetMesh(name) != mesh) scene->AddMesh(mesh);
    if (bits & HdChangeTracker::DirtyTransform) scene->MarkGeometryModified(name, orvane::Scene::GEOM_TRANSFORM);
    if (bits & HdChangeTracker::DirtyMaterialId) scene->MarkGeometryModified(name, orvane::Scene::GEOM_MATERIAL);
    if (bits & (HdChangeTracker::DirtyPoints | HdChangeTracker::DirtyNormals | HdChangeTracker::DirtyPrimvar |
                HdChangeTracker::DirtyTopology))
        scene->MarkGeometryModified(name, orvane::Scene::GEOM_DATA);
    const bool wasVisible = mesh->visible;
    mesh->fvarBoundary[2] = 1;
    if (categoriesDirty) {
        std::vector<std::string> &names = state.geometryCategories[name];
        names.clear();
        for (const TfToken &category : categories) names.push_back(category.GetString());
        state.Raise(HdKsRenderState::DirtyLightLinks);
    }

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
    state.Raise(HdKsRenderState::DirtyMeshes);

    const bool topologyDirty = (bits & HdChangeTracker::DirtyTopology) != 0;
    const bool pointsDirty = (bits & HdChangeTracker::DirtyPoints) != 0;
    const bool allPrimvars = (bits & (HdChangeTracker::DirtyPrimvar | HdChangeTracker::DirtyTopology)) != 0;
    const bool normalsDirty = (bits & HdChangeTracker::DirtyNormals) != 0;
    if (topologyDirty) SyncTopology(delegate);
    const HdKsShutter shutter = state.shutter.Current();
    if (pointsDirty) SyncPoints(delegate, motionBlur, shutter);
    if (allPrimvars || normalsDirty) SyncPrimvars(delegate, !allPrimvars);
    if ((pointsDirty || allPrimvars || normalsDirty) && !subdivisionSurface &&
        PoseSkinnedNormals(delegate, id, topology, *mesh))
        facetedNormals = false;
    if (topologyDirty || pointsDirty || allPrimvars || normalsDirty) SyncNormals(topologyDirty || pointsDirty);

    const SdfPath &instancerId = GetInstancerId();
    bool transformMoves = false;
    bool placed = true;
    if (instancerId.IsEmpty()) {
        const std::map<float, TransformMatrix> before = std::move(mesh->motionTransforms);
        mesh->motionTransforms.clear();
        // Under motion blur the transform at the shutter's opening (key 0)
        // and, when it moves, at its closing (key 1).
        HdKsShutterSamples<GfMatrix4d> keys;
        if (motionBlur) keys = HdKsShutterSampling::Transform(delegate, id, shutter);
        if (keys.count == 0) keys.open = delegate->GetTransform(id);
        transformMoves = keys.moving && keys.close != keys.open;
        mesh->motionTransforms.emplace(0.0f, transformMoves ? ToMotionKey(keys.open) : ToTransformMatrix(keys.open));
        if (transformMoves) mesh->motionTransforms.emplace(1.0f, ToMotionKey(keys.close));
        // Keys taken again over another shutter move the mesh as its own
        // transform's edit does.
        const auto same = [](const auto &a, const auto &b) {
            return a.first == b.first && std::memcmp(&a.second.matrix, &b.second.matrix, sizeof(a.second.matrix)) == 0;
        };
        if (!std::equal(before.begin(), before.end(), mesh->motionTransforms.begin(), mesh->motionTransforms.end(),
                        same))
            scene->MarkGeometryModified(name, orvane::Scene::GEOM_TRANSFORM);
        mesh->materialId = HdKsFallbackMaterial::MaterialFor(*scene, state, delegate->GetRenderIndex(), id,
                                                             delegate->GetMaterialId(id),
                                                             mesh->primvars.count("displayOpacity") != 0);
    } else {
        const GfMatrix4d prim = delegate->GetTransform(id);
        auto *instancer = dynamic_cast<HdKsInstancer *>(delegate->GetRenderIndex().GetInstancer(instancerId));
        // The placements are read again at every sync: the instancer's
        // dirty primvars and transform (DirtyInstancer) and its instance
        // indices (DirtyInstanceIndex: protoIndices, the mask of ids,
        // invisibleIds and inactiveIds) reach them only here. What changed
        // marks the mesh, as its own transform's edit does.
        if (instancer) {
            const std::vector<TransformMatrix> before = std::move(mesh->instanceTransforms);
            const std::vector<TransformMatrix> beforeEnd = std::move(mesh->instanceMotionTransforms);
            mesh->instanceTransforms.clear();
            mesh->instanceMotionTransforms.clear();
            for (const GfMatrix4d &a : instancer->GetInstanceTransforms(id))
                mesh->instanceTransforms.push_back(ToTransformMatrix(prim * a));
            for (const GfMatrix4d &b : instancer->GetEndInstanceTransforms(id))
                mesh->instanceMotionTransforms.push_back(ToTransformMatrix(prim * b));
            if (!SameTransforms(before, mesh->instanceTransforms) ||
                !SameTransforms(beforeEnd, mesh->instanceMotionTransforms))
                scene->MarkGeometryModified(name, orvane::Scene::GEOM_TRANSFORM);
            // A prototype the mask leaves without an instance draws nowhere
            // (not at its own place, as a mesh without instances would).
            placed = !mesh->instanceTransforms.empty();
        }
        SdfPath material = delegate->GetMaterialId(id);
        if (material.IsEmpty() && instancer) material = instancer->GetPrototypeMaterialId(id);
        mesh->materialId = HdKsFallbackMaterial::MaterialFor(*scene, state, delegate->GetRenderIndex(), id, material,
                                                             mesh->primvars.count("displayOpacity") != 0);
        if (instancer) {
            const std::map<std::string, orvane::Primvar> before = InstancePrimvars(mesh->primvars);
            instancer->CopyInstancePrimvars(id, mesh->primvars);
            if (!SamePrimvars(before, InstancePrimvars(mesh->primvars)))
                scene->MarkGeometryModified(name, orvane::Scene::GEOM_DATA);
        }
    }
    // Visibility (DirtyVisibility) adds the mesh to the picture or takes it
    // out, as adding or removing it does.
    mesh->visible = IsVisible() && placed;
    if (mesh->visible != wasVisible) scene->MarkGeometryModified(name, orvane::Scene::GEOM_ALL);
    SyncSubsetMaterials(delegate);
    state.shutter.Sampled(id, HdKsShutterState::PrimKind::Rprim, shutter, transformMoves || pointsMove);

    if (isLight) {
        geometryLight = orvane::Light::CreateLight(LightName(name));
        geometryLight->type = orvane::Light::MESH;
        geometryLight->sourceId = name;
        geometryLight->intensity = lightIntensity;
        mesh->SetVisibilityMask(orvane::RAY_MASK(visibleLight ? 0x21 : 0x20));
        scene->AddLight(geometryLight);
        state.CancelRemoval(LightName(name));
    } else if (geometryLight) {
        state.Raise(HdKsRenderState::DirtyLights);
        state.RequestRemoval(LightName(name), RemovalKind::Light);
        geometryLight.reset();
    }
    *dirtyBits = HdChangeTracker::Clean;
}

void HdKsMesh::SyncTopology(HdSceneDelegate *delegate) {
    const HdKsTokensType &tokens = HdKsTokens();
    const SdfPath &id = GetId();
    const std::string &name = id.GetString();
    topology = delegate->GetMeshTopology(id);
    mesh->leftHanded = topology.GetOrientation() == HdTokens->leftHanded;

    mesh->adaptiveSubdivision = Or(HdKsRendererAttribute(delegate, id, tokens.adaptiveSubdivision), false);
    // The renderer's own attributes, when given, choose level and scheme;
    // else the mesh schema's subdivisionScheme does, at the level of the
    // delegate's setting.
    std::optional<int32_t> level = IntOf(HdKsRendererAttribute(delegate, id, tokens.subdivide));
    const VtValue iterations = HdKsRendererAttribute(delegate, id, tokens.subdivIterations);
    if (iterations.IsHolding<unsigned char>()) level = iterations.UncheckedGet<unsigned char>();
    else if (iterations.IsHolding<int>()) level = iterations.UncheckedGet<int>();
    const int32_t schemaScheme = HdKsMeshSurface::SchemeOf(topology.GetScheme(), id);
    int32_t scheme = IntOf(HdKsRendererAttribute(delegate, id, tokens.subdivideScheme)).value_or(schemaScheme);
    const VtValue type = HdKsRendererAttribute(delegate, id, tokens.subdivType);
    if (type.IsHolding<std::string>() && type.UncheckedGet<std::string>() == "catclark") scheme = 1;
    else if (type.IsHolding<TfToken>() && type.UncheckedGet<TfToken>() == "catclark") scheme = 1;
    subdivisionSurface = schemaScheme != 0;
    const bool followsSetting = !level && subdivisionSurface;
    mesh->subdivisionLevel = level ? *level : followsSetting ? state.subdivisionLevel.load() : 0;
    mesh->subdivisionScheme = scheme;
    if (followsSetting) state.subdivisionFollowers.insert(name);
    else state.subdivisionFollowers.erase(name);
    mesh->subdivisionTags = HdKsMeshSurface::TagsOf(delegate->GetSubdivTags(id), topology.GetHoleIndices(), id);

    mesh->faceVertexIndices.assign(topology.GetFaceVertexIndices().begin(), topology.GetFaceVertexIndices().end());
    mesh->faceVertexCounts.assign(topology.GetFaceVertexCounts().begin(), topology.GetFaceVertexCounts().end());
}

void HdKsMesh::SyncPoints(HdSceneDelegate *delegate, bool motionBlur, const HdKsShutter &shutter) {
    const SdfPath &id = GetId();
    VtValue points;
    pointsMove = false;
    if (motionBlur) {
        // The points at the shutter's opening: a deforming mesh renders its
        // pose there.
        const HdKsShutterSamples<VtValue> keys =
            HdKsShutterSampling::ComputedPrimvar(delegate, id, HdTokens->points, shutter);
        points = keys.open;
        pointsMove = keys.moving;
    }
    if (points.IsEmpty()) points = HdKsComputedPrimvars::Get(delegate, id, HdTokens->points);
    mesh->vertices.clear();
    if (points.IsHolding<VtVec3fArray>())
        for (const GfVec3f &p : points.UncheckedGet<VtVec3fArray>()) mesh->vertices.push_back({p[0], p[1], p[2]});
}

void HdKsMesh::SyncPrimvars(HdSceneDelegate *delegate, bool normalsOnly) {
    facetedNormals = false;
    PrimvarCounts counts;
    counts.uniform = mesh->faceVertexCounts.size();
    counts.vertex = counts.varying = mesh->vertices.size();
    counts.faceVarying = mesh->faceVertexIndices.size();
    if (normalsOnly) {
        mesh->primvars.erase(HdKsPrimvarNames::kNormal);
        HdKsPrimvars::ConvertPrimvars(delegate, GetId(), mesh->primvars, counts, HdTokens->normals);
        return;
    }
    mesh->primvars.clear();
    std::vector<std::string> &varying = mesh->subdivisionTags.linearPrimvars;
    varying.clear();
    HdKsPrimvars::ConvertPrimvars(delegate, GetId(), mesh->primvars, counts, {}, &varying);
    const HdGeomSubsets &subsets = topology.GetGeomSubsets();
    if (subsets.empty()) return;
    // Entry 0 of the material names is the mesh's own (SyncSubsetMaterials),
    // subset j's is j + 1.
    const size_t faces = mesh->faceVertexCounts.size();
    std::vector<int32_t> assigned(faces, 0);
    for (size_t j = 0; j < subsets.size(); ++j)
        for (int face : subsets[j].indices)
            if (face >= 0 && size_t(face) < faces) assigned[size_t(face)] = int32_t(j + 1);
    orvane::Primvar ids(orvane::PrimvarVaryingType::Uniform, orvane::PrimvarDataType::UInt, uint32_t(faces));
    std::copy(assigned.begin(), assigned.end(), ids.Elements<int32_t>());
    mesh->primvars["material_id"] = std::move(ids);
}

void HdKsMesh::SyncSubsetMaterials(HdSceneDelegate *delegate) {
    // The materials of the faces by their "material_id" (SyncPrimvars): the
    // mesh's own for faces in no subset, then each subset's. A subset that
    // binds none takes the mesh's; one whose material is not there shows
    // the display colour, as a mesh does.
    mesh->materialIds.clear();
    const HdGeomSubsets &subsets = topology.GetGeomSubsets();
    if (subsets.empty()) return;
    mesh->materialIds.push_back(mesh->materialId);
    const bool opacity = mesh->primvars.count("displayOpacity") != 0;
    for (const HdGeomSubset &subset : subsets)
        mesh->materialIds.push_back(subset.materialId.IsEmpty()
                                        ? mesh->materialId
                                        : HdKsFallbackMaterial::MaterialFor(*scene, state, delegate->GetRenderIndex(),
                                                                            subset.id, subset.materialId, opacity));
}

void HdKsMesh::SyncNormals(bool geometryChanged) {
    // A subdivision surface has the normals of its limit surface, which
    // the core derives from the refined mesh; authored ones are ignored.
    if (subdivisionSurface) {
        mesh->primvars.erase(HdKsPrimvarNames::kNormal);
        facetedNormals = false;
        return;
    }
    // A polygonal mesh refined by the renderer's own attributes has its
    // normals derived from the refinement, as before.
    if (mesh->subdivisionLevel > 0) {
        if (facetedNormals) mesh->primvars.erase(HdKsPrimvarNames::kNormal);
        facetedNormals = false;
        return;
    }
    // A polygonal mesh without normals renders faceted.
    if (mesh->primvars.count(HdKsPrimvarNames::kNormal) && !(facetedNormals && geometryChanged)) return;
    mesh->primvars[HdKsPrimvarNames::kNormal] = HdKsMeshSurface::FacetedNormals(*mesh);
    facetedNormals = true;
}

void HdKsMesh::Finalize(HdRenderParam *renderParam) {
    {
        HdKsSceneLock lock(state);
        const std::string &name = GetId().GetString();
        state.Raise(HdKsRenderState::DirtyMeshes);
        if (scene->GetMesh(name) == mesh) state.RequestRemoval(name, RemovalKind::Mesh);
        state.geometryCategories.erase(name);
        state.subdivisionFollowers.erase(name);
        if (geometryLight) {
            state.Raise(HdKsRenderState::DirtyLights);
            state.RequestRemoval(LightName(name), RemovalKind::Light);
        }
    }
    HdMesh::Finalize(renderParam);
}
