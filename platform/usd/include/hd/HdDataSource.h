#pragma once
// Hydra's scene-index data: a tree of data sources, containers naming
// children.

#include "tf/TfToken.h"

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
