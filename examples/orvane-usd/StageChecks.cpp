#include "StageChecks.h"

#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usdGeom/pointInstancer.h>
#include <pxr/usd/usdGeom/primvar.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <set>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::usd {

namespace {

// The prototype of `instancer`, or of a point instancer within one of its
// prototypes (and so on, each instancer visited once), that holds the prim
// at `held`; empty when none does.
SdfPath PrototypeHolding(const UsdGeomPointInstancer &instancer, const SdfPath &held, std::set<SdfPath> &visited) {
    SdfPathVector prototypes;
    instancer.GetPrototypesRel().GetTargets(&prototypes);
    for (const SdfPath &prototype : prototypes) {
        if (held.HasPrefix(prototype)) return prototype;
        const UsdPrim prim = instancer.GetPrim().GetStage()->GetPrimAtPath(prototype);
        if (!prim) continue;
        for (const UsdPrim &inner : UsdPrimRange(prim, UsdTraverseInstanceProxies())) {
            const UsdGeomPointInstancer nested{inner};
            if (!nested || !visited.insert(inner.GetPath()).second) continue;
            const SdfPath holding = PrototypeHolding(nested, held, visited);
            if (!holding.IsEmpty()) return holding;
        }
    }
    return SdfPath();
}

} // namespace

std::string UsdImagingCannotTake(const UsdStageRefPtr &stage, UsdTimeCode time, Population population) {
    for (const UsdPrim &prim : stage->Traverse(UsdTraverseInstanceProxies())) {
        if (const UsdGeomPointInstancer instancer{prim}) {
            SdfPathVector prototypes;
            instancer.GetPrototypesRel().GetTargets(&prototypes);
            VtIntArray indices;
            instancer.GetProtoIndicesAttr().Get(&indices, time);
            for (const int index : indices)
                if (index < 0 || size_t(index) >= prototypes.size())
                    return prim.GetPath().GetString() + ": protoIndices holds " + std::to_string(index) +
                           ", but the point instancer has " + std::to_string(prototypes.size()) + " prototypes";
            std::set<SdfPath> visited{prim.GetPath()};
            const SdfPath holding = PrototypeHolding(instancer, prim.GetPath(), visited);
            if (!holding.IsEmpty())
                return prim.GetPath().GetString() + ": the point instancer's prototype " + holding.GetString() +
                       " holds the instancer itself";
        }
        if (population != Population::SceneIndices) continue;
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

} // namespace orvane::usd
