// The render state's protocol: pending removals and their kinds, cancelled
// removals, what one render-thread step consumes for which dirty bits, and
// the state's life across delegates.

#include "Support/HydraSession.h"

#include "HdKsMesh.h"

#include "Scene/Curve.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Points.h"
#include "Scene/Scene.h"
#include "Scene/VolumeBound.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The suite shares one environment but no session: each test makes its own, because some need two
// delegates at once or must destroy one midway. The render state they examine is a single object
// shared by the living delegates, which keeps pending work per scene and dirty bits for all of
// them.
class HydraRenderState : public ::testing::Test {
protected:
    static void SetUpTestSuite() { environment = new HydraEnvironment(); }
    static void TearDownTestSuite() { delete environment; }
    static HydraEnvironment *environment;
};
HydraEnvironment *HydraRenderState::environment = nullptr;

// Pending removals are a map from id to kind, so a second request for "/a" adds no entry and does
// not turn Mesh into Light. Cancelling an id that is not pending changes nothing.
TEST_F(HydraRenderState, RemovalKeepsTheFirstKindAndCancelForgetsIt) {
    HydraSession session;
    HdKsRenderState *state = HdKsRenderState::Get();
    state->RequestRemoval(session.Core().GetScene(), "/a", RemovalKind::Mesh);
    state->RequestRemoval(session.Core().GetScene(), "/a", RemovalKind::Light);
    ASSERT_EQ(state->PendingFor(session.Core().GetScene()).removals.size(), 1u);
    EXPECT_EQ(state->PendingFor(session.Core().GetScene()).removals.at("/a"), RemovalKind::Mesh);
    state->CancelRemoval(session.Core().GetScene(), "/not-pending");
    EXPECT_EQ(state->PendingFor(session.Core().GetScene()).removals.size(), 1u);
    state->CancelRemoval(session.Core().GetScene(), "/a");
    EXPECT_TRUE(state->PendingFor(session.Core().GetScene()).removals.empty());
    // The same light queued twice is added once.
    auto light = Light::CreateLight("/l");
    state->AddPendingLight(session.Core().GetScene(), light);
    state->AddPendingLight(session.Core().GetScene(), light);
    EXPECT_EQ(state->PendingFor(session.Core().GetScene()).lights.size(), 1u);
    // Queueing a light also raises the bit that makes a render step look at the pending work.
    EXPECT_NE(state->dirtyFlags & HdKsRenderState::DirtyLights, 0u);
}

TEST_F(HydraRenderState, EachRemovalKindRemovesItsObjectInOneStep) {
    HydraSession session;
    session.AddQuad("/keep", {GfVec3f(-1, -1, 0), GfVec3f(1, -1, 0), GfVec3f(1, 1, 0), GfVec3f(-1, 1, 0)});
    session.AddCamera("/camera", GfVec3f(0, 0, 4), 1.0f, 0.8f);
    session.index->SyncAll();
    // This first step uses up the bits and work raised by syncing the quad and the camera, so what
    // is counted later comes from this test alone.
    ASSERT_TRUE(session.Thread().RenderStep()) << "consumes what the prims raised";
    Scene &scene = *session.Core().GetScene();
    {
        // The guard covers all five additions and is released at the end of the block, before the
        // render step needs the scene.
        auto guard = scene.BeginEditing();
        // The objects go straight into the core's scene with no Hydra prim behind them, so nothing
        // but the requested removals can take them out again.
        scene.AddMesh(std::make_shared<Mesh>("/mesh"));
        scene.AddCurve(std::make_shared<Curve>("/curve"));
        scene.AddVolumeBound(std::make_shared<VolumeBound>("/volume"));
        scene.AddLight(Light::CreateLight("/light"));
        scene.AddPoints(std::make_shared<Points>("/points"));
    }
    HdKsRenderState *state = HdKsRenderState::Get();
    struct Case {
        const char *id;
        RemovalKind kind;
    };
    const Case cases[] = {{"/mesh", RemovalKind::Mesh},
                          {"/curve", RemovalKind::Curve},
                          {"/volume", RemovalKind::VolumeBound},
                          {"/light", RemovalKind::Light},
                          {"/points", RemovalKind::Points}};
    for (const Case &c : cases) state->RequestRemoval(session.Core().GetScene(), c.id, c.kind);
    // No dirty bit: nothing is consumed.
    state->dirtyFlags = 0;
    ASSERT_TRUE(session.Thread().RenderStep());
    // Removals wait for a dirty bit: with the flags at 0 the step returns true and leaves all five
    // in place.
    EXPECT_EQ(state->PendingFor(session.Core().GetScene()).removals.size(), 5u);
    // That step went to sampling and started the core's preparation; while
    // it runs a step only polls, so let it finish first.
    while (session.Core().Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The core is idle now, so this step does more than poll, and it still leaves the removals
    // alone because no bit is set.
    ASSERT_TRUE(session.Thread().RenderStep());
    EXPECT_EQ(state->PendingFor(session.Core().GetScene()).removals.size(), 5u);
    // One bit is enough, even one that has nothing to do with the removed kinds: the step that
    // consumes it applies every pending removal of its scene.
    state->Raise(HdKsRenderState::DirtyCamera);
    ASSERT_TRUE(session.Thread().RenderStep());
    EXPECT_TRUE(state->PendingFor(session.Core().GetScene()).removals.empty());
    EXPECT_FALSE(scene.GetMesh("/mesh"));
    EXPECT_FALSE(scene.GetCurve("/curve"));
    EXPECT_FALSE(scene.GetVolumeBound("/volume"));
    EXPECT_FALSE(scene.GetLight("/light"));
    EXPECT_FALSE(scene.HasPoints());
    // The quad was never requested for removal and shows that the step takes out just the listed
    // ids.
    EXPECT_TRUE(scene.GetMesh("/keep"));
}

// Which bits are set decides how much a step does. The camera bit alone restarts the samples; a
// mesh bit brings the rebuild and the viewport bit the resize, so the test prepares both kinds of
// work and checks that they wait.
TEST_F(HydraRenderState, ACameraOnlyStepRestartsWithoutRebuildOrResize) {
    HydraSession session;
    session.AddQuad("/quad", {GfVec3f(-1, -1, 0), GfVec3f(1, -1, 0), GfVec3f(1, 1, 0), GfVec3f(-1, 1, 0)});
    session.AddCamera("/camera", GfVec3f(0, 0, 4), 1.0f, 0.8f);
    session.index->SyncAll();
    ASSERT_TRUE(session.Thread().RenderStep()) << "consumes what the prims raised";
    HdKsRenderState *state = HdKsRenderState::Get();
    Scene &scene = *session.Core().GetScene();
    {
        // Held while the scene and the viewport size change, and released at the end of the block
        // before the step runs.
        HdKsSceneLock lock;
        scene.MarkGeometryModified("/quad", Scene::GEOM_DATA);
        state->SetViewportSize(32, 16);
    }
    // Assigned and not raised, so the camera bit is the only one left, whatever the calls above
    // have set.
    state->dirtyFlags = HdKsRenderState::DirtyCamera;
    // The later check that the bits survive means something only if they are set here.
    ASSERT_NE(scene.GetModifyFlag() & Scene::MODIFY_GEOMETRY, 0u);
    ASSERT_TRUE(session.Thread().RenderStep());
    EXPECT_EQ(state->dirtyFlags.load(), 0u);
    EXPECT_EQ(session.Thread().DoneCount(), 0u);
    EXPECT_NE(scene.GetModifyFlag() & Scene::MODIFY_GEOMETRY, 0u) << "no rebuild consumed the scene's bits";
    // Zero is the size of a core that has not been resized yet; the 32 by 16 set above is stored
    // in the state only.
    EXPECT_EQ(session.Core().Width(), 0u) << "no resize";

    // The size and the modified geometry are still waiting from before the camera step, so raising
    // the bits is all that is needed to apply them.
    state->dirtyFlags = HdKsRenderState::DirtyMeshes | HdKsRenderState::DirtyViewport;
    ASSERT_TRUE(session.Thread().RenderStep());
    EXPECT_EQ(state->dirtyFlags.load(), 0u);
    EXPECT_EQ(scene.GetModifyFlag() & Scene::MODIFY_GEOMETRY, 0u) << "the rebuild consumed them";
    EXPECT_EQ(session.Core().Width(), 32u);
    EXPECT_EQ(session.Core().Height(), 16u);
}

// Removing a prim queues its id and leaves the core's mesh for the render step. Removals go by
// path, so one still queued when a new prim takes the same path would delete the new mesh at the
// next step.
TEST_F(HydraRenderState, AMeshFinalizedAndRecreatedBeforeTheStepSurvives) {
    HydraSession session;
    session.AddQuad("/quad", {GfVec3f(-1, -1, 0), GfVec3f(1, -1, 0), GfVec3f(1, 1, 0), GfVec3f(-1, 1, 0)});
    session.index->SyncAll();
    session.index->RemoveRprim(SdfPath("/quad"));
    EXPECT_EQ(HdKsRenderState::Get()->PendingFor(session.Core().GetScene()).removals.count("/quad"), 1u);
    session.AddQuad("/quad", {GfVec3f(-1, -1, 0), GfVec3f(1, -1, 0), GfVec3f(1, 1, 0), GfVec3f(-1, 1, 0)});
    // The removal is cancelled when the new prim is inserted, before any sync has run.
    EXPECT_TRUE(HdKsRenderState::Get()->PendingFor(session.Core().GetScene()).removals.empty());
    session.index->SyncAll();
    session.Thread().RenderStep();
    const auto mesh = session.Core().GetScene()->GetMesh("/quad");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertices.size(), 4u);
}

// Both scenes hold a mesh at the same path, so a removal that went by path without its scene would
// hit both.
TEST_F(HydraRenderState, TwoDelegatesKeepTheirWorkApart) {
    HydraSession a, b;
    for (HydraSession *s : {&a, &b}) {
        s->AddQuad("/quad", {GfVec3f(-1, -1, 0), GfVec3f(1, -1, 0), GfVec3f(1, 1, 0), GfVec3f(-1, 1, 0)});
        s->index->SyncAll();
    }
    // Both threads see the bits a's prims raise; only a's scene loses its mesh.
    a.index->RemoveRprim(SdfPath("/quad"));
    EXPECT_NE(b.Thread().PendingFlags() & HdKsRenderState::DirtyMeshes, 0u);
    // b steps first, with a's removal still pending, and must neither apply it to its own scene
    // nor drop it from a's.
    b.Thread().RenderStep();
    EXPECT_TRUE(b.Core().GetScene()->GetMesh("/quad"));
    EXPECT_EQ(HdKsRenderState::Get()->PendingFor(a.Core().GetScene()).removals.count("/quad"), 1u);
    // Although b has already consumed the mesh bit, a's thread still acts on it, so one thread's
    // step does not hide a bit from the other.
    a.Thread().RenderStep();
    EXPECT_FALSE(a.Core().GetScene()->GetMesh("/quad"));
}

TEST_F(HydraRenderState, TheStateLivesWhileAnyDelegateLives) {
    // On the heap, so that the test can destroy this session at a chosen point.
    auto first = std::make_unique<HydraSession>();
    // The pending entry serves as a marker: if the state were replaced while the second session
    // comes and goes, the entry would be gone.
    HdKsRenderState::Get()->RequestRemoval(first->Core().GetScene(), "/pending", RemovalKind::Mesh);
    HdKsRenderState *shared = HdKsRenderState::Get();
    {
        HydraSession second;
        EXPECT_EQ(HdKsRenderState::Get(), shared);
        EXPECT_EQ(HdKsRenderState::Holders(), 2);
    }
    // Deleting the second delegate leaves the first one's state alone.
    EXPECT_EQ(HdKsRenderState::Get(), shared);
    EXPECT_EQ(HdKsRenderState::Get()->PendingFor(first->Core().GetScene()).removals.count("/pending"), 1u);
    // Deletes the last holder and the state with it; from here on `shared` dangles and must not be
    // used.
    first.reset();
    // With the last delegate gone the next user gets a fresh state.
    HdKsRenderState *fresh = HdKsRenderState::Get();
    // The contents are checked and not the address, since a new state may be allocated where the
    // old one was.
    EXPECT_EQ(fresh->dirtyFlags.load(), 0u);
    EXPECT_FALSE(fresh->resourcesCommitted.load());
    EXPECT_TRUE(fresh->pending.empty());
    EXPECT_TRUE(fresh->aovBuffers.empty());
}

} // namespace
} // namespace orvane::test
