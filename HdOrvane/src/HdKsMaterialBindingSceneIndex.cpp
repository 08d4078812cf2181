// Material-binding purposes on Hydra's scene-index path. A prim's material
// bindings reach the render index keyed by purpose (all-purpose, "full",
// "preview"), and the scene delegate Hydra makes of a scene index reads only
// the all-purpose one; HdsiMaterialBindingResolvingSceneIndex makes the
// binding of the renderer's purpose (HdKsRenderDelegate::
// GetMaterialBindingPurpose, "full") the all-purpose one where a prim has
// it, so that the delegate renders what a renderer of the full purpose binds
// (the legacy UsdImagingDelegate resolves the purpose itself, and hands one
// binding over). Appended to the render index's scene for each of the
// renderer plug-ins, by the display names their plugInfo.json gives them.

#include "HdKsRendererNames.h"

#include <pxr/imaging/hd/materialBindingsSchema.h>
#include <pxr/imaging/hd/sceneIndexPluginRegistry.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/imaging/hdsi/materialBindingResolvingSceneIndex.h>

PXR_NAMESPACE_USING_DIRECTIVE

TF_REGISTRY_FUNCTION(HdSceneIndexPlugin) {
    const auto append = [](const std::string &, const HdSceneIndexBaseRefPtr &input,
                           const HdContainerDataSourceHandle &) -> HdSceneIndexBaseRefPtr {
        const TfTokenVector order{HdTokens->full, HdMaterialBindingsSchemaTokens->allPurpose};
        return HdsiMaterialBindingResolvingSceneIndex::New(input, order, HdMaterialBindingsSchemaTokens->allPurpose);
    };
    for (const char *renderer : HdKsRendererDisplayNames)
        HdSceneIndexPluginRegistry::GetInstance().RegisterSceneIndexForRenderer(
            renderer, append, nullptr, 0, HdSceneIndexPluginRegistry::InsertionOrderAtStart);
}
