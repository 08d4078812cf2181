/*
 * Publishes, for USD's implicit shapes, the type names of size attributes whose authored value is
 * not a double, gathered in one container under a private name. GetImagingSubprimData builds that
 * container and InvalidateImagingSubprim reports the same name as dirty when a size attribute
 * changes. Both rely on IsImplicitShape and SizeNames, so a shape or attribute added there reaches
 * both at once.
 */
#include "HdKsImplicitShapeTypes.h"

#include <pxr/imaging/hd/retainedDataSource.h>
#include <pxr/usd/usdGeom/capsule.h>
#include <pxr/usd/usdGeom/capsule_1.h>
#include <pxr/usd/usdGeom/cone.h>
#include <pxr/usd/usdGeom/cube.h>
#include <pxr/usd/usdGeom/cylinder.h>
#include <pxr/usd/usdGeom/cylinder_1.h>
#include <pxr/usd/usdGeom/plane.h>
#include <pxr/usd/usdGeom/sphere.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usdImaging/usdImaging/dataSourceStageGlobals.h>

#include <algorithm>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// The _1 versions of cylinder and capsule are schemas of their own, not derived from the older
// ones, so they need their own tests.
bool IsImplicitShape(const UsdPrim &prim) {
    return prim.IsA<UsdGeomSphere>() || prim.IsA<UsdGeomCylinder>() || prim.IsA<UsdGeomCone>() ||
           prim.IsA<UsdGeomCapsule>() || prim.IsA<UsdGeomCylinder_1>() || prim.IsA<UsdGeomCapsule_1>() ||
           prim.IsA<UsdGeomCube>() || prim.IsA<UsdGeomPlane>();
}

// The union over all the shapes; a name that a given shape lacks yields an invalid attribute,
// which the loop in GetImagingSubprimData skips.
const TfTokenVector &SizeNames() {
    static const TfTokenVector names{UsdGeomTokens->radius,       UsdGeomTokens->height, UsdGeomTokens->radiusTop,
                                     UsdGeomTokens->radiusBottom, UsdGeomTokens->size,   UsdGeomTokens->width,
                                     UsdGeomTokens->length};
    return names;
}

} // namespace

const TfToken &HdKsImplicitShapeAuthoredTypes() {
    static const TfToken name("__orvaneImplicitShapeAuthoredTypes");
    return name;
}

// The adapter's type, as UsdImaging finds adapters: by the name the
// registration file gives (without an API schema's name), with a factory.
TF_REGISTRY_FUNCTION(TfType) {
    using Adapter = HdKsImplicitShapeTypesAdapter;
    TfType type = TfType::Define<Adapter, TfType::Bases<Adapter::BaseAdapter>>();
    type.SetFactory<UsdImagingAPISchemaAdapterFactory<Adapter>>();
}

HdKsImplicitShapeTypesAdapter::~HdKsImplicitShapeTypesAdapter() = default;

HdContainerDataSourceHandle HdKsImplicitShapeTypesAdapter::GetImagingSubprimData(
    const UsdPrim &prim, const TfToken &subprim, const TfToken &, const UsdImagingDataSourceStageGlobals &stageGlobals) {
    // Only the prim itself, whose subprim name is empty, carries the container.
    if (!subprim.IsEmpty() || !IsImplicitShape(prim)) return nullptr;
    TfTokenVector names;
    std::vector<HdDataSourceBaseHandle> types;
    for (const TfToken &name : SizeNames()) {
        const UsdAttribute attribute = prim.GetAttribute(name);
        VtValue value;
        // HasAuthoredValue leaves out sizes that come only from the schema's fallback. The value
        // is then read at the stage's current time.
        if (!attribute || !attribute.HasAuthoredValue() || !attribute.Get(&value, stageGlobals.GetTime())) continue;
        // Double is the type the schemas declare, so it leaves no entry: a radius read as a float
        // is recorded as "float", one read as a double is not recorded.
        if (value.IsEmpty() || value.IsHolding<double>()) continue;
        // The two vectors grow together, since the container pairs names and types by position.
        names.push_back(name);
        types.push_back(HdRetainedTypedSampledDataSource<TfToken>::New(TfToken(value.GetTypeName())));
    }
    // A shape with nothing to report gets no container at all instead of an empty one.
    if (names.empty()) return nullptr;
    return HdRetainedContainerDataSource::New(HdKsImplicitShapeAuthoredTypes(),
                                              HdRetainedContainerDataSource::New(names.size(), names.data(),
                                                                                 types.data()));
}

HdDataSourceLocatorSet HdKsImplicitShapeTypesAdapter::InvalidateImagingSubprim(const UsdPrim &prim,
                                                                               const TfToken &subprim, const TfToken &,
                                                                               const TfTokenVector &properties,
                                                                               UsdImagingPropertyInvalidationType) {
    if (!subprim.IsEmpty() || !IsImplicitShape(prim)) return HdDataSourceLocatorSet();
    const TfTokenVector &sizes = SizeNames();
    // One matching property is enough because the whole container is invalidated, which also
    // covers an entry that appears or disappears when a value changes between float and double.
    for (const TfToken &property : properties)
        if (std::find(sizes.begin(), sizes.end(), property) != sizes.end())
            return HdDataSourceLocatorSet{HdDataSourceLocator(HdKsImplicitShapeAuthoredTypes())};
    return HdDataSourceLocatorSet();
}
