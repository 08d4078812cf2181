#pragma once
// The base of USD imaging's prim adapters: one adapter per USD prim type
// turns prims of that type into Hydra prims, through the scene-index
// interface (subprims with their types and data sources, and what a
// property change invalidates) or through the legacy population path. The
// base behaviour of every operation is the neutral one: no subprims, no
// data, nothing invalidated, nothing inserted.

#include "USD_API.h"
#include "hd/HdDataSource.h"
#include "hd/HdDataSourceLocator.h"
#include "hd/HdTypes.h"
#include "sdf/SdfPath.h"
#include "tf/TfToken.h"
#include "tf/TfType.h"
#include "usd/UsdPrim.h"
#include "usdImaging/UsdImagingDataSourceStageGlobals.h"

#include <memory>

class UsdImagingIndexProxy;
class UsdImagingInstancerContext;

enum class UsdImagingPropertyInvalidationType { Update, Resync };

class USD_API UsdImagingPrimAdapter : public std::enable_shared_from_this<UsdImagingPrimAdapter> {
public:
    UsdImagingPrimAdapter() = default;
    virtual ~UsdImagingPrimAdapter();

    virtual TfTokenVector GetImagingSubprims(const UsdPrim &prim);
    virtual TfToken GetImagingSubprimType(const UsdPrim &prim, const TfToken &subprim);
    virtual HdContainerDataSourceHandle GetImagingSubprimData(const UsdPrim &prim, const TfToken &subprim,
                                                              const UsdImagingDataSourceStageGlobals &stageGlobals);
    virtual HdDataSourceLocatorSet InvalidateImagingSubprim(const UsdPrim &prim, const TfToken &subprim,
                                                            const TfTokenVector &properties,
                                                            UsdImagingPropertyInvalidationType invalidationType);
    virtual SdfPath Populate(const UsdPrim &prim, UsdImagingIndexProxy *index,
                             const UsdImagingInstancerContext *instancerContext = nullptr) = 0;
    virtual void TrackVariability(const UsdPrim &prim, const SdfPath &cachePath, HdDirtyBits *timeVaryingBits,
                                  const UsdImagingInstancerContext *instancerContext = nullptr) const = 0;
    virtual void UpdateForTime(const UsdPrim &prim, const SdfPath &cachePath, double time, HdDirtyBits requestedBits,
                               const UsdImagingInstancerContext *instancerContext = nullptr) const = 0;
    virtual HdDirtyBits ProcessPropertyChange(const UsdPrim &prim, const SdfPath &cachePath,
                                              const TfToken &propertyName) = 0;
    virtual void MarkDirty(const UsdPrim &prim, const SdfPath &cachePath, HdDirtyBits dirty,
                           UsdImagingIndexProxy *index) = 0;
    virtual bool IsSupported(const UsdImagingIndexProxy *index) const;

protected:
    virtual void _RemovePrim(const SdfPath &cachePath, UsdImagingIndexProxy *index) = 0;
};
using UsdImagingPrimAdapterSharedPtr = std::shared_ptr<UsdImagingPrimAdapter>;

// The factory USD imaging asks a registered adapter type for.
class USD_API UsdImagingPrimAdapterFactoryBase : public TfType::FactoryBase {
public:
    virtual UsdImagingPrimAdapterSharedPtr New() const = 0;
};

template <class T>
class UsdImagingPrimAdapterFactory : public UsdImagingPrimAdapterFactoryBase {
public:
    // Made shared, so the adapter's weak self-reference is set.
    UsdImagingPrimAdapterSharedPtr New() const override { return std::make_shared<T>(); }
};
