// USD's implicit shapes (Sphere, Cube, Cylinder, Cone, Capsule, Plane;
// Cylinder_1 and Capsule_1 of two radii) render at their true size and
// smooth, through real UsdImaging and the delegate. Checked against the
// schemas' definitions: every vertex of the mesh the renderer gets lies on
// the shape's surface with that surface's normal; each shape along each axis
// covers the pixels of its exact perspective silhouette (the convex hull of
// its rims' and tangent circles' projections) within 0.5 %; every shape on
// every axis shows the outline (box, area, centroid) of USD's own mesh
// generator's points on that axis, on both of UsdImaging's paths; a white
// sphere under a distant light reads albedo x E x cos(theta) / pi at the
// pixels computed from the sphere itself; a size authored with another type
// than the schema's double is drawn at the schema's fallback, with a warning
// naming prim and attribute.

#include "Support/CoverageStages.h"
#include "Support/HydraSession.h"
#include "Support/PathBudget.h"
#include "Support/PreviewStages.h"
#include "Support/SaidOnce.h"

#include "Internal/Support/LogCapture.h"
#include "Scene/Mesh.h"
#include "Scene/Primvar.h"
#include "Scene/Support/SurfaceMeasures.h"

#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/range3d.h>
#include <pxr/imaging/geomUtil/capsuleMeshGenerator.h>
#include <pxr/imaging/geomUtil/coneMeshGenerator.h>
#include <pxr/imaging/geomUtil/cuboidMeshGenerator.h>
#include <pxr/imaging/geomUtil/cylinderMeshGenerator.h>
#include <pxr/imaging/geomUtil/planeMeshGenerator.h>
#include <pxr/imaging/geomUtil/sphereMeshGenerator.h>
#include <pxr/usd/usdGeom/boundable.h>
#include <pxr/usd/usdGeom/xformable.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using compute::float3;
using compute::float4;

class ImplicitShape : public HydraPopulationTest {};

enum class Kind { Sphere, Cylinder, Cone, Capsule };

// A shape as its schema defines it: `bottom` is the radius of a sphere or a
// cone and the radius toward -axis of a cylinder or capsule, `top` the one
// toward +axis; `height` the spine's length (a capsule's without its half
// spheres); `axis` 0, 1, 2 for X, Y, Z; centred on `centre`.
struct ShapeCase {
    std::string name;
    Kind kind;
    int axis;
    double bottom, top, height;
    std::string attributes; // as authored
    Vec3d centre{0, 0, 0};
};

std::string PrimText(const ShapeCase &c) {
    static const char *types[] = {"Sphere", "Cylinder", "Cone", "Capsule"};
    std::string type = types[int(c.kind)];
    if (c.kind == Kind::Cylinder && c.top != c.bottom) type = "Cylinder_1";
    std::ostringstream out;
    out << "def " << type << " \"" << c.name << "\"\n{\n" << c.attributes;
    if (c.kind != Kind::Sphere) out << "    uniform token axis = \"" << "XYZ"[c.axis] << "\"\n";
    out << "    double3 xformOp:translate = (" << c.centre.x << ", " << c.centre.y << ", " << c.centre.z
        << ")\n    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
    return out.str();
}

// The cases the schemas' fallbacks give, along each axis, and two of sizes
// of their own.
std::vector<ShapeCase> Shapes() {
    std::vector<ShapeCase> cases{{"sphere", Kind::Sphere, 2, 1.0, 1.0, 0.0, ""}};
    const char *axes = "xyz";
    for (int axis = 0; axis < 3; ++axis) {
        const std::string a(1, axes[axis]);
        cases.push_back({"cylinder_" + a, Kind::Cylinder, axis, 1.0, 1.0, 2.0, ""});
        cases.push_back({"cone_" + a, Kind::Cone, axis, 1.0, 1.0, 2.0, ""});
        cases.push_back({"capsule_" + a, Kind::Capsule, axis, 0.5, 0.5, 1.0, ""});
    }
    cases.push_back({"frustum", Kind::Cylinder, 0, 0.9, 0.4, 1.5,
                     "    double radiusBottom = 0.9\n    double radiusTop = 0.4\n    double height = 1.5\n"});
    cases.push_back({"long_capsule", Kind::Capsule, 1, 0.4, 0.4, 1.6, "    double radius = 0.4\n    double height = 1.6\n"});
    return cases;
}

Vec3d Axis(int axis) { return {axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0}; }
Vec3d Scaled(const Vec3d &a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3d Sum(const Vec3d &a, const Vec3d &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3d Minus(const Vec3d &a, const Vec3d &b) { return a - b; }
Vec3d Unit(const Vec3d &a) { return Scaled(a, 1.0 / Length(a)); }

// How far the point p (in the shape's own frame) with normal n is from the
// shape's surface, and how far n is from the surface's normal there (the
// larger of the two). A point on a rim may belong to either of its faces;
// its normal says which.
double SurfaceMiss(const ShapeCase &c, const Vec3d &p, const Vec3d &n) {
    const Vec3d a = Axis(c.axis);
    const double z = Dot(p, a);
    const Vec3d radial = Minus(p, Scaled(a, z));
    const double rho = Length(radial);
    const Vec3d out = rho > 1e-9 ? Scaled(radial, 1.0 / rho) : Vec3d{0, 0, 0};
    const auto normalMiss = [&](const Vec3d &expected) { return Length(Minus(n, expected)); };
    switch (c.kind) {
    case Kind::Sphere: return std::max(std::abs(Length(p) - c.bottom), normalMiss(Scaled(p, 1.0 / c.bottom)));
    case Kind::Capsule: {
        const double h = c.height / 2;
        if (std::abs(z) <= h && normalMiss(out) < 1e-3) return std::abs(rho - c.bottom);
        const Vec3d centre = Scaled(a, z > 0 ? h : -h);
        const Vec3d d = Minus(p, centre);
        return std::max(std::abs(Length(d) - c.bottom), normalMiss(Scaled(d, 1.0 / c.bottom)));
    }
    case Kind::Cylinder:
    case Kind::Cone: {
        const double h = c.height / 2, top = c.kind == Kind::Cone ? 0.0 : c.top;
        // A cap: the plane z = -h (and z = h for a cylinder) inside its rim.
        for (const double side : {-1.0, 1.0})
            if (normalMiss(Scaled(a, side)) < 1e-3 && (side < 0 || c.kind == Kind::Cylinder))
                return std::max(std::abs(z - side * h), std::max(0.0, rho - (side < 0 ? c.bottom : top)));
        // The side: radius from bottom to top along z; its normal leans
        // toward the narrow end by the slope. The apex of a cone has no
        // radial direction: there the normal's lean alone is checked.
        const double slope = (c.bottom - top) / c.height;
        const double radius = c.bottom + (top - c.bottom) * (z + h) / c.height;
        const double lean = slope / std::sqrt(1 + slope * slope);
        if (rho < 1e-6) return std::max(std::abs(rho - radius), std::abs(Dot(n, a) - lean));
        return std::max(std::abs(rho - radius), normalMiss(Unit(Sum(out, Scaled(a, slope)))));
    }
    }
    return 1.0;
}

TEST_P(ImplicitShape, EveryVertexLiesOnTheSurfaceWithTheSurfacesNormal) {
    std::string prims;
    const std::vector<ShapeCase> cases = Shapes();
    for (const ShapeCase &c : cases) prims += PrimText(c);
    HydraSession session(StageFromText(preview::Stage(prims)), GetParam());
    session.Sync();
    for (const ShapeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Mesh> mesh = session.CoreScene().GetMesh("/World/" + c.name);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->subdivisionScheme, 0) << "polygons";
        EXPECT_EQ(mesh->subdivisionLevel, 0) << "never refined";
        EXPECT_GE(mesh->faceVertexCounts.size(), 64u * 2u);
        ASSERT_EQ(mesh->primvars.count("normal"), 1u);
        const Primvar &normals = mesh->primvars.at("normal");
        ASSERT_EQ(normals.varyingType, PrimvarVaryingType::PerVertex);
        ASSERT_EQ(normals.numElements, mesh->vertices.size());
        double worst = 0.0;
        for (size_t i = 0; i < mesh->vertices.size(); ++i) {
            const float3 &p = mesh->vertices[i], &n = normals.Elements<float3>()[i];
            worst = std::max(worst, SurfaceMiss(c, {p.x, p.y, p.z}, {n.x, n.y, n.z}));
        }
        EXPECT_LT(worst, 1e-5);
        // Every face turns outward, as its points wind (right-handed): the
        // face's cross product agrees with its corners' normals.
        size_t corner = 0, inward = 0;
        for (const uint32_t count : mesh->faceVertexCounts) {
            const uint32_t *f = &mesh->faceVertexIndices[corner];
            const float3 e = compute::cross(mesh->vertices[f[1]] - mesh->vertices[f[0]],
                                            mesh->vertices[f[count - 1]] - mesh->vertices[f[0]]);
            if (compute::dot(e, normals.Elements<float3>()[f[0]]) < 0.0f) ++inward;
            corner += count;
        }
        EXPECT_EQ(inward, 0u);
        EXPECT_FALSE(mesh->leftHanded);
    }
}

using Point2 = std::array<double, 2>;

// The convex hull of points in the plane, counter-clockwise.
std::vector<Point2> ConvexHull(std::vector<Point2> points) {
    std::sort(points.begin(), points.end());
    const auto turn = [](const Point2 &o, const Point2 &a, const Point2 &b) {
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
    };
    std::vector<Point2> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && turn(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k > 0 ? k - 1 : 0); // the last repeats the first
    return hull;
}

// A polygon's area, centroid and perimeter (its corners in order).
struct PolygonMoments {
    double area = 0, cx = 0, cy = 0, perimeter = 0;
};
PolygonMoments MomentsOf(const std::vector<Point2> &polygon) {
    PolygonMoments m;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point2 &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
        const double cross = a[0] * b[1] - b[0] * a[1];
        m.area += cross / 2;
        m.cx += (a[0] + b[0]) * cross / 6;
        m.cy += (a[1] + b[1]) * cross / 6;
        m.perimeter += std::hypot(b[0] - a[0], b[1] - a[1]);
    }
    if (m.area != 0.0) m.cx /= m.area, m.cy /= m.area;
    m.area = std::abs(m.area);
    return m;
}

double HullArea(std::vector<Point2> points) { return MomentsOf(ConvexHull(std::move(points))).area; }

// The exact area a shape covers on the plane z = 0, seen from (0, 0,
// `distance`): every shape here is convex, the convex hull of its rims (a
// cylinder's two, a cone's base and apex) or of spheres (a capsule's two, a
// sphere's one), and a sphere's outline is its circle of tangents from the
// eye. Each circle is taken at 4096 points (the hull's shortfall is 4e-7).
double SilhouetteArea(const ShapeCase &c, double distance) {
    const Vec3d eye{0, 0, distance}, a = Axis(c.axis);
    std::vector<Point2> points;
    const auto project = [&](const Vec3d &p) {
        const double s = distance / (distance - p.z);
        points.push_back({p.x * s, p.y * s});
    };
    const auto circle = [&](const Vec3d &centre, const Vec3d &normal, double radius) {
        const Vec3d u = Unit(Cross(normal, std::abs(normal.x) < 0.9 ? Vec3d{1, 0, 0} : Vec3d{0, 1, 0}));
        const Vec3d v = Cross(normal, u);
        for (int i = 0; i < 4096; ++i) {
            const double t = 2 * M_PI * i / 4096;
            project(Sum(centre, Sum(Scaled(u, radius * std::cos(t)), Scaled(v, radius * std::sin(t)))));
        }
    };
    const auto sphere = [&](const Vec3d &centre, double radius) {
        const Vec3d toEye = Minus(eye, centre);
        const double d = Length(toEye);
        const Vec3d w = Scaled(toEye, 1.0 / d);
        circle(Sum(centre, Scaled(w, radius * radius / d)), w, radius * std::sqrt(1 - radius * radius / (d * d)));
    };
    const double h = c.height / 2;
    switch (c.kind) {
    case Kind::Sphere: sphere(c.centre, c.bottom); break;
    case Kind::Capsule:
        sphere(Sum(c.centre, Scaled(a, -h)), c.bottom);
        sphere(Sum(c.centre, Scaled(a, h)), c.top);
        break;
    case Kind::Cylinder:
        circle(Sum(c.centre, Scaled(a, -h)), a, c.bottom);
        circle(Sum(c.centre, Scaled(a, h)), a, c.top);
        break;
    case Kind::Cone:
        circle(Sum(c.centre, Scaled(a, -h)), a, c.bottom);
        project(Sum(c.centre, Scaled(a, h)));
        break;
    }
    return HullArea(points);
}

TEST_P(ImplicitShape, EachShapeAlongEachAxisCoversItsTrueSilhouette) {
    // The shapes in cells of 3 x 3 units, six to a row, seen from far along
    // +z: 32 pixels per unit on the plane z = 0. The albedo buffer reads the
    // surface's albedo times each pixel's covered share, so a cell's sum
    // over a covered pixel's value is the area covered, in pixels.
    constexpr double distance = 100.0, cell = 3.0;
    constexpr int columns = 6, rows = 2, perUnit = 32;
    std::vector<ShapeCase> cases = Shapes();
    ASSERT_LE(cases.size(), size_t(columns * rows));
    std::string prims;
    for (size_t i = 0; i < cases.size(); ++i) {
        cases[i].centre = {(int(i % columns) - (columns - 1) / 2.0) * cell, (int(i / columns) - (rows - 1) / 2.0) * cell,
                           0.0};
        prims += PrimText(cases[i]);
    }
    const double width = columns * cell, height = rows * cell;
    std::ostringstream camera;
    camera << "def Camera \"camera\"\n{\n    float focalLength = " << 10 * distance
           << "\n    float horizontalAperture = " << 10 * width << "\n    float verticalAperture = " << 10 * height
           << "\n    float2 clippingRange = (1, 1000)\n    double3 xformOp:translate = (0, 0, " << distance
           << ")\n    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
    HydraSession session(StageFromText("#usda 1.0\n(\n    upAxis = \"Y\"\n)\ndef Xform \"World\"\n{\n" + prims +
                                       camera.str() + "}\n"),
                         GetParam());
    UseRenderSettings(session, 16);
    const int w = int(width * perUnit), h = int(height * perUnit);
    const std::vector<float4> pixels = session.Render(uint32_t(w), uint32_t(h), "albedo");
    ASSERT_EQ(pixels.size(), size_t(w) * size_t(h));

    // A covered pixel's value: the mean over the sphere's inner disc.
    double inner = 0.0;
    int innerCount = 0;
    std::vector<double> sums(cases.size(), 0.0);
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column) {
            const double x = (column + 0.5) / perUnit - width / 2, y = (row + 0.5) / perUnit - height / 2;
            const double value = pixels[size_t(row) * size_t(w) + size_t(column)].x;
            const int cx = std::min(columns - 1, int((x + width / 2) / cell)),
                      cy = std::min(rows - 1, int((y + height / 2) / cell));
            const size_t i = size_t(cy * columns + cx);
            if (i < cases.size()) sums[i] += value;
            const Vec3d &c = cases[0].centre;
            if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) < 0.5) inner += value, ++innerCount;
        }
    ASSERT_GT(innerCount, 100);
    inner /= innerCount;
    ASSERT_GT(inner, 0.0);
    for (size_t i = 0; i < cases.size(); ++i) {
        const double covered = sums[i] / inner / (perUnit * perUnit);
        const double exact = SilhouetteArea(cases[i], distance);
        EXPECT_NEAR(covered, exact, 0.005 * exact) << cases[i].name << ": " << covered << " of " << exact;
    }
}

TEST_P(ImplicitShape, AWhiteSphereUnderADistantLightReadsItsCosine) {
    // A sphere of radius 1 of a lambert surface of albedo 0.5, lit by a
    // distant light of irradiance pi (angle 0) from L, seen from far along
    // +z: the pixel whose ray meets the sphere at normal n reads
    // 0.5 x pi x max(0, n . L) / pi (nothing else is in the scene to light
    // the sphere).
    constexpr double distance = 100.0, width = 2.4, albedo = 0.5;
    constexpr int size = 96, kSamples = 64;
    const Vec3d light = Unit({0.4, 0.5, 1.0});
    // The light's frame: its -z (the way it shines) is -L.
    const Vec3d lx = Unit(Cross({0, 1, 0}, light)), ly = Cross(light, lx);
    std::ostringstream stage;
    stage << "#usda 1.0\n(\n    upAxis = \"Y\"\n)\ndef Xform \"World\"\n{\n"
          << "def Sphere \"ball\" (\n    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)\n{\n"
          << "    rel material:binding = </World/white>\n}\n"
          << preview::Material("white", preview::Lambert("        color3f inputs:diffuseColor = (0.5, 0.5, 0.5)\n"))
          << "def DistantLight \"sun\"\n{\n    float inputs:angle = 0\n    float inputs:intensity = " << M_PI
          << "\n    matrix4d xformOp:transform = ((" << lx.x << ", " << lx.y << ", " << lx.z << ", 0), (" << ly.x
          << ", " << ly.y << ", " << ly.z << ", 0), (" << light.x << ", " << light.y << ", " << light.z
          << ", 0), (0, 0, 0, 1))\n    uniform token[] xformOpOrder = [\"xformOp:transform\"]\n}\n"
          << "def Camera \"camera\"\n{\n    float focalLength = " << 10 * distance
          << "\n    float horizontalAperture = " << 10 * width << "\n    float verticalAperture = " << 10 * width
          << "\n    float2 clippingRange = (1, 1000)\n    double3 xformOp:translate = (0, 0, " << distance
          << ")\n    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n}\n";
    HydraSession session(StageFromText(stage.str()), GetParam());
    UseRenderSettings(session, kSamples);
    const std::vector<float4> pixels = session.Render(size, size);
    ASSERT_EQ(pixels.size(), size_t(size * size));
    const double pixel = width / size;
    // The value at (x, y) of the film: the ray from the eye through (x, y, 0)
    // meets the sphere first at p, whose normal is p.
    const auto expected = [&](double x, double y) {
        const Vec3d eye{0, 0, distance}, d = Unit({x, y, -distance});
        const double b = Dot(eye, d), disc = b * b - (Dot(eye, eye) - 1.0);
        const Vec3d p = Sum(eye, Scaled(d, -b - std::sqrt(disc)));
        return albedo * std::max(0.0, Dot(p, light));
    };
    // Each pixel inside 0.85 of the radius reads the box filter's mean of
    // that over the pixel (8 x 8 points of it), within 5 of its standard
    // errors (the spread of the value over the pixel over the root of the
    // sample count) and 0.8 % of the brightest value, and the misses' root
    // mean square is within 0.2 % of it (0.08 % here; the faces' own normals
    // give 1.2 %, and 1,700 of the 3,600 pixels beyond their bound). Pixels
    // by the shadow's edge (n . L below 0.05 somewhere in them) are left
    // out: there a flat face turns from the light up to 2.8 degrees before
    // the sphere does.
    int checked = 0, off = 0;
    double worst = 0.0, squares = 0.0;
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column) {
            const double px = (column + 0.5) * pixel - width / 2, py = (row + 0.5) * pixel - width / 2;
            if (px * px + py * py > 0.85 * 0.85) continue;
            double sum = 0.0, sum2 = 0.0, lowest = albedo;
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i) {
                    const double v = expected(px + ((i + 0.5) / 8 - 0.5) * pixel, py + ((j + 0.5) / 8 - 0.5) * pixel);
                    sum += v;
                    sum2 += v * v;
                    lowest = std::min(lowest, v);
                }
            const double want = sum / 64, spread = std::sqrt(std::max(0.0, sum2 / 64 - want * want));
            if (lowest < 0.05 * albedo) continue;
            const float4 &v = pixels[size_t(row) * size + size_t(column)];
            const double miss = std::abs((v.x + v.y + v.z) / 3.0 - want);
            const double bound = 5.0 * spread / std::sqrt(double(DividedSamples(kSamples))) + 0.008 * albedo;
            ++checked;
            squares += miss * miss;
            worst = std::max(worst, miss / bound);
            if (miss > bound && ++off <= 5)
                ADD_FAILURE() << "pixel (" << column << ", " << row << ") reads " << want + miss << " or "
                              << want - miss << " for " << want << " (bound " << bound << ")";
        }
    EXPECT_GT(checked, 2000);
    EXPECT_EQ(off, 0) << "of " << checked << " pixels; the worst is off by " << worst << " of its bound";
    EXPECT_LT(std::sqrt(squares / checked), 0.002 * albedo * NoiseWidening(kSamples)) << "the misses' root mean square";
}

TEST_P(ImplicitShape, ASizeOfAnotherTypeIsDrawnAtTheSchemasFallbackWithAWarning) {
    // The schemas give every size as a double; UsdImaging's legacy delegate
    // draws a prim whose size is authored as a float at the schema's
    // fallback, as USD's own tests expect.
    const std::string prims = "def Sphere \"ball\"\n{\n    float radius = 3\n}\n"
                              "def Cylinder \"can\"\n{\n    float height = 5\n    double radius = 0.5\n}\n"
                              "def Cube \"box\"\n{\n    float size = 3\n}\n"
                              "def Plane \"sheet\"\n{\n    float width = 3\n    double length = 1\n}\n";
    LogCapture log;
    HydraSession session(StageFromText(preview::Stage(prims)), GetParam());
    session.Sync();
    const auto extent = [&](const char *path, int axis) {
        const std::shared_ptr<Mesh> mesh = session.CoreScene().GetMesh(path);
        float largest = -1.0f;
        if (mesh)
            for (const float3 &v : mesh->vertices) largest = std::max(largest, std::abs(v[axis]));
        return largest;
    };
    EXPECT_NEAR(extent("/World/ball", 0), 1.0f, 1e-6f) << "the schema's radius";
    EXPECT_NEAR(extent("/World/can", 2), 1.0f, 1e-6f) << "half the schema's height";
    EXPECT_NEAR(extent("/World/can", 0), 0.5f, 1e-6f) << "its own radius";
    EXPECT_NEAR(extent("/World/box", 0), 1.0f, 1e-6f) << "half the schema's size";
    EXPECT_NEAR(extent("/World/sheet", 0), 1.0f, 1e-6f) << "half the schema's width";
    EXPECT_NEAR(extent("/World/sheet", 1), 0.5f, 1e-6f) << "half its own length";
    session.Tracker().MarkRprimDirty(PXR_NS::SdfPath("/World/ball"), PXR_NS::HdChangeTracker::AllDirty);
    session.Sync();
    const std::string text = log.Text();
    for (const char *warning : {"sphere /World/ball: radius is authored as float where the schema says double; "
                                "it is drawn at the schema's fallback, 1",
                                "cylinder /World/can: height is authored as float where the schema says double; "
                                "it is drawn at the schema's fallback, 2",
                                "cube /World/box: size is authored as float where the schema says double; it is "
                                "drawn at the schema's fallback, 2",
                                "plane /World/sheet: width is authored as float where the schema says double; it is "
                                "drawn at the schema's fallback, 2"}) {
        EXPECT_TRUE(SaidOnce(text, warning));
    }
}

// Every implicit shape on every axis against USD's mesh generators
// (geomUtil), through the coverage camera (CoverageStages.h: 64 x 64 pixels,
// 16 a unit at z = -1, where every shape is centred): a flat colour of no
// green over a white dome, each pixel's covered share read from the green.
// The reference is the generator's mesh (256 segments around, finer than the
// renderer's), laid on the schema's axis as the Plane schema's table of
// width and length says, each shape's extent checked against USD's own
// (UsdGeomBoundable::ComputeExtentFromPlugins), placed by USD's
// ComputeLocalToWorldTransform and projected: every shape is convex, so its
// outline is the convex hull of its projected points. A plane is turned to
// face the camera, its width along the film's x: 3 x 1 reads 48 x 16 pixels.
class ImplicitShapeOutline : public HydraPopulationTest {};

struct OutlineCase {
    std::string type; // the schema's prim type
    char axis;        // 'X', 'Y' or 'Z'; 0 for the sphere and the cube
    std::vector<std::pair<std::string, double>> sizes; // authored as doubles
    std::string turn; // an xformOp after the translate ("rotateY = -90")
    std::string name() const {
        return type + (axis ? std::string("_") + axis : std::string()) + (turn.empty() ? "" : " turned " + turn);
    }
    double Size(const std::string &attribute) const {
        for (const auto &[name, value] : sizes)
            if (name == attribute) return value;
        ADD_FAILURE() << type << " has no " << attribute;
        return 0.0;
    }
};

std::vector<OutlineCase> OutlineCases() {
    std::vector<OutlineCase> cases{{"Cube", 0, {{"size", 1.5}}, ""}, {"Sphere", 0, {{"radius", 1.1}}, ""}};
    // The turns that face each plane's normal to the camera (+z), its width
    // along x.
    const char *facing[] = {"rotateY = -90", "rotateX = 90", ""};
    for (int a = 0; a < 3; ++a) {
        const char axis = "XYZ"[a];
        cases.push_back({"Cylinder", axis, {{"radius", 0.5}, {"height", 2.0}}, ""});
        cases.push_back({"Cone", axis, {{"radius", 0.6}, {"height", 2.0}}, ""});
        cases.push_back({"Capsule", axis, {{"radius", 0.4}, {"height", 1.6}}, ""});
        cases.push_back({"Cylinder_1", axis, {{"radiusBottom", 0.7}, {"radiusTop", 0.3}, {"height", 2.0}}, ""});
        cases.push_back({"Capsule_1", axis, {{"radiusBottom", 0.6}, {"radiusTop", 0.25}, {"height", 1.4}}, ""});
        cases.push_back({"Plane", axis, {{"width", 3.0}, {"length", 1.0}}, facing[a]});
    }
    // Seen from behind: a plane is double-sided unless authored otherwise.
    cases.push_back({"Plane", 'Z', {{"width", 3.0}, {"length", 1.0}}, "rotateX = 180"});
    return cases;
}

std::string OutlineStage(const OutlineCase &c) {
    std::string prim = "def " + c.type + " \"shape\"\n{\n";
    for (const auto &[name, value] : c.sizes) prim += "    double " + name + " = " + preview::Num(value) + "\n";
    if (c.axis) prim += std::string("    uniform token axis = \"") + c.axis + "\"\n";
    prim += "    color3f[] primvars:displayColor = [(0.8, 0, 0)]\n    double3 xformOp:translate = (0, 0, -1)\n";
    std::string order = "\"xformOp:translate\"";
    if (!c.turn.empty()) {
        const std::string op = c.turn.substr(0, c.turn.find(' '));
        prim += "    double xformOp:" + c.turn + "\n";
        order += ", \"xformOp:" + op + "\"";
    }
    prim += "    uniform token[] xformOpOrder = [" + order + "]\n}\n";
    return preview::Stage(preview::Dome() + prim);
}

// The world axes (0, 1, 2 for x, y, z) of a shape's own, the generators' x,
// y and z, on each schema axis: the Plane schema's table (axis X: width
// along z, length along y; Y: width along x, length along z; Z: x and y)
// with the axis itself for z, the spine of the round shapes and the plane's
// normal (a round shape's outline does not depend on which way its x and y
// go).
constexpr int kOwnAxes[3][3] = {{2, 1, 0}, {0, 2, 1}, {0, 1, 2}};

// The generator's points of the case's shape, on its axis.
PXR_NS::VtVec3dArray GeneratorPoints(const OutlineCase &c) {
    using namespace PXR_NS;
    const int a = c.axis ? c.axis - 'X' : 2;
    GfMatrix4d frame(0.0);
    for (int own = 0; own < 3; ++own) frame[own][kOwnAxes[a][own]] = 1.0;
    frame[3][3] = 1.0;
    constexpr size_t radial = 256, axial = 128, capAxial = 64;
    VtVec3dArray points;
    const auto generate = [&](size_t count, const auto &write) {
        points.resize(count);
        write(points.data());
    };
    if (c.type == "Cube") {
        const double s = c.Size("size");
        generate(GeomUtilCuboidMeshGenerator::ComputeNumPoints(),
                 [&](GfVec3d *out) { GeomUtilCuboidMeshGenerator::GeneratePoints(out, s, s, s); });
    } else if (c.type == "Sphere") {
        generate(GeomUtilSphereMeshGenerator::ComputeNumPoints(radial, axial), [&](GfVec3d *out) {
            GeomUtilSphereMeshGenerator::GeneratePoints(out, radial, axial, c.Size("radius"));
        });
    } else if (c.type == "Cylinder" || c.type == "Cylinder_1") {
        const bool two = c.type == "Cylinder_1";
        generate(GeomUtilCylinderMeshGenerator::ComputeNumPoints(radial), [&](GfVec3d *out) {
            GeomUtilCylinderMeshGenerator::GeneratePoints(out, radial, c.Size(two ? "radiusBottom" : "radius"),
                                                          c.Size(two ? "radiusTop" : "radius"), c.Size("height"),
                                                          &frame);
        });
    } else if (c.type == "Cone") {
        generate(GeomUtilConeMeshGenerator::ComputeNumPoints(radial), [&](GfVec3d *out) {
            GeomUtilConeMeshGenerator::GeneratePoints(out, radial, c.Size("radius"), c.Size("height"), &frame);
        });
    } else if (c.type == "Capsule" || c.type == "Capsule_1") {
        const bool two = c.type == "Capsule_1";
        generate(GeomUtilCapsuleMeshGenerator::ComputeNumPoints(radial, capAxial), [&](GfVec3d *out) {
            GeomUtilCapsuleMeshGenerator::GeneratePoints(out, radial, capAxial,
                                                         c.Size(two ? "radiusBottom" : "radius"),
                                                         c.Size(two ? "radiusTop" : "radius"), c.Size("height"),
                                                         &frame);
        });
    } else if (c.type == "Plane") {
        generate(GeomUtilPlaneMeshGenerator::ComputeNumPoints(), [&](GfVec3d *out) {
            GeomUtilPlaneMeshGenerator::GeneratePoints(out, c.Size("width"), c.Size("length"), &frame);
        });
    } else {
        ADD_FAILURE() << "no generator for " << c.type;
    }
    return points;
}

// What an outline shows on the film, in pixels: its area, centroid and the
// columns [x0, x1) and rows [y0, y1) it touches.
struct Outline {
    double area = 0, cx = 0, cy = 0;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

Outline RenderedOutline(const std::vector<double> &coverage) {
    Outline o{0, 0, 0, coverage::kSize, 0, coverage::kSize, 0};
    for (int py = 0; py < coverage::kSize; ++py)
        for (int px = 0; px < coverage::kSize; ++px) {
            const double c = coverage[size_t(py) * coverage::kSize + px];
            o.area += c;
            o.cx += c * (px + 0.5);
            o.cy += c * (py + 0.5);
            if (c <= 0.0) continue;
            o.x0 = std::min(o.x0, px);
            o.x1 = std::max(o.x1, px + 1);
            o.y0 = std::min(o.y0, py);
            o.y1 = std::max(o.y1, py + 1);
        }
    if (o.area > 0.0) o.cx /= o.area, o.cy /= o.area;
    return o;
}

// The outline of a convex polygon on the film.
Outline PolygonOutline(const std::vector<Point2> &polygon, double *perimeter) {
    const PolygonMoments m = MomentsOf(polygon);
    *perimeter = m.perimeter;
    Outline o{m.area, m.cx, m.cy, coverage::kSize, 0, coverage::kSize, 0};
    for (const Point2 &p : polygon) {
        o.x0 = std::min(o.x0, int(std::floor(p[0])));
        o.x1 = std::max(o.x1, int(std::ceil(p[0])));
        o.y0 = std::min(o.y0, int(std::floor(p[1])));
        o.y1 = std::max(o.y1, int(std::ceil(p[1])));
    }
    return o;
}

TEST_P(ImplicitShapeOutline, EachShapeOnEachAxisShowsTheOutlineOfUsdsMesh) {
    constexpr int kExponent = 4; // 16 samples a pixel
    for (const OutlineCase &c : OutlineCases()) {
        SCOPED_TRACE(c.name());
        const std::string text = OutlineStage(c);
        const PXR_NS::UsdStageRefPtr stage = StageFromText(text);
        const PXR_NS::UsdPrim prim = stage->GetPrimAtPath(PXR_NS::SdfPath("/World/shape"));
        ASSERT_TRUE(prim);
        const PXR_NS::VtVec3dArray points = GeneratorPoints(c);
        ASSERT_FALSE(points.empty());

        // The reference's extent is USD's own: every generator reaches its
        // shape's extent, except Capsule_1 of two radii, whose caps meet the
        // sloped side tangentially (as its schema says) and so reach beyond
        // the larger radius and the spine's half height plus it, which is
        // all USD's extent function for it allows.
        PXR_NS::VtVec3fArray extent;
        ASSERT_TRUE(PXR_NS::UsdGeomBoundable::ComputeExtentFromPlugins(PXR_NS::UsdGeomBoundable(prim),
                                                                       PXR_NS::UsdTimeCode::Default(), &extent));
        PXR_NS::GfRange3d box;
        for (const PXR_NS::GfVec3d &p : points) box.UnionWith(p);
        if (c.type != "Capsule_1")
            for (int a = 0; a < 3; ++a) {
                EXPECT_NEAR(box.GetMin()[a], extent[0][a], 1e-5) << "axis " << a;
                EXPECT_NEAR(box.GetMax()[a], extent[1][a], 1e-5) << "axis " << a;
            }

        const PXR_NS::GfMatrix4d toWorld =
            PXR_NS::UsdGeomXformable(prim).ComputeLocalToWorldTransform(PXR_NS::UsdTimeCode::Default());
        std::vector<Point2> film;
        for (const PXR_NS::GfVec3d &p : points) {
            const PXR_NS::GfVec2d q = coverage::Project(toWorld.Transform(p));
            film.push_back({q[0], q[1]});
        }
        double perimeter = 0.0;
        const Outline expected = PolygonOutline(ConvexHull(film), &perimeter);

        const Outline seen =
            RenderedOutline(coverage::RenderedCoverage(coverage::Render(text, GetParam(), kExponent)));
        std::printf("statistic: %s %s: %d x %d pixels at [%d, %d) x [%d, %d) of %d x %d at [%d, %d) x [%d, %d); "
                    "area %.2f of %.2f; centroid (%.3f, %.3f) of (%.3f, %.3f)\n",
                    c.name().c_str(), PopulationName({GetParam(), 0}).c_str(), seen.x1 - seen.x0, seen.y1 - seen.y0,
                    seen.x0, seen.x1, seen.y0, seen.y1, expected.x1 - expected.x0, expected.y1 - expected.y0,
                    expected.x0, expected.x1, expected.y0, expected.y1, seen.area, expected.area, seen.cx, seen.cy,
                    expected.cx, expected.cy);
        // The legacy delegate hands curved shapes over as UsdImaging's
        // coarse cages, whose refined surface lies inside the true one (a
        // sphere's covers 85 % of its area); their outlines are checked
        // against the generator's as a bound. Cubes and planes are exact on
        // both paths.
        const bool cage = GetParam() == usd::Population::LegacyDelegate && c.type != "Cube" && c.type != "Plane";
        if (cage) {
            EXPECT_GE(seen.x0, expected.x0 - 1);
            EXPECT_LE(seen.x1, expected.x1 + 1);
            EXPECT_GE(seen.y0, expected.y0 - 1);
            EXPECT_LE(seen.y1, expected.y1 + 1);
            EXPECT_GE(seen.x1 - seen.x0, 0.8 * (expected.x1 - expected.x0)) << "the outline's width";
            EXPECT_GE(seen.y1 - seen.y0, 0.8 * (expected.y1 - expected.y0)) << "the outline's height";
            EXPECT_GE(seen.area, 0.75 * expected.area);
            EXPECT_LE(seen.area, 1.01 * expected.area);
            EXPECT_NEAR(seen.cx, expected.cx, 0.5);
            EXPECT_NEAR(seen.cy, expected.cy, 0.5);
            continue;
        }
        // Each edge of the outline's box within a pixel (a curved extremity
        // may touch a pixel too little for any sample to land on it); the
        // area within 0.5 % (the renderer's 64 segments around give 0.16 %
        // less) and four standard errors of the edge pixels' coverage
        // (each at most 1/4 over the sample count); the centroid within a
        // tenth of a pixel.
        EXPECT_NEAR(seen.x0, expected.x0, 1);
        EXPECT_NEAR(seen.x1, expected.x1, 1);
        EXPECT_NEAR(seen.y0, expected.y0, 1);
        EXPECT_NEAR(seen.y1, expected.y1, 1);
        const double error = std::sqrt(perimeter / (4.0 * (1 << kExponent)));
        EXPECT_NEAR(seen.area, expected.area, 0.005 * expected.area + 4.0 * error);
        EXPECT_NEAR(seen.cx, expected.cx, 0.1);
        EXPECT_NEAR(seen.cy, expected.cy, 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(Population, ImplicitShape, ::testing::Values(usd::Population::SceneIndices),
                         PopulationName);
INSTANTIATE_TEST_SUITE_P(Population, ImplicitShapeOutline,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
