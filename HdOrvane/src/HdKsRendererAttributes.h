#pragma once
// The renderer's own prim attributes (HdKsTokens().rendererAttributes: "KS:",
// "orv:", "arnold:" subdivision, "karma:object:mblur", "volumetricLighting"),
// authored as plain attributes or as constant primvars ("primvars:KS:Matte"),
// reach the prims on both of UsdImaging's paths, a primvar winning over an
// attribute of the same name:
// - the legacy scene delegate's Get reads a prim's attribute of the name
//   ("primvars:KS:Matte" too) and, on geometry, the primvar of the name
//   first; HdKsRendererAttribute asks for "primvars:<name>", then <name>;
// - the scene indices carry primvars as primvars of the name, and a
//   camera's attributes in its camera data, by their names ("primvars:"
//   included), but no other attribute: the attributes adapter, an
//   API-schema adapter that UsdImaging runs for every prim (it has no key),
//   hands each plain attribute of the list on a gprim, volume or light to
//   the prim's primvars as a constant primvar, where Get finds it (unless
//   the primvar is authored too; UsdImaging's own primvars drop values of
//   some types, uchar among them, which it then gives). An edit of either
//   makes the whole prim dirty (the legacy delegate passes an edit of an
//   attribute it does not know on to nothing, of a primvar to the primvars).

#include <pxr/base/vt/value.h>
#include <pxr/imaging/hd/sceneDelegate.h>
#include <pxr/usdImaging/usdImaging/apiSchemaAdapter.h>

// The attribute's value on the prim (its primvar's, when authored), or empty.
PXR_NS::VtValue HdKsRendererAttribute(PXR_NS::HdSceneDelegate *delegate, const PXR_NS::SdfPath &id,
                                      const PXR_NS::TfToken &name);

class HdKsRendererAttributesAdapter : public PXR_NS::UsdImagingAPISchemaAdapter {
public:
    using BaseAdapter = PXR_NS::UsdImagingAPISchemaAdapter;
    ~HdKsRendererAttributesAdapter() override;

    // The prim's own data (the empty subprim): a container of "primvars"
    // holding the renderer attributes authored on it, each the primvar's
    // value when that is authored, else the attribute's; nothing for
    // another subprim or a prim with none.
    PXR_NS::HdContainerDataSourceHandle GetImagingSubprimData(
        const PXR_NS::UsdPrim &prim, const PXR_NS::TfToken &subprim, const PXR_NS::TfToken &appliedInstanceName,
        const PXR_NS::UsdImagingDataSourceStageGlobals &stageGlobals) override;
    // Everything, when one of the properties is a renderer attribute.
    PXR_NS::HdDataSourceLocatorSet InvalidateImagingSubprim(
        const PXR_NS::UsdPrim &prim, const PXR_NS::TfToken &subprim, const PXR_NS::TfToken &appliedInstanceName,
        const PXR_NS::TfTokenVector &properties, PXR_NS::UsdImagingPropertyInvalidationType invalidationType) override;
};
