#pragma once
// Which of an implicit shape's sizes (radius, height, radiusTop,
// radiusBottom, a cube's size, a plane's width and length) are authored
// with another type than the schema's double, for the scene-index path.
// UsdImaging's scene indices read each as a double and give 0 where the
// value is a float, with nothing to tell that from a size of 0; its legacy
// delegate draws such a prim at the schema's fallback. The adapter, an
// API-schema adapter that UsdImaging runs for every prim (it has no key),
// hands a Sphere, Cube, Cylinder, Cone, Capsule or Plane (and Cylinder_1,
// Capsule_1) on a container, kAuthoredTypes, of the name of each such size
// and the type it holds (a token: "float"); the implicit surfaces' scene
// index draws those at the fallback, with a warning. An edit of a size makes
// the container dirty.

#include <pxr/base/tf/token.h>
#include <pxr/usdImaging/usdImaging/apiSchemaAdapter.h>

// The name of the container in a prim's data.
const PXR_NS::TfToken &HdKsImplicitShapeAuthoredTypes();

class HdKsImplicitShapeTypesAdapter : public PXR_NS::UsdImagingAPISchemaAdapter {
public:
    using BaseAdapter = PXR_NS::UsdImagingAPISchemaAdapter;
    ~HdKsImplicitShapeTypesAdapter() override;

    PXR_NS::HdContainerDataSourceHandle GetImagingSubprimData(
        const PXR_NS::UsdPrim &prim, const PXR_NS::TfToken &subprim, const PXR_NS::TfToken &appliedInstanceName,
        const PXR_NS::UsdImagingDataSourceStageGlobals &stageGlobals) override;
    PXR_NS::HdDataSourceLocatorSet InvalidateImagingSubprim(
        const PXR_NS::UsdPrim &prim, const PXR_NS::TfToken &subprim, const PXR_NS::TfToken &appliedInstanceName,
        const PXR_NS::TfTokenVector &properties, PXR_NS::UsdImagingPropertyInvalidationType invalidationType) override;
};
