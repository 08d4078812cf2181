#pragma once
// A scene index: prims by path, each a type and a container of data sources.
// The render index's terminal scene index is the one renderers read.

#include "hd/HdDataSource.h"
#include "sdf/SdfPath.h"
#include "tf/TfToken.h"

#include <memory>

struct HdSceneIndexPrim {
    TfToken primType;
    HdContainerDataSourceHandle dataSource;
};

class HdSceneIndexBase {
public:
    virtual ~HdSceneIndexBase() = default;
    // The prim at the path; an empty type and no data source when there is
    // none.
    virtual HdSceneIndexPrim GetPrim(const SdfPath &path) const { return {}; }
};
using HdSceneIndexBaseRefPtr = std::shared_ptr<HdSceneIndexBase>;
