#include "HdKsPoints.h"

#include "HdKsRenderState.h"

#include "Scene/Points.h"
#include "Scene/Scene.h"

#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/vt/types.h>
#include <pxr/imaging/hd/sceneDelegate.h>
#include <pxr/imaging/hd/tokens.h>

PXR_NAMESPACE_USING_DIRECTIVE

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
    const bool widthsDirty = HdChangeTracker::IsPrimvarDirty(*dirtyBits, id, HdTokens->widths);
    const bool pointsDirty = HdChangeTracker::IsPrimvarDirty(*dirtyBits, id, HdTokens->points);
    const VtValue widths = widthsDirty ? delegate->Get(id, HdTokens->widths) : VtValue();
    const VtValue positions = pointsDirty ? delegate->Get(id, HdTokens->points) : VtValue();
    const SdfPath material = (*dirtyBits & HdChangeTracker::DirtyMaterialId) ? delegate->GetMaterialId(id) : SdfPath();

    HdKsSceneLock lock(state);
    auto guard = scene->BeginEditing();
    if (!points) {
        auto created = std::make_shared<orvane::Points>(id.GetString());
        points = created.get();
        scene->AddPoints(std::move(created));
    }
    if (widthsDirty && widths.IsHolding<VtFloatArray>() && !widths.UncheckedGet<VtFloatArray>().empty())
        points->radius = widths.UncheckedGet<VtFloatArray>()[0] * 0.5f;
    if (*dirtyBits & HdChangeTracker::DirtyMaterialId) points->materialId = material.GetString();
    if (pointsDirty) {
        points->points.clear();
        if (positions.IsHolding<VtVec3fArray>())
            for (const GfVec3f &p : positions.UncheckedGet<VtVec3fArray>()) points->points.push_back({p[0], p[1], p[2], 0.0f});
    }
    // The set changed: the next step rebuilds it.
    scene->MarkGeometryModified(id.GetString(), orvane::Scene::GEOM_ALL);
    state.Raise(HdKsRenderState::DirtyMeshes);
    *dirtyBits = 0;
}

void HdKsPoints::Finalize(HdRenderParam *renderParam) {
    {
        HdKsSceneLock lock(state);
        state.Raise(HdKsRenderState::DirtyMeshes);
        state.RequestRemoval(GetId().GetString(), RemovalKind::Points);
    }
    HdPoints::Finalize(renderParam);
}
