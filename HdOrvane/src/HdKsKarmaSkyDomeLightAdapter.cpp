/*
 * Presents one USD prim to Hydra as a single light Sprim whose parameters are read straight from
 * the prim's attributes. The registration at load time makes the adapter type known with its
 * factory. After that the subprim methods agree on one key, the empty token: it is listed, given a
 * type and given data, and other tokens get an empty type and null data. The data lays a light
 * container over the standard prim data source, and attributes are looked up only when a parameter
 * is asked for.
 */
#include "HdKsKarmaSkyDomeLightAdapter.h"

#include "HdKsTokens.h"

#include <pxr/imaging/hd/lightSchema.h>
#include <pxr/imaging/hd/overlayContainerDataSource.h>
#include <pxr/imaging/hd/retainedDataSource.h>
#include <pxr/usdImaging/usdImaging/dataSourceAttribute.h>
#include <pxr/usdImaging/usdImaging/dataSourcePrim.h>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// The light's parameters: each name (with or without "inputs:") reads the
// prim's "inputs:" attribute of that name.
class SkyParameters : public HdContainerDataSource {
public:
    // Supplies the static New used below; the constructor is private, so instances are made
    // through it and held by shared handle.
    HD_DECLARE_DATASOURCE(SkyParameters);

    TfTokenVector GetNames() override {
        TfTokenVector names;
        for (const UsdAttribute &attribute : prim.GetAttributes()) {
            const std::string &name = attribute.GetName().GetString();
            // The match is tested at position 0 only, and the seven characters of the prefix are
            // dropped: "inputs:turbidity" is listed as "turbidity".
            if (name.rfind("inputs:", 0) == 0) names.emplace_back(name.substr(7));
        }
        return names;
    }
    HdDataSourceBaseHandle Get(const TfToken &name) override {
        const std::string &text = name.GetString();
        // HdKsLight::Sync asks for "inputs:turbidity" while GetNames lists "turbidity"; both forms
        // end at the same attribute.
        const TfToken attributeName(text.rfind("inputs:", 0) == 0 ? text : "inputs:" + text);
        const UsdAttribute attribute = prim.GetAttribute(attributeName);
        if (!attribute) return nullptr;
        return UsdImagingDataSourceAttributeNew(attribute, stageGlobals);
    }

private:
    SkyParameters(const UsdPrim &prim, const UsdImagingDataSourceStageGlobals &stageGlobals)
        : prim(prim), stageGlobals(stageGlobals) {}
    UsdPrim prim;
    // Held by reference, so the stage globals must outlive this data source.
    const UsdImagingDataSourceStageGlobals &stageGlobals;
};

} // namespace

// The adapter's type, as USD imaging finds adapters: by the name the
// registration file gives, with a factory.
TF_REGISTRY_FUNCTION(TfType) {
    using Adapter = HdKsKarmaSkyDomeLightAdapter;
    TfType type = TfType::Define<Adapter, TfType::Bases<Adapter::BaseAdapter>>();
    type.SetFactory<UsdImagingPrimAdapterFactory<Adapter>>();
}

HdKsKarmaSkyDomeLightAdapter::~HdKsKarmaSkyDomeLightAdapter() = default;

TfTokenVector HdKsKarmaSkyDomeLightAdapter::GetImagingSubprims(const UsdPrim &) { return {TfToken()}; }

TfToken HdKsKarmaSkyDomeLightAdapter::GetImagingSubprimType(const UsdPrim &, const TfToken &subprim) {
    return subprim.IsEmpty() ? HdKsTokens().karmaSkyDomeLight : TfToken();
}

HdContainerDataSourceHandle HdKsKarmaSkyDomeLightAdapter::GetImagingSubprimData(
    const UsdPrim &prim, const TfToken &subprim, const UsdImagingDataSourceStageGlobals &stageGlobals) {
    if (!subprim.IsEmpty()) return nullptr;
    // The first container is the stronger one, so a light parameter found there wins over the
    // prim's own data, which still supplies the rest, such as the transform.
    return HdOverlayContainerDataSource::New(
        HdRetainedContainerDataSource::New(HdLightSchema::GetSchemaToken(), SkyParameters::New(prim, stageGlobals)),
        UsdImagingDataSourcePrim::New(prim.GetPath(), prim, stageGlobals));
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

// The index is not consulted, so the answer does not depend on which Sprim types the render
// delegate supports.
bool HdKsKarmaSkyDomeLightAdapter::IsSupported(const UsdImagingIndexProxy *) const { return true; }
