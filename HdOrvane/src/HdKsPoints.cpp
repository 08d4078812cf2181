/*
 * Turns a Hydra points prim into one orvane::Points set in the scene. Sync first gathers
 * positions, widths, primvars, material and placements from the scene delegate into local values,
 * then takes the lock and writes them in one edit. The constructor and Finalize only cancel or
 * request a removal under the same kind of lock, as the render thread carries removals out. Apart
 * from visibility, Sync rebuilds the whole set whatever the dirty bits say.
 */
#include "HdKsPoints.h"

#include "HdKsComputedPrimvars.h"
#include "HdKsConvert.h"
#include "HdKsFallbackMaterial.h"
#include "HdKsInstancer.h"
#include "HdKsPrimvars.h"
#include "HdKsRenderState.h"

#include "Scene/Points.h"
#include "Scene/Scene.h"

#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/vt/types.h>
#include <pxr/imaging/hd/renderIndex.h>
#include <pxr/imaging/hd/sceneDelegate.h>
#include <pxr/imaging/hd/tokens.h>

#include <map>
#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

using HdKsConvert::ToTransformMatrix;

HdKsPoints::HdKsPoints(orvane::Scene *scene, HdKsRenderState &state, const SdfPath &id)
    : HdPoints(id), scene(scene), state(state) {
    // A prim made again before the render thread removed the old set keeps
    // it: the removal is cancelled and the first Sync replaces the set.
    HdKsSceneLock lock(state);
    state.CancelRemoval(id.GetString());
}

HdKsPoints::~HdKsPoints() = default;

const TfTokenVector &HdKsPoints::GetBuiltinPrimvarNames() const {
    static const TfTokenVector names{HdTokens->points, HdTokens->widths};
    return names;
}

void HdKsPoints::Sync(HdSceneDelegate *delegate, HdRenderParam *, HdDirtyBits *dirtyBits, const TfToken &) {
    const SdfPath &id = GetId();
    // The instancer id has to be current, and the instancer and its parents synced, before
    // GetPlacements is called further down.
    _UpdateInstancer(delegate, dirtyBits);
    HdInstancer::_SyncInstancerAndParents(delegate->GetRenderIndex(), GetInstancerId());
    if (HdChangeTracker::IsVisibilityDirty(*dirtyBits, id)) _UpdateVisibility(delegate, dirtyBits);

    const VtVec3fArray positions = HdKsComputedPrimvars::Get(delegate, id, HdTokens->points).GetWithDefault<VtVec3fArray>();
    PrimvarCounts counts;
    counts.uniform = 1;
    counts.vertex = counts.varying = positions.size();
    // Widths: one per point, or one for every point.
    float radius = 0.5f * kDefaultWidth;
    std::vector<float> radii;
    const VtFloatArray widths = delegate->Get(id, HdTokens->widths).GetWithDefault<VtFloatArray>();
    const HdInterpolation widthsInterpolation =
        HdKsPrimvars::InterpolationOf(delegate, id, HdTokens->widths, HdInterpolationVertex);
    if (widthsInterpolation == HdInterpolationConstant || widthsInterpolation == HdInterpolationUniform) {
        // One width for the whole set is halved into the shared radius: 0.2 gives 0.1. With no
        // widths the radius stays half of kDefaultWidth.
        if (!widths.empty()) radius = 0.5f * widths[0];
    } else if (!widths.empty() &&
               HdKsPrimvars::CountFits(id, HdTokens->widths, widthsInterpolation, widths.size(), counts)) {
        // Filled only when the count fits; otherwise radii stays empty and the set carries just
        // the default radius.
        for (float w : widths) radii.push_back(0.5f * w);
    }
    // A point set has one uniform value, as it has one primitive.
    std::map<std::string, orvane::Primvar> primvars;
    // Its hits have no uv of a primvar: no set is stored again as theirs.
    HdKsPrimvars::ConvertPrimvars(delegate, id, primvars, counts, {}, nullptr, false);
    for (auto &[name, primvar] : primvars)
        if (primvar.varyingType == orvane::PrimvarVaryingType::Uniform)
            primvar.varyingType = orvane::PrimvarVaryingType::Constant;
    const SdfPath material = delegate->GetMaterialId(id);
    const GfMatrix4d prim = delegate->GetTransform(id);
    // A prim without an instancer is placed once, by its own transform. An instancer id that does
    // not lead to an HdKsInstancer empties the list, which hides the set further down.
    VtArray<GfMatrix4d> placements{prim};
    if (!GetInstancerId().IsEmpty()) {
        auto *instancer = dynamic_cast<HdKsInstancer *>(delegate->GetRenderIndex().GetInstancer(GetInstancerId()));
        placements = instancer ? instancer->GetPlacements(id, prim) : VtArray<GfMatrix4d>();
        if (instancer) instancer->CopyInstancePrimvars(id, primvars);
    }

    // The lock is taken before the edit begins and, as locals are destroyed in reverse order,
    // released after the edit guard ends.
    HdKsSceneLock lock(state);
    auto guard = scene->BeginEditing();
    if (!points) {
        // The shared pointer is handed to the scene; points is a plain pointer kept so that later
        // Syncs refill the same set.
        auto created = std::make_shared<orvane::Points>(id.GetString());
        points = created.get();
        scene->AddPoints(std::move(created));
    }
    points->points.clear();
    for (const GfVec3f &p : positions) points->points.push_back({p[0], p[1], p[2], 0.0f});
    points->radius = radius;
    points->radii = std::move(radii);
    points->primvars = std::move(primvars);
    // Looks for displayOpacity in the set's own primvars, because the local map has just been
    // moved from.
    points->materialId = HdKsFallbackMaterial::MaterialFor(*scene, state, delegate->GetRenderIndex(), id, material,
                                                           points->primvars.count("displayOpacity") != 0);
    points->instanceTransforms.clear();
    for (const GfMatrix4d &m : placements) points->instanceTransforms.push_back(ToTransformMatrix(m));
    // An invisible prim, or one whose instancer places it nowhere, is hit by
    // no ray.
    const bool placed = IsVisible() && !placements.empty();
    points->SetVisibilityMask(placed ? orvane::RAY_MASK_ALL : orvane::RAY_MASK_NONE);
    scene->MarkGeometryModified(id.GetString(), orvane::Scene::GEOM_ALL);
    state.Raise(HdKsRenderState::DirtyMeshes);
    *dirtyBits = 0;
}

void HdKsPoints::Finalize(HdRenderParam *renderParam) {
    {
        // The set is not destroyed here, only put up for removal by its id. The inner scope
        // releases the lock before the base class runs.
        HdKsSceneLock lock(state);
        state.Raise(HdKsRenderState::DirtyMeshes);
        state.RequestRemoval(GetId().GetString(), RemovalKind::Points);
    }
    HdPoints::Finalize(renderParam);
}
