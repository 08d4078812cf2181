// The whole pipe in the fake Hydra: a batch render of an instanced mesh with
// subsets and primvars into two buffers, its statistics and its EXR file; two
// delegates rendering at once; prims deleted while a render is set up.

#include "Support/HydraSession.h"

#include "HdKsPoints.h"
#include "hd/HdCamera.h"

#include "Internal/Support/LogCapture.h"

#include "gf/GfVec2f.h"
#include "Scene/Mesh.h"
#include "Scene/Points.h"
#include "Scene/Scene.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputPart.h>
#include <OpenEXR/ImfMultiPartInputFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>

namespace orvane::test {
namespace {

class HydraPipeline : public ::testing::Test {
protected:
    static void SetUpTestSuite() { environment = new HydraEnvironment(); }
    static void TearDownTestSuite() { delete environment; }

    // A wall facing the camera with a small light close to its upper part,
    // seen by a camera looking down -z.
    static void LitWall(HydraSession &s) {
        s.AddQuad("/World/wall", {GfVec3f(-2, -2, 0), GfVec3f(2, -2, 0), GfVec3f(2, 2, 0), GfVec3f(-2, 2, 0)});
        s.AddRectLight("/World/light", GfVec3f(0.0f, 1.2f, 0.4f), 0.5f, 0.5f, GfVec3f(1, 1, 1), 20.0f);
        s.AddCamera("/World/camera", GfVec3f(0, 0, 4), 1.0f, 0.8f);
    }
    static float Mean(const std::vector<float> &v, size_t begin, size_t end) {
        return std::accumulate(v.begin() + long(begin), v.begin() + long(end), 0.0f) / float(end - begin);
    }

    static HydraEnvironment *environment;
};
HydraEnvironment *HydraPipeline::environment = nullptr;

// Runs in a fresh working folder, so that the batch output's relative path
// lands there.
class WorkingFolder {
public:
    WorkingFolder() : previous(std::filesystem::current_path()) { std::filesystem::current_path(folder.path); }
    ~WorkingFolder() { std::filesystem::current_path(previous); }
    std::filesystem::path Path() const { return folder.path; }

private:
    TempFolder folder;
    std::filesystem::path previous;
};

TEST_F(HydraPipeline, BatchRenderFillsBuffersStatisticsAndTheImage) {
    WorkingFolder working;
    std::filesystem::create_directories("renders");
    HydraSession session;
    session.delegate->SetRenderSetting(TfToken("sampleCount"), VtValue(3));
    session.delegate->SetRenderSetting(
        TfToken("batchCommandLine"), VtValue(VtArray<std::string>{"husk", "-f", "1", "-o", "renders/shot.exr"}));
    LitWall(session);
    // An instanced mesh with two subsets and uvs beside the wall.
    usdtest::HdTestSceneDelegate &scene = *session.scene;
    const SdfPath tile("/World/tile"), instancer("/World/instancer");
    scene.Set(tile, HdTokens->points,
              VtValue(VtVec3fArray{GfVec3f(0, 0, 0.1f), GfVec3f(0.3f, 0, 0.1f), GfVec3f(0.6f, 0, 0.1f), GfVec3f(0, 0.3f, 0.1f),
                                   GfVec3f(0.3f, 0.3f, 0.1f), GfVec3f(0.6f, 0.3f, 0.1f)}));
    HdMeshTopology topology(TfToken("none"), HdTokens->rightHanded, VtIntArray{4, 4}, VtIntArray{0, 1, 4, 3, 1, 2, 5, 4});
    topology.SetGeomSubsets({HdGeomSubset{HdGeomSubset::TypeFaceSet, SdfPath("/World/tile/a"), SdfPath("/mat/a"), VtIntArray{0}},
                             HdGeomSubset{HdGeomSubset::TypeFaceSet, SdfPath("/World/tile/b"), SdfPath("/mat/b"), VtIntArray{1}}});
    scene.SetMeshTopology(tile, topology);
    scene.AddPrimvar(tile, TfToken("st"), HdInterpolationFaceVarying, VtValue(VtVec2fArray(8, GfVec2f(0.5f, 0.5f))),
                     HdPrimvarRoleTokens->textureCoordinate);
    scene.AddPrimvar(instancer, TfToken("hydra:instanceTranslations"), HdInterpolationInstance,
                     VtValue(VtVec3fArray{GfVec3f(-1.5f, -1.5f, 0), GfVec3f(0.5f, -1.5f, 0)}));
    scene.SetInstanceIndices(instancer, tile, VtIntArray{0, 1});
    scene.SetInstancer(tile, instancer);
    session.index->InsertInstancer(&scene, instancer);
    session.index->InsertRprim(HdPrimTypeTokens->mesh, &scene, tile);

    HdKsRenderBuffer *color = session.AddBuffer("/Render/color", 32, 32);
    HdKsRenderBuffer *diffuse = session.AddBuffer("/Render/diffuse", 32, 32);
    session.Bind("color", color);
    session.Bind("diffuse_direct", diffuse);
    session.SetViewport(32, 32);
    ASSERT_TRUE(session.RunToConvergence());

    const auto tileMesh = session.Core().GetScene()->GetMesh("/World/tile");
    EXPECT_EQ(tileMesh->instanceTransforms.size(), 2u);
    EXPECT_EQ(tileMesh->materialIds.size(), 2u);
    EXPECT_EQ(tileMesh->primvars.count("uv"), 1u);
    const auto *beauty = static_cast<const compute::float4 *>(color->Map());
    const auto *direct = static_cast<const compute::float4 *>(diffuse->Map());
    float beautySum = 0.0f, directSum = 0.0f;
    for (int i = 0; i < 32 * 32; ++i) {
        beautySum += beauty[i].x;
        directSum += direct[i].x;
    }
    EXPECT_GT(beautySum, 0.0f);
    EXPECT_GT(directSum, 0.0f);

    const VtDictionary stats = session.delegate->GetRenderStats();
    EXPECT_EQ(stats.at("percentDone").Get<float>(), 100.0f);
    EXPECT_EQ(stats.size(), 10u);
    EXPECT_EQ(stats.at("cryptomatte/0000000/name").Get<std::string>(), "prim_id");
    EXPECT_NE(stats.at("cryptomatte/0000000/manifest").Get<std::string>().find("/World/wall"), std::string::npos);
    EXPECT_EQ(stats.at("cryptomatte/1111111/hash").Get<std::string>(), "MurmurHash3_32");

    // The image, named after the command line's output, upright: the wall is
    // lit at its top.
    const std::filesystem::path image = working.Path() / "renders" / "shot_orvane.exr";
    ASSERT_TRUE(std::filesystem::exists(image));
    Imf::MultiPartInputFile file(image.c_str());
    int beautyPart = -1;
    for (int i = 0; i < file.parts(); ++i)
        if (file.header(i).channels().findChannel("R")) beautyPart = i;
    ASSERT_GE(beautyPart, 0);
    const Imf::Header &header = file.header(beautyPart);
    const Imath::Box2i window = header.dataWindow();
    const int w = window.max.x - window.min.x + 1, h = window.max.y - window.min.y + 1;
    ASSERT_EQ(w, 32);
    ASSERT_EQ(h, 32);
    std::vector<float> red(size_t(w) * h);
    Imf::FrameBuffer frame;
    frame.insert("R", Imf::Slice(Imf::FLOAT, reinterpret_cast<char *>(red.data()), sizeof(float), sizeof(float) * w));
    Imf::InputPart part(file, beautyPart);
    part.setFrameBuffer(frame);
    part.readPixels(window.min.y, window.max.y);
    const float top = Mean(red, 0, red.size() / 2), bottom = Mean(red, red.size() / 2, red.size());
    EXPECT_GT(top, 2.0f * bottom) << "the file's first rows are the top of the picture";
}

TEST_F(HydraPipeline, AnInteractiveRunWritesNoImage) {
    WorkingFolder working;
    HydraSession session;
    session.delegate->SetRenderSetting(TfToken("sampleCount"), VtValue(1));
    LitWall(session);
    session.SetViewport(16, 16);
    ASSERT_TRUE(session.RunToConvergence());
    EXPECT_TRUE(std::filesystem::is_empty(working.Path()));
}

TEST_F(HydraPipeline, ADeletedPointsPrimLeavesNoPoints) {
    HydraSession session;
    session.delegate->SetRenderSetting(TfToken("sampleCount"), VtValue(1));
    LitWall(session);
    const SdfPath dots("/World/dots");
    session.scene->Set(dots, HdTokens->points, VtValue(VtVec3fArray(100, GfVec3f(0, 0, 0.5f))));
    session.scene->Set(dots, HdTokens->widths, VtValue(VtFloatArray{0.2f, 0.5f}));
    session.index->InsertRprim(HdPrimTypeTokens->points, session.scene.get(), dots);
    session.SetViewport(16, 16);
    session.Frame();
    auto *prim = static_cast<HdKsPoints *>(session.index->GetRprim(dots));
    ASSERT_NE(prim->CorePoints(), nullptr);
    EXPECT_EQ(prim->CorePoints()->points.size(), 100u);
    EXPECT_FLOAT_EQ(prim->CorePoints()->radius, 0.1f) << "half the first width";
    ASSERT_TRUE(session.RunToConvergence());
    session.index->RemoveRprim(dots);
    ASSERT_TRUE(session.RunToConvergence());
    EXPECT_FALSE(session.Core().GetScene()->HasPoints());
}

TEST_F(HydraPipeline, DeletingOneOfTwoDelegatesLeavesTheOtherRendering) {
    auto first = std::make_unique<HydraSession>();
    HydraSession second;
    for (HydraSession *s : {first.get(), &second}) {
        s->delegate->SetRenderSetting(TfToken("sampleCount"), VtValue(5));
        LitWall(*s);
        s->Bind("color", s->AddBuffer("/Render/color", 16, 16));
        s->SetViewport(16, 16);
        s->Frame();
    }
    first.reset();
    ASSERT_TRUE(second.RunToConvergence());
    EXPECT_EQ(second.Core().AccumulatedSamples(), 32u);
    auto *buffer = static_cast<HdKsRenderBuffer *>(second.index->GetBprim(HdPrimTypeTokens->renderBuffer, SdfPath("/Render/color")));
    const auto *pixels = static_cast<const compute::float4 *>(buffer->Map());
    ASSERT_NE(pixels, nullptr);
    float sum = 0.0f;
    for (int i = 0; i < 16 * 16; ++i) sum += pixels[i].x;
    EXPECT_GT(sum, 0.0f);
}

TEST_F(HydraPipeline, ABufferOfAnotherSizeThanTheFilmIsNotWritten) {
    HydraSession session;
    session.delegate->SetRenderSetting(TfToken("sampleCount"), VtValue(1));
    LitWall(session);
    HdKsRenderBuffer *small = session.AddBuffer("/Render/small", 4, 4);
    session.Bind("color", small);
    session.SetViewport(16, 16);
    ASSERT_TRUE(session.RunToConvergence());
    const auto *bytes = static_cast<const uint8_t *>(small->Map());
    EXPECT_TRUE(std::all_of(bytes, bytes + small->StoreBytes(), [](uint8_t b) { return b == 0; }))
        << "a 16 x 16 film is not downloaded into a 4 x 4 buffer";
}

// An AOV bound while the film keeps its size is not in the core until the
// next resize (the pass only hands the core the new list): it is asked for
// once and reported once, not at every refresh, and after the resize its
// buffer is filled.
TEST_F(HydraPipeline, AnAovTheCoreLacksIsReportedOnceUntilTheNextResize) {
    HydraSession session;
    session.delegate->SetRenderSetting(TfToken("sampleCount"), VtValue(4)); // 8 refreshes a run
    LitWall(session);
    session.Bind("color", session.AddBuffer("/Render/color", 16, 16));
    session.SetViewport(16, 16);
    ASSERT_TRUE(session.RunToConvergence());

    HdKsRenderBuffer *diffuse = session.AddBuffer("/Render/diffuse", 16, 8);
    session.Bind("diffuse_direct", diffuse);
    session.index->MarkSprimDirty(SdfPath("/World/camera"), HdCamera::DirtyParams); // a new run, no resize
    LogCapture log;
    const auto reports = [&] {
        const std::string text = log.Text(), what = "GetAOVResolution: no AOV \"diffuse_d_*\"";
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    ASSERT_TRUE(session.RunToConvergence());
    EXPECT_EQ(session.Core().AccumulatedSamples(), 16u);
    EXPECT_EQ(reports(), 1u) << log.Text();

    session.SetViewport(16, 8); // the resize builds the AOV
    ASSERT_TRUE(session.RunToConvergence());
    EXPECT_EQ(reports(), 1u) << log.Text();
    const auto *pixels = static_cast<const compute::float4 *>(diffuse->Map());
    float sum = 0.0f;
    for (int i = 0; i < 16 * 8; ++i) sum += pixels[i].x;
    EXPECT_GT(sum, 0.0f) << "the AOV is asked for again after the resize";
}

// A film of 5000 x 4000 (more pixels than 2^24) downloads whole into a
// buffer of a four-byte format, whose store is sized from the request: the
// last row of the store holds the top of the image, lit, and nothing is
// written beyond it (the sanitizer build would see it).
TEST_F(HydraPipeline, ABufferOfAFilmOfTwentyMillionPixelsTakesItWhole) {
    constexpr int width = 5000, height = 4000;
    HydraSession session;
    session.delegate->SetRenderSetting(TfToken("sampleCount"), VtValue(0));
    LitWall(session);
    const SdfPath id("/Render/large");
    session.scene->SetRenderBufferDescriptor(id, HdRenderBufferDescriptor{GfVec3i(width, height, 1), HdFormatFloat32});
    session.index->InsertBprim(HdPrimTypeTokens->renderBuffer, session.scene.get(), id);
    auto *large = static_cast<HdKsRenderBuffer *>(session.index->GetBprim(HdPrimTypeTokens->renderBuffer, id));
    ASSERT_NE(large, nullptr);
    session.Bind("color", large);
    session.SetViewport(width, height);
    ASSERT_TRUE(session.RunToConvergence());
    ASSERT_EQ(session.Core().AccumulatedSamples(), 1u);

    const size_t pixels = size_t{width} * height;
    ASSERT_EQ(large->StoreBytes(), pixels * 16u);
    const auto *store = static_cast<const compute::float4 *>(large->Map());
    ASSERT_NE(store, nullptr);
    // Rows come bottom first: the last row is the top of the wall, under the light.
    const auto rowMean = [&](size_t row) {
        double sum = 0.0;
        for (size_t x = 0; x < size_t{width}; ++x) sum += store[row * width + x].x;
        return sum / width;
    };
    const double top = rowMean(height - 1), bottom = rowMean(0);
    EXPECT_GT(top, 0.0) << "the download reached the end of the film";
    EXPECT_GT(top, bottom);
    EXPECT_TRUE(std::isfinite(store[pixels - 1].x)) << "finite to the last pixel";
}

} // namespace
} // namespace orvane::test
