#include "HdKsBasisCurves.h"

#include "HdKsConvert.h"
#include "HdKsInstancer.h"
#include "HdKsRenderState.h"

#include "Scene/Curve.h"
#include "Scene/Scene.h"

#include <pxr/base/gf/vec2f.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/vt/types.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/imaging/hd/renderIndex.h>
#include <pxr/imaging/hd/sceneDelegate.h>
#include <pxr/imaging/hd/tokens.h>

#include "Internal/Logger.h"
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

using HdKsConvert::ToTransformMatrix;

HdKsBasisCurves::HdKsBasisCurves(orvane::Scene *scene, HdKsRenderState &state, const SdfPath &id)
    : HdBasisCurves(id), scene(scene), state(state) {
    HdKsSceneLock lock(state);
    curve = scene->GetCurve(id.GetString());
    if (!curve) {
        curve = std::make_shared<orvane::Curve>(id.GetString());
        auto guard = scene->BeginEditing();
        scene->AddCurve(curve);
    }
    state.CancelRemoval(id.GetString());
}

HdKsBasisCurves::~HdKsBasisCurves() = default;

const TfTokenVector &HdKsBasisCurves::GetBuiltinPrimvarNames() const {
    static const TfTokenVector names{HdTokens->points, HdTokens->widths};
    return names;
}

void HdKsBasisCurves::Sync(HdSceneDelegate *delegate, HdRenderParam *, HdDirtyBits *dirtyBits, const TfToken &) {
    const SdfPath &id = GetId();
    _UpdateInstancer(delegate, dirtyBits);
    HdInstancer::_SyncInstancerAndParents(delegate->GetRenderIndex(), GetInstancerId());
    if (*dirtyBits & HdChangeTracker::DirtyCategories) {
        const VtArray<TfToken> categories = delegate->GetCategories(id);
        HdKsSceneLock lock(state);
        std::vector<std::string> &names = state.geometryCategories[id.GetString()];
        names.clear();
        for (const TfToken &category : categories) names.push_back(category.GetString());
        state.Raise(HdKsRenderState::DirtyLightLinks);
    }
    // A filled curve is filled again when what it is made of changed (its
    // points at a new frame, its transform, widths, topology, primvars,
    // material or instancing); visibility or categories alone leave it.
    constexpr HdDirtyBits refill = HdChangeTracker::DirtyPoints | HdChangeTracker::DirtyWidths |
                                   HdChangeTracker::DirtyTopology | HdChangeTracker::DirtyTransform |
                                   HdChangeTracker::DirtyPrimvar | HdChangeTracker::DirtyMaterialId |
                                   HdChangeTracker::DirtyInstancer | HdChangeTracker::DirtyInstanceIndex;
    {
        HdKsSceneLock lock(state);
        if (!curve->controlPoints.empty() && !(*dirtyBits & refill)) {
            *dirtyBits = 0;
            return;
        }
    }
    const HdBasisCurvesTopology topology = delegate->GetBasisCurvesTopology(id);
    // Room for two samples, and for all of them when there are more (as
    // Hydra's sample arrays grow).
    std::vector<float> times(2);
    std::vector<VtValue> samples(2);
    size_t count = delegate->SamplePrimvar(id, HdTokens->points, 2, times.data(), samples.data());
    if (count > 2) {
        times.resize(count);
        samples.resize(count);
        count = std::min(count, delegate->SamplePrimvar(id, HdTokens->points, count, times.data(), samples.data()));
    }
    VtValue chosen = count > 0 ? samples[0] : VtValue();
    for (size_t i = 0; i < count; ++i)
        if (times[i] == 0.0f) chosen = samples[i];
    const VtVec3fArray points = chosen.GetWithDefault<VtVec3fArray>();
    const VtFloatArray widths = delegate->Get(id, HdTokens->widths).GetWithDefault<VtFloatArray>();
    const float defaultWidth = widths.empty() ? 0.0017f : widths[0];
    const GfMatrix4d prim = delegate->GetTransform(id);
    SdfPath instancerId = GetInstancerId();
    if (instancerId.IsEmpty()) instancerId = delegate->GetInstancerId(id);
    const SdfPath material = delegate->GetMaterialId(id);
    VtValue uv = delegate->Get(id, TfToken("uv"));
    if (uv.IsEmpty()) uv = delegate->Get(id, TfToken("st"));

    HdKsSceneLock lock(state);
    auto guard = scene->BeginEditing();
    curve->motionTransforms.clear();
    curve->instanceTransforms.clear();
    if (instancerId.IsEmpty()) {
        curve->motionTransforms.emplace(0.0f, ToTransformMatrix(prim));
    } else if (auto *instancer =
                   dynamic_cast<HdKsInstancer *>(delegate->GetRenderIndex().GetInstancer(instancerId))) {
        const VtArray<GfMatrix4d> placements = instancer->GetInstanceTransforms(id);
        if (placements.size() > 1) {
            for (const GfMatrix4d &a : placements) curve->instanceTransforms.push_back(ToTransformMatrix(prim * a));
        } else if (placements.size() == 1) {
            curve->motionTransforms.emplace(0.0f, ToTransformMatrix(prim * placements[0]));
        }
    }
    curve->controlPoints.clear();
    curve->endPositions.clear();
    curve->strandSizes.clear();
    curve->primvars.erase("uv");
    curve->materialId = material.GetString();
    const VtIntArray &counts = topology.GetCurveVertexCounts();
    const VtIntArray &indices = topology.GetCurveIndices();
    const bool perPointWidths = widths.size() == points.size();
    // The point index of every control point, in strand order; an index
    // outside the points read ends the conversion of the strands.
    std::vector<size_t> used;
    size_t k = 0;
    for (int strand : counts) {
        if (strand < 1) continue;
        size_t added = 0;
        for (int i = 0; i < strand; ++i, ++k) {
            const size_t index = topology.HasIndices() ? (k < indices.size() ? size_t(std::max(0, indices[k])) : points.size())
                                                       : k;
            if (index >= points.size()) break;
            const float width = perPointWidths ? widths[index] : defaultWidth;
            const GfVec3f &p = points[index];
            curve->controlPoints.push_back({p[0], p[1], p[2], width * 0.5f});
            used.push_back(index);
            ++added;
        }
        if (added == 0) continue;
        curve->strandSizes.push_back(uint32_t(added));
    }
    if (count > 1) {
        orvane::logger::debug("HdOrvane: the curves {} have motion samples", GetId().GetString());
        const VtVec3fArray last = samples[count - 1].GetWithDefault<VtVec3fArray>();
        for (size_t index : used) {
            const GfVec3f p = index < last.size() ? last[index] : points[index];
            curve->endPositions.push_back({p[0], p[1], p[2]});
        }
    }
    std::vector<GfVec2f> uvs;
    if (uv.IsHolding<VtVec2fArray>()) {
        const VtVec2fArray &a = uv.UncheckedGet<VtVec2fArray>();
        uvs.assign(a.begin(), a.end());
    } else if (uv.IsHolding<VtVec3fArray>()) {
        for (const GfVec3f &v : uv.UncheckedGet<VtVec3fArray>()) uvs.emplace_back(v[0], v[1]);
    }
    const size_t strands = curve->strandSizes.size();
    if (!uvs.empty() && (uvs.size() == strands || uvs.size() == curve->controlPoints.size())) {
        orvane::Primvar primvar(orvane::PrimvarVaryingType::Uniform, orvane::PrimvarDataType::Float2, uint32_t(strands));
        auto *out = primvar.Elements<float>();
        size_t first = 0;
        for (size_t j = 0; j < strands; ++j) {
            const GfVec2f &value = uvs.size() == strands ? uvs[j] : uvs[first];
            out[2 * j] = value[0];
            out[2 * j + 1] = value[1];
            first += curve->strandSizes[j];
        }
        curve->primvars["uv"] = std::move(primvar);
    }
    scene->MarkGeometryModified(id.GetString(), orvane::Scene::GEOM_ALL);
    curve->Resample(8);
    state.Raise(HdKsRenderState::DirtyCurves);
    *dirtyBits = 0;
}

void HdKsBasisCurves::Finalize(HdRenderParam *renderParam) {
    {
        HdKsSceneLock lock(state);
        state.Raise(HdKsRenderState::DirtyCurves);
        state.RequestRemoval(GetId().GetString(), RemovalKind::Curve);
        state.geometryCategories.erase(GetId().GetString());
    }
    HdBasisCurves::Finalize(renderParam);
}
