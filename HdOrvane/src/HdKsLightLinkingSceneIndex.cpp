// Light linking on Hydra's scene-index path. The lights read their light-link
// collection (HdTokens->lightLink) and the geometry its categories from the
// scene delegate; UsdImaging's scene indices carry USD's light-link
// collections as collections only, and HdsiLightLinkingSceneIndex turns them
// into those two (the legacy UsdImagingDelegate computes them itself, and
// the scene index leaves its values alone). Appended to the render index's
// scene for each of the renderer plug-ins, by the display names their
// plugInfo.json gives them (one list makes both).

#include "HdKsRendererNames.h"

#include <pxr/imaging/hd/sceneIndexPluginRegistry.h>
#include <pxr/imaging/hdsi/lightLinkingSceneIndex.h>

PXR_NAMESPACE_USING_DIRECTIVE

TF_REGISTRY_FUNCTION(HdSceneIndexPlugin) {
    const auto append = [](const std::string &, const HdSceneIndexBaseRefPtr &input,
                           const HdContainerDataSourceHandle &inputArgs) {
        return HdsiLightLinkingSceneIndex::New(input, inputArgs);
    };
    for (const char *renderer : HdKsRendererDisplayNames)
        HdSceneIndexPluginRegistry::GetInstance().RegisterSceneIndexForRenderer(
            renderer, append, nullptr, 0, HdSceneIndexPluginRegistry::InsertionOrderAtStart);
}
