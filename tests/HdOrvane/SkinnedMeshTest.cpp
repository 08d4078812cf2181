// Skinned meshes (UsdSkel) posed as USD poses them, on both of UsdImaging's
// paths: the points the delegate hands the core, in the world, are the
// points USD's own skinning bakes into a copy of the same stage
// (UsdSkelBakeSkinning) at every frame, within float rounding. The arm has
// two joints, a shoulder and an elbow one unit along +X, and its animation
// bends the elbow 90 degrees about Z from frame 1 to frame 10; the SkelRoot
// (moving from z = -3 to -4 over those frames), the skeleton, the mesh and
// the mesh's bind transform each move it, so that every space between the
// skeleton's and the world's shows. Its normals, on both paths: authored ones
// (per point or per face corner) are posed as USD's skinning bakes them, a
// polygonal mesh without them has its posed faces' own normals, and a
// subdivision surface its limit surface's (no "normal" primvar); and a
// skinned cylinder's posed normals shade it smooth under a distant light,
// to the cosine at each point of it.

#include "Support/Concat.h"
#include "Support/HydraSession.h"
#include "Support/PreviewStages.h"

#include "Internal/Support/TempFolder.h"
#include "Scene/Mesh.h"

#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdSkel/bakeSkinning.h>
#include <pxr/usd/usdUtils/usdzPackage.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::test {
namespace {

using compute::float4;

const char *const kMesh = "/Arm/Skin";

struct ArmCase {
    const char *name;
    const char *skinningMethod; // "classicLinear" or "dualQuaternion"
    bool blendShape;            // a shape that lifts the hand, weighted 0 to 1 over the frames
    const char *normals;        // the authored normals' interpolation ("vertex", "faceVarying"), or none
    bool rigid;                 // the whole mesh follows the elbow, named in a joint order of its own
    const char *scheme = "none"; // subdivisionScheme
};

const ArmCase kCases[] = {
    {"Linear", "classicLinear", false, nullptr, false},
    {"DualQuaternionWithShapeAndNormals", "dualQuaternion", true, "faceVarying", false},
    {"RigidInItsOwnJointOrder", "classicLinear", false, nullptr, true},
};

// The normals each path hands over: authored ones of either interpolation,
// none, and a subdivision surface with and without them.
const ArmCase kNormalCases[] = {
    {"PointNormalsWithShape", "classicLinear", true, "vertex", false},
    {"CornerNormalsDualQuaternion", "dualQuaternion", false, "faceVarying", false},
    {"PointNormalsRigid", "classicLinear", false, "vertex", true},
    {"NoNormalsFaceted", "classicLinear", false, nullptr, false},
    {"CatmullClarkWithNormals", "classicLinear", false, "vertex", false, "catmullClark"},
    {"CatmullClarkWithoutNormals", "dualQuaternion", false, nullptr, false, "catmullClark"},
};

// A strip of quads from the shoulder (x = 0) to the hand (x = 2) in the
// mesh's space, its points at x = 0, 0.5, ..., 2: those before the elbow
// follow the shoulder, those after it the elbow, the ones at it both by
// half.
std::string ArmStage(const ArmCase &c) {
    std::string points, indices, weights, counts, corners, normals, pointNormals;
    const int columns = 5;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < columns; ++i) {
            const double x = 0.5 * i;
            const char *sep = points.empty() ? "" : ", ";
            points += Concat(sep, "(", std::to_string(x), ", ", row ? "-0.4" : "-0.6", ", 0)");
            pointNormals += Concat(sep, row ? "(0, 0.6, 0.8)" : "(0.6, 0, 0.8)");
            const double elbow = x < 1 ? 0.0 : x > 1 ? 1.0 : 0.5;
            indices += std::string(sep) + "0, 1";
            weights += Concat(sep, std::to_string(1 - elbow), ", ", std::to_string(elbow));
        }
    for (int i = 0; i + 1 < columns; ++i) {
        const char *sep = counts.empty() ? "" : ", ";
        counts += std::string(sep) + "4";
        corners += sep + std::to_string(i) + ", " + std::to_string(i + 1) + ", " + std::to_string(columns + i + 1) +
                   ", " + std::to_string(columns + i);
        // Tilted, so that a rotation about Z moves them.
        normals += std::string(sep) + "(0.6, 0, 0.8), (0.6, 0, 0.8), (0, 0.6, 0.8), (0, 0.6, 0.8)";
    }
    std::string mesh = R"(
    def Mesh "Skin" (
        prepend apiSchemas = ["SkelBindingAPI"]
    )
    {
        double3 xformOp:translate = (0, 0.5, 0)
        uniform token[] xformOpOrder = ["xformOp:translate"]
        uniform token subdivisionScheme = ")" + std::string(c.scheme) + R"("
        matrix4d primvars:skel:geomBindTransform = ((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0.5, 0, 1))
        uniform token primvars:skel:skinningMethod = ")" + std::string(c.skinningMethod) + R"("
        int[] faceVertexCounts = [)" + counts + R"(]
        int[] faceVertexIndices = [)" + corners + R"(]
        point3f[] points = [)" + points + R"(]
        int[] primvars:skel:jointIndices = [)" + indices + R"(] (
            interpolation = "vertex"
            elementSize = 2
        )
        float[] primvars:skel:jointWeights = [)" + weights + R"(] (
            interpolation = "vertex"
            elementSize = 2
        )
)";
    if (c.rigid)
        mesh = mesh.substr(0, mesh.find("        int[] primvars:skel:jointIndices")) + R"(        uniform token[] skel:joints = ["shoulder/elbow"]
        int[] primvars:skel:jointIndices = [0] (
            interpolation = "constant"
        )
        float[] primvars:skel:jointWeights = [1] (
            interpolation = "constant"
        )
)";
    if (c.normals)
        mesh += "        normal3f[] normals = [" + (std::string(c.normals) == "vertex" ? pointNormals : normals) +
                "] (\n            interpolation = \"" + c.normals + "\"\n        )\n";
    if (c.blendShape)
        mesh += R"(        uniform token[] skel:blendShapes = ["lift"]
        rel skel:blendShapeTargets = [</Arm/Skin/lift>]

        def BlendShape "lift"
        {
            uniform vector3f[] offsets = [(0, 0.3, 0.1), (0, 0.3, 0.1)]
            uniform int[] pointIndices = [4, 9]
        }
)";
    mesh += "    }\n";
    std::string animation = R"(
    def SkelAnimation "Anim"
    {
        uniform token[] joints = ["shoulder", "shoulder/elbow"]
        float3[] translations = [(0, 0, 0), (1, 0, 0)]
        half3[] scales = [(1, 1, 1), (1, 1, 1)]
        quatf[] rotations.timeSamples = {
            1: [(1, 0, 0, 0), (1, 0, 0, 0)],
            10: [(1, 0, 0, 0), (0.70710677, 0, 0, 0.70710677)],
        }
)";
    if (c.blendShape)
        animation += R"(        uniform token[] blendShapes = ["lift"]
        float[] blendShapeWeights.timeSamples = {
            1: [0],
            10: [1],
        }
)";
    animation += "    }\n";
    return R"(#usda 1.0
(
    startTimeCode = 1
    endTimeCode = 10
    upAxis = "Y"
)

def SkelRoot "Arm" (
    prepend apiSchemas = ["SkelBindingAPI"]
)
{
    double3 xformOp:translate.timeSamples = {
        1: (0, 0, -3),
        10: (0, 0, -4),
    }
    uniform token[] xformOpOrder = ["xformOp:translate"]
    rel skel:skeleton = </Arm/Skel>
    rel skel:animationSource = </Arm/Anim>

    def Skeleton "Skel"
    {
        double3 xformOp:translate = (0, 0.25, 0)
        uniform token[] xformOpOrder = ["xformOp:translate"]
        uniform token[] joints = ["shoulder", "shoulder/elbow"]
        uniform matrix4d[] bindTransforms = [((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1)), ((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (1, 0, 0, 1))]
        uniform matrix4d[] restTransforms = [((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1)), ((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (1, 0, 0, 1))]
    }
)" + animation + mesh + "}\n";
}

// A mesh's pose: its points in the world, its normals at each face corner
// in the world (the delegate's meshes move only by translations, so their
// normals are the same in their own space; USD bakes a rigidly bound mesh's
// turn into its transform).
struct Pose {
    std::vector<GfVec3d> points, normals;
};

// The pose USD's own skinning bakes into the stage at `time`; the normals
// of a polygonal mesh without authored ones are its posed faces' own.
Pose BakedPose(const UsdStageRefPtr &stage, double time) {
    const UsdGeomMesh mesh(stage->GetPrimAtPath(SdfPath(kMesh)));
    Pose pose;
    VtVec3fArray points, normals;
    VtIntArray counts, corners;
    EXPECT_TRUE(mesh.GetPointsAttr().Get(&points, time));
    mesh.GetFaceVertexCountsAttr().Get(&counts);
    mesh.GetFaceVertexIndicesAttr().Get(&corners);
    const GfMatrix4d world = mesh.ComputeLocalToWorldTransform(time);
    for (const GfVec3f &p : points) pose.points.push_back(world.Transform(GfVec3d(p)));
    if (mesh.GetNormalsAttr().Get(&normals, time)) {
        const bool perPoint = mesh.GetNormalsInterpolation() == UsdGeomTokens->vertex;
        const GfMatrix3d toWorld = world.ExtractRotationMatrix().GetInverse().GetTranspose();
        for (size_t i = 0; i < corners.size(); ++i)
            pose.normals.push_back((GfVec3d(normals[perPoint ? size_t(corners[i]) : i]) * toWorld).GetNormalized());
        return pose;
    }
    size_t corner = 0;
    for (const int count : counts) {
        GfVec3d sum(0.0);
        const GfVec3d origin = pose.points[size_t(corners[corner])];
        for (int k = 1; k + 1 < count; ++k)
            sum += GfCross(pose.points[size_t(corners[corner + k])] - origin,
                           pose.points[size_t(corners[corner + k + 1])] - origin);
        pose.normals.insert(pose.normals.end(), size_t(count), sum.GetNormalized());
        corner += size_t(count);
    }
    return pose;
}

// The stage, its skinning baked into it by USD (into its points at every
// frame of its range: between frames the baked points interpolate
// linearly, as skinning does not).
UsdStageRefPtr Baked(const UsdStageRefPtr &stage) {
    EXPECT_TRUE(UsdSkelBakeSkinning(stage->Traverse()));
    return stage;
}

// The pose the delegate handed the core.
Pose CorePose(HydraSession &session) {
    const std::shared_ptr<Mesh> mesh = session.CoreScene().GetMesh(kMesh);
    Pose pose;
    if (!mesh || mesh->motionTransforms.empty()) return pose;
    const TransformMatrix &world = mesh->motionTransforms.begin()->second;
    for (const compute::float3 &v : mesh->vertices) {
        const compute::float3 p = world.TransformPoint(v);
        pose.points.push_back(GfVec3d(p.x, p.y, p.z));
    }
    // Each face corner's normal, whatever the primvar's interpolation and
    // indices.
    const auto normals = mesh->primvars.find("normal");
    if (normals == mesh->primvars.end()) return pose;
    const Primvar &primvar = normals->second;
    const bool perPoint = primvar.varyingType == PrimvarVaryingType::PerVertex;
    if (!perPoint && primvar.varyingType != PrimvarVaryingType::FaceVarying) return pose;
    for (size_t i = 0; i < mesh->faceVertexIndices.size(); ++i) {
        const size_t element =
            perPoint ? mesh->faceVertexIndices[i] : primvar.indices.empty() ? i : size_t(primvar.indices[i]);
        if (element >= primvar.numElements) return Pose{pose.points, {}};
        const compute::float3 &n = primvar.Elements<compute::float3>()[element];
        pose.normals.push_back(GfVec3d(n.x, n.y, n.z));
    }
    return pose;
}

double LargestMiss(const std::vector<GfVec3d> &a, const std::vector<GfVec3d> &b) {
    if (a.size() != b.size()) return INFINITY;
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, (a[i] - b[i]).GetLength());
    return worst;
}

class SkinnedMesh : public HydraPopulationTest {};

// Frames in the order a sequence renders them, and back: each is posed at
// its own time.
TEST_P(SkinnedMesh, PointsAreUsdsBakedSkinningAtEveryFrame) {
    for (const ArmCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string usda = ArmStage(c);
        const UsdStageRefPtr baked = Baked(StageFromText(usda));
        HydraSession session(StageFromText(usda), GetParam());
        for (const double frame : {1.0, 4.0, 7.0, 10.0, 1.0}) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            session.client.SetTime(UsdTimeCode(frame));
            session.Sync();
            const Pose expected = BakedPose(baked, frame), posed = CorePose(session);
            ASSERT_EQ(posed.points.size(), 10u);
            EXPECT_LT(LargestMiss(posed.points, expected.points), 1e-5);
        }
        // The skinning's own primvars are not the mesh's.
        const std::shared_ptr<Mesh> mesh = session.CoreScene().GetMesh(kMesh);
        for (const auto &[name, primvar] : mesh->primvars) EXPECT_NE(name.rfind("skel:", 0), 0u) << name;
    }
}

// An edit of the animation reaches the render: the elbow bent the other way
// at frame 10 poses as USD bakes the edited stage. On the scene-index path
// at the next sync; UsdImaging's legacy delegate does not watch the
// animation prim and poses anew at the next frame it renders.
TEST_P(SkinnedMesh, AnEditedAnimationPosesAnew) {
    const std::string usda = ArmStage(kCases[0]);
    HydraSession session(StageFromText(usda), GetParam());
    session.client.SetTime(UsdTimeCode(10.0));
    session.Sync();
    const auto bendBack = [](const UsdStageRefPtr &stage) {
        const UsdAttribute rotations = stage->GetPrimAtPath(SdfPath("/Arm/Anim")).GetAttribute(TfToken("rotations"));
        ASSERT_TRUE(rotations.Set(VtQuatfArray{GfQuatf(1, 0, 0, 0), GfQuatf(0.70710677f, 0, 0, -0.70710677f)}, 10.0));
    };
    bendBack(session.Stage());
    session.Sync();
    if (GetParam() == usd::Population::LegacyDelegate) {
        session.client.SetTime(UsdTimeCode(9.0));
        session.Sync();
        session.client.SetTime(UsdTimeCode(10.0));
        session.Sync();
    }
    const UsdStageRefPtr edited = StageFromText(usda);
    bendBack(edited);
    EXPECT_LT(LargestMiss(CorePose(session).points, BakedPose(Baked(edited), 10.0).points), 1e-5);
}

// The closed form of the bent arm, apart from USD's own skinning: at frame
// 10 the hand's lower corner, (2, -0.6) in the mesh and (2, -0.1) in the
// skeleton, is turned 90 degrees about the elbow at (1, 0): to (1.1, 1),
// then moved with the skeleton 0.25 up +Y and with the SkelRoot 4 down -Z.
TEST_P(SkinnedMesh, TheElbowBendsNinetyDegrees) {
    HydraSession session(StageFromText(ArmStage(kCases[0])), GetParam());
    session.client.SetTime(UsdTimeCode(10.0));
    session.Sync();
    const Pose posed = CorePose(session);
    ASSERT_EQ(posed.points.size(), 10u);
    EXPECT_LT((posed.points[4] - GfVec3d(1.1, 1.25, -4.0)).GetLength(), 1e-5) << posed.points[4];
    // The shoulder's half stays: the first corner at (0, 0.15, -4).
    EXPECT_LT((posed.points[0] - GfVec3d(0.0, 0.15, -4.0)).GetLength(), 1e-5) << posed.points[0];
}

// A SkelRoot's own visibility hides what it holds.
TEST_P(SkinnedMesh, AnInvisibleSkelRootHidesItsMeshes) {
    std::string usda = ArmStage(kCases[0]);
    usda.replace(usda.find("    rel skel:skeleton"), 0, "    token visibility = \"invisible\"\n");
    HydraSession session(StageFromText(usda), GetParam());
    session.client.SetTime(UsdTimeCode(10.0));
    session.Sync();
    const std::shared_ptr<Mesh> mesh = session.CoreScene().GetMesh(kMesh);
    EXPECT_TRUE(!mesh || !mesh->visible);
}

// The same arm packaged in a .usdz by USD's own package writer poses alike.
TEST_P(SkinnedMesh, AnArmInAUsdzPackagePoses) {
    const TempFolder folder;
    const std::string usda = ArmStage(kCases[0]);
    const std::string layer = folder.Write("arm.usda", usda), package = folder.Path("arm.usdz");
    ASSERT_TRUE(UsdUtilsCreateNewUsdzPackage(SdfAssetPath(layer), package));
    const UsdStageRefPtr stage = UsdStage::Open(package);
    ASSERT_TRUE(stage);
    HydraSession session(stage, GetParam());
    session.client.SetTime(UsdTimeCode(10.0));
    session.Sync();
    EXPECT_LT(LargestMiss(CorePose(session).points, BakedPose(Baked(StageFromText(usda)), 10.0).points), 1e-5);
}

// Each path hands the core the normals USD defines for the posed mesh at
// every frame, in the order a sequence renders them: authored ones posed as
// UsdSkelBakeSkinning poses them, the posed faces' own for a polygonal mesh
// without them, none for a subdivision surface (the core derives its limit
// surface's).
TEST_P(SkinnedMesh, NormalsAreUsdsBakedSkinningOrTheFacesOwn) {
    for (const ArmCase &c : kNormalCases) {
        SCOPED_TRACE(c.name);
        const std::string usda = ArmStage(c);
        const UsdStageRefPtr baked = Baked(StageFromText(usda));
        HydraSession session(StageFromText(usda), GetParam());
        for (const double frame : {1.0, 10.0, 4.0}) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            session.client.SetTime(UsdTimeCode(frame));
            session.Sync();
            const Pose posed = CorePose(session);
            ASSERT_EQ(posed.points.size(), 10u);
            if (std::string(c.scheme) != "none") {
                EXPECT_EQ(session.CoreScene().GetMesh(kMesh)->primvars.count("normal"), 0u);
                continue;
            }
            const Pose expected = BakedPose(baked, frame);
            ASSERT_EQ(expected.normals.size(), 16u);
            const double miss = LargestMiss(posed.normals, expected.normals);
            std::printf("statistic: %s frame %g: largest normal miss %.2e (bound 1e-5)\n", c.name, frame, miss);
            EXPECT_LT(miss, 1e-5);
        }
    }
}

// A cylinder of radius 1 about the x axis, 16 faces about it, its authored
// normals per point the radial ones, bound whole to one joint that turns
// 90 degrees about z from frame 1 to frame 10 (so that at frame 10 it
// stands along y), of a white lambert surface of albedo 0.5, under a
// distant light of irradiance pi from L = (0.5, 0, 1) / |.|, seen along -z
// by an orthographic camera over 2.4 x 2.4 units.
std::string CylinderStage(const GfVec3d &light) {
    constexpr int kAround = 16;
    std::ostringstream points, normals, counts, corners;
    for (int ring = 0; ring < 2; ++ring)
        for (int k = 0; k < kAround; ++k) {
            const double a = 2.0 * M_PI * k / kAround;
            const char *sep = ring + k ? ", " : "";
            points << sep << "(" << (ring ? 1.5 : -1.5) << ", " << std::cos(a) << ", " << std::sin(a) << ")";
            normals << sep << "(0, " << std::cos(a) << ", " << std::sin(a) << ")";
        }
    for (int k = 0; k < kAround; ++k) {
        const char *sep = k ? ", " : "";
        const int next = (k + 1) % kAround;
        counts << sep << 4;
        corners << sep << k << ", " << next << ", " << kAround + next << ", " << kAround + k;
    }
    const GfVec3d lx = GfCross(GfVec3d(0, 1, 0), light).GetNormalized(), ly = GfCross(light, lx);
    std::ostringstream stage;
    stage << R"(#usda 1.0
(
    startTimeCode = 1
    endTimeCode = 10
    upAxis = "Y"
)
def Xform "World"
{
def SkelRoot "Limb" (
    prepend apiSchemas = ["SkelBindingAPI"]
)
{
    rel skel:skeleton = </World/Limb/Skel>
    rel skel:animationSource = </World/Limb/Anim>
    def Skeleton "Skel"
    {
        uniform token[] joints = ["limb"]
        uniform matrix4d[] bindTransforms = [((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1))]
        uniform matrix4d[] restTransforms = [((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1))]
    }
    def SkelAnimation "Anim"
    {
        uniform token[] joints = ["limb"]
        float3[] translations = [(0, 0, 0)]
        half3[] scales = [(1, 1, 1)]
        quatf[] rotations.timeSamples = {
            1: [(1, 0, 0, 0)],
            10: [(0.70710677, 0, 0, 0.70710677)],
        }
    }
    def Mesh "Skin" (
        prepend apiSchemas = ["SkelBindingAPI", "MaterialBindingAPI"]
    )
    {
        uniform token subdivisionScheme = "none"
        int[] faceVertexCounts = [)"
          << counts.str() << R"(]
        int[] faceVertexIndices = [)"
          << corners.str() << R"(]
        point3f[] points = [)"
          << points.str() << R"(]
        normal3f[] normals = [)"
          << normals.str() << R"(] (
            interpolation = "vertex"
        )
        int[] primvars:skel:jointIndices = [0] (
            interpolation = "constant"
        )
        float[] primvars:skel:jointWeights = [1] (
            interpolation = "constant"
        )
        rel material:binding = </World/white>
    }
}
)" << preview::Material("white", preview::Lambert("        color3f inputs:diffuseColor = (0.5, 0.5, 0.5)\n"))
          << "def DistantLight \"sun\"\n{\n    float inputs:angle = 0\n    float inputs:intensity = " << M_PI
          << "\n    matrix4d xformOp:transform = ((" << lx[0] << ", " << lx[1] << ", " << lx[2] << ", 0), (" << ly[0]
          << ", " << ly[1] << ", " << ly[2] << ", 0), (" << light[0] << ", " << light[1] << ", " << light[2]
          << ", 0), (0, 0, 0, 1))\n    uniform token[] xformOpOrder = [\"xformOp:transform\"]\n}\n"
          << "def Camera \"camera\"\n{\n    token projection = \"orthographic\"\n"
          << "    float horizontalAperture = 24\n    float verticalAperture = 24\n"
          << "    float2 clippingRange = (1, 100)\n    double3 xformOp:translate = (0, 0, 10)\n"
          << "    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n}\n";
    return stage.str();
}

// At frame 10 the film's column at x sees the cylinder's 16-sided surface,
// whose corners stand at (-cos a, sin a) in the plane y = 0, at the point p
// between two of them; its smooth normal, the two corners' radial normals
// interpolated, is p / |p|, and the pixel reads 0.5 x pi x (n . L) / pi. Each
// column's mean within 0.8 of the axis (where every point of it faces the
// camera and the light) is the mean of that over the column's width within
// 1 % of the albedo.
TEST_P(SkinnedMesh, APosedCylinderShadesSmoothToItsCosine) {
    constexpr int kSize = 32, kSamples = 16, kAround = 16;
    constexpr double kWidth = 2.4, kAlbedo = 0.5;
    const GfVec3d light = GfVec3d(0.5, 0, 1).GetNormalized();
    HydraSession session(StageFromText(CylinderStage(light)), GetParam());
    session.client.SetTime(UsdTimeCode(10.0));
    UseRenderSettings(session, kSamples);
    const std::vector<float4> pixels = session.Render(kSize, kSize);
    ASSERT_EQ(pixels.size(), size_t(kSize * kSize));
    const auto expected = [&](double x) {
        for (int k = 0; k < kAround / 2; ++k) {
            const double a0 = 2.0 * M_PI * k / kAround, a1 = 2.0 * M_PI * (k + 1) / kAround;
            const double x0 = -std::cos(a0), x1 = -std::cos(a1);
            if (x < x0 || x > x1) continue;
            const double t = (x - x0) / (x1 - x0), z = std::sin(a0) + t * (std::sin(a1) - std::sin(a0));
            return kAlbedo * std::max(0.0, (x * light[0] + z * light[2]) / std::sqrt(x * x + z * z));
        }
        return 0.0;
    };
    const double pixel = kWidth / kSize;
    double worst = 0.0;
    int checked = 0;
    for (int column = 0; column < kSize; ++column) {
        const double centre = (column + 0.5) * pixel - kWidth / 2;
        if (std::abs(centre) + pixel / 2 > 0.8) continue;
        double want = 0.0, read = 0.0;
        for (int i = 0; i < 16; ++i) want += expected(centre + ((i + 0.5) / 16 - 0.5) * pixel) / 16;
        for (int row = 0; row < kSize; ++row) {
            const float4 &v = pixels[size_t(row) * kSize + size_t(column)];
            read += (v.x + v.y + v.z) / 3.0 / kSize;
        }
        ++checked;
        worst = std::max(worst, std::abs(read - want));
        EXPECT_NEAR(read, want, 0.01 * kAlbedo) << "column " << column << " at x = " << centre;
    }
    EXPECT_GE(checked, 20);
    std::printf("statistic: largest column miss %.4f of the albedo (bound 0.01) over %d columns\n", worst / kAlbedo,
                checked);
}

INSTANTIATE_TEST_SUITE_P(Population, SkinnedMesh,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
