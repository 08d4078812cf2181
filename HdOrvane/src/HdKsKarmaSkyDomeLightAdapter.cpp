#include "HdKsKarmaSkyDomeLightAdapter.h"

#include "HdKsTokens.h"

#include "usdImaging/UsdImagingDataSourcePrim.h"

namespace {
// The adapter's type, when the library is loaded: USD imaging finds it by
// name (the registration file binds it to Karma's sky-dome prim type) and
// asks its factory for the adapter.
const bool registered = [] {
    TfType::Define("HdKsKarmaSkyDomeLightAdapter", "UsdImagingPrimAdapter")
        .SetFactory(std::make_shared<UsdImagingPrimAdapterFactory<HdKsKarmaSkyDomeLightAdapter>>());
    return true;
}();
} // namespace

HdKsKarmaSkyDomeLightAdapter::~HdKsKarmaSkyDomeLightAdapter() = default;

TfTokenVector HdKsKarmaSkyDomeLightAdapter::GetImagingSubprims(const UsdPrim &) { return {TfToken()}; }

TfToken HdKsKarmaSkyDomeLightAdapter::GetImagingSubprimType(const UsdPrim &, const TfToken &subprim) {
    return subprim.IsEmpty() ? HdKsTokens().karmaSkyDomeLight : TfToken();
}

HdContainerDataSourceHandle HdKsKarmaSkyDomeLightAdapter::GetImagingSubprimData(
    const UsdPrim &prim, const TfToken &subprim, const UsdImagingDataSourceStageGlobals &stageGlobals) {
    if (!subprim.IsEmpty()) return nullptr;
    return UsdImagingDataSourcePrim::New(prim.GetPath(), prim, stageGlobals);
}

HdDataSourceLocatorSet HdKsKarmaSkyDomeLightAdapter::InvalidateImagingSubprim(const UsdPrim &, const TfToken &,
                                                                              const TfTokenVector &,
                                                                              UsdImagingPropertyInvalidationType) {
    return HdDataSourceLocatorSet::UniversalSet();
}

SdfPath HdKsKarmaSkyDomeLightAdapter::Populate(const UsdPrim &prim, UsdImagingIndexProxy *,
                                               const UsdImagingInstancerContext *) {
    return prim.GetPath();
}

HdDirtyBits HdKsKarmaSkyDomeLightAdapter::ProcessPropertyChange(const UsdPrim &, const SdfPath &, const TfToken &) {
    // Every change of the sky dome re-reads it: the light's transform,
    // params, shadow and collection bits, and the two above them.
    return 0x1001F;
}

bool HdKsKarmaSkyDomeLightAdapter::IsSupported(const UsdImagingIndexProxy *) const { return true; }
