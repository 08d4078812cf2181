/*
 * Turns a Hydra basis curves prim into one core curve and keeps the two in step. The constructor
 * finds or makes the curve object under the prim's path. Sync reads topology, points, widths,
 * primvars and placement from the delegate, converts them, and writes the results into that
 * object, while Finalize asks for its removal. Edits to the scene and the flags raised for the
 * renderer are made under HdKsSceneLock, and most of the reading and converting is done before
 * that lock is taken.
 */
#include "HdKsBasisCurves.h"

#include "HdKsComputedPrimvars.h"
#include "HdKsConvert.h"
#include "HdKsCurveBases.h"
#include "HdKsFallbackMaterial.h"
#include "HdKsInstancer.h"
#include "HdKsPrimvarNames.h"
#include "HdKsPrimvars.h"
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
#include <algorithm>
#include <map>
#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

using HdKsConvert::ToTransformMatrix;

namespace {

// Tokens with no test here, such as bezier or nonperiodic, leave the member at the default
// UsdCurveShape gives it.
UsdCurveShape ShapeOf(const HdBasisCurvesTopology &topology) {
    UsdCurveShape shape;
    if (topology.GetCurveType() == HdTokens->linear) shape.type = UsdCurveShape::Type::Linear;
    if (topology.GetCurveBasis() == HdTokens->bSpline) shape.basis = UsdCurveShape::Basis::BSpline;
    else if (topology.GetCurveBasis() == HdTokens->catmullRom) shape.basis = UsdCurveShape::Basis::CatmullRom;
    if (topology.GetCurveWrap() == HdTokens->periodic) shape.wrap = UsdCurveShape::Wrap::Periodic;
    else if (topology.GetCurveWrap() == HdTokens->pinned) shape.wrap = UsdCurveShape::Wrap::Pinned;
    return shape;
}

// The widths as their interpolation gives them (one for every curve when
// there is one value, the schema's vertex interpolation when the prim names
// none); those of another count than the interpolation needs are dropped
// with a warning for the width a prim without widths has.
CurveWidths WidthsOf(HdSceneDelegate *delegate, const SdfPath &id, const PrimvarCounts &counts) {
    CurveWidths widths;
    // Both early returns below hand back this single default width; the authored values replace it
    // only once their count has been accepted.
    widths.values.push_back(HdKsBasisCurves::kDefaultWidth);
    const VtFloatArray values = delegate->Get(id, HdTokens->widths).GetWithDefault<VtFloatArray>();
    if (values.empty()) return widths;
    HdInterpolation interpolation = HdKsPrimvars::InterpolationOf(delegate, id, HdTokens->widths, HdInterpolationVertex);
    // Without this, one width on a curve of 12 vertices would be checked as a vertex primvar, 1
    // against 12, and dropped.
    if (values.size() == 1) interpolation = HdInterpolationConstant;
    if (!HdKsPrimvars::CountFits(id, HdTokens->widths, interpolation, values.size(), counts)) return widths;
    switch (interpolation) {
    case HdInterpolationUniform: widths.kind = CurveWidthsKind::Uniform; break;
    case HdInterpolationVertex: widths.kind = CurveWidthsKind::Vertex; break;
    case HdInterpolationVarying: widths.kind = CurveWidthsKind::Varying; break;
    default: widths.kind = CurveWidthsKind::Constant; break;
    }
    widths.values.assign(values.begin(), values.end());
    return widths;
}

// One uv per curve: the values of the set the hits read given per curve, or
// those of each curve's first vertex when given per vertex; none otherwise.
std::vector<GfVec2f> StrandUvs(const VtValue &value, const VtIntArray &curveCounts, size_t vertices) {
    std::vector<GfVec2f> uvs;
    if (value.IsHolding<VtVec2fArray>()) {
        const VtVec2fArray &a = value.UncheckedGet<VtVec2fArray>();
        uvs.assign(a.begin(), a.end());
    } else if (value.IsHolding<VtVec3fArray>()) {
        // Only the first two components are kept, as a strand's uv has no third.
        for (const GfVec3f &v : value.UncheckedGet<VtVec3fArray>()) uvs.emplace_back(v[0], v[1]);
    }
    // Tried before the vertex count. When each curve has a single vertex the two counts are equal,
    // and both readings give the same uvs.
    if (uvs.size() == curveCounts.size()) return uvs;
    if (uvs.empty() || uvs.size() != vertices) return {};
    std::vector<GfVec2f> perCurve;
    // Runs as the sum of the counts so far: counts of 4, 3 and 5 with 12 uvs read places 0, 4 and
    // 7. A negative count adds nothing. A last curve of count 0 would start past the end, and
    // takes (0.5, 0.5) instead.
    size_t first = 0;
    for (int n : curveCounts) {
        perCurve.push_back(first < uvs.size() ? uvs[first] : GfVec2f(0.5f));
        first += size_t(std::max(0, n));
    }
    return perCurve;
}

} // namespace

HdKsBasisCurves::HdKsBasisCurves(orvane::Scene *scene, HdKsRenderState &state, const SdfPath &id)
    : HdBasisCurves(id), scene(scene), state(state) {
    HdKsSceneLock lock(state);
    // New curves join the scene at their first sync, as a mesh does.
    curve = scene->GetCurve(id.GetString());
    // A curve the scene still holds under this path is taken over, so the path keeps one object;
    // otherwise the new one stays outside the scene until Sync adds it.
    if (!curve) curve = std::make_shared<orvane::Curve>(id.GetString());
    // Finalize only requests a removal, so one may still be pending for this path when a prim is
    // created there again. It has to be withdrawn, or it could take out the curve this prim now
    // uses.
    state.CancelRemoval(id.GetString());
}

HdKsBasisCurves::~HdKsBasisCurves() = default;

const TfTokenVector &HdKsBasisCurves::GetBuiltinPrimvarNames() const {
    static const TfTokenVector names{HdTokens->points, HdTokens->widths};
    return names;
}

void HdKsBasisCurves::Sync(HdSceneDelegate *delegate, HdRenderParam *, HdDirtyBits *dirtyBits, const TfToken &) {
    const SdfPath &id = GetId();
    // The tests below go by this copy of the bits as they came in, since the base class helpers
    // are handed the pointer and can alter what it points to.
    const HdDirtyBits bits = *dirtyBits;
    _UpdateInstancer(delegate, dirtyBits);
    // The instancer and its parents have to be up to date before GetPlacements is asked for this
    // prim's instances further down.
    HdInstancer::_SyncInstancerAndParents(delegate->GetRenderIndex(), GetInstancerId());
    if (HdChangeTracker::IsVisibilityDirty(bits, id)) _UpdateVisibility(delegate, dirtyBits);
    if (bits & HdChangeTracker::DirtyCategories) {
        const VtArray<TfToken> categories = delegate->GetCategories(id);
        HdKsSceneLock lock(state);
        // The entry is made on first use and rewritten whole, so a prim that has left all its
        // categories ends with an empty list and not its old names.
        std::vector<std::string> &names = state.geometryCategories[id.GetString()];
        names.clear();
        for (const TfToken &category : categories) names.push_back(category.GetString());
        state.Raise(HdKsRenderState::DirtyLightLinks);
    }
    // A filled curve is filled again when what it is made of changed (its
    // points at a new frame, its transform, widths, topology, primvars,
    // material, visibility or instancing); categories alone leave it.
    constexpr HdDirtyBits refill = HdChangeTracker::DirtyPoints | HdChangeTracker::DirtyWidths |
                                   HdChangeTracker::DirtyTopology | HdChangeTracker::DirtyTransform |
                                   HdChangeTracker::DirtyPrimvar | HdChangeTracker::DirtyMaterialId |
                                   HdChangeTracker::DirtyInstancer | HdChangeTracker::DirtyInstanceIndex |
                                   HdChangeTracker::DirtyVisibility;
    {
        HdKsSceneLock lock(state);
        // A curve with no control points, either new or converted to nothing, goes on to be filled
        // whatever the bits say. For a filled one with only DirtyCategories set, the light links
        // raised above are all there is to do.
        if (!curve->controlPoints.empty() && !(bits & refill)) {
            *dirtyBits = 0;
            return;
        }
    }
    const HdBasisCurvesTopology topology = delegate->GetBasisCurvesTopology(id);
    const UsdCurveShape shape = ShapeOf(topology);
    // The points at the shutter's opening, and at its closing when they
    // move (the end positions of deformation blur).
    const HdKsShutter shutter = state.shutter.Current();
    const HdKsShutterSamples<VtValue> keys =
        HdKsShutterSampling::ComputedPrimvar(delegate, id, HdTokens->points, shutter);
    state.shutter.Sampled(id, HdKsShutterState::PrimKind::Rprim, shutter, keys.moving);
    const VtVec3fArray points = keys.open.GetWithDefault<VtVec3fArray>();
    const VtIntArray &curveCounts = topology.GetCurveVertexCounts();
    // These are the sizes that widths and primvars are checked against. Curves of 4 and 4 vertices
    // give uniform 2 and vertex 8; if they index into 6 shared points, vertex becomes 6. Negative
    // counts are taken as 0.
    PrimvarCounts counts;
    counts.uniform = curveCounts.size();
    for (int n : curveCounts) {
        counts.vertex += size_t(std::max(0, n));
        counts.varying += HdKsCurveBases::VaryingCount(shape, size_t(std::max(0, n)));
    }
    // Indexed curves give their vertex values per point.
    if (topology.HasIndices()) counts.vertex = points.size();
    const CurveWidths widths = WidthsOf(delegate, id, counts);
    std::map<std::string, orvane::Primvar> primvars;
    // The strand's uv is made below, of the set the hits read.
    HdKsPrimvars::ConvertPrimvars(delegate, id, primvars, counts, {}, nullptr, false);
    const GfMatrix4d prim = delegate->GetTransform(id);
    SdfPath instancerId = GetInstancerId();
    // The base class may hold no instancer id, so the delegate is asked as well before the prim is
    // treated as not instanced.
    if (instancerId.IsEmpty()) instancerId = delegate->GetInstancerId(id);
    const SdfPath material = delegate->GetMaterialId(id);
    const TfToken uvSet = HdKsPrimvars::HitSetOf(delegate, id);
    // With no uv set this stays an empty value, for which StrandUvs returns nothing and no uv
    // primvar is written.
    const VtValue uv = uvSet.IsEmpty() ? VtValue() : delegate->Get(id, uvSet);

    ConvertedCurves converted =
        HdKsCurveBases::Convert(shape, curveCounts, topology.GetCurveIndices(), points, widths);
    // Each entry is an index into the authored vertex counts. One refused curve costs a warning,
    // and the rest of the prim is still filled.
    for (size_t c : converted.refusedCurves)
        orvane::logger::warning("HdOrvane: curve {} of {} ({} vertices) is not drawn: a {} {} curve cannot have that "
                                "many, or it names a point or width it does not have",
                                c, id.GetString(), curveCounts[c], topology.GetCurveWrap().GetString(),
                                shape.type == UsdCurveShape::Type::Linear ? std::string("linear")
                                                                          : topology.GetCurveBasis().GetString());

    // Null when the prim is not instanced, and also when the index holds no HdKsInstancer under
    // that id, so each use below tests the pointer.
    auto *instancer = instancerId.IsEmpty()
                          ? nullptr
                          : dynamic_cast<HdKsInstancer *>(delegate->GetRenderIndex().GetInstancer(instancerId));

    HdKsSceneLock lock(state);
    // Declared after the lock and so destroyed before it: the edit is closed while the lock is
    // still held.
    auto guard = scene->BeginEditing();
    if (scene->GetCurve(id.GetString()) != curve) scene->AddCurve(curve);
    // Both lists are only added to below, so placements of the last sync would remain if they were
    // not emptied first.
    curve->motionTransforms.clear();
    curve->instanceTransforms.clear();
    // A prototype the mask leaves without an instance draws nowhere (not at
    // its own place, as a curve set without instances would).
    bool placed = true;
    if (instancerId.IsEmpty()) {
        curve->motionTransforms.emplace(0.0f, ToTransformMatrix(prim));
    } else if (instancer) {
        const VtArray<GfMatrix4d> placements = instancer->GetPlacements(id, prim);
        placed = !placements.empty();
        // Several placements become instance transforms, while a single one is stored like the
        // transform of a prim without an instancer. Three placements give three instance
        // transforms and no motion transform; none gives neither, and the mask below hides the
        // curve.
        if (placements.size() > 1) {
            for (const GfMatrix4d &a : placements) curve->instanceTransforms.push_back(ToTransformMatrix(a));
        } else if (placements.size() == 1) {
            curve->motionTransforms.emplace(0.0f, ToTransformMatrix(placements[0]));
        }
    }
    curve->basis = converted.basis;
    curve->controlPoints = std::move(converted.controlPoints);
    curve->strandSizes = std::move(converted.strandSizes);
    curve->endPositions.clear();
    if (keys.moving) {
        orvane::logger::debug("HdOrvane: the curves {} have motion samples", GetId().GetString());
        const VtVec3fArray last = keys.close.GetWithDefault<VtVec3fArray>();
        // The closing points go through the same shape, counts, indices and widths, so that end
        // positions pair with control points by place. If the number of points changed over the
        // shutter, the opening points stand in and the curve holds still.
        const ConvertedCurves end = HdKsCurveBases::Convert(shape, curveCounts, topology.GetCurveIndices(),
                                                            last.size() == points.size() ? last : points, widths);
        // Compared with the curve's own array, because the one in converted has been moved from.
        // On a mismatch the end positions stay empty.
        if (end.controlPoints.size() == curve->controlPoints.size())
            for (const orvane::compute::float4 &p : end.controlPoints) curve->endPositions.push_back(p.xyz());
    }
    curve->primvars = std::move(primvars);
    // Removes any uv that came with the converted primvars, so that none is left when StrandUvs
    // finds no usable set.
    curve->primvars.erase(HdKsPrimvarNames::kHitUV);
    if (instancer) instancer->CopyInstancePrimvars(id, curve->primvars);
    const size_t strands = curve->strandSizes.size();
    if (const std::vector<GfVec2f> uvs = StrandUvs(uv, curveCounts, counts.vertex); !uvs.empty()) {
        orvane::Primvar primvar(orvane::PrimvarVaryingType::Uniform, orvane::PrimvarDataType::Float2, uint32_t(strands));
        auto *out = primvar.Elements<float>();
        // Two floats for each strand, side by side: strand 3 has its uv at places 6 and 7.
        for (size_t j = 0; j < strands; ++j) {
            out[2 * j] = uvs[j][0];
            out[2 * j + 1] = uvs[j][1];
        }
        curve->primvars[HdKsPrimvarNames::kHitUV] = std::move(primvar);
    }
    // Comes after the primvars and the instancer's copies are in place, since the choice of
    // material depends on whether displayOpacity is among them.
    curve->materialId = HdKsFallbackMaterial::MaterialFor(*scene, state, delegate->GetRenderIndex(), id, material,
                                                          curve->primvars.count("displayOpacity") != 0);
    curve->SetVisibilityMask(IsVisible() && placed ? orvane::RAY_MASK_ALL : orvane::RAY_MASK_NONE);
    scene->MarkGeometryModified(id.GetString(), orvane::Scene::GEOM_ALL);
    state.Raise(HdKsRenderState::DirtyCurves);
    *dirtyBits = 0;
}

// Takes the prim out of the shared state. The curve is not removed here but put up for removal,
// which a new prim at the same path can still cancel.
void HdKsBasisCurves::Finalize(HdRenderParam *renderParam) {
    {
        HdKsSceneLock lock(state);
        state.Raise(HdKsRenderState::DirtyCurves);
        // Fails for a prim that was never filled, whose curve did not join the scene, and for a
        // path that now holds another curve; neither has anything of this prim to remove.
        if (scene->GetCurve(GetId().GetString()) == curve)
            state.RequestRemoval(GetId().GetString(), RemovalKind::Curve);
        state.geometryCategories.erase(GetId().GetString());
    }
    HdBasisCurves::Finalize(renderParam);
}
