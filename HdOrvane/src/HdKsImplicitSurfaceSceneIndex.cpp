// Implicit surfaces on Hydra's scene-index path. The delegate renders meshes
// only; UsdImaging's legacy delegate hands Sphere, Cube, Cone, Cylinder,
// Capsule and Plane prims over as meshes itself, while its scene indices
// carry them as prims of their own types, which the render index would drop.
// Two scene indices, appended for each of the renderer plug-ins by the
// display names their plugInfo.json gives them, turn them into meshes:
//  - the first passes everything on but widens a change of a shape's
//    parameters to the mesh made of them (points, normals, topology), which
//    the render index would not count as a change of a mesh: an animated
//    radius moves the mesh from frame to frame as on the legacy path;
//  - the second makes every implicit shape the polygon mesh of its surface
//    (HdKsImplicitShapes.h: spheres, cylinders, cones and capsules of their
//    true surfaces, cubes and planes their faces), laid on the shape's axis
//    by the one frame that HdKsImplicitShapes::AxisFrame gives (a plane's
//    width and length as the Plane schema's table puts them), whose points
//    follow the parameters' time samples; a parameter authored with another
//    type than the schema's double (HdKsImplicitShapeTypes.h) is drawn at
//    the schema's fallback, with a warning, as UsdImaging's legacy delegate
//    draws it. (USD's own HdsiImplicitSurfaceSceneIndex is not used: it lays
//    a plane of axis X or Y with width and length swapped, and draws a cube
//    or plane whose size is a float at size 0.)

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
    if (type == HdPrimTypeTokens->cube) return Kind::Cube;
    if (type == HdPrimTypeTokens->plane) return Kind::Plane;
    return std::nullopt;
}

const char *NameOf(Kind kind) {
    switch (kind) {
    case Kind::Sphere: return "sphere";
    case Kind::Cylinder: return "cylinder";
    case Kind::Cone: return "cone";
    case Kind::Capsule: return "capsule";
    case Kind::Cube: return "cube";
    case Kind::Plane: return "plane";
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
            radius = Read(schema, HdSphereSchemaTokens->radius, 1.0);
            break;
        case Kind::Cylinder:
            schema = HdCylinderSchema::GetFromParent(prim).GetContainer();
            height = Read(schema, HdCylinderSchemaTokens->height, 2.0);
            radius = Read(schema, HdCylinderSchemaTokens->radius, 1.0);
            top = Read(schema, HdCylinderSchemaTokens->radiusTop, 1.0);
            bottom = Read(schema, HdCylinderSchemaTokens->radiusBottom, 1.0);
            axisSource = HdCylinderSchema(schema).GetAxis();
            break;
        case Kind::Cone:
            schema = HdConeSchema::GetFromParent(prim).GetContainer();
            height = Read(schema, HdConeSchemaTokens->height, 2.0);
            radius = Read(schema, HdConeSchemaTokens->radius, 1.0);
            axisSource = HdConeSchema(schema).GetAxis();
            break;
        case Kind::Capsule:
            schema = HdCapsuleSchema::GetFromParent(prim).GetContainer();
            height = Read(schema, HdCapsuleSchemaTokens->height, 1.0);
            radius = Read(schema, HdCapsuleSchemaTokens->radius, 0.5);
            top = Read(schema, HdCapsuleSchemaTokens->radiusTop, 0.5);
            bottom = Read(schema, HdCapsuleSchemaTokens->radiusBottom, 0.5);
            axisSource = HdCapsuleSchema(schema).GetAxis();
            break;
        case Kind::Cube:
            schema = HdCubeSchema::GetFromParent(prim).GetContainer();
            size = Read(schema, HdCubeSchemaTokens->size, 2.0);
            break;
        case Kind::Plane:
            schema = HdPlaneSchema::GetFromParent(prim).GetContainer();
            width = Read(schema, HdPlaneSchemaTokens->width, 2.0);
            length = Read(schema, HdPlaneSchemaTokens->length, 2.0);
            axisSource = HdPlaneSchema(schema).GetAxis();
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
        s.height = Value(height, time);
        const double r = Value(radius, time);
        s.bottom = bottom.source ? Value(bottom, time) : r;
        s.top = top.source ? Value(top, time) : r;
        s.size = Value(size, time);
        s.width = Value(width, time);
        s.length = Value(length, time);
        return s;
    }

    bool SampleTimes(HdSampledDataSource::Time start, HdSampledDataSource::Time end,
                     std::vector<HdSampledDataSource::Time> *times) const {
        const HdSampledDataSourceHandle sources[] = {height.source, radius.source, top.source, bottom.source,
                                                     size.source,   width.source,  length.source};
        return HdGetMergedContributingSampleTimesForInterval(std::size(sources), sources, start, end, times);
    }

private:
    // One size: its name, the schema's fallback and the prim's value, where
    // it has one of the schema's type.
    struct Size {
        TfToken name;
        double fallback = 0.0;
        HdDoubleDataSourceHandle source;
    };

    Size Read(const HdContainerDataSourceHandle &schema, const TfToken &name, double fallback) {
        Size read{name, fallback, nullptr};
        const HdDataSourceBaseHandle source = schema ? schema->Get(name) : nullptr;
        if (!source) return read;
        // UsdImaging reads a size of another type as a double of 0; its
        // adapter of the authored types says so.
        const HdTypedSampledDataSource<TfToken>::Handle authored =
            authoredTypes ? HdTypedSampledDataSource<TfToken>::Cast(authoredTypes->Get(name)) : nullptr;
        read.source = authored ? nullptr : HdDoubleDataSource::Cast(source);
        if (read.source) return read;
        const HdSampledDataSourceHandle sampled = HdSampledDataSource::Cast(source);
        const std::string type = authored    ? authored->GetTypedValue(0.0f).GetString()
                                 : sampled ? sampled->GetValue(0.0f).GetTypeName()
                                           : std::string("no value");
        warnings->Once(path, name, type,
                       fmt::format("HdOrvane: {} {}: {} is authored as {} where the schema says double; it is drawn "
                                   "at the schema's fallback, {}",
                                   NameOf(kind), path.GetString(), name.GetString(), type, fallback));
        return read;
    }

    double Value(const Size &of, HdSampledDataSource::Time time) const {
        if (!of.source) return of.fallback;
        const double value = of.source->GetTypedValue(time);
        // Beyond what a float holds the mesh would have no surface.
        if (std::isfinite(value) && std::abs(value) < 1e30) return value;
        warnings->Once(path, of.name, "value",
                       fmt::format("HdOrvane: {} {}: {} is {}; it is drawn at the schema's fallback, {}",
                                   NameOf(kind), path.GetString(), of.name.GetString(), value, of.fallback));
        return of.fallback;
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

    Kind kind;
    SdfPath path;
    std::shared_ptr<Warnings> warnings;
    HdContainerDataSourceHandle authoredTypes; // HdKsImplicitShapeTypes.h
    Size height, radius, top, bottom, size, width, length;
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

// The topology of a kind (its faces are the same whatever the size), made
// once.
HdContainerDataSourceHandle TopologySchemaOf(Kind kind) {
    static const std::vector<HdContainerDataSourceHandle> schemas = [] {
        std::vector<HdContainerDataSourceHandle> all;
        for (size_t k = 0; k < HdKsImplicitShapes::kKindCount; ++k) {
            const PxOsdMeshTopology faces = HdKsImplicitShapes::TopologyOf(Kind(k));
            all.push_back(
                HdMeshTopologySchema::Builder()
                    .SetFaceVertexCounts(HdRetainedTypedSampledDataSource<VtIntArray>::New(faces.GetFaceVertexCounts()))
                    .SetFaceVertexIndices(
                        HdRetainedTypedSampledDataSource<VtIntArray>::New(faces.GetFaceVertexIndices()))
                    .SetOrientation(HdMeshTopologySchema::BuildOrientationDataSource(faces.GetOrientation()))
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
        static const HdTokenDataSourceHandle none =
            HdRetainedTypedSampledDataSource<TfToken>::New(PxOsdOpenSubdivTokens->none);
        const HdContainerDataSourceHandle meshSchema =
            HdMeshSchema::Builder().SetTopology(TopologySchemaOf(*kind)).SetSubdivisionScheme(none).Build();
        TfTokenVector names{HdPrimvarsSchemaTokens->points};
        std::vector<HdDataSourceBaseHandle> primvars{
            VertexPrimvar(ShapeMeshData::New(parameters, false), HdPrimvarSchemaTokens->point)};
        if (HdKsImplicitShapes::HasNormals(*kind)) {
            names.push_back(HdPrimvarsSchemaTokens->normals);
            primvars.push_back(VertexPrimvar(ShapeMeshData::New(parameters, true), HdPrimvarSchemaTokens->normal));
        }
        const HdContainerDataSourceHandle mesh = HdRetainedContainerDataSource::New(
            HdMeshSchema::GetSchemaToken(), meshSchema, HdPrimvarsSchema::GetSchemaToken(),
            HdRetainedContainerDataSource::New(names.size(), names.data(), primvars.data()));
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
    const auto append = [](const std::string &, const HdSceneIndexBaseRefPtr &input,
                           const HdContainerDataSourceHandle &) {
        return ImplicitShapesAsMeshes::New(ShapeChangesAsMeshChanges::New(input));
    };
    for (const char *renderer : HdKsRendererDisplayNames)
        HdSceneIndexPluginRegistry::GetInstance().RegisterSceneIndexForRenderer(
            renderer, append, nullptr, 0, HdSceneIndexPluginRegistry::InsertionOrderAtStart);
}
