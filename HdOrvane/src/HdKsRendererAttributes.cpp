#include "HdKsRendererAttributes.h"

#include "HdKsTokens.h"

#include <pxr/imaging/hd/primvarSchema.h>
#include <pxr/imaging/hd/primvarsSchema.h>
#include <pxr/imaging/hd/retainedDataSource.h>
#include <pxr/usd/usd/attributeQuery.h>
#include <pxr/usd/usdGeom/gprim.h>
#include <pxr/usd/usdLux/lightAPI.h>
#include <pxr/usd/usdVol/volume.h>
#include <pxr/usdImaging/usdImaging/dataSourceStageGlobals.h>

#include <algorithm>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

const std::string kPrimvarPrefix = "primvars:";

bool IsRendererAttribute(const TfToken &name) {
    const TfTokenVector &names = HdKsTokens().rendererAttributes;
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The prims whose Hydra prims read renderer attributes as primvars on the
// scene-index path (a camera's data hold all its attributes already); a
// constant primvar of another prim (an Xform) would reach the prims below
// it, which a plain attribute does not.
bool ReadsRendererAttributes(const UsdPrim &prim) {
    return prim.IsA<UsdGeomGprim>() || prim.IsA<UsdVolVolume>() || prim.HasAPI<UsdLuxLightAPI>();
}

// An attribute's value at the stage's time, of whatever type it holds (the
// attribute data sources of UsdImaging take fewer types: no uchar).
class AttributeValue : public HdSampledDataSource {
public:
    HD_DECLARE_DATASOURCE(AttributeValue);

    VtValue GetValue(Time shutterOffset) override {
        UsdTimeCode time = stageGlobals.GetTime();
        if (time.IsNumeric()) time = UsdTimeCode(time.GetValue() + shutterOffset);
        VtValue value;
        query.Get(&value, time);
        return value;
    }
    bool GetContributingSampleTimesForInterval(Time, Time, std::vector<Time> *) override { return false; }

private:
    // Flags the value as one that changes with the stage's time, when it may.
    AttributeValue(const UsdAttribute &attribute, const UsdImagingDataSourceStageGlobals &stageGlobals,
                   const SdfPath &primPath, const HdDataSourceLocator &locator)
        : query(attribute), stageGlobals(stageGlobals) {
        if (query.ValueMightBeTimeVarying()) stageGlobals.FlagAsTimeVarying(primPath, locator);
    }
    UsdAttributeQuery query;
    const UsdImagingDataSourceStageGlobals &stageGlobals;
};

} // namespace

VtValue HdKsRendererAttribute(HdSceneDelegate *delegate, const SdfPath &id, const TfToken &name) {
    VtValue value = delegate->Get(id, TfToken(kPrimvarPrefix + name.GetString()));
    if (value.IsEmpty()) value = delegate->Get(id, name);
    return value;
}

// The adapter's type, as UsdImaging finds adapters: by the name the
// registration file gives (without an API schema's name), with a factory.
TF_REGISTRY_FUNCTION(TfType) {
    using Adapter = HdKsRendererAttributesAdapter;
    TfType type = TfType::Define<Adapter, TfType::Bases<Adapter::BaseAdapter>>();
    type.SetFactory<UsdImagingAPISchemaAdapterFactory<Adapter>>();
}

HdKsRendererAttributesAdapter::~HdKsRendererAttributesAdapter() = default;

HdContainerDataSourceHandle HdKsRendererAttributesAdapter::GetImagingSubprimData(
    const UsdPrim &prim, const TfToken &subprim, const TfToken &, const UsdImagingDataSourceStageGlobals &stageGlobals) {
    if (!subprim.IsEmpty() || !ReadsRendererAttributes(prim)) return nullptr;
    TfTokenVector names;
    std::vector<HdDataSourceBaseHandle> primvars;
    for (const TfToken &name : HdKsTokens().rendererAttributes) {
        // The primvar, when authored, else the attribute.
        const auto authored = [&prim](const TfToken &attributeName) {
            const UsdAttribute attribute = prim.GetAttribute(attributeName);
            return attribute && attribute.HasAuthoredValue() ? attribute : UsdAttribute();
        };
        UsdAttribute attribute = authored(TfToken(kPrimvarPrefix + name.GetString()));
        if (!attribute) attribute = authored(name);
        if (!attribute) continue;
        const HdDataSourceLocator locator =
            HdPrimvarsSchema::GetDefaultLocator().Append(name).Append(HdPrimvarSchemaTokens->primvarValue);
        names.push_back(name);
        primvars.push_back(
            HdPrimvarSchema::Builder()
                .SetPrimvarValue(AttributeValue::New(attribute, stageGlobals, prim.GetPath(), locator))
                .SetInterpolation(HdPrimvarSchema::BuildInterpolationDataSource(HdPrimvarSchemaTokens->constant))
                .Build());
    }
    if (names.empty()) return nullptr;
    return HdRetainedContainerDataSource::New(
        HdPrimvarsSchema::GetSchemaToken(),
        HdRetainedContainerDataSource::New(names.size(), names.data(), primvars.data()));
}

HdDataSourceLocatorSet HdKsRendererAttributesAdapter::InvalidateImagingSubprim(const UsdPrim &prim,
                                                                               const TfToken &subprim, const TfToken &,
                                                                               const TfTokenVector &properties,
                                                                               UsdImagingPropertyInvalidationType) {
    if (!subprim.IsEmpty() || !ReadsRendererAttributes(prim)) return HdDataSourceLocatorSet();
    for (const TfToken &property : properties) {
        const std::string &text = property.GetString();
        const bool primvar = text.rfind(kPrimvarPrefix, 0) == 0;
        if (IsRendererAttribute(primvar ? TfToken(text.substr(kPrimvarPrefix.size())) : property))
            return HdDataSourceLocatorSet::UniversalSet();
    }
    return HdDataSourceLocatorSet();
}
