#pragma once
// Hydra's scene-index data: a tree of data sources, containers naming
// children, sampled values at the leaves.

#include "tf/TfToken.h"
#include "vt/VtValue.h"

#include <memory>

class HdDataSourceBase {
public:
    virtual ~HdDataSourceBase() = default;
};
using HdDataSourceBaseHandle = std::shared_ptr<HdDataSourceBase>;

class HdContainerDataSource : public HdDataSourceBase {
public:
    virtual TfTokenVector GetNames() = 0;
    virtual HdDataSourceBaseHandle Get(const TfToken &name) = 0;
};
using HdContainerDataSourceHandle = std::shared_ptr<HdContainerDataSource>;

// A value that may vary over the shutter; the offset 0 is the frame's time.
class HdSampledDataSource : public HdDataSourceBase {
public:
    virtual VtValue GetValue(float shutterOffset) = 0;
};
using HdSampledDataSourceHandle = std::shared_ptr<HdSampledDataSource>;

template <class T>
class HdTypedSampledDataSource : public HdSampledDataSource {
public:
    virtual T GetTypedValue(float shutterOffset) = 0;
    VtValue GetValue(float shutterOffset) override { return VtValue(GetTypedValue(shutterOffset)); }
};
using HdTokenDataSource = HdTypedSampledDataSource<TfToken>;
using HdTokenDataSourceHandle = std::shared_ptr<HdTokenDataSource>;
