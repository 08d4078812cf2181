// A small scene in the fake Maya rendered through the plug-in, against the
// same scene built through the core's own API: the final frame in the
// Render View, with and without a post-process graph stored in the scene,
// and the viewer window's image handed back into Maya.

#include "Support/MayaMeshes.h"
#include "Support/MayaPluginFixture.h"

#include "RenderCore/Support/ReferenceRender.h"

#include "Scene/PostProcessNode.h"
#include "shading/PostProcessStorage.h"
#include "translator/SceneDelegate.h"

#include "maya/MSelectionList.h"

#include "Scene/Mesh.h"

#include <algorithm>
#include <cmath>

#include <chrono>
#include <thread>

namespace orvane::test {
namespace {

const compute::float3 kEye{0.0f, 0.0f, 4.0f};

class MayaEndToEnd : public MayaPluginTest {
protected:
    void BuildMayaScene() {
        Globals();
        AddCamera("camera1", kEye);
        AddProxy("proxy1", WriteSceneFile("litQuad.kss", BuildLitQuad));
    }
};

TEST_F(MayaEndToEnd, FinalFrameAgreesWithTheReferenceRender) {
    BuildMayaScene();
    ASSERT_TRUE(RenderFrame(64, 64, "camera1"));
    const auto &view = fakemaya::RenderView();
    ASSERT_EQ(view.width, 64u);
    ASSERT_EQ(view.height, 64u);
    EXPECT_EQ(view.ends, 1);

    ReferenceRenderRequest reference;
    reference.build = [](MegaKernelRender &render) {
        BuildLitQuad(render);
        AddDefaultSky(render);
    };
    reference.camera = HandBuiltCamera(kEye);
    const std::vector<compute::float4> shown = RenderViewImage();
    ExpectPairedImagesAgree(ReferenceRender(reference), shown);
    // As the user sees it: the quad in the upper right of the Render View.
    const auto [upperRight, lowerLeft] = UpperRightAndLowerLeft(shown, 64, 64);
    EXPECT_GT(upperRight, 10.0f * lowerLeft + 0.01f);
    EXPECT_TRUE(fakemaya::OffMainThreadCalls().empty());
}

// A Maya mesh instanced under two transforms, lit by the fill's default
// sky, against one core mesh with the same points and two placements whose
// normals the core derives itself.
TEST_F(MayaEndToEnd, InstancedMayaMeshAgreesWithTheReferenceRender) {
    Globals();
    AddCamera("camera1", kEye);
    MObject shape = AddMesh("left", TiltedQuadData(), Translation(-0.7, 0, 0));
    MObject right = fakemaya::CreateNode("transform", "right");
    fakemaya::SetMatrix(right, Translation(0.7, 0, 0));
    fakemaya::AddParent(shape, right);
    ASSERT_TRUE(RenderFrame(64, 64, "camera1"));
    const std::vector<compute::float4> shown = RenderViewImage();
    ASSERT_EQ(shown.size(), 64u * 64u);

    ReferenceRenderRequest reference;
    reference.build = [](MegaKernelRender &render) {
        std::shared_ptr<Mesh> mesh =
            CoreTiltedQuad("pair", {compute::float3{-0.7f, 0.0f, 0.0f}, compute::float3{0.7f, 0.0f, 0.0f}});
        {
            auto guard = render.GetScene().BeginEditing();
            render.GetScene().AddMesh(mesh);
        }
        AddDefaultSky(render);
    };
    reference.camera = HandBuiltCamera(kEye);
    ExpectPairedImagesAgree(ReferenceRender(reference), shown);
    // As the user sees it: two lit quads with a dark gap between them.
    auto column = [&](int x) {
        double sum = 0.0;
        for (int y = 0; y < 64; ++y) sum += shown[size_t(y) * 64 + x].x;
        return sum / 64.0;
    };
    EXPECT_GT(column(16), 0.05);
    EXPECT_GT(column(47), 0.05);
    EXPECT_LT(column(32), 0.5 * column(16));
    EXPECT_TRUE(fakemaya::OffMainThreadCalls().empty());
}

// How many standard errors of the paired differences the two images' mean
// difference is, at most over the three colour channels.
double StandardErrorsApart(const std::vector<compute::float4> &a, const std::vector<compute::float4> &b) {
    double worst = 0.0;
    for (int k = 0; k < 3; ++k) {
        double sum = 0.0, sum2 = 0.0;
        for (size_t i = 0; i < a.size(); ++i) {
            const double d = static_cast<double>(b[i][k]) - a[i][k];
            sum += d;
            sum2 += d * d;
        }
        const double n = static_cast<double>(a.size());
        const double mean = sum / n;
        const double error = std::sqrt(std::max(1e-30, sum2 / n - mean * mean) / n);
        worst = std::max(worst, std::abs(mean) / error);
    }
    return worst;
}

// A bloom node stored in the scene's "kestra_postprocess" reaches the final
// frame with its values: the frame agrees with the reference given the same
// graph built through the core, and not with the reference without it.
TEST_F(MayaEndToEnd, StoredBloomReachesTheFinalFrame) {
    BuildMayaScene();
    const auto buildBloom = [](PostProcessor &graph) {
        GraphNode &bloom = *graph.CreateNode(POST_PROCESS_BLOOM, "bloom1");
        bloom.SetValue("threshold", 0.5f, false); // the light's radiance is 6
        bloom.SetValue("intensity", 2.0f, false);
        graph.SetRoot("bloom1");
    };
    PostProcessor stored;
    buildBloom(stored);
    orvane_maya::SceneDelegate(nullptr, false).StorePostProcessor(&stored);
    PostProcessor readBack;
    orvane_maya::SceneDelegate(nullptr, false).ParsePostProcessor(&readBack);
    ASSERT_TRUE(readBack.Node("bloom1"));
    EXPECT_EQ(readBack.RootName(), "bloom1");
    EXPECT_EQ(readBack.Node("bloom1")->Inputs().at("threshold").floatValue, 0.5f);
    EXPECT_EQ(readBack.Node("bloom1")->Inputs().at("intensity").floatValue, 2.0f);

    ASSERT_TRUE(RenderFrame(64, 64, "camera1"));
    const std::vector<compute::float4> shown = RenderViewImage();

    ReferenceRenderRequest reference;
    reference.build = [](MegaKernelRender &render) {
        BuildLitQuad(render);
        AddDefaultSky(render);
    };
    reference.camera = HandBuiltCamera(kEye);
    PostProcessor core;
    buildBloom(core);
    reference.postProcess = &core;
    ExpectPairedImagesAgree(ReferenceRender(reference), shown);

    reference.postProcess = nullptr;
    EXPECT_GT(StandardErrorsApart(ReferenceRender(reference), shown), 20.0) << "the bloom changes the frame";
    EXPECT_TRUE(fakemaya::OffMainThreadCalls().empty());
}

TEST_F(MayaEndToEnd, ViewerWindowImageAgreesWithTheReferenceRender) {
    BuildMayaScene();
    MObject resolution = fakemaya::CreateNode("resolution", "defaultResolution");
    fakemaya::SetInt(resolution, "width", 64);
    fakemaya::SetInt(resolution, "height", 64);
    MSelectionList list;
    list.add("camera1Shape");
    MDagPath shape;
    list.getDagPath(0, shape);
    fakemaya::SetActiveCamera(shape);

    ASSERT_TRUE(fakemaya::RunCommand("kestraShowPrevo"));
    // Maya's main loop: the test runs the idle queue until the viewer has
    // rendered enough frames and one of them reached the Render View.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (std::chrono::steady_clock::now() < deadline &&
           !(global.glimpse && global.glimpse->FramesRendered() >= 64 && fakemaya::RenderView().updates > 0)) {
        fakemaya::RunIdleTasks();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fakemaya::RunIdleTasks();
    ASSERT_GT(fakemaya::RenderView().updates, 0) << "no viewer image reached the Render View";
    ASSERT_EQ(fakemaya::RenderView().width, 64u);
    const std::vector<compute::float4> viewer = RenderViewImage();

    // Unloading closes the window (the reference render below restarts the
    // device the viewer renders on).
    uninitializePlugin(MObject());
    EXPECT_FALSE(global.viewerThread) << "unload ends the window and joins its thread";
    EXPECT_FALSE(global.glimpse);
    EXPECT_TRUE(fakemaya::OffMainThreadCalls().empty());

    ReferenceRenderRequest reference;
    reference.build = BuildLitQuad; // the viewer's parse adds no default light
    reference.camera = HandBuiltCamera(kEye);
    ExpectPairedImagesAgree(ReferenceRender(reference), viewer);
    ASSERT_TRUE(initializePlugin(MObject())); // for TearDown
}

} // namespace
} // namespace orvane::test
