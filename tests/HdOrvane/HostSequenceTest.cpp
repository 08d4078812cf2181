// The delegate under the sequence a host drives it through, on real stages
// and real Hydra: time-sampled attributes changing between frames (each
// reaching the mesh through the one dirty bit Hydra sets for it, a
// curve's points and transform reaching the curve, an implicit shape's size
// its mesh), a
// material edited, a prim removed (the last mesh too: the image is then
// empty, not the last picture), and two delegates rendering different
// scenes at once.

#include "Support/EndToEndScene.h"
#include "Support/HydraSession.h"

#include "RenderCore/Support/ReferenceRender.h"
#include "Scene/Curve.h"
#include "Scene/Mesh.h"

#include <pxr/base/gf/vec3f.h>
#include <pxr/imaging/hd/changeTracker.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/prim.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <tuple>

namespace orvane::test {
namespace {

using namespace hydra_scene;
using PXR_NS::HdChangeTracker;

class HostSequence : public HydraPopulationTest {};

// A time-sampled attribute of the quad, the one dirty bit its change between
// frames 1 and 2 sets, and what the core mesh holds at frame 2.
struct TimeSampledCase {
    const char *what;
    const char *quadExtra;
    PXR_NS::HdDirtyBits bit;
    bool (*changed)(const Mesh &mesh);
};

float FirstComponent(const Mesh &mesh, const char *primvar, size_t component) {
    const auto it = mesh.primvars.find(primvar);
    if (it == mesh.primvars.end() || it->second.data.size() < 4 * (component + 1)) return -1.0f;
    float value;
    std::memcpy(&value, it->second.data.data() + 4 * component, 4);
    return value;
}

const TimeSampledCase kTimeSampled[] = {
    {"points", "    point3f[] points.timeSamples = {1: [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)],\n"
               "        2: [(-1, -1, 0.5), (1, -1, 0.5), (1, 1, 0.5), (-1, 1, 0.5)]}\n",
     HdChangeTracker::DirtyPoints, [](const Mesh &m) { return m.vertices.size() == 4 && m.vertices[0].z == 0.5f; }},
    {"normals", "    normal3f[] normals.timeSamples = {1: [(0, 0, 1), (0, 0, 1), (0, 0, 1), (0, 0, 1)],\n"
                "        2: [(0, 1, 0), (0, 1, 0), (0, 1, 0), (0, 1, 0)]}\n"
                "    uniform token subdivisionScheme = \"none\"\n",
     HdChangeTracker::DirtyNormals, [](const Mesh &m) { return FirstComponent(m, "normal", 1) == 1.0f; }},
    // A uv set (face-varying) is kept as the mesh's "uv".
    {"a uv set", "    texCoord2f[] primvars:st (\n        interpolation = \"faceVarying\"\n    )\n"
                 "    texCoord2f[] primvars:st.timeSamples = {1: [(0, 0), (1, 0), (1, 1), (0, 1)],\n"
                 "        2: [(0.25, 0), (1, 0), (1, 1), (0, 1)]}\n",
     HdChangeTracker::DirtyPrimvar, [](const Mesh &m) { return FirstComponent(m, "uv", 0) == 0.25f; }},
};

TEST_P(HostSequence, EachTimeSampledChangeReachesTheMeshThroughItsOwnDirtyBit) {
    const PXR_NS::HdDirtyBits watched = HdChangeTracker::DirtyPoints | HdChangeTracker::DirtyNormals |
                                               HdChangeTracker::DirtyPrimvar | HdChangeTracker::DirtyTopology;
    for (const TimeSampledCase &c : kTimeSampled) {
        SCOPED_TRACE(c.what);
        HydraSession session(StageFromText(StageText({}, {}, c.quadExtra)), GetParam());
        session.client.SetTime(1.0);
        session.Sync();
        const std::shared_ptr<Mesh> mesh = session.CoreScene().GetMesh("/World/quad");
        ASSERT_NE(mesh, nullptr);
        EXPECT_FALSE(c.changed(*mesh)) << "frame 1 already holds frame 2's values";

        session.client.SetTime(2.0);
        session.client.ApplyStageEdits();
        const PXR_NS::SdfPath id("/World/quad");
        const PXR_NS::HdDirtyBits bits = session.Tracker().GetRprimDirtyBits(id);
        EXPECT_TRUE(bits & c.bit) << "UsdImaging flagged the change without its bit: " << bits;
        // The scene indices flag the attribute alone. The legacy delegate
        // flags points and normals with every primvar; there the prim is
        // left with the attribute's bit alone (its values are those of the
        // new time already). Either way the sync sees that one bit.
        if (GetParam() == usd::Population::SceneIndices) {
            EXPECT_EQ(bits & watched, c.bit) << "other bits than the attribute's: " << bits;
        } else {
            session.Tracker().MarkRprimClean(id);
            session.Tracker().MarkRprimDirty(id, c.bit);
        }
        session.Sync();
        EXPECT_TRUE(c.changed(*session.CoreScene().GetMesh("/World/quad"))) << "the mesh missed the change";
    }
}

// A curve follows the frames as a mesh does: its time-sampled points and
// its transform at each frame, and a frame gone back to gives the first
// frame's curve again.
TEST_P(HostSequence, ACurveTakesEachFramesPointsAndTransform) {
    const std::string curve = "def BasisCurves \"hair\"\n{\n    uniform token type = \"linear\"\n"
                              "    int[] curveVertexCounts = [2]\n"
                              "    point3f[] points.timeSamples = {1: [(0, 0, 0), (0, 1, 0)], 2: [(0, 0, 0.5), (0, 2, 0.5)]}\n"
                              "    float[] widths = [0.1] (interpolation = \"constant\")\n"
                              "    double3 xformOp:translate.timeSamples = {1: (0, 0, 0), 2: (3, 0, 0)}\n"
                              "    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
    HydraSession session(StageFromText(StageText({}, curve)), GetParam());
    const auto expectFrame = [&session](double frame, float z, float top, float x) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        session.client.SetTime(frame);
        session.Sync();
        const std::shared_ptr<Curve> hair = session.CoreScene().GetCurve("/World/hair");
        ASSERT_NE(hair, nullptr);
        ASSERT_EQ(hair->controlPoints.size(), 2u);
        EXPECT_EQ(hair->controlPoints[0].z, z);
        EXPECT_EQ(hair->controlPoints[1].y, top);
        EXPECT_FLOAT_EQ(hair->controlPoints[1].w, 0.05f) << "half the width";
        ASSERT_EQ(hair->motionTransforms.size(), 1u);
        // The delegate copies USD's matrix as it stands: the translation is
        // its last row.
        EXPECT_EQ(hair->motionTransforms.begin()->second.matrix[3][0], x);
    };
    expectFrame(1.0, 0.0f, 1.0f, 0.0f);
    expectFrame(2.0, 0.5f, 2.0f, 3.0f);
    expectFrame(1.0, 0.0f, 1.0f, 0.0f);
}

// An implicit shape whose size is time-sampled (a cube's size, a sphere's
// radius) is a mesh of that size at each frame.
TEST_P(HostSequence, AnImplicitShapesMeshTakesEachFramesSize) {
    const std::string shapes = "def Cube \"box\"\n{\n    double size.timeSamples = {1: 1, 2: 2}\n}\n"
                               "def Sphere \"ball\"\n{\n    double radius.timeSamples = {1: 0.5, 2: 1.5}\n}\n";
    HydraSession session(StageFromText(StageText({}, shapes)), GetParam());
    // The largest distance of a vertex from the shape's centre along x.
    const auto reach = [&session](const char *path) {
        const std::shared_ptr<Mesh> mesh = session.CoreScene().GetMesh(path);
        float largest = -1.0f;
        if (mesh)
            for (const compute::float3 &v : mesh->vertices) largest = std::max(largest, std::abs(v.x));
        return largest;
    };
    for (const auto &[frame, half, radius] : {std::tuple{1.0, 0.5f, 0.5f}, std::tuple{2.0, 1.0f, 1.5f},
                                             std::tuple{1.0, 0.5f, 0.5f}}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        session.client.SetTime(frame);
        session.Sync();
        EXPECT_FLOAT_EQ(reach("/World/box"), half);
        EXPECT_NEAR(reach("/World/ball"), radius, 1e-5f);
    }
}

// The mean of the pixels' channels.
compute::float3 Mean(const std::vector<compute::float4> &pixels) {
    compute::float3 sum{0, 0, 0};
    for (const compute::float4 &p : pixels) sum = sum + compute::float3{p.x, p.y, p.z};
    return pixels.empty() ? sum : sum / float(pixels.size());
}

TEST_P(HostSequence, AMaterialEditedAndThePrimRemoved) {
    const std::string material =
        "def Material \"look\"\n{\n"
        "    token outputs:surface.connect = </World/look/surface.outputs:surface>\n"
        "    def Shader \"surface\"\n    {\n"
        "        uniform token info:id = \"UsdPreviewSurface\"\n"
        "        color3f inputs:diffuseColor = (0.8, 0.05, 0.05)\n"
        "        token outputs:surface\n    }\n}\n";
    // A second mesh out of the camera's view: the delegate renders only a
    // scene that holds a mesh.
    const std::string aside = "def Mesh \"aside\"\n{\n    int[] faceVertexCounts = [3]\n"
                              "    int[] faceVertexIndices = [0, 1, 2]\n"
                              "    point3f[] points = [(100, 0, 0), (101, 0, 0), (100, 1, 0)]\n}\n";
    HydraSession session(StageFromText(StageText("/World/look", material + aside)), GetParam());
    session.Setting("sampleCount", PXR_NS::VtValue(4));
    const compute::float3 red = Mean(session.Render(16, 16));
    EXPECT_GT(red.x, 3.0f * red.y) << "the red material";

    const PXR_NS::UsdAttribute color =
        session.Stage()->GetPrimAtPath(PXR_NS::SdfPath("/World/look/surface")).GetAttribute(PXR_NS::TfToken("inputs:diffuseColor"));
    ASSERT_TRUE(color.Set(PXR_NS::GfVec3f(0.05f, 0.8f, 0.05f)));
    const compute::float3 green = Mean(session.Render(16, 16));
    EXPECT_GT(green.y, 3.0f * green.x) << "the material once edited";

    // The light faces away from the camera: without the quad nothing in view
    // is lit.
    ASSERT_TRUE(session.Stage()->RemovePrim(PXR_NS::SdfPath("/World/quad")));
    const compute::float3 none = Mean(session.Render(16, 16));
    EXPECT_EQ(session.CoreScene().GetMesh("/World/quad"), nullptr);
    EXPECT_LT(none.x + none.y + none.z, 1e-3f * (green.x + green.y + green.z));
}

// Without a mesh there is nothing to sample: the render completes with
// every buffer cleared, whether the stage never held a mesh or its last
// mesh was removed after a lit render (whose picture must not stay on show
// as the current one).
TEST_P(HostSequence, WithoutAMeshTheImageIsEmptyAndComplete) {
    {
        HydraSession session(StageFromText(StageAround({})), GetParam());
        session.Setting("sampleCount", PXR_NS::VtValue(4));
        const compute::float3 empty = Mean(session.Render(16, 16));
        EXPECT_EQ(empty.x + empty.y + empty.z, 0.0f);
        EXPECT_TRUE(session.Thread().ShowsEmptyScene());
    }
    HydraSession session(StageFromText(StageText()), GetParam());
    session.Setting("sampleCount", PXR_NS::VtValue(4));
    const compute::float3 lit = Mean(session.Render(16, 16));
    EXPECT_GT(lit.x + lit.y + lit.z, 0.01f) << "the quad is lit";
    EXPECT_FALSE(session.Thread().ShowsEmptyScene());

    ASSERT_TRUE(session.Stage()->RemovePrim(PXR_NS::SdfPath("/World/quad")));
    const compute::float3 removed = Mean(session.Render(16, 16));
    EXPECT_EQ(session.CoreScene().GetMesh("/World/quad"), nullptr);
    EXPECT_EQ(removed.x + removed.y + removed.z, 0.0f) << "the last picture stayed";
    EXPECT_TRUE(session.Thread().ShowsEmptyScene());
}

// Two delegates of one process render different scenes (the second's light
// twice as bright) at different film sizes, their executions interleaved
// and their render threads running at once; each image agrees with its
// scene's reference render.
TEST_P(HostSequence, TwoDelegatesRenderDifferentScenesAtOnce) {
    constexpr uint32_t secondSize = 40;
    std::vector<compute::float4> first, second;
    {
        HydraSession a(StageFromText(StageText()), GetParam());
        HydraSession b(StageFromText(StageText({}, {}, {}, 2.0f)), GetParam());
        UseReferenceSettings(a);
        UseReferenceSettings(b);
        PXR_NS::HdRenderBuffer &bufferA = a.Prepare(size, size);
        PXR_NS::HdRenderBuffer &bufferB = b.Prepare(secondSize, secondSize);
        bool done = false;
        for (uint32_t i = 0; i < 1000000 && !done; ++i) {
            if (!a.client.IsConverged()) a.client.Execute();
            if (!b.client.IsConverged()) b.client.Execute();
            done = a.client.IsConverged() && b.client.IsConverged();
            if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(done) << "the render passes did not converge";
        EXPECT_EQ(a.Core().AccumulatedSamples(), 64u);
        EXPECT_EQ(b.Core().AccumulatedSamples(), 64u);
        EXPECT_EQ(bufferB.GetWidth(), secondSize);
        first = HydraSession::Pixels(bufferA);
        second = HydraSession::Pixels(bufferB);
    }
    ReferenceRenderRequest request;
    request.build = [](MegaKernelRender &render) { AddReferenceQuadAndLight(render); };
    SetReferenceView(request);
    ExpectPairedImagesAgree(ReferenceRender(request), first);

    request.build = [](MegaKernelRender &render) { AddReferenceQuadAndLight(render, {}, 2.0f); };
    request.width = request.height = secondSize;
    ExpectPairedImagesAgree(ReferenceRender(request), second);
}

INSTANTIATE_TEST_SUITE_P(Population, HostSequence,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
