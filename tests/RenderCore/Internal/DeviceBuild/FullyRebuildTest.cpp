// The memory budget of a full rebuild and the rebuild's own steps, with a
// fixed free-memory answer standing in for the device's.
#include "RenderCore/Support/RenderCoreFixture.h"
#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/Accel.h>

#include "RenderCore/BuildResult.h"
#include "RenderCore/Internal/DeviceBuild/MeshResource.h"
#include "Scene/Light.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/GraphGeometryMaterial.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/ShaderNode.h"
#include "Scene/Textures/Texture.h"

#include <barrier>
#include <functional>

#include <limits>
#include <thread>

namespace orvane::test {
namespace {

// The largest 64-bit value stands for no limit. An answer of exactly that number therefore reads
// the same as an unreadable one.
constexpr uint64_t kNoBudget = std::numeric_limits<uint64_t>::max();

TEST(BuildBudget, FreeMemoryAnswers) {
    // An answer counts when it consists of digits and fits 64 bits. A leading blank, a sign or a
    // trailing letter spoils the whole answer, so "12a" does not become 12, as it would with
    // strtoull.
    const std::vector<std::pair<std::string, uint64_t>> rows = {
        {"1000", 1000},
        {"0", 0},
        {"18446744073709551615", kNoBudget},
        {"18446744073709551616", kNoBudget}, // overflows 64 bits
        {"", kNoBudget},
        {"12a", kNoBudget},
        {" 12", kNoBudget},
        {"-5", kNoBudget},
    };
    for (const auto &[answer, value] : rows) EXPECT_EQ(ParseFreeMemoryAnswer(answer), value) << '"' << answer << '"';
}

TEST(BuildBudget, AssetsAreChargedUntilTheBudgetIsSpent) {
    BuildResult r;
    // The budget runs 100, 40, 0 over the two accepted charges.
    ResetBuildBudget(r, 100);
    EXPECT_TRUE(r.success);
    EXPECT_TRUE(ChargeBuildBudget(r, "meshA", 60, BUILD_ASSET_KIND::GEOMETRY));
    EXPECT_TRUE(ChargeBuildBudget(r, "tex", 40, BUILD_ASSET_KIND::TEXTURE)) << "exactly the remaining budget fits";
    // Nothing is left now, so a single byte is refused while a charge of 0 still passes. A refusal
    // adds nothing to the sums, and the accepted charge after it does not turn success back to
    // true.
    EXPECT_FALSE(ChargeBuildBudget(r, "meshB", 1, BUILD_ASSET_KIND::GEOMETRY));
    EXPECT_TRUE(ChargeBuildBudget(r, "empty", 0, BUILD_ASSET_KIND::GEOMETRY));
    EXPECT_FALSE(ChargeBuildBudget(r, "tex2", 7, BUILD_ASSET_KIND::TEXTURE));
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.failedAssets, (std::vector<std::string>{"meshB", "tex2"}));
    EXPECT_EQ(r.geometryMemory, 60u);
    EXPECT_EQ(r.textureMemory, 40u);
    EXPECT_EQ(r.remainingMemory, 0u);
    // The free memory keeps the starting figure; the remaining memory is what counts down.
    EXPECT_EQ(r.freeMemory, 100u);

    // A used record must come back as new, with no failed assets or sums carried into the next
    // build.
    ResetBuildBudget(r, 5);
    EXPECT_TRUE(r.success);
    EXPECT_TRUE(r.failedAssets.empty());
    EXPECT_EQ(r.geometryMemory + r.textureMemory, 0u);
}

TEST(BuildBudget, EachThreadHasItsOwnRecord) {
    ResetBuildBudget(ThreadBuildResult(), 10);
    // The join makes sure the other thread's reset has happened before the record is read; a
    // shared record would then show 99.
    std::thread([] { ResetBuildBudget(ThreadBuildResult(), 99); }).join();
    EXPECT_EQ(ThreadBuildResult().freeMemory, 10u);
}

class FullyRebuildTest : public RenderCoreTest {
protected:
    void TearDown() override {
        // The override is set by a free function and belongs to no core, so it would outlast this
        // test and feed its fixed answer to later ones.
        OverrideDeviceFreeMemory(std::nullopt);
        RenderCoreTest::TearDown();
    }
};

TEST_F(FullyRebuildTest, ReportsTheFreeMemoryAndClearsTheSceneState) {
    RenderCore &core = MakeCore();
    core.Resize(4, 4);
    // The first call finds preparation pending and the second finds it done. The core has to be
    // ready here, or the check after the rebuild could not show that the rebuild asked for a new
    // preparation.
    ASSERT_FALSE(core.IsSamplingReady(true));
    ASSERT_TRUE(core.IsSamplingReady(true));
    core.Sample(3, 3);

    OverrideDeviceFreeMemory("123456");
    // No mesh of this id is added in the test: what matters is that the record of the modification
    // itself is gone after the rebuild.
    core.GetScene()->MarkGeometryModified("mesh", Scene::GEOM_DATA);
    const BuildResult result = core.FullyRebuild();
    EXPECT_TRUE(result.success);
    EXPECT_TRUE(result.failedAssets.empty());
    EXPECT_EQ(result.freeMemory, 123456u);
    // Nothing was charged, so the whole budget remains.
    EXPECT_EQ(result.remainingMemory, 123456u);
    EXPECT_EQ(core.GetScene()->GetModifyFlag(), Scene::MODIFY_NONE);
    EXPECT_TRUE(core.GetScene()->GeometryModifications().empty());
    EXPECT_FALSE(core.GetScene()->SceneLocked());
    EXPECT_EQ(core.AccumulatedSamples(), 0u);
    EXPECT_FALSE(core.IsSamplingReady(true)) << "the rebuild asks for a new preparation";

    OverrideDeviceFreeMemory("not a number");
    EXPECT_EQ(core.FullyRebuild().freeMemory, kNoBudget) << "an unreadable answer disables the budget";
    // The readiness call before this rebuild has already done the pending preparation, and the
    // scene was not edited since, so a different free-memory answer alone must not ask for
    // another.
    EXPECT_TRUE(core.IsSamplingReady(true)) << "nothing was pending";
}

TEST_F(FullyRebuildTest, UploadsTheScenesMeshesIntoTracedAccels) {
    RenderCore &core = MakeCore();
    {
        // The guard lives in a block of its own, so that editing has ended before the rebuild
        // starts.
        auto guard = core.GetScene()->BeginEditing();
        // A unit quad in the plane z = 2, facing the origin.
        core.GetScene()->AddMesh(MakeMesh("quad", {{-1, -1, 2}, {1, -1, 2}, {1, 1, 2}, {-1, 1, 2}}, {4}, {0, 1, 2, 3}));
    }
    const BuildResult result = core.FullyRebuild();
    ASSERT_TRUE(result.success);
    const DeviceResource *resource = core.GetDeviceResource();
    ASSERT_NE(resource, nullptr);
    // These checks are fatal because the accel is dereferenced right after them.
    ASSERT_FALSE(resource->geometry.accels.empty());
    ASSERT_TRUE(resource->geometry.accels.front());
    const compute::Accel &accel = *resource->geometry.accels.front();
    // The ray starts in z = 0 and meets the quad at distance 2. The quad spans -1 to 1, so the
    // second ray, at x = 3, passes beside it.
    const auto hit = accel.trace_closest(compute::make_ray(float3{0.25f, 0.5f, 0.0f}, float3{0.0f, 0.0f, 1.0f}));
    ASSERT_FALSE(hit.miss());
    EXPECT_NEAR(hit.committed_ray_t, 2.0f, 1e-5f);
    EXPECT_TRUE(accel.trace_closest(compute::make_ray(float3{3.0f, 0.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f})).miss());
}

// A subdivided mesh is charged what its refinement takes on the device: a
// budget that holds the cage but not the refined mesh refuses it.
TEST_F(FullyRebuildTest, SubdividedMeshesAreChargedTheirRefinement) {
    auto cage = MakeMesh("cage", {{-1, -1, 2}, {1, -1, 2}, {1, 1, 2}, {-1, 1, 2}}, {4}, {0, 1, 2, 3});
    cage->subdivisionLevel = 3; // 64 quads
    // The refined mesh is generated here to get the exact charge the rebuild is expected to make.
    const uint64_t refinedBytes = ApproximateMeshMemory(*cage->GenerateSubdividedMesh());
    const uint64_t cageBytes = ApproximateMeshMemory(*cage);
    // Keeps the smaller budget of the loop, four times the cage, well between the two sizes: the
    // cage would fit, the refined mesh does not.
    ASSERT_GT(refinedBytes, 8 * cageBytes);
    // The second budget is the exact need, so it also checks that a charge equal to what remains
    // is accepted.
    for (const uint64_t budget : {4 * cageBytes, refinedBytes}) {
        SCOPED_TRACE(budget);
        RenderCore &core = MakeCore();
        {
            auto guard = core.GetScene()->BeginEditing();
            core.GetScene()->AddMesh(cage);
        }
        OverrideDeviceFreeMemory(std::to_string(budget));
        const BuildResult result = core.FullyRebuild();
        if (budget < refinedBytes) {
            EXPECT_FALSE(result.success);
            EXPECT_EQ(result.failedAssets, std::vector<std::string>{"cage"});
            // A refused mesh is not charged in part.
            EXPECT_EQ(result.geometryMemory, 0u);
        } else {
            EXPECT_TRUE(result.success);
            EXPECT_EQ(result.geometryMemory, refinedBytes);
            EXPECT_EQ(result.remainingMemory, 0u);
        }
        // Drops this round's core before the next budget is tried. The reference core is dangling
        // from here on.
        cores.clear();
    }
}

// A mesh the budget leaves out is an error of the build: the log names it
// and says why, and the render core lists it as missing until a geometry
// build uploads it (a rebuild of the lights alone leaves it missing).
TEST_F(FullyRebuildTest, AMeshLeftOutIsLoggedAndListedUntilAGeometryBuildTakesIt) {
    RenderCore &core = MakeCore();
    auto quad = MakeMesh("quad", {{-1, -1, 2}, {1, -1, 2}, {1, 1, 2}, {-1, 1, 2}}, {4}, {0, 1, 2, 3});
    {
        auto guard = core.GetScene()->BeginEditing();
        core.GetScene()->AddMesh(quad);
    }
    EXPECT_TRUE(core.MissingAssets().empty());
    // Ten bytes are too few for the quad, and nothing is charged before it, which is why the
    // message gives 10 both as what is left and as the total.
    OverrideDeviceFreeMemory("10");
    {
        LogCapture log;
        EXPECT_FALSE(core.FullyRebuild().success);
        EXPECT_NE(log.Text().find("Geometry 'quad' is not uploaded: it needs about " +
                                  std::to_string(ApproximateMeshMemory(*quad)) +
                                  " bytes of device memory and 10 of the rebuild's 10 bytes are left."),
                  std::string::npos)
            << log.Text();
    }
    EXPECT_EQ(core.MissingAssets(), std::vector<std::string>{"quad"});
    {
        auto guard = core.GetScene()->BeginEditing();
        core.GetScene()->AddLight(Light::CreateLight("lamp"));
    }
    // Success speaks for this rebuild alone. The geometry was not built again, so the quad was not
    // asked for and could not be refused, although the device still lacks it.
    EXPECT_TRUE(core.FullyRebuild().success) << "nothing was charged";
    EXPECT_EQ(core.MissingAssets(), std::vector<std::string>{"quad"});
    // Without the override the rebuild goes by the device's own answer.
    OverrideDeviceFreeMemory(std::nullopt);
    {
        auto guard = core.GetScene()->BeginEditing();
        // The quad itself is unchanged; the mark is what makes the next rebuild build the geometry
        // and try the quad again.
        core.GetScene()->MarkGeometryModified("quad", Scene::GEOM_DATA);
    }
    EXPECT_TRUE(core.FullyRebuild().success);
    EXPECT_TRUE(core.MissingAssets().empty());
}

// The subdivision budget counts what the upload holds for the refined mesh
// (its buffers and acceleration structure), which outweighs the refinement
// itself: a budget that the refinement alone fits lowers the level, and the
// level it admits is built.
TEST_F(FullyRebuildTest, TheSubdivisionBudgetCountsTheUploadOfTheRefinedMesh) {
    auto cage = MakeMesh("cage", {{-1, -1, 2}, {1, -1, 2}, {1, 1, 2}, {-1, 1, 2}}, {4}, {0, 1, 2, 3});
    cage->subdivisionLevel = 6;
    const Mesh::RefinedUseCost upload = RefinedUploadCost(*cage, false);
    EXPECT_GT(upload.perFace, 2.0 * 96.0) << "the acceleration structure and the corners' attributes";
    // Just enough for the refinement at level 6 when the upload is left out of the count. The
    // check below confirms that level 6 no longer fits once the upload is counted.
    const uint64_t budget = cage->EstimateSubdivisionBytes(6);
    ASSERT_GT(cage->EstimateSubdivisionBytes(6, upload), budget);
    // Searches down from level 6 for the highest level whose estimate, upload included, stays
    // within the budget. The result must stay above 0, so that a refined mesh is still built.
    int expected = 6;
    while (expected > 0 && cage->EstimateSubdivisionBytes(expected, upload) > budget) --expected;
    ASSERT_GT(expected, 0);
    Mesh::SetSubdivisionBudget(budget);
    RenderCore &core = MakeCore();
    {
        auto guard = core.GetScene()->BeginEditing();
        core.GetScene()->AddMesh(cage);
    }
    LogCapture log;
    const BuildResult result = core.FullyRebuild();
    // The subdivision budget is shared by all meshes and not tied to a core. It is put back right
    // after the rebuild, before the fatal checks below can leave the test early.
    Mesh::SetSubdivisionBudget(0);
    EXPECT_TRUE(result.success);
    EXPECT_NE(log.Text().find("Mesh 'cage': subdivision level 6 lowered to level " + std::to_string(expected)),
              std::string::npos)
        << log.Text();
    const DeviceResource *resource = core.GetDeviceResource();
    ASSERT_EQ(resource->geometry.meshTriangles.count("cage"), 1u);
    // A quad refined L times gives 4^L quads of two triangles, 2 << (2 * L) in all: level 5 would
    // give 2048.
    EXPECT_EQ(resource->geometry.meshTriangles.at("cage")->size(), size_t{2} << (2 * expected));
    ASSERT_EQ(resource->geometry.meshes.count("cage"), 1u);
    EXPECT_TRUE(resource->geometry.meshes.at("cage")->built());
}

TEST_F(FullyRebuildTest, BuildsTheLightsSamplingData) {
    RenderCore &core = MakeCore();
    {
        auto guard = core.GetScene()->BeginEditing();
        std::shared_ptr<Light> sdf = Light::CreateLight("blob");
        sdf->type = Light::SDF;
        sdf->size = float3{2.0f, 2.0f, 2.0f};
        core.GetScene()->AddLight(sdf);
        std::shared_ptr<Light> sky = Light::CreateLight("sky");
        sky->type = Light::DOME;
        sky->CreateNode("constant_value", "tint");
        // The test creates just the node "tint"; the node named like the light comes with the
        // light and takes the emission.
        sky->ConnectNodes("sky", "emission", "tint", "out");
        core.GetScene()->AddLight(sky);
    }
    ASSERT_TRUE(core.FullyRebuild().success);
    const DeviceResource *resource = core.GetDeviceResource();
    ASSERT_EQ(resource->lighting.sdfLightPower.count("blob"), 1u);
    EXPECT_GT(resource->lighting.sdfLightPower.at("blob"), 0.0f);
    // The distribution and its texture slot share one key, and both must be there.
    EXPECT_EQ(resource->lighting.lightDistributions.count(LightDistributionKey("sky")), 1u);
    EXPECT_EQ(resource->textures.textureSlots.count(LightDistributionKey("sky")), 1u);
}

// A dome's importance map lasts as long as what it was made of: a texture
// build (which drops every map) or an edit of another light keeps an equal
// map, an edit of the dome's own graph makes a new one, and a dome that is
// gone leaves none.
TEST_F(FullyRebuildTest, ADomeMapFollowsTheDomesEmission) {
    RenderCore &core = MakeCore();
    Scene &scene = *core.GetScene();
    std::shared_ptr<Light> sky = Light::CreateLight("sky");
    sky->type = Light::DOME;
    // Points into the dome's graph, so that a later step can change the color in place; sky keeps
    // the graph alive.
    GraphNode *tint = sky->CreateNode("constant_value", "tint").get();
    ASSERT_NE(tint, nullptr);
    sky->ConnectNodes("sky", "emission", "tint", "out");
    {
        auto guard = scene.BeginEditing();
        scene.AddLight(sky);
    }
    const std::string key = LightDistributionKey("sky");
    // A reference into the core's own records, so it shows the state after each rebuild below
    // without being fetched again.
    const auto &maps = core.GetDeviceResource()->lighting.lightDistributions;
    ASSERT_TRUE(core.FullyRebuild().success);
    ASSERT_EQ(maps.count(key), 1u);
    const auto first = maps.at(key);

    // One edit and the state of the dome's map after the rebuild that follows it. Where no map is
    // expected, sameAsBefore is not read.
    struct Step {
        const char *what;
        std::function<void()> edit;
        bool mapAfter;
        bool sameAsBefore; // the very map of the step before
    } steps[] = {
        {"another light added", [&] { scene.AddLight(Light::CreateLight("lamp")); }, true, true},
        {"a texture added",
         [&] { scene.AddTexture(Texture::CreatePlaceholder("unused.png"), Scene::TEXTURE_PURPOSE_SURFACE); }, true,
         false},
        {"the dome's tint changed",
         [&] {
             tint->SetValue("in", float3{4.0f, 1.0f, 1.0f}, false);
             // Changing the node's value happens inside the light's graph; adding the same light
             // again is how the step hands the edit to the scene.
             scene.AddLight(sky);
         },
         true, false},
        {"the dome removed", [&] { scene.RemoveLight("sky"); }, false, false},
    };
    auto before = first;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        {
            auto guard = scene.BeginEditing();
            step.edit();
        }
        ASSERT_TRUE(core.FullyRebuild().success);
        ASSERT_EQ(maps.count(key), step.mapAfter ? 1u : 0u);
        // With the entry gone, at() would throw. This also ends the loop, so a step that removes
        // the dome has to come last.
        if (!step.mapAfter) break;
        EXPECT_EQ(maps.at(key) == before, step.sameAsBefore);
        // The next step is compared with this map, not with the first one. The texture step
        // replaces the map, and the tint step must differ from that replacement.
        before = maps.at(key);
    }
}

// A subdivided unit quad in z = 0 whose displacement height is the render
// time (the shader-globals "time" quantity): its device positions tell
// which settings its displacement plan was built with.
void AddTimeDisplacedQuad(Scene &scene) {
    // Held until the function returns, so a caller may rebuild right after the call.
    auto guard = scene.BeginEditing();
    std::shared_ptr<GraphMaterial> surface = GraphMaterial::Create("displaced");
    ASSERT_TRUE(surface->CreateNode("standard_surface", "s").get());
    surface->SetRoot("s");
    std::shared_ptr<GraphGeometryMaterial> geometry = GraphGeometryMaterial::Create("by time");
    ASSERT_TRUE(geometry->CreateNode("displacement", "d").get());
    GraphNode *time = geometry->CreateNode("shader_globals", "t").get();
    ASSERT_TRUE(time);
    time->SetValue("type", 6, false);
    geometry->ConnectNodes("d", "displacement", "t", "out");
    geometry->SetRoot("d");
    ASSERT_TRUE(geometry->Valid());
    surface->AttachGeometryMaterial(geometry);
    scene.AddMaterial(surface);
    auto quad = MakeMesh("quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {4}, {0, 1, 2, 3});
    quad->materialId = "displaced";
    // Displacement applies to subdivided copies, not to the scene's own mesh, so the quad needs at
    // least one level. It gives the 9 positions the test counts.
    quad->subdivisionLevel = 1;
    scene.AddMesh(quad);
}

// Two cores that prepare at the same time each displace with their own
// settings: neither the other core's time nor a half-installed "jit" copy
// reaches a displacement plan, and the process-wide settings stay as they
// were.
TEST_F(FullyRebuildTest, TwoCoresPreparingAtOnceDisplaceWithTheirOwnSettings) {
    const float times[2] = {0.25f, 0.75f};
    // This array hides the fixture's member of the same name, which another test clears. Both
    // cores stay alive for the whole test.
    RenderCore *cores[2] = {&MakeCore(), &MakeCore()};
    for (int c = 0; c < 2; ++c) {
        cores[c]->GetRenderSettingInterface().setFloat("time", times[c]);
        AddTimeDisplacedQuad(*cores[c]->GetScene());
    }
    // The address is kept, so the last check can tell whether the very same settings object is
    // still in force.
    const ShaderSettings *processWide = &ShaderNode::Settings();

    // A fatal failure in here leaves just the lambda, and the test goes on with the next step.
    const auto expectDisplacedByOwnTime = [&](const std::string &when) {
        for (int c = 0; c < 2; ++c) {
            const std::vector<float3> p =
                test::Download(cores[c]->GetDeviceResource()->geometry.meshPositions.at("quad")->view());
            ASSERT_EQ(p.size(), 9u) << when;
            // The quad faces +z, so its height is the time its own core was given: 0.25 for core 0
            // and 0.75 for core 1. A value of the other core would be off by 0.5.
            for (const float3 &q : p) EXPECT_NEAR(q.z, times[c], 1e-6f) << when << ", core " << c;
        }
    };
    // The materials are built one core at a time (they share the process-wide
    // parameter block); the geometry, with its displacement plans, at once.
    testing::internal::CaptureStdout();
    for (RenderCore *core : cores) ASSERT_TRUE(core->FullyRebuild().success);
    testing::internal::GetCapturedStdout();
    expectDisplacedByOwnTime("one after the other");

    constexpr int kRounds = 8;
    // A clash between the two builds depends on their timing, so one clean round would say little.
    for (int round = 0; round < kRounds; ++round) {
        // Just the geometry is marked, so the rebuilds running at once do not build the materials
        // again.
        for (RenderCore *core : cores) core->GetScene()->MarkGeometryModified("quad", Scene::GEOM_DATA);
        // Both threads wait here, so the time it takes to start the second one does not let the
        // first rebuild run ahead.
        std::barrier start{2};
        bool succeeded[2] = {false, false};
        // The capture redirects the output of the whole process, so it begins before the second
        // thread starts and is fetched after that thread has been joined.
        testing::internal::CaptureStdout();
        std::thread other{[&] {
            start.arrive_and_wait();
            // Each thread writes its own element, and both are read after the join, so no lock is
            // needed.
            succeeded[1] = cores[1]->FullyRebuild().success;
        }};
        start.arrive_and_wait();
        succeeded[0] = cores[0]->FullyRebuild().success;
        other.join();
        testing::internal::GetCapturedStdout();
        // The fatal check has to follow the join: returning while the thread is still joinable
        // would end the process.
        ASSERT_TRUE(succeeded[0] && succeeded[1]) << "round " << round;
        expectDisplacedByOwnTime("at once, round " + std::to_string(round));
    }
    EXPECT_EQ(&ShaderNode::Settings(), processWide);
}

TEST_F(FullyRebuildTest, MotionBlurIsSwitchedOffOnDx) {
    for (const char *backend : {"dx", "cuda"}) {
        RenderCore &core = MakeCore(backend);
        core.GetRenderSettingInterface().setBool("motionBlur", true);
        LogCapture log;
        // The result of the rebuild is not looked at; the setting and the log carry the outcome.
        core.FullyRebuild();
        const bool dx = std::string(backend) == "dx";
        // On dx the setting must now read false, on cuda still true. The default of false means
        // that a lost setting would fail on cuda.
        EXPECT_EQ(core.GetRenderSettingInterface().getBool("motionBlur", false), !dx) << backend;
        // The message must be present on dx and absent on cuda; one comparison covers both.
        EXPECT_EQ(log.Text().find("Motion blur is not supported on DX backend, disabling.") != std::string::npos, dx)
            << backend;
    }
}

} // namespace
} // namespace orvane::test
