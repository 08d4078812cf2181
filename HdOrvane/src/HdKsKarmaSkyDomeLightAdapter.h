#pragma once
// Houdini's Karma sky dome is a USD prim type USD imaging does not know.
// This adapter makes such a prim reach the render delegate as one Sprim of
// type "karmaSkyDomeLight" at the prim's own path, which the delegate
// creates as a light prim (a dome with a physical sky). It works through
// the scene-index interface only: the legacy population path inserts
// nothing. The binding to the USD prim type is declared in the plug-in's
// registration file.

#include "usdImaging/UsdImagingPrimAdapter.h"

class HdKsKarmaSkyDomeLightAdapter : public UsdImagingPrimAdapter {
public:
    ~HdKsKarmaSkyDomeLightAdapter() override;

    // The prim itself (the empty token) and nothing else.
    TfTokenVector GetImagingSubprims(const UsdPrim &prim) override;
    TfToken GetImagingSubprimType(const UsdPrim &prim, const TfToken &subprim) override;
    HdContainerDataSourceHandle GetImagingSubprimData(const UsdPrim &prim, const TfToken &subprim,
                                                      const UsdImagingDataSourceStageGlobals &stageGlobals) override;
    // Any property change invalidates all of the prim's data.
    HdDataSourceLocatorSet InvalidateImagingSubprim(const UsdPrim &prim, const TfToken &subprim,
                                                    const TfTokenVector &properties,
                                                    UsdImagingPropertyInvalidationType invalidationType) override;

    SdfPath Populate(const UsdPrim &prim, UsdImagingIndexProxy *index,
                     const UsdImagingInstancerContext *instancerContext) override;
    void TrackVariability(const UsdPrim &, const SdfPath &, HdDirtyBits *,
                          const UsdImagingInstancerContext *) const override {}
    void UpdateForTime(const UsdPrim &, const SdfPath &, double, HdDirtyBits,
                       const UsdImagingInstancerContext *) const override {}
    HdDirtyBits ProcessPropertyChange(const UsdPrim &prim, const SdfPath &cachePath,
                                      const TfToken &propertyName) override;
    void MarkDirty(const UsdPrim &, const SdfPath &, HdDirtyBits, UsdImagingIndexProxy *) override {}
    bool IsSupported(const UsdImagingIndexProxy *index) const override;

protected:
    void _RemovePrim(const SdfPath &, UsdImagingIndexProxy *) override {}
};
