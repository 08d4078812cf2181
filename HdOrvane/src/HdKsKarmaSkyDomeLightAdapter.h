#pragma once
// Houdini's Karma sky dome is a USD prim type USD imaging does not know.
// This adapter makes such a prim reach the render delegate as one Sprim of
// type "karmaSkyDomeLight" at the prim's own path, which the delegate
// creates as a light prim (a dome with a physical sky). It works through
// the scene-index interface only: the legacy population path inserts
// nothing. The registration file binds it to the USD prim type
// "KarmaSkyDomeLight"; its data are the prim's (transform, visibility) with
// the prim's "inputs:" attributes as the light's parameters.

#include <pxr/usdImaging/usdImaging/primAdapter.h>

class HdKsKarmaSkyDomeLightAdapter : public PXR_NS::UsdImagingPrimAdapter {
public:
    using BaseAdapter = PXR_NS::UsdImagingPrimAdapter;
    ~HdKsKarmaSkyDomeLightAdapter() override;

    // The prim itself (the empty token) and nothing else.
    PXR_NS::TfTokenVector GetImagingSubprims(const PXR_NS::UsdPrim &prim) override;
    PXR_NS::TfToken GetImagingSubprimType(const PXR_NS::UsdPrim &prim, const PXR_NS::TfToken &subprim) override;
    PXR_NS::HdContainerDataSourceHandle GetImagingSubprimData(
        const PXR_NS::UsdPrim &prim, const PXR_NS::TfToken &subprim,
        const PXR_NS::UsdImagingDataSourceStageGlobals &stageGlobals) override;
    // Any property change invalidates all of the prim's data.
    PXR_NS::HdDataSourceLocatorSet InvalidateImagingSubprim(
        const PXR_NS::UsdPrim &prim, const PXR_NS::TfToken &subprim, const PXR_NS::TfTokenVector &properties,
        PXR_NS::UsdImagingPropertyInvalidationType invalidationType) override;

    PXR_NS::SdfPath Populate(const PXR_NS::UsdPrim &prim, PXR_NS::UsdImagingIndexProxy *index,
                             const PXR_NS::UsdImagingInstancerContext *instancerContext) override;
    void TrackVariability(const PXR_NS::UsdPrim &, const PXR_NS::SdfPath &, PXR_NS::HdDirtyBits *,
                          const PXR_NS::UsdImagingInstancerContext *) const override {}
    void UpdateForTime(const PXR_NS::UsdPrim &, const PXR_NS::SdfPath &, PXR_NS::UsdTimeCode, PXR_NS::HdDirtyBits,
                       const PXR_NS::UsdImagingInstancerContext *) const override {}
    PXR_NS::HdDirtyBits ProcessPropertyChange(const PXR_NS::UsdPrim &prim, const PXR_NS::SdfPath &cachePath,
                                              const PXR_NS::TfToken &propertyName) override;
    void MarkDirty(const PXR_NS::UsdPrim &, const PXR_NS::SdfPath &, PXR_NS::HdDirtyBits,
                   PXR_NS::UsdImagingIndexProxy *) override {}
    bool IsSupported(const PXR_NS::UsdImagingIndexProxy *index) const override;

protected:
    void _RemovePrim(const PXR_NS::SdfPath &, PXR_NS::UsdImagingIndexProxy *) override {}
};
