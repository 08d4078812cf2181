// Interactive rendering's commands: the IPR start, "kestraLastUpdate", the
// viewer window opened once, and the selection-only fill.

#include "Support/MayaPluginFixture.h"

#include "translator/SceneDelegate.h"

#include <algorithm>
#include <chrono>

namespace orvane::test {
namespace {

class ViewerCommands : public MayaPluginTest {};

TEST_F(ViewerCommands, IprStartKeepsAPreparedCoreAndAnInteractiveDelegate) {
    // Read first as a baseline: 0 here means the stamp checked further down can only come from the
    // IPR start.
    ASSERT_TRUE(fakemaya::RunCommand("kestraLastUpdate"));
    EXPECT_EQ(std::get<unsigned>(fakemaya::LastResult()), 0u) << "before any IPR start";

    MObject g = Globals();
    fakemaya::SetInt(g, "backendType", 3); // remote: the IPR start initialises "fallback"
    fakemaya::AnswerMel("colorManagementPrefs -q -renderingSpaceName", std::string("ACEScg"));
    // The factory takes the place of the one that would create a remote core. It checks that
    // backend type 3 arrives as `remote`, then builds a plain RenderCore of the requested type.
    SetRenderCoreFactory([](INTEGRATOR_TYPE type, bool remote) {
        EXPECT_TRUE(remote);
        return std::make_unique<RenderCore>(type);
    });
    AddCamera("camera1", compute::float3{0.0f, 0.0f, 4.0f});
    MArgList args;
    // The items hold values of different types, so the visit hands each one to the addArg overload
    // for its own type instead of passing a variant.
    for (auto item : {MArgList::Item(MString("-sx")), MArgList::Item(16), MArgList::Item(MString("-sy")),
                      MArgList::Item(16), MArgList::Item(MString("-ipr")), MArgList::Item(true),
                      MArgList::Item(MString("-c")), MArgList::Item(MString("camera1"))})
        std::visit([&](const auto &v) { args.addArg(v); }, item);
    // Taken before the command runs, so the stamp cannot be earlier, and cut to 32 bits because
    // the command's result is an unsigned of that width.
    const auto now = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count());
    ASSERT_TRUE(fakemaya::RunCommand(KestraMayaController::cmdName, args));
    ASSERT_TRUE(global.core);
    EXPECT_EQ(RenderCore::Backend(), "fallback");
    ASSERT_TRUE(iprInterface.sceneDelegate);
    EXPECT_TRUE(iprInterface.sceneDelegate->interactive);
    EXPECT_TRUE(global.core->GetRenderSettingInterface().useACEScg);
    EXPECT_EQ(global.core->Width(), 16u);
    EXPECT_TRUE(global.core->GetScene()->HasLight()) << "the default light";

    ASSERT_TRUE(fakemaya::RunCommand("kestraLastUpdate"));
    const unsigned stamp = std::get<unsigned>(fakemaya::LastResult());
    // The unsigned difference stays right when the low 32 bits wrap: a `now` of 4294967290 and a
    // stamp of 4 give 10. A stamp older than `now` gives a huge number and fails as well.
    EXPECT_LT(stamp - now, 60000u) << "milliseconds since 1970, low 32 bits";
    // Both objects are globals that outlive the test, so it clears them itself, the delegate while
    // the core still exists.
    iprInterface.sceneDelegate.reset();
    global.core.reset();
}

TEST_F(ViewerCommands, OneWindowAtATimeAndUnloadEndsIt) {
    Globals();
    ASSERT_TRUE(fakemaya::RunCommand("kestraShowPrevo"));
    ASSERT_TRUE(global.viewerThread);
    std::thread *first = global.viewerThread.get();
    ASSERT_TRUE(fakemaya::RunCommand("kestraShowPrevo"));
    EXPECT_EQ(global.viewerThread.get(), first) << "the open window stays";
    // The viewer waits for its scene on Maya's idle queue, which nobody runs
    // here: unloading still ends the window and joins its thread.
    uninitializePlugin(MObject());
    EXPECT_FALSE(global.viewerThread);
    EXPECT_FALSE(global.glimpse);
    EXPECT_TRUE(fakemaya::OffMainThreadCalls().empty());
    fakemaya::RunIdleTasks(); // the abandoned tasks find no delegate
    ASSERT_TRUE(initializePlugin(MObject()));
}

TEST_F(ViewerCommands, SelectionOnlyFillTakesSelectedCamerasOnly) {
    Globals();
    MObject chosen = AddCamera("chosen", compute::float3{0.0f, 0.0f, 1.0f});
    AddCamera("other", compute::float3{0.0f, 0.0f, 2.0f});
    MObject group = fakemaya::CreateNode("transform", "group");
    MObject nested = fakemaya::CreateNode("transform", "nested", group);
    fakemaya::CreateNode("camera", "nestedShape", nested);
    // One camera is selected directly, the nested one only through an ancestor two levels above
    // its shape; "other" stays out of both.
    fakemaya::SetActiveSelection({chosen, group});
    Scene scene("selected", true);
    orvane_maya::SceneDelegate delegate(&scene, false);
    // Counted after the set-up, so only time changes made by the fill can alter it.
    const size_t changes = fakemaya::TimeChanges().size();
    delegate.FillSceneWithSelected(fakemaya::PathOf(chosen), false, false);
    std::vector<const Camera *> cameras;
    scene.GetAllCameras(cameras);
    std::vector<std::string> names;
    for (const Camera *c : cameras) names.push_back(c->name);
    // Sorted because the order in which the scene returns its cameras is not what is tested.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"|chosen|chosenShape", "|group|nested|nestedShape"}));
    EXPECT_EQ(fakemaya::TimeChanges().size(), changes) << "without motion blur the time never changes";
    EXPECT_TRUE(scene.HasLight());
}

} // namespace
} // namespace orvane::test
