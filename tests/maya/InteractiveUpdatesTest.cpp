// Maya edits into the interactive scene through one idle task, the scene
// lock's postponement, the viewer's time and image hand-overs, and idle
// tasks that outlive their delegate.

#include "Support/MayaPluginFixture.h"

#include "translator/SceneDelegate.h"

#include "maya/MDGMessage.h"
#include "maya/MGlobal.h"
#include "maya/MNodeMessage.h"
#include "maya/MObjectHandle.h"

#include <functional>
#include <memory>

namespace orvane::test {
namespace {

using orvane_maya::SceneDelegate;

class InteractiveUpdates : public MayaPluginTest {
protected:
    void SetUp() override {
        MayaPluginTest::SetUp();
        Globals();
        cameraTransform = AddCamera("camera1", compute::float3{0.0f, 0.0f, 4.0f});
        // The second argument turns on interactive mode, in which Maya edits reach this delegate
        // through callbacks.
        delegate = std::make_unique<SceneDelegate>(&scene, true);
        delegate->FillEmptyScene(fakemaya::PathOf(cameraTransform), false, false);
        // The tests count queued tasks exactly, so filling the scene must not leave one behind.
        ASSERT_EQ(fakemaya::IdleTasksQueued(), 0u);
    }
    void TearDown() override {
        // The delegate goes first, so tasks still queued run without finding it. Draining them
        // here keeps them from running in a later test.
        delegate.reset();
        fakemaya::RunIdleTasks();
        MayaPluginTest::TearDown();
    }
    // Moves the camera to x and returns the scene camera's x afterwards.
    float SceneCameraX() {
        // Reads the scene without touching Maya, so it shows an edit once the idle task has
        // carried it over. The -99 for a scene without a camera matches no position the tests use.
        std::vector<const Camera *> cameras;
        scene.GetAllCameras(cameras);
        return cameras.empty() ? -99.0f : cameras[0]->position[0].x;
    }
    void MoveCamera(double x) {
        MMatrix m;
        // Maya matrices keep the translation in the fourth row. z stays at the 4 that SetUp gave
        // the camera, so x is the part that changes.
        m[3][0] = x;
        m[3][2] = 4.0;
        fakemaya::SetMatrix(cameraTransform, m);
    }

    // Declared before the delegate, which holds a pointer to it, so that the scene is destroyed
    // after it.
    Scene scene{"interactive", true};
    MObject cameraTransform;
    std::unique_ptr<SceneDelegate> delegate;
};

TEST_F(InteractiveUpdates, TenEditsOneIdleTask) {
    // The first edit queues the task and the other nine find it waiting. The task takes the camera
    // as it stands when it runs, hence x = 10 and not 1.
    for (int i = 1; i <= 10; ++i) MoveCamera(i);
    EXPECT_EQ(fakemaya::IdleTasksQueued(), 1u);
    EXPECT_EQ(delegate->pendingFlags, static_cast<uint32_t>(Scene::MODIFY_CAMERA));
    EXPECT_EQ(fakemaya::RunIdleTasks(), 1);
    EXPECT_EQ(SceneCameraX(), 10.0f) << "the last edit";
    EXPECT_EQ(delegate->pendingFlags, 0u);
    EXPECT_EQ(fakemaya::IdleTasksQueued(), 0u);
    // The task must release both the lock and the editing state, or later work on the scene would
    // be held up.
    EXPECT_FALSE(scene.SceneLocked());
    EXPECT_FALSE(scene.IsEditing());
}

// The edit's task waits at Maya's normal priority: of tasks queued after it,
// a high-priority one runs before it and a low-priority one after it.
TEST_F(InteractiveUpdates, TheIdleTaskRunsAtNormalPriority) {
    // Brings the scene camera to a known x = 0 first, so that the 0 seen by the high-priority task
    // means the edit to 3 has not been applied yet.
    MoveCamera(0.0);
    fakemaya::RunIdleTasks();
    MoveCamera(3.0);
    struct Seen {
        std::function<float()> cameraOfScene;
        float cameraX = -1.0f;
    };
    Seen high{[this] { return SceneCameraX(); }}, low{[this] { return SceneCameraX(); }};
    // The callback is a plain function pointer, so the lambda captures nothing and gets its state
    // through the data pointer. Both Seen objects are locals and must outlive RunIdleTasks below.
    auto look = [](void *data) {
        auto *seen = static_cast<Seen *>(data);
        seen->cameraX = seen->cameraOfScene();
    };
    // Low is queued before high on purpose: the order seen later then comes from the priorities
    // and not from the order of queuing.
    ASSERT_TRUE(MGlobal::executeTaskOnIdle(look, &low, MGlobal::kLowIdlePriority));
    ASSERT_TRUE(MGlobal::executeTaskOnIdle(look, &high, MGlobal::kHighIdlePriority));
    // 3 is the one value the enumeration can hold (its range is that of two
    // bits) without naming it; a value beyond that range would be undefined.
    EXPECT_FALSE(MGlobal::executeTaskOnIdle(look, &high, static_cast<MGlobal::MIdleTaskPriority>(3)))
        << "no such priority";
    // Three tasks ran: the edit's, the low one and the high one. The refused request was never
    // queued.
    EXPECT_EQ(fakemaya::RunIdleTasks(), 3);
    EXPECT_EQ(high.cameraX, 0.0f) << "before the edit's task";
    EXPECT_EQ(low.cameraX, 3.0f) << "after it";
}

TEST_F(InteractiveUpdates, ALockedScenePostponesAndTheRequeuedTaskAppliesOnce) {
    scene.SetLock(true); // the render side prepares
    MoveCamera(3.0);
    // The task runs, finds the scene locked and queues itself again. The count stays at 1 because
    // the requeued task waits for the next call and does not spin in this one.
    EXPECT_EQ(fakemaya::RunIdleTasks(), 1);
    EXPECT_EQ(delegate->pendingFlags, static_cast<uint32_t>(Scene::MODIFY_CAMERA)) << "kept";
    EXPECT_NE(SceneCameraX(), 3.0f);
    EXPECT_EQ(fakemaya::IdleTasksQueued(), 1u) << "queued again";
    scene.SetLock(false);
    EXPECT_EQ(fakemaya::RunIdleTasks(), 1);
    EXPECT_EQ(SceneCameraX(), 3.0f);
    EXPECT_EQ(delegate->pendingFlags, 0u);
    EXPECT_EQ(fakemaya::IdleTasksQueued(), 0u);
}

TEST_F(InteractiveUpdates, LightNodesAddedOrRemovedMarkTheLights) {
    // "dependNode" matches nodes of any type, so the callback itself must pick out the lights: the
    // transform leaves the flags at 0, the point light sets one.
    delegate->sceneCallbacks.append(
        MDGMessage::addNodeAddedCallback(orvane_maya::NodeChangedCallback, "dependNode", delegate.get()));
    fakemaya::CreateNode("transform", "group");
    EXPECT_EQ(delegate->pendingFlags, 0u);
    fakemaya::CreateNode("pointLight", "bulb");
    EXPECT_EQ(delegate->pendingFlags, static_cast<uint32_t>(Scene::MODIFY_LIGHT));
}

TEST_F(InteractiveUpdates, TwoTimesBeforeIdleTheLastWins) {
    // The log may already hold changes, so the test compares with its length before the two calls.
    const size_t before = fakemaya::TimeChanges().size();
    delegate->SetTime(5.0f);
    delegate->SetTime(7.0f);
    EXPECT_EQ(fakemaya::RunIdleTasks(), 1);
    ASSERT_EQ(fakemaya::TimeChanges().size(), before + 1);
    EXPECT_EQ(fakemaya::TimeChanges().back(), 7.0);
}

TEST_F(InteractiveUpdates, ASecondImageWhileOneWaitsIsDropped) {
    std::vector<float> first(2 * 2 * 4, 0.25f), second(2 * 2 * 4, 0.75f);
    // Unlike the times above, the first image wins here: while it waits for its idle task the
    // second is ignored, so the view is updated once and shows 0.25.
    delegate->SyncRenderingResult(first.data(), 2, 2);
    delegate->SyncRenderingResult(second.data(), 2, 2);
    fakemaya::RunIdleTasks();
    EXPECT_EQ(fakemaya::RenderView().updates, 1);
    EXPECT_EQ(fakemaya::RenderView().pixels, first);
    delegate->SyncRenderingResult(second.data(), 2, 2); // free again
    fakemaya::RunIdleTasks();
    EXPECT_EQ(fakemaya::RenderView().pixels, second);
}

TEST_F(InteractiveUpdates, ATaskQueuedForADestroyedDelegateDoesNothing) {
    auto doomed = std::make_unique<SceneDelegate>(&scene, true);
    doomed->MarkDirty(Scene::MODIFY_LIGHT);
    doomed.reset(); // its task is still queued
    EXPECT_EQ(fakemaya::RunIdleTasks(), 1); // and finds no delegate (the sanitizer build checks the memory)
    EXPECT_FALSE(orvane_maya::IsLiveDelegate(doomed.get()));
}

TEST_F(InteractiveUpdates, ADestroyedDelegateLeavesNoCallback) {
    // More than four shows that the delegate did register callbacks of its own, which gives the
    // check after its destruction a meaning.
    EXPECT_GT(fakemaya::LiveCallbacks(), 4u);
    delegate.reset();
    EXPECT_EQ(fakemaya::LiveCallbacks(), 4u) << "only the plug-in's own";
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

TEST_F(InteractiveUpdates, MaterialEditsMarkTheShadersWhoseNetworksHoldTheNode) {
    MObject texture = fakemaya::CreateNode("file", "texture1");
    MObject shaderA = fakemaya::CreateNode("aiStandardSurface", "shaderA");
    MObject shaderB = fakemaya::CreateNode("aiStandardSurface", "shaderB");
    MObject lonely = fakemaya::CreateNode("aiStandardSurface", "lonely");
    // Stands in for a translated scene: the map leads from a node's hash to the shaders whose
    // networks contain it, so one texture edit reaches both A and B. "lonely" gets a callback
    // below but no entry here.
    delegate->materialUsers[MObjectHandle(texture).hashCode()] = {MObjectHandle(shaderA), MObjectHandle(shaderB)};
    for (MObject *node : {&texture, &lonely})
        delegate->materialCallbacks.append(
            MNodeMessage::addAttributeChangedCallback(*node, orvane_maya::MaterialChangedCallback, delegate.get()));
    fakemaya::SetFloat(texture, "aiTransparency", 0.5f);
    EXPECT_EQ(delegate->pendingFlags, 0u) << "transparency edits are ignored";
    fakemaya::SetFloat(lonely, "baseColor", 0.5f);
    EXPECT_EQ(delegate->pendingFlags, 0u) << "a node of no translated network";
    fakemaya::SetFloat(texture, "colorGain", 0.5f);
    EXPECT_EQ(delegate->pendingFlags, static_cast<uint32_t>(Scene::MODIFY_MATERIAL));
    // One edit of the shared texture marks both shaders, while the flag is set once and a single
    // task handles the two.
    EXPECT_EQ(delegate->materialDirtyObjects.size(), 2u);
    EXPECT_EQ(fakemaya::RunIdleTasks(), 1);
    EXPECT_TRUE(delegate->materialDirtyObjects.empty());
    EXPECT_EQ(delegate->pendingFlags, 0u);
}

} // namespace
} // namespace orvane::test
