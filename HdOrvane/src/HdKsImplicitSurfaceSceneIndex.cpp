// Implicit surfaces on Hydra's scene-index path. The delegate renders meshes
// only; UsdImaging's legacy delegate hands Sphere, Cube, Cone, Cylinder,
// Capsule and Plane prims over as meshes itself, while its scene indices
// carry them as prims of their own types, which the render index would drop.
// HdsiImplicitSurfaceSceneIndex turns each into the mesh the legacy delegate
// makes. Appended for each of the renderer plug-ins, by the display names
// their plugInfo.json gives them.

#include "HdKsRendererNames.h"

#include <pxr/imaging/hd/retainedDataSource.h>
#include <pxr/imaging/hd/sceneIndexPluginRegistry.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/imaging/hdsi/implicitSurfaceSceneIndex.h>

PXR_NAMESPACE_USING_DIRECTIVE

TF_REGISTRY_FUNCTION(HdSceneIndexPlugin) {
    const HdDataSourceBaseHandle toMesh = HdRetainedTypedSampledDataSource<TfToken>::New(
        HdsiImplicitSurfaceSceneIndexTokens->toMesh);
    const HdContainerDataSourceHandle args = HdRetainedContainerDataSource::New(
        HdPrimTypeTokens->sphere, toMesh, HdPrimTypeTokens->cube, toMesh, HdPrimTypeTokens->cone, toMesh,
        HdPrimTypeTokens->cylinder, toMesh, HdPrimTypeTokens->capsule, toMesh, HdPrimTypeTokens->plane, toMesh);
    const auto append = [](const std::string &, const HdSceneIndexBaseRefPtr &input,
                           const HdContainerDataSourceHandle &inputArgs) {
        return HdsiImplicitSurfaceSceneIndex::New(input, inputArgs);
    };
    for (const char *renderer : HdKsRendererDisplayNames)
        HdSceneIndexPluginRegistry::GetInstance().RegisterSceneIndexForRenderer(
            renderer, append, args, 0, HdSceneIndexPluginRegistry::InsertionOrderAtStart);
}
