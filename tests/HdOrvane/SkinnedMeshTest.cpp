// Skinned meshes (UsdSkel) posed as USD poses them, on both of UsdImaging's
// paths: the points the delegate hands the core, in the world, are the
// points USD's own skinning bakes into a copy of the same stage
// (UsdSkelBakeSkinning) at every frame, within float rounding. The arm has
// two joints, a shoulder and an elbow one unit along +X, and its animation
// bends the elbow 90 degrees about Z from frame 1 to frame 10; the SkelRoot
// (moving from z = -3 to -4 over those frames), the skeleton, the mesh and
// the mesh's bind transform each move it, so that every space between the
// skeleton's and the world's shows.

#include "Support/HydraSession.h"

#include "Internal/Support/TempFolder.h"
#include "Scene/Mesh.h"

#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdSkel/bakeSkinning.h>
#include <pxr/usd/usdUtils/usdzPackage.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::test {
namespace {

const char *const kMesh = "/Arm/Skin";

struct ArmCase {
    const char *name;
    const char *skinningMethod; // "classicLinear" or "dualQuaternion"
    bool blendShape;            // a shape that lifts the hand, weighted 0 to 1 over the frames
    bool normals;               // face-corner normals authored
    bool rigid;                 // the whole mesh follows the elbow, named in a joint order of its own
};

const ArmCase kCases[] = {
    {"Linear", "classicLinear", false, false, false},
    {"DualQuaternionWithShapeAndNormals", "dualQuaternion", true, true, false},
    {"RigidInItsOwnJointOrder", "classicLinear", false, false, true},
};

// A strip of quads from the shoulder (x = 0) to the hand (x = 2) in the
// mesh's space, its points at x = 0, 0.5, ..., 2: those before the elbow
// follow the shoulder, those after it the elbow, the ones at it both by
// half.
std::string ArmStage(const ArmCase &c) {
    std::string points, indices, weights, counts, corners, normals;
    const int columns = 5;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < columns; ++i) {
            const double x = 0.5 * i;
            const char *sep = points.empty() ? "" : ", ";
            points += sep + std::string("(") + std::to_string(x) + ", " + (row ? "-0.4" : "-0.6") + ", 0)";
            const double elbow = x < 1 ? 0.0 : x > 1 ? 1.0 : 0.5;
            indices += std::string(sep) + "0, 1";
            weights += sep + std::to_string(1 - elbow) + ", " + std::to_string(elbow);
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
        uniform token subdivisionScheme = "none"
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
    if (c.normals) mesh += "        normal3f[] normals = [" + normals + "] (\n            interpolation = \"faceVarying\"\n        )\n";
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

// A mesh's pose: its points in the world, its normals (the stage moves
// only by translations, so its normals are the same in every space).
struct Pose {
    std::vector<GfVec3d> points, normals;
};

// The pose USD's own skinning bakes into the stage at `time`.
Pose BakedPose(const UsdStageRefPtr &stage, double time) {
    const UsdGeomMesh mesh(stage->GetPrimAtPath(SdfPath(kMesh)));
    Pose pose;
    VtVec3fArray points, normals;
    EXPECT_TRUE(mesh.GetPointsAttr().Get(&points, time));
    const GfMatrix4d world = mesh.ComputeLocalToWorldTransform(time);
    for (const GfVec3f &p : points) pose.points.push_back(world.Transform(GfVec3d(p)));
    if (mesh.GetNormalsAttr().Get(&normals, time))
        for (const GfVec3f &n : normals) pose.normals.push_back(GfVec3d(n));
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
    const auto normals = mesh->primvars.find("normal");
    if (normals != mesh->primvars.end() && normals->second.varyingType == PrimvarVaryingType::FaceVarying)
        for (uint32_t i = 0; i < normals->second.numElements; ++i) {
            const compute::float3 &n = normals->second.Elements<compute::float3>()[i];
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
            // Authored normals are skinned on the scene-index path; UsdImaging's
            // legacy delegate hands a skinned mesh without them (it shades
            // faceted, from the posed points).
            if (c.normals && GetParam() == usd::Population::SceneIndices) {
                EXPECT_LT(LargestMiss(posed.normals, expected.normals), 1e-5);
            }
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

INSTANTIATE_TEST_SUITE_P(Population, SkinnedMesh,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
