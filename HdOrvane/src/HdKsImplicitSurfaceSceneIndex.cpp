// Implicit surfaces on Hydra's scene-index path. The delegate renders meshes
// only; UsdImaging's legacy delegate hands Sphere, Cube, Cone, Cylinder,
// Capsule and Plane prims over as meshes itself, while its scene indices
// carry them as prims of their own types, which the render index would drop.
// HdsiImplicitSurfaceSceneIndex turns each into the mesh the legacy delegate
// makes. It computes the mesh's points from the shape's parameters (a
// sphere's radius, a cube's size, an axis) but passes on their changes as
// they come, which the render index does not count as a change of a mesh:
// the scene index before it adds the mesh's points and topology to every
// change of a shape's parameters, so that an animated radius moves the mesh
// from frame to frame as on the legacy path. Both are appended for each of
// the renderer plug-ins, by the display names their plugInfo.json gives them.

#include "HdKsRendererNames.h"

#include <pxr/imaging/hd/capsuleSchema.h>
#include <pxr/imaging/hd/coneSchema.h>
#include <pxr/imaging/hd/cubeSchema.h>
#include <pxr/imaging/hd/cylinderSchema.h>
#include <pxr/imaging/hd/filteringSceneIndex.h>
#include <pxr/imaging/hd/meshSchema.h>
#include <pxr/imaging/hd/planeSchema.h>
#include <pxr/imaging/hd/primvarsSchema.h>
#include <pxr/imaging/hd/retainedDataSource.h>
#include <pxr/imaging/hd/sceneIndexPluginRegistry.h>
#include <pxr/imaging/hd/sphereSchema.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/imaging/hdsi/implicitSurfaceSceneIndex.h>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Passes everything on unchanged but the changes of a shape's parameters,
// which it widens to the mesh made of them.
class ShapeChangesAsMeshChanges : public HdSingleInputFilteringSceneIndexBase {
public:
    static TfRefPtr<ShapeChangesAsMeshChanges> New(const HdSceneIndexBaseRefPtr &input) {
        return TfCreateRefPtr(new ShapeChangesAsMeshChanges(input));
    }
    HdSceneIndexPrim GetPrim(const SdfPath &path) const override { return _GetInputSceneIndex()->GetPrim(path); }
    SdfPathVector GetChildPrimPaths(const SdfPath &path) const override {
        return _GetInputSceneIndex()->GetChildPrimPaths(path);
    }

protected:
    explicit ShapeChangesAsMeshChanges(const HdSceneIndexBaseRefPtr &input)
        : HdSingleInputFilteringSceneIndexBase(input) {}

    void _PrimsAdded(const HdSceneIndexBase &, const HdSceneIndexObserver::AddedPrimEntries &entries) override {
        _SendPrimsAdded(entries);
    }
    void _PrimsRemoved(const HdSceneIndexBase &, const HdSceneIndexObserver::RemovedPrimEntries &entries) override {
        _SendPrimsRemoved(entries);
    }
    void _PrimsDirtied(const HdSceneIndexBase &, const HdSceneIndexObserver::DirtiedPrimEntries &entries) override {
        static const HdDataSourceLocatorSet shapes{
            HdSphereSchema::GetDefaultLocator(),   HdCubeSchema::GetDefaultLocator(),
            HdConeSchema::GetDefaultLocator(),     HdCylinderSchema::GetDefaultLocator(),
            HdCapsuleSchema::GetDefaultLocator(),  HdPlaneSchema::GetDefaultLocator()};
        static const HdDataSourceLocatorSet mesh{HdPrimvarsSchema::GetPointsLocator(),
                                                 HdMeshSchema::GetDefaultLocator()};
        HdSceneIndexObserver::DirtiedPrimEntries widened;
        for (const HdSceneIndexObserver::DirtiedPrimEntry &entry : entries) {
            if (!entry.dirtyLocators.Intersects(shapes)) continue;
            if (widened.empty()) widened = entries;
            widened[size_t(&entry - entries.data())].dirtyLocators.insert(mesh);
        }
        _SendPrimsDirtied(widened.empty() ? entries : widened);
    }
};

} // namespace

TF_REGISTRY_FUNCTION(HdSceneIndexPlugin) {
    const HdDataSourceBaseHandle toMesh = HdRetainedTypedSampledDataSource<TfToken>::New(
        HdsiImplicitSurfaceSceneIndexTokens->toMesh);
    const HdContainerDataSourceHandle args = HdRetainedContainerDataSource::New(
        HdPrimTypeTokens->sphere, toMesh, HdPrimTypeTokens->cube, toMesh, HdPrimTypeTokens->cone, toMesh,
        HdPrimTypeTokens->cylinder, toMesh, HdPrimTypeTokens->capsule, toMesh, HdPrimTypeTokens->plane, toMesh);
    const auto append = [](const std::string &, const HdSceneIndexBaseRefPtr &input,
                           const HdContainerDataSourceHandle &inputArgs) {
        return HdsiImplicitSurfaceSceneIndex::New(ShapeChangesAsMeshChanges::New(input), inputArgs);
    };
    for (const char *renderer : HdKsRendererDisplayNames)
        HdSceneIndexPluginRegistry::GetInstance().RegisterSceneIndexForRenderer(
            renderer, append, args, 0, HdSceneIndexPluginRegistry::InsertionOrderAtStart);
}
