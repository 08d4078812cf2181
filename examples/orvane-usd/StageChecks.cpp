/*
 * Walks a composed stage and reports, as text, what a renderer could not digest, before any
 * imaging code sees the stage. Two of the three entry points only read: one stops at the first
 * obstacle and returns its message, the other gathers strings from shader inputs. The third edits
 * the session layer and returns a warning for each entry it drops. The helpers share one
 * convention: an empty result means that nothing was found, so callers test for emptiness and pass
 * the text on. No state is kept between calls, so a check speaks only for the stage as it stood
 * and the times it was given.
 */
#include "StageChecks.h"

#include <pxr/usd/usd/editContext.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usdGeom/pointBased.h>
#include <pxr/usd/usdGeom/pointInstancer.h>
#include <pxr/usd/usdGeom/primvar.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdShade/shader.h>
#include <pxr/usd/usdSkel/bindingAPI.h>
#include <pxr/usd/usdSkel/blendShape.h>

#include <set>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::usd {

namespace {

// The prototype of `instancer`, or of a point instancer within one of its
// prototypes (and so on, each instancer visited once), that holds the prim
// at `held`; empty when none does.
SdfPath PrototypeHolding(const UsdGeomPointInstancer &instancer, const SdfPath &held, std::set<SdfPath> &visited) {
    // Depth-first search. The caller puts its own instancer in `visited` beforehand, and the set
    // is shared by the whole recursion, so instancers that refer to each other still end the walk.
    SdfPathVector prototypes;
    instancer.GetPrototypesRel().GetTargets(&prototypes);
    for (const SdfPath &prototype : prototypes) {
        // The prefix test goes by whole path elements and accepts equality: /A/Protos holds
        // /A/Protos/Inst and itself, but /A/Pro does not.
        if (held.HasPrefix(prototype)) return prototype;
        const UsdPrim prim = instancer.GetPrim().GetStage()->GetPrimAtPath(prototype);
        if (!prim) continue;
        // The range starts with the prototype prim itself, so a prototype that is an instancer is
        // followed too.
        for (const UsdPrim &inner : UsdPrimRange(prim, UsdTraverseInstanceProxies())) {
            const UsdGeomPointInstancer nested{inner};
            if (!nested || !visited.insert(inner.GetPath()).second) continue;
            const SdfPath holding = PrototypeHolding(nested, held, visited);
            if (!holding.IsEmpty()) return holding;
        }
    }
    return SdfPath();
}

// Why USD's deformer cannot apply the offsets of one shape (`what`: "its
// offsets", or an inbetween's) by `indices` to `points` points; empty when
// it can.
std::string OffsetsCannotApply(const std::string &what, size_t offsets, const VtIntArray &indices, size_t points) {
    // Without indices the offsets map one to one onto the points. With indices, each must lie in 0
    // to points - 1 and have one offset: for 8 points, indices {0, 3, 7} with 3 offsets pass,
    // while an index of 8 is reported.
    if (indices.empty()) {
        if (offsets == points) return {};
        return what + " hold " + std::to_string(offsets) + " values for the prim's " + std::to_string(points) +
               " points (it names no pointIndices)";
    }
    for (const int index : indices)
        if (index < 0 || size_t(index) >= points)
            return "its pointIndices hold " + std::to_string(index) + ", outside the prim's " +
                   std::to_string(points) + " points";
    if (offsets == indices.size()) return {};
    return what + " hold " + std::to_string(offsets) + " values for its " + std::to_string(indices.size()) +
           " pointIndices";
}

// Why USD's deformer cannot apply the blend shape to `points` points;
// empty when it can.
std::string BlendShapeCannotApply(const UsdSkelBlendShape &shape, size_t points) {
    // Both arrays stay empty where nothing is authored, which the count test then judges as zero
    // indices or zero offsets.
    VtIntArray indices;
    shape.GetPointIndicesAttr().Get(&indices);
    VtVec3fArray offsets;
    shape.GetOffsetsAttr().Get(&offsets);
    std::string why = OffsetsCannotApply("its offsets", offsets.size(), indices, points);
    // Inbetweens have offsets of their own but share the shape's indices, so each is measured
    // against the same `indices`. The first reason found ends the loop.
    for (const UsdSkelInbetweenShape &inbetween : shape.GetAuthoredInbetweens()) {
        if (!why.empty()) break;
        // Cleared so that an inbetween whose offsets cannot be read counts as 0 and not as the
        // array read before it.
        offsets.clear();
        inbetween.GetOffsets(&offsets);
        why = OffsetsCannotApply("the offsets of its inbetween \"" + inbetween.GetAttr().GetBaseName().GetString() +
                                     "\"",
                                 offsets.size(), indices, points);
    }
    return why;
}

} // namespace

std::vector<std::string> LeaveOutBlendShapesThatCannotApply(const UsdStageRefPtr &stage,
                                                            const std::vector<UsdTimeCode> &times) {
    std::vector<std::string> warnings;
    for (const UsdPrim &prim : stage->Traverse()) {
        const UsdGeomPointBased pointBased{prim};
        if (!pointBased || !prim.HasAPI<UsdSkelBindingAPI>()) continue;
        const UsdSkelBindingAPI binding{prim};
        VtTokenArray names;
        SdfPathVector targets;
        binding.GetBlendShapesAttr().Get(&names);
        binding.GetBlendShapeTargetsRel().GetTargets(&targets);
        // USD's skinning takes no blend shapes of a prim whose names and
        // targets differ in number.
        if (targets.empty() || names.size() != targets.size()) continue;
        // Names and targets pair up by position, so both lists are filled together and keep their
        // order.
        VtTokenArray keptNames;
        SdfPathVector keptTargets;
        for (size_t i = 0; i < targets.size(); ++i) {
            const UsdSkelBlendShape shape{stage->GetPrimAtPath(targets[i])};
            std::string why;
            // The point count may vary with time: an index of 7 fits 8 points at one time but not
            // 6 at another. One failing time drops the shape for all of them, since the lists
            // written below hold for every time. A target that is no blend shape gives no reason
            // here and stays in the lists.
            for (const UsdTimeCode &time : times) {
                VtVec3fArray points;
                // A prim without points renders nothing to deform.
                if (!shape || !pointBased.GetPointsAttr().Get(&points, time) || points.empty()) continue;
                why = BlendShapeCannotApply(shape, points.size());
                if (!why.empty()) break;
            }
            if (why.empty()) {
                keptNames.push_back(names[i]);
                keptTargets.push_back(targets[i]);
            } else {
                warnings.push_back(prim.GetPath().GetString() + ": the blend shape \"" + names[i].GetString() + "\" (" +
                                   targets[i].GetString() + ") is left out: " + why);
            }
        }
        // Nothing was dropped, so the prim gets no session opinion.
        if (keptTargets.size() == targets.size()) continue;
        // The session layer is stronger than the root layer, so these lists win without touching
        // the scene's files. The previous edit target returns when `session` goes out of scope.
        const UsdEditContext session(stage, stage->GetSessionLayer());
        binding.GetBlendShapesAttr().Set(keptNames);
        binding.GetBlendShapeTargetsRel().SetTargets(keptTargets);
    }
    return warnings;
}

std::string UsdImagingCannotTake(const UsdStageRefPtr &stage, UsdTimeCode time, Population population) {
    for (const UsdPrim &prim : stage->Traverse(UsdTraverseInstanceProxies())) {
        if (const UsdGeomPointInstancer instancer{prim}) {
            SdfPathVector prototypes;
            instancer.GetPrototypesRel().GetTargets(&prototypes);
            VtIntArray indices;
            instancer.GetProtoIndicesAttr().Get(&indices, time);
            // With 2 prototypes only 0 and 1 pass; with none, any index at all is refused.
            for (const int index : indices)
                if (index < 0 || size_t(index) >= prototypes.size())
                    return prim.GetPath().GetString() + ": protoIndices holds " + std::to_string(index) +
                           ", but the point instancer has " + std::to_string(prototypes.size()) + " prototypes";
            // Seeded with this instancer, so that the search does not enter it again from within
            // its own prototypes.
            std::set<SdfPath> visited{prim.GetPath()};
            const SdfPath holding = PrototypeHolding(instancer, prim.GetPath(), visited);
            if (!holding.IsEmpty())
                return prim.GetPath().GetString() + ": the point instancer's prototype " + holding.GetString() +
                       " holds the instancer itself";
        }
        if (population != Population::SceneIndices) continue;
        // Looks at every authored attribute, not only primvars; one without interpolation metadata
        // passes.
        for (const UsdAttribute &attribute : prim.GetAuthoredAttributes()) {
            TfToken interpolation;
            if (attribute.GetMetadata(UsdGeomTokens->interpolation, &interpolation) &&
                !UsdGeomPrimvar::IsValidInterpolation(interpolation))
                return attribute.GetPath().GetString() + ": the interpolation \"" + interpolation.GetString() +
                       "\" is none of USD's";
        }
    }
    return {};
}

// Names come in traversal order and are not made unique: two shaders that write the same name give
// it twice.
std::vector<std::string> CustomAovNames(const UsdStageRefPtr &stage) {
    std::vector<std::string> names;
    for (const UsdPrim &prim : stage->Traverse(UsdTraverseInstanceProxies())) {
        const UsdShadeShader shader(prim);
        TfToken id;
        if (!shader || !shader.GetShaderId(&id) || id != "orv:aovs") continue;
        for (const UsdShadeInput &input : shader.GetInputs()) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (input.GetBaseName().GetString().rfind("aov", 0) != 0) continue;
            VtValue value;
            if (!input.Get(&value)) continue;
            // A value that is neither string nor token becomes an empty name and is dropped like
            // an empty one.
            const std::string name = value.IsHolding<std::string>() ? value.UncheckedGet<std::string>()
                                     : value.IsHolding<TfToken>()   ? value.UncheckedGet<TfToken>().GetString()
                                                                    : std::string();
            if (!name.empty()) names.push_back(name);
        }
    }
    return names;
}

} // namespace orvane::usd
