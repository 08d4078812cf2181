#pragma once
// The data source of a USD prim as USD imaging builds it for the scene
// index. The fake keeps what it was made from and serves no children.

#include "USD_API.h"
#include "hd/HdDataSource.h"
#include "usd/UsdPrim.h"
#include "usdImaging/UsdImagingDataSourceStageGlobals.h"

class USD_API UsdImagingDataSourcePrim : public HdContainerDataSource {
public:
    static std::shared_ptr<UsdImagingDataSourcePrim> New(const SdfPath &sceneIndexPath, UsdPrim usdPrim,
                                                         const UsdImagingDataSourceStageGlobals &stageGlobals) {
        return std::shared_ptr<UsdImagingDataSourcePrim>(
            new UsdImagingDataSourcePrim(sceneIndexPath, std::move(usdPrim), stageGlobals));
    }
    TfTokenVector GetNames() override;
    HdDataSourceBaseHandle Get(const TfToken &name) override;

    const SdfPath &GetSceneIndexPath() const { return sceneIndexPath; }
    const UsdPrim &GetUsdPrim() const { return usdPrim; }
    const UsdImagingDataSourceStageGlobals &GetStageGlobals() const { return stageGlobals; }

private:
    UsdImagingDataSourcePrim(const SdfPath &sceneIndexPath, UsdPrim usdPrim,
                             const UsdImagingDataSourceStageGlobals &stageGlobals)
        : sceneIndexPath(sceneIndexPath), usdPrim(std::move(usdPrim)), stageGlobals(stageGlobals) {}

    SdfPath sceneIndexPath;
    UsdPrim usdPrim;
    const UsdImagingDataSourceStageGlobals &stageGlobals;
};
