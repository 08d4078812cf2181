// Load and unload: commands, extension attributes, the XGen resample limit,
// the branding switch, the command port and the render command's flags.

#include "Support/MayaPluginFixture.h"

#include "maya/MFnDependencyNode.h"
#include "maya/MSceneMessage.h"
#include "maya/MSelectionList.h"

#include <algorithm>

// Loads and unloads the plug-in against the fake Maya and checks what each step leaves in the
// fake's records: commands, callbacks, extension attributes, Python and MEL lines, warnings. The
// plug-in is already loaded when a test body starts, so a test that needs a node, a Python answer
// or an environment variable in place before loading unloads first, prepares it and loads again.
// The tests that unload the plug-in also end with it loaded.
extern "C" const char MApiVersion[];

namespace orvane::test {
namespace {

class PluginEntry : public MayaPluginTest {};

TEST_F(PluginEntry, RegistersTheNineCommandsAndRemovesThemAtUnload) {
    // The whole list is compared with ==, so both the names and their alphabetical order count,
    // and one command too many or too few fails.
    std::vector<std::string> expected{"kestraBuildInfo", "kestraExportExr",      "kestraGetAOV",
                                      "kestraLastUpdate", "kestraRenderProgress", "kestraShowPrevo",
                                      "kestraSwitchAOV",  "orvaneFlushCache",     "orvaneRenderMain"};
    EXPECT_EQ(fakemaya::RegisteredCommands(), expected);
    EXPECT_EQ(std::string(MApiVersion), "20230300");
    const size_t callbacks = fakemaya::LiveCallbacks();
    EXPECT_EQ(callbacks, 4u) << "node-added for XGen, after open, import and reference";
    ASSERT_TRUE(uninitializePlugin(MObject()));
    EXPECT_TRUE(fakemaya::RegisteredCommands().empty());
    EXPECT_EQ(fakemaya::LiveCallbacks(), 0u);
    ASSERT_TRUE(initializePlugin(MObject()));
}

TEST_F(PluginEntry, ExtensionAttributesByClass) {
    struct Row {
        const char *longName, *shortName;
        std::vector<std::string> classes;
        double defaultValue;
        // An empty optional means the attribute must have no such limit; it is not a value left
        // unchecked.
        std::optional<double> softMin, softMax, min, max;
    };
    const std::vector<std::string> shapes{"mesh", "transform", "set"};
    const std::vector<std::string> lights{"areaLight", "directionalLight", "ambientLight", "pointLight"};
    const Row rows[] = {
        {"kestraMatte", "ksmm", shapes, 0, {}, {}, {}, {}},
        {"kestraCaustics", "ksc", shapes, 0, {}, {}, {}, {}},
        {"kestraLODRange", "kslodr", shapes, 0, {}, {}, {}, {}},
        {"kestraDiffuseMultiplier", "kdm", lights, 1.0, 0.0, 5.0, {}, {}},
        {"kestraSpecularMultiplier", "ksm", lights, 1.0, 0.0, 5.0, {}, {}},
        {"kestraCausticMultiplier", "kcm", lights, 1.0, 0.0, 5.0, {}, {}},
        {"kestraApertureDistance", "kad", {"camera"}, 0.0, -5.0, 5.0, {}, {}},
        {"kestraApertureBlades", "kab", {"camera"}, 5.0, {}, {}, 3.0, 16.0},
        {"kestraApertureCurve", "kac", {"camera"}, 0.5, {}, {}, 0.0, 1.0},
    };
    const auto &added = fakemaya::Extensions();
    // k walks the added extensions row by row and, within a row, class by class, so the order of
    // registration is checked too. The shape rows take indices 0 to 8, the light rows 9 to 20 and
    // the camera rows 21 to 23. At the end k must equal the size, which catches an extension that
    // no row names.
    size_t k = 0;
    for (const Row &row : rows)
        for (const std::string &cls : row.classes) {
            SCOPED_TRACE(std::string(row.longName) + " on " + cls);
            // Ends the test before an index past the end when fewer extensions were added than the
            // rows expect.
            ASSERT_LT(k, added.size());
            const auto &e = added[k++];
            EXPECT_EQ(e.nodeClass, cls);
            EXPECT_EQ(e.longName, row.longName);
            EXPECT_EQ(e.shortName, row.shortName);
            EXPECT_EQ(e.defaultValue, row.defaultValue);
            EXPECT_EQ(e.softMinimum, row.softMin);
            EXPECT_EQ(e.softMaximum, row.softMax);
            EXPECT_EQ(e.minimum, row.min);
            EXPECT_EQ(e.maximum, row.max);
        }
    EXPECT_EQ(k, added.size());
    EXPECT_EQ(added[0].fields, (std::vector<std::pair<std::string, short>>{{"None", 0}, {"Shadow", 1}, {"All", 2}}));
    // spotLight is not among the four light classes in the table, so it must stay without the
    // multiplier, while a pointLight gets it.
    MObject spot = fakemaya::CreateNode("spotLight", "spot");
    EXPECT_FALSE(MFnDependencyNode(spot).hasAttribute("kestraDiffuseMultiplier"));
    MObject point = fakemaya::CreateNode("pointLight", "point");
    EXPECT_TRUE(MFnDependencyNode(point).hasAttribute("kestraDiffuseMultiplier"));
}

TEST_F(PluginEntry, XGenDescriptionsGetTheResampleLimitOnce) {
    // hairA is created while the plug-in is unloaded, so only the load itself can give it the
    // attribute. hairB comes afterwards and depends on the plug-in reacting to a new node.
    uninitializePlugin(MObject());
    MObject before = fakemaya::CreateNode("xgmDescription", "hairA");
    ASSERT_TRUE(initializePlugin(MObject()));
    MPlug limit = MFnDependencyNode(before).findPlug("orvResampleLimit", true);
    ASSERT_FALSE(limit.isNull());
    EXPECT_EQ(limit.asInt(), 8);
    MObject later = fakemaya::CreateNode("xgmDescription", "hairB");
    EXPECT_FALSE(MFnDependencyNode(later).findPlug("orl", true).isNull());
    // 20 differs from the default of 8, so a scene-open pass that put the default back would show
    // in the last check.
    fakemaya::SetInt(later, "orvResampleLimit", 20);
    fakemaya::FireSceneMessage(MSceneMessage::kAfterOpen);
    EXPECT_EQ(MFnDependencyNode(later).findPlug("orvResampleLimit", true).asInt(), 20) << "not added twice";
}

TEST_F(PluginEntry, BrandingSwitchesTheRenderCommandAndGlobalsNode) {
    uninitializePlugin(MObject());
    // The answer has to be in place before loading, because the name is asked for during
    // initializePlugin.
    fakemaya::AnswerPython("import kestra_common_tab;kestra_common_tab.getNodeName()",
                           std::string("kestraCustomGlobals"));
    ASSERT_TRUE(initializePlugin(MObject()));
    const auto commands = fakemaya::RegisteredCommands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "kestraRenderMain"), commands.end());
    EXPECT_EQ(std::string(GLOBAL_NODE), "kestraCustomGlobals");
    EXPECT_NE(std::find(fakemaya::PythonLog().begin(), fakemaya::PythonLog().end(),
                        "import kestra_cmds; kestra_cmds.register_kestra_maya()"),
              fakemaya::PythonLog().end());
}

TEST_F(PluginEntry, CommandPortOnlyOnRequestOnLoopbackAndClosedAtUnload) {
    const auto ports = [] {
        size_t n = 0;
        for (const auto &m : fakemaya::MelLog()) n += m.find("commandPort") != std::string::npos;
        return n;
    };
    EXPECT_EQ(ports(), 0u) << "no port by default";
    struct Case {
        const char *value;
        bool opens;
    };
    // One value is a valid port, one is not a number, and 70000 lies above 65535, the highest port
    // number.
    for (const Case &c : {Case{"7002", true}, Case{"seven", false}, Case{"70000", false}}) {
        SCOPED_TRACE(c.value);
        uninitializePlugin(MObject());
        // Clears the records of the round before, so that an earlier port command or warning is
        // not counted for this value.
        fakemaya::Reset();
        setenv("ORVANE_COMMAND_PORT", c.value, 1);
        ASSERT_TRUE(initializePlugin(MObject()));
        // The variable is needed only during the load above. Removing it keeps the reload at the
        // end of the round from opening the port again.
        unsetenv("ORVANE_COMMAND_PORT");
        const auto &mel = fakemaya::MelLog();
        const bool opened = std::any_of(mel.begin(), mel.end(), [&](const std::string &m) {
            return m.find("commandPort -name \"127.0.0.1:" + std::string(c.value) + "\"") != std::string::npos;
        });
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(fakemaya::WarningLines().empty(), c.opens) << "a value that is no port warns";
        uninitializePlugin(MObject());
        // mel refers to the fake's own log, so this second search also sees the lines that the
        // unload has just added.
        const bool closed = std::any_of(mel.begin(), mel.end(), [&](const std::string &m) {
            return m == "commandPort -close -name \"127.0.0.1:" + std::string(c.value) + "\";";
        });
        EXPECT_EQ(closed, c.opens);
        ASSERT_TRUE(initializePlugin(MObject()));
    }
}

TEST_F(PluginEntry, RenderCommandFlagsPersistAsSpecified) {
    // Both cameras exist, so a renderCamera that is still invalid after "-c camera1" was left
    // alone, not looked up in vain.
    MObject camera = AddCamera("camera1", compute::float3{0.0f, 0.0f, 1.0f});
    AddCamera("camera2", compute::float3{0.0f, 0.0f, 2.0f});
    // Each item is added with its own type (text, number or bool), which matters because the
    // command's flags are checked against the argument types.
    const auto run = [](std::vector<MArgList::Item> items) {
        MArgList args;
        for (const auto &i : items) std::visit([&](const auto &v) { args.addArg(v); }, i);
        return fakemaya::RunCommand(KestraMayaController::cmdName, args);
    };
    // "-e" parses the flags first and renders nothing.
    ASSERT_TRUE(run({MString("-e"), MString("-c"), MString("camera1"), MString("-sx"), 800, MString("-ipr"), true}));
    EXPECT_EQ(imageWidth, 800u);
    EXPECT_TRUE(iprMode);
    EXPECT_FALSE(renderCamera.isValid()) << "the camera is not changed";
    // A flag given as false must switch the stored mode off again, so the value counts and not
    // just the presence of the flag.
    ASSERT_TRUE(run({MString("-e"), MString("-ipr"), false}));
    EXPECT_FALSE(iprMode);
    ASSERT_TRUE(run({MString("-e"), MString("-c"), MString("camera1")}));
    EXPECT_FALSE(renderCamera.isValid());
    // Unknown flags and wrongly typed arguments are refused before the command runs.
    EXPECT_FALSE(run({MString("-bogus")}));
    // "-sx" took the number 800 above; here the flag is known and only the type of its argument is
    // wrong.
    EXPECT_FALSE(run({MString("-sx"), MString("wide")}));
    (void)camera;
}

} // namespace
} // namespace orvane::test
