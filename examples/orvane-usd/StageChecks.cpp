#include "StageChecks.h"

#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usdGeom/pointInstancer.h>
#include <pxr/usd/usdGeom/primvar.h>
#include <pxr/usd/usdGeom/tokens.h>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::usd {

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
