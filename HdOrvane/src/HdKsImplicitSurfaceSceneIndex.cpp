// Implicit surfaces on Hydra's scene-index path. The delegate renders meshes
// only; UsdImaging's legacy delegate hands Sphere, Cube, Cone, Cylinder,
// Capsule and Plane prims over as meshes itself, while its scene indices
// carry them as prims of their own types, which the render index would drop.
// Three scene indices, appended for each of the renderer plug-ins by the
// display names their plugInfo.json gives them, turn them into meshes:
//  - the first passes everything on but widens a change of a shape's
//    parameters to the mesh made of them (points, normals, topology), which
//    the render index would not count as a change of a mesh: an animated
//    radius moves the mesh from frame to frame as on the legacy path;
//  - the second makes spheres, cylinders, cones and capsules the meshes of
//    their true surfaces (HdKsImplicitShapes.h), whose points follow the
//    parameters' time samples; a parameter authored with another type than
//    the schema's double (HdKsImplicitShapeTypes.h) is drawn at the
//    schema's fallback, with a warning, as UsdImaging's legacy delegate
//    draws it;
//  - HdsiImplicitSurfaceSceneIndex makes cubes and planes the polygons they
//    are.

#include "HdKsForwardingSceneIndex.h"
#include "HdKsImplicitShapeTypes.h"
#include "HdKsImplicitShapes.h"
#include "HdKsRendererNames.h"

#include "Internal/Logger.h"

#include <pxr/imaging/hd/capsuleSchema.h>
#include <pxr/imaging/hd/coneSchema.h>
#include <pxr/imaging/hd/cubeSchema.h>
#include <pxr/imaging/hd/cylinderSchema.h>
#include <pxr/imaging/hd/filteringSceneIndex.h>
#include <pxr/imaging/hd/meshSchema.h>
#include <pxr/imaging/hd/meshTopologySchema.h>
#include <pxr/imaging/hd/overlayContainerDataSource.h>
#include <pxr/imaging/hd/planeSchema.h>
#include <pxr/imaging/hd/primvarSchema.h>
#include <pxr/imaging/hd/primvarsSchema.h>
#include <pxr/imaging/hd/retainedDataSource.h>
#include <pxr/imaging/hd/sceneIndexPluginRegistry.h>
#include <pxr/imaging/hd/sphereSchema.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/imaging/hdsi/implicitSurfaceSceneIndex.h>
#include <pxr/imaging/pxOsd/tokens.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

using HdKsImplicitShapes::Kind;
using HdKsImplicitShapes::Shape;

namespace {

// Passes everything on unchanged but the changes of a shape's parameters,
// which it widens to the mesh made of them.
class ShapeChangesAsMeshChanges : public HdKsForwardingSceneIndex {
public:
    static TfRefPtr<ShapeChangesAsMeshChanges> New(const HdSceneIndexBaseRefPtr &input) {
        return TfCreateRefPtr(new ShapeChangesAsMeshChanges(input));
    }

protected:
    explicit ShapeChangesAsMeshChanges(const HdSceneIndexBaseRefPtr &input) : HdKsForwardingSceneIndex(input) {}

    void _PrimsDirtied(const HdSceneIndexBase &, const HdSceneIndexObserver::DirtiedPrimEntries &entries) override {
        static const HdDataSourceLocatorSet shapes{
            HdSphereSchema::GetDefaultLocator(),   HdCubeSchema::GetDefaultLocator(),
            HdConeSchema::GetDefaultLocator(),     HdCylinderSchema::GetDefaultLocator(),
            HdCapsuleSchema::GetDefaultLocator(),  HdPlaneSchema::GetDefaultLocator(),
            HdDataSourceLocator(HdKsImplicitShapeAuthoredTypes())};
        static const HdDataSourceLocatorSet mesh{HdPrimvarsSchema::GetPointsLocator(),
                                                 HdPrimvarsSchema::GetNormalsLocator(),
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

std::optional<Kind> KindOf(const TfToken &type) {
    if (type == HdPrimTypeTokens->sphere) return Kind::Sphere;
    if (type == HdPrimTypeTokens->cylinder) return Kind::Cylinder;
    if (type == HdPrimTypeTokens->cone) return Kind::Cone;
    if (type == HdPrimTypeTokens->capsule) return Kind::Capsule;
    return std::nullopt;
}

const char *NameOf(Kind kind) {
    switch (kind) {
    case Kind::Sphere: return "sphere";
    case Kind::Cylinder: return "cylinder";
    case Kind::Cone: return "cone";
    case Kind::Capsule: return "capsule";
    }
    return "shape";
}

// Warnings about a prim's parameters, each once for the scene index's life
// (Hydra asks for a prim again and again, from several threads).
class Warnings {
public:
    void Once(const SdfPath &path, const TfToken &attribute, const std::string &what, const std::string &message) {
        {
            std::lock_guard lock(mutex);
            if (!given.emplace(path, attribute, what).second) return;
        }
        orvane::logger::warning("{}", message);
    }

private:
    std::mutex mutex;
    std::set<std::tuple<SdfPath, TfToken, std::string>> given;
};

// The size parameters of one shape prim, as sampled data sources of the
// schema's double (missing where the prim has none, or one of another type),
// with the schema's fallbacks.
class ShapeParameters {
public:
    ShapeParameters(Kind kind, const SdfPath &path, const HdContainerDataSourceHandle &prim,
                    const std::shared_ptr<Warnings> &warnings)
        : kind(kind), path(path), warnings(warnings),
          authoredTypes(prim ? HdContainerDataSource::Cast(prim->Get(HdKsImplicitShapeAuthoredTypes())) : nullptr) {
        HdContainerDataSourceHandle schema;
        HdTokenDataSourceHandle axisSource;
        switch (kind) {
        case Kind::Sphere:
            schema = HdSphereSchema::GetFromParent(prim).GetContainer();
            Read(schema, HdSphereSchemaTokens->radius, 1.0, radius);
            break;
        case Kind::Cylinder:
            schema = HdCylinderSchema::GetFromParent(prim).GetContainer();
            fallbacks = {2.0, 1.0};
            Read(schema, HdCylinderSchemaTokens->height, 2.0, height);
            Read(schema, HdCylinderSchemaTokens->radius, 1.0, radius);
            Read(schema, HdCylinderSchemaTokens->radiusTop, 1.0, top);
            Read(schema, HdCylinderSchemaTokens->radiusBottom, 1.0, bottom);
            axisSource = HdCylinderSchema(schema).GetAxis();
            break;
        case Kind::Cone:
            schema = HdConeSchema::GetFromParent(prim).GetContainer();
            fallbacks = {2.0, 1.0};
            Read(schema, HdConeSchemaTokens->height, 2.0, height);
            Read(schema, HdConeSchemaTokens->radius, 1.0, radius);
            axisSource = HdConeSchema(schema).GetAxis();
            break;
        case Kind::Capsule:
            schema = HdCapsuleSchema::GetFromParent(prim).GetContainer();
            fallbacks = {1.0, 0.5};
            Read(schema, HdCapsuleSchemaTokens->height, 1.0, height);
            Read(schema, HdCapsuleSchemaTokens->radius, 0.5, radius);
            Read(schema, HdCapsuleSchemaTokens->radiusTop, 0.5, top);
            Read(schema, HdCapsuleSchemaTokens->radiusBottom, 0.5, bottom);
            axisSource = HdCapsuleSchema(schema).GetAxis();
            break;
        }
        if (axisSource) axis = AxisOf(axisSource->GetTypedValue(0.0f));
    }

    // The shape at the shutter offset: the two radii of the _1 schemas where
    // the prim has them, else its one radius.
    Shape At(HdSampledDataSource::Time time) const {
        Shape s;
        s.kind = kind;
        s.axis = axis;
        s.height = Value(height, HdCylinderSchemaTokens->height, fallbacks.height, time);
        const double r = Value(radius, HdCylinderSchemaTokens->radius, fallbacks.radius, time);
        s.bottom = bottom ? Value(bottom, HdCylinderSchemaTokens->radiusBottom, fallbacks.radius, time) : r;
        s.top = top ? Value(top, HdCylinderSchemaTokens->radiusTop, fallbacks.radius, time) : r;
        return s;
    }

    bool SampleTimes(HdSampledDataSource::Time start, HdSampledDataSource::Time end,
                     std::vector<HdSampledDataSource::Time> *times) const {
        const HdSampledDataSourceHandle sources[] = {height, radius, top, bottom};
        return HdGetMergedContributingSampleTimesForInterval(std::size(sources), sources, start, end, times);
    }

private:
    void Read(const HdContainerDataSourceHandle &schema, const TfToken &name, double fallback,
              HdDoubleDataSourceHandle &out) {
        const HdDataSourceBaseHandle source = schema ? schema->Get(name) : nullptr;
        if (!source) return;
        // UsdImaging reads a size of another type as a double of 0; its
        // adapter of the authored types says so.
        const HdTypedSampledDataSource<TfToken>::Handle authored =
            authoredTypes ? HdTypedSampledDataSource<TfToken>::Cast(authoredTypes->Get(name)) : nullptr;
        out = authored ? nullptr : HdDoubleDataSource::Cast(source);
        if (out) return;
        const HdSampledDataSourceHandle sampled = HdSampledDataSource::Cast(source);
        const std::string type = authored    ? authored->GetTypedValue(0.0f).GetString()
                                 : sampled ? sampled->GetValue(0.0f).GetTypeName()
                                           : std::string("no value");
        warnings->Once(path, name, type,
                       fmt::format("HdOrvane: {} {}: {} is authored as {} where the schema says double; it is drawn "
                                   "at the schema's fallback, {}",
                                   NameOf(kind), path.GetString(), name.GetString(), type, fallback));
    }

    double Value(const HdDoubleDataSourceHandle &source, const TfToken &name, double fallback,
                 HdSampledDataSource::Time time) const {
        if (!source) return fallback;
        const double value = source->GetTypedValue(time);
        // Beyond what a float holds the mesh would have no surface.
        if (std::isfinite(value) && std::abs(value) < 1e30) return value;
        warnings->Once(path, name, "value",
                       fmt::format("HdOrvane: {} {}: {} is {}; it is drawn at the schema's fallback, {}",
                                   NameOf(kind), path.GetString(), name.GetString(), value, fallback));
        return fallback;
    }

    int AxisOf(const TfToken &token) {
        if (token == "X") return 0;
        if (token == "Y") return 1;
        if (token != "Z")
            warnings->Once(path, HdCylinderSchemaTokens->axis, token.GetString(),
                           fmt::format("HdOrvane: {} {}: axis \"{}\" is not one of the schema's values (X, Y, "
                                       "Z); the schema's fallback, Z, is used",
                                       NameOf(kind), path.GetString(), token.GetString()));
        return 2;
    }

    struct Fallbacks {
        double height = 2.0, radius = 1.0;
    };

    Kind kind;
    SdfPath path;
    std::shared_ptr<Warnings> warnings;
    HdContainerDataSourceHandle authoredTypes; // HdKsImplicitShapeTypes.h
    Fallbacks fallbacks;
    HdDoubleDataSourceHandle height, radius, top, bottom;
    int axis = 2;
};

// The shape's points or normals at each shutter offset.
class ShapeMeshData : public HdVec3fArrayDataSource {
public:
    HD_DECLARE_DATASOURCE(ShapeMeshData);

    VtValue GetValue(Time time) override { return VtValue(GetTypedValue(time)); }
    VtVec3fArray GetTypedValue(Time time) override {
        const Shape shape = parameters->At(time);
        return normals ? HdKsImplicitShapes::NormalsOf(shape) : HdKsImplicitShapes::PointsOf(shape);
    }
    bool GetContributingSampleTimesForInterval(Time start, Time end, std::vector<Time> *times) override {
        return parameters->SampleTimes(start, end, times);
    }

private:
    ShapeMeshData(std::shared_ptr<const ShapeParameters> parameters, bool normals)
        : parameters(std::move(parameters)), normals(normals) {}

    std::shared_ptr<const ShapeParameters> parameters;
    bool normals;
};

// The mesh schema of a kind (its faces are the same whatever the size),
// made once.
HdContainerDataSourceHandle MeshSchemaOf(Kind kind) {
    static const std::vector<HdContainerDataSourceHandle> schemas = [] {
        std::vector<HdContainerDataSourceHandle> all;
        for (Kind k : {Kind::Sphere, Kind::Cylinder, Kind::Cone, Kind::Capsule}) {
            const PxOsdMeshTopology faces = HdKsImplicitShapes::TopologyOf(k);
            all.push_back(
                HdMeshSchema::Builder()
                    .SetTopology(HdMeshTopologySchema::Builder()
                                     .SetFaceVertexCounts(
                                         HdRetainedTypedSampledDataSource<VtIntArray>::New(faces.GetFaceVertexCounts()))
                                     .SetFaceVertexIndices(HdRetainedTypedSampledDataSource<VtIntArray>::New(
                                         faces.GetFaceVertexIndices()))
                                     .SetOrientation(HdMeshTopologySchema::BuildOrientationDataSource(
                                         faces.GetOrientation()))
                                     .Build())
                    .SetSubdivisionScheme(HdRetainedTypedSampledDataSource<TfToken>::New(PxOsdOpenSubdivTokens->none))
                    .Build());
        }
        return all;
    }();
    return schemas[size_t(kind)];
}

HdContainerDataSourceHandle VertexPrimvar(const HdDataSourceBaseHandle &value, const TfToken &role) {
    return HdPrimvarSchema::Builder()
        .SetPrimvarValue(HdSampledDataSource::Cast(value))
        .SetInterpolation(HdPrimvarSchema::BuildInterpolationDataSource(HdPrimvarSchemaTokens->vertex))
        .SetRole(HdPrimvarSchema::BuildRoleDataSource(role))
        .Build();
}

// Spheres, cylinders, cones and capsules as the meshes of their surfaces;
// everything else passes as it comes.
class ImplicitShapesAsMeshes : public HdKsForwardingSceneIndex {
public:
    static TfRefPtr<ImplicitShapesAsMeshes> New(const HdSceneIndexBaseRefPtr &input) {
        return TfCreateRefPtr(new ImplicitShapesAsMeshes(input));
    }

    HdSceneIndexPrim GetPrim(const SdfPath &path) const override {
        HdSceneIndexPrim prim = _GetInputSceneIndex()->GetPrim(path);
        const std::optional<Kind> kind = KindOf(prim.primType);
        if (!kind) return prim;
        const auto parameters = std::make_shared<const ShapeParameters>(*kind, path, prim.dataSource, warnings);
        const HdContainerDataSourceHandle mesh = HdRetainedContainerDataSource::New(
            HdMeshSchema::GetSchemaToken(), MeshSchemaOf(*kind), HdPrimvarsSchema::GetSchemaToken(),
            HdRetainedContainerDataSource::New(
                HdPrimvarsSchemaTokens->points,
                VertexPrimvar(ShapeMeshData::New(parameters, false), HdPrimvarSchemaTokens->point),
                HdPrimvarsSchemaTokens->normals,
                VertexPrimvar(ShapeMeshData::New(parameters, true), HdPrimvarSchemaTokens->normal)));
        return {HdPrimTypeTokens->mesh, prim.dataSource ? HdOverlayContainerDataSource::New(mesh, prim.dataSource)
                                                        : mesh};
    }

protected:
    explicit ImplicitShapesAsMeshes(const HdSceneIndexBaseRefPtr &input) : HdKsForwardingSceneIndex(input) {}

    void _PrimsAdded(const HdSceneIndexBase &, const HdSceneIndexObserver::AddedPrimEntries &entries) override {
        HdSceneIndexObserver::AddedPrimEntries meshes;
        for (const HdSceneIndexObserver::AddedPrimEntry &entry : entries) {
            if (!KindOf(entry.primType)) continue;
            if (meshes.empty()) meshes = entries;
            meshes[size_t(&entry - entries.data())].primType = HdPrimTypeTokens->mesh;
        }
        _SendPrimsAdded(meshes.empty() ? entries : meshes);
    }

private:
    const std::shared_ptr<Warnings> warnings = std::make_shared<Warnings>();
};

} // namespace

TF_REGISTRY_FUNCTION(HdSceneIndexPlugin) {
    const HdDataSourceBaseHandle toMesh = HdRetainedTypedSampledDataSource<TfToken>::New(
        HdsiImplicitSurfaceSceneIndexTokens->toMesh);
    const HdContainerDataSourceHandle args =
        HdRetainedContainerDataSource::New(HdPrimTypeTokens->cube, toMesh, HdPrimTypeTokens->plane, toMesh);
    const auto append = [](const std::string &, const HdSceneIndexBaseRefPtr &input,
                           const HdContainerDataSourceHandle &inputArgs) {
        return HdsiImplicitSurfaceSceneIndex::New(ImplicitShapesAsMeshes::New(ShapeChangesAsMeshChanges::New(input)),
                                                  inputArgs);
    };
    for (const char *renderer : HdKsRendererDisplayNames)
        HdSceneIndexPluginRegistry::GetInstance().RegisterSceneIndexForRenderer(
            renderer, append, args, 0, HdSceneIndexPluginRegistry::InsertionOrderAtStart);
}
