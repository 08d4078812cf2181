// Load and unload: the extension attributes, the XGen resample-limit
// callbacks, the optional command port, the branding, the commands, the
// Python set-up and the shading nodes.

#include "plugin/AOVCommands.h"
#include "plugin/ExportExrCommand.h"
#include "plugin/KestraMayaController.h"
#include "plugin/PluginMain.h"
#include "plugin/PluginState.h"
#include "plugin/ViewerCommands.h"
#include "nodes/NodeRegistration.h"
#include "translator/SceneDelegate.h"

#include "Internal/Logger.h"

#include "maya/MDGMessage.h"
#include "maya/MFnDependencyNode.h"
#include "maya/MFnEnumAttribute.h"
#include "maya/MFnNumericAttribute.h"
#include "maya/MFnPlugin.h"
#include "maya/MGlobal.h"
#include "maya/MItDependencyNodes.h"
#include "maya/MMessage.h"
#include "maya/MNodeClass.h"
#include "maya/MSceneMessage.h"

#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>

// The Maya API version the build declares, as Maya's plug-in header does.
extern "C" __attribute__((visibility("default"))) const char MApiVersion[] = ORVANE_MAYA_API_VERSION;

// An id of 0 means that no callback is registered; unloading tests for it and sets it back after
// removal.
MCallbackId gXgenDescAddedId = 0;
MCallbackId gAfterOpenId = 0;
MCallbackId gAfterImportId = 0;
MCallbackId gAfterReferenceId = 0;

namespace {

// The render settings set the core's process-wide log level ("loggerOption");
// the level the process had when the plug-in loaded comes back when it
// unloads, so that a reload, and whatever else logs in the process, does not
// inherit the last render's choice.
spdlog::level::level_enum logLevelAtLoad = spdlog::level::info;

// Adds the integer attribute to one XGen description, with a default of 8 and hard limits of 0 and
// 48.
MStatus addOrvResampleLimitAttr(const MObject &node) {
    MFnDependencyNode fn(node);
    // One node can be reached by the node-added callback and again by a later sweep of the scene,
    // so a second visit must do nothing.
    if (fn.hasAttribute("orvResampleLimit")) return MStatus::kSuccess;
    MFnNumericAttribute attribute;
    MObject a = attribute.create("orvResampleLimit", "orl", MFnNumericData::kInt, 8);
    attribute.setMin(0);
    attribute.setMax(48);
    attribute.setKeyable(true);
    attribute.setStorable(true);
    attribute.setReadable(true);
    attribute.setWritable(true);
    return fn.addAttribute(a);
}

// The type name is compared again so that just the exact type gets the attribute, as in the sweep
// below.
void onNodeAdded(MObject &node, void *) {
    if (MFnDependencyNode(node).typeName() == "xgmDescription") addOrvResampleLimitAttr(node);
}

void AddToEveryDescription() {
    // An iterator without a filter walks every dependency node in the scene.
    for (MItDependencyNodes it; !it.isDone(); it.next()) {
        MObject node = it.thisNode();
        if (MFnDependencyNode(node).typeName() == "xgmDescription") addOrvResampleLimitAttr(node);
    }
}

// Serves opening, importing and referencing alike; it sweeps the whole scene, and descriptions
// that have the attribute are passed over.
void onAfterSceneOpen(void *) { AddToEveryDescription(); }

// The maker runs once per class, so each class gets an attribute object of its own and none is
// shared.
void AddExtension(const std::vector<const char *> &classes, const std::function<MObject()> &make) {
    for (const char *c : classes) MNodeClass(c).addExtensionAttribute(make());
}

void RegisterAttributes() {
    gXgenDescAddedId = MDGMessage::addNodeAddedCallback(onNodeAdded, "xgmDescription");
    gAfterOpenId = MSceneMessage::addCallback(MSceneMessage::kAfterOpen, onAfterSceneOpen);
    gAfterImportId = MSceneMessage::addCallback(MSceneMessage::kAfterImport, onAfterSceneOpen);
    gAfterReferenceId = MSceneMessage::addCallback(MSceneMessage::kAfterReference, onAfterSceneOpen);
    // A scene may already be open when the plug-in loads, and its descriptions trigger none of the
    // callbacks above.
    AddToEveryDescription();

    const std::vector<const char *> shapes{"mesh", "transform", "set"};
    const std::vector<const char *> lights{"areaLight", "directionalLight", "ambientLight", "pointLight"};
    const auto enumeration = [](const char *longName, const char *shortName,
                                std::initializer_list<const char *> fields) {
        // The copied initializer_list still points at the array behind the caller's braces, which
        // lives to the end of the calling statement. The returned maker must therefore be used
        // within that statement, as the AddExtension calls do.
        return [=] {
            MFnEnumAttribute e;
            MObject a = e.create(longName, shortName, 0);
            // Fields are numbered from 0 in list order, so "None", "Shadow" and "All" are 0, 1 and
            // 2, and the default is the first. Reordering the names would change the meaning of
            // values saved in scenes.
            short v = 0;
            for (const char *f : fields) e.addField(f, v++);
            return a;
        };
    };
    AddExtension(shapes, enumeration("kestraMatte", "ksmm", {"None", "Shadow", "All"}));
    AddExtension(shapes, enumeration("kestraCaustics", "ksc", {"None", "Caster", "Receiver"}));
    AddExtension(shapes, [] {
        // k2Int makes one attribute that holds a pair of integers.
        MFnNumericAttribute n;
        return n.create("kestraLODRange", "kslodr", MFnNumericData::k2Int, 0);
    });
    // Builds a maker for a keyable number, as `enumeration` does for lists. Soft limits bound only
    // the slider, so a typed value may go past them; hard limits cannot be exceeded.
    const auto number = [](const char *longName, const char *shortName, MFnNumericData::Type type, double value,
                           double low, double high, bool soft) {
        return [=] {
            MFnNumericAttribute n;
            MObject a = n.create(longName, shortName, type, value);
            n.setKeyable(true);
            if (soft) {
                n.setSoftMin(low);
                n.setSoftMax(high);
            } else {
                n.setMin(low);
                n.setMax(high);
            }
            return a;
        };
    };
    AddExtension(lights, number("kestraDiffuseMultiplier", "kdm", MFnNumericData::kFloat, 1.0, 0, 5, true));
    AddExtension(lights, number("kestraSpecularMultiplier", "ksm", MFnNumericData::kFloat, 1.0, 0, 5, true));
    AddExtension(lights, number("kestraCausticMultiplier", "kcm", MFnNumericData::kFloat, 1.0, 0, 5, true));
    AddExtension({"camera"}, number("kestraApertureDistance", "kad", MFnNumericData::kFloat, 0.0, -5, 5, true));
    // The blade count has hard limits: it starts at 5 and stays between 3 and 16.
    AddExtension({"camera"}, number("kestraApertureBlades", "kab", MFnNumericData::kInt, 5, 3, 16, false));
    AddExtension({"camera"}, number("kestraApertureCurve", "kac", MFnNumericData::kFloat, 0.5, 0, 1, false));
}

// The port named by "ORVANE_COMMAND_PORT", or 0 (with a warning for a value
// that is no port).
int RequestedCommandPort() {
    const char *text = std::getenv("ORVANE_COMMAND_PORT");
    // An unset or empty variable means that no port is wanted, so there is no warning.
    if (!text || !*text) return 0;
    char *end = nullptr;
    const long port = std::strtol(text, &end, 10);
    // The end test rejects trailing text such as "7001x", and "abc" as well, where nothing is
    // parsed. A number too large for a long comes back as the largest long and fails the range
    // test.
    if (*end != '\0' || port < 1 || port > 65535) {
        MGlobal::displayWarning(MString((std::string("ORVANE_COMMAND_PORT '") + text +
                                        "' is no port number; no command port is opened.").c_str()));
        return 0;
    }
    return static_cast<int>(port);
}

// Opening, querying and closing must use the same text, because Maya finds a command port by its
// name.
std::string PortName(int port) { return "127.0.0.1:" + std::to_string(port); }

bool LaunchedWithGuiOption() {
    // Linux lists the arguments of the process here, each ended by a zero byte. If the file cannot
    // be read, the line stays empty and the answer is false.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With the zero bytes turned into spaces, an argument "-A" reads as "-A " and one search over
    // the whole line can find it.
    for (char &c : line)
        if (c == '\0') c = ' ';
    return (line.size() >= 4 && line.find("\"-A\"") != std::string::npos) ||
           (line.size() >= 3 && line.find("-A ") != std::string::npos);
}

struct CommandEntry {
    const char *name;
    MCreatorFunction creator;
};
// Loading and unloading both walk this table, so a command added here is registered and
// deregistered without further changes. The render command is kept apart because its name can
// change and it has a syntax.
const CommandEntry kCommands[] = {
    {"kestraSwitchAOV", SwitchAOVCommand::creator},    {"kestraRenderProgress", GetProgressCommand::creator},
    {"kestraExportExr", ExportExrCommand::creator},    {"kestraGetAOV", ImageDataCmd::creator},
    {"kestraLastUpdate", LastUpdateCommand::creator},  {"kestraBuildInfo", BuildInfoCmd::creator},
    {"kestraShowPrevo", ShowPrevoCommand::creator},    {"orvaneFlushCache", FlushCacheCommand::creator},
};

} // namespace

__attribute__((visibility("default"))) MStatus initializePlugin(MObject object) {
    mayaMainThread = std::this_thread::get_id();
    // The level is read before any render of this plug-in can change it.
    logLevelAtLoad = orvane::logger::default_logger().level();
    orvane::orvane_maya::ResetViewerHandOvers();
    RegisterAttributes();

    commandPort = RequestedCommandPort();
    if (commandPort != 0) {
        const std::string name = PortName(commandPort);
        // The query in front keeps a port that is already open under this name from being opened a
        // second time.
        MGlobal::executeCommand(MString(("if (!`commandPort -q -n \"" + name + "\"`) commandPort -name \"" + name +
                                        "\";").c_str()),
                                false, false);
    }
    // PrintCurrentFrame reads this global, which lets it report frames even if Maya runs in batch
    // mode.
    if (LaunchedWithGuiOption()) MGlobal::executeCommand("global int $gOrvaneIsGui; $gOrvaneIsGui = 1;");

    MFnPlugin plugin(object, "Orvane", "4.5", "Any");
    MString branding;
    // The branding decides the render command's name and the globals node, so it must be known
    // before the command is registered. If Python fails, the names in place are kept and loading
    // goes on.
    if (!MGlobal::executePythonCommand("import kestra_common_tab;kestra_common_tab.getNodeName()", branding, false,
                                       false)) {
        MGlobal::displayInfo("Failed to execute Python command.");
    } else if (branding == "kestraCustomGlobals") {
        KestraMayaController::cmdName = "kestraRenderMain";
        GLOBAL_NODE = "kestraCustomGlobals";
    }
    // The comparison is on the node name now in force, and it selects which of the two Python
    // registrations runs below.
    const bool custom = std::string(GLOBAL_NODE) == "kestraCustomGlobals";

    MStatus status = plugin.registerCommand(KestraMayaController::cmdName, KestraMayaController::creator,
                                            KestraMayaController::newSyntax);
    // A command that fails to register is printed to the error stream and the remaining ones are
    // still tried.
    if (!status) status.perror("registerCommand");
    for (const CommandEntry &c : kCommands) {
        status = plugin.registerCommand(c.name, c.creator);
        if (!status) status.perror("registerCommand");
    }

    if (custom) {
        MGlobal::executePythonCommand("import kestra_cmds; kestra_cmds.register_kestra_maya()", false, false);
        MGlobal::displayInfo("kestra_cmds.register_kestra_maya()");
    } else {
        MGlobal::executePythonCommand("import kestra_cmds; kestra_cmds.register_orvane_maya()", false, false);
        MGlobal::displayInfo("kestra_cmds.register_orvane_maya()");
    }
    MGlobal::executePythonCommand("import kestra_window; kestra_window.create_custom_menu()", false, false);
    MGlobal::executePythonCommand(
        "import kestra_attribute_editor; kestra_attribute_editor.register_attribute_editor_template_maya()", false,
        false);
    MGlobal::executePythonCommand("import kestra_aovs_browser; kestra_aovs_browser.register_AOVCallback()", false,
                                  false);

    RegisterNodes(plugin);
    return status;
}

__attribute__((visibility("default"))) MStatus uninitializePlugin(MObject object) {
    MFnPlugin plugin(object, "Unknown", "Unknown", "Any");
    // An open viewer window is asked to close and its thread joined before
    // anything it uses goes away.
    global.EndViewer();

    // cmdName still holds the name chosen at load, so this takes out the same command that was
    // registered.
    const MStatus controller = plugin.deregisterCommand(KestraMayaController::cmdName);
    if (!controller) controller.perror("deregisterCommand");
    for (const CommandEntry &c : kCommands) {
        const MStatus s = plugin.deregisterCommand(c.name);
        if (!s) s.perror("deregisterCommand");
    }
    // Maya would otherwise go on calling functions of a library that is no longer loaded.
    // Resetting the ids to 0 marks them as removed.
    for (MCallbackId *id : {&gXgenDescAddedId, &gAfterOpenId, &gAfterImportId, &gAfterReferenceId})
        if (*id != 0) {
            MMessage::removeCallback(*id);
            *id = 0;
        }
    DeregisterNodes(plugin);
    // The port number doubles as the record of whether this plug-in asked for a port; 0 afterwards
    // sends frame messages back to Maya's own output.
    if (commandPort != 0) {
        MGlobal::executeCommand(MString(("commandPort -close -name \"" + PortName(commandPort) + "\";").c_str()), false, false);
        commandPort = 0;
    }
    orvane::logger::default_logger().set_level(logLevelAtLoad);
    // The result reports the render command's removal; failures of the other commands are just
    // printed.
    return controller;
}
