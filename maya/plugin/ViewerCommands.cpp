// Interactive rendering: the IPR start of the render command and the viewer
// window.

#include "plugin/ViewerCommands.h"

#include "plugin/KestraMayaController.h"
#include "plugin/PluginState.h"
#include "translator/SceneDelegate.h"
#include "utility/Utility.h"

#include "maya/MGlobal.h"

#include <chrono>

using namespace orvane;

namespace {
MPlug Global(const char *attribute) { return utility::getAttribute(GLOBAL_NODE, attribute); }
// A missing attribute reads as 0, so callers fall back to backend index 0 and the integrator whose
// value is 0.
int64_t Int64Or0(const char *attribute) {
    MPlug p = Global(attribute);
    return p.isNull() ? 0 : p.asInt64();
}
} // namespace

MStatus KestraMayaController::updateRenderViewIpr() {
    // Tested before anything is touched: an empty image leaves the running core, its delegate and
    // the last start time as they were.
    if (imageWidth == 0 || imageHeight == 0) {
        MGlobal::displayWarning(MString(("Cannot render an image of " + std::to_string(imageWidth) + " x " +
                                        std::to_string(imageHeight) + " pixels.").c_str()));
        return MStatus::kSuccess;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // Keeps the low 32 bits of the milliseconds, which wrap about every 49.7 days. Two starts can
    // be told apart by unequal values, not ordered by size.
    iprInterface.lastUpdate = static_cast<uint32_t>(static_cast<uint64_t>(ms));
    const int64_t b = BackendIndex(Int64Or0("backendType"));
    // Index 3 means a remote core: the local side is initialized with "fallback" and
    // MakeRenderCore is asked for the remote kind below.
    const std::string backend = b == 3 ? "fallback" : backends[b];
    RenderCore::Initialize("", backend, -1);
    // The old core is released before its successor is built, so the two never exist side by side.
    global.core.reset();
    global.core = MakeRenderCore(static_cast<INTEGRATOR_TYPE>(Int64Or0("integratorType")), b == 3);
    RenderCore &core = *global.core;
    RenderSettings &settings = core.GetRenderSettingInterface();
    settings.useACEScg = orvane_maya::isAcescgRenderingSpace();
    if (MPlug compression = Global("compression"); !compression.isNull())
        core.GetScene()->SetTextureCompression(compression.asBool());
    iprInterface.sceneDelegate.reset();
    iprInterface.sceneDelegate = std::make_unique<orvane_maya::SceneDelegate>(core.GetScene(), true);
    bool textureCompression = false;
    std::vector<std::string> aovNames;
    orvane_maya::SceneDelegate::ReadRenderSettings(true, settings, textureCompression, aovNames);
    // Motion data is gathered for blur or for a "motion_vector" AOV, so asking for that AOV is
    // enough even with blur off.
    bool motion = settings.getBool("motionBlur", false);
    for (const std::string &n : aovNames)
        if (n == "motion_vector") motion = true;
    iprInterface.sceneDelegate->FillEmptyScene(renderCamera, motion, false);
    // The camera lives inside the delegate held by iprInterface, so this pointer outlasts the
    // call, until the delegate is replaced.
    core.SetCamera(static_cast<const CameraParameters *>(&iprInterface.sceneDelegate->camera));
    core.Resize(imageWidth, imageHeight);
    core.FullyRebuild();
    return MStatus::kSuccess;
}

void ViewerThreadMain() {
    // Only the window and the flag: the viewer object is released by the main
    // thread once it sees the window closed.
    global.glimpse->RunWindow(1280, 720);
    // Set last, so a reader that sees true has only a finishing thread left to join.
    global.windowClosed.store(true);
}

MStatus ShowPrevoCommand::doIt(const MArgList &) {
    const auto integrator = static_cast<INTEGRATOR_TYPE>(Int64Or0("integratorType"));
    int64_t b = BackendIndex(Int64Or0("backendType"));
    // The viewer has no remote mode, so 3 becomes 0. With motion blur on, index 0 then turns into
    // "cuda", while 4 stays "vk" either way.
    if (b == 3) b = 0;
    MPlug motionPlug = Global("motionBlur");
    const bool motionBlur = !motionPlug.isNull() && motionPlug.asBool();
    std::string backend = backends[b];
    if (b == 0 && motionBlur) backend = "cuda";

    // Read once, so the early return and the choice of a new viewer agree even if the window
    // closes in between.
    const bool closed = global.windowClosed.load();
    if (global.viewerThread && !closed) return MStatus::kSuccess; // the window is open
    if (global.viewerThread) {
        // A std::thread must be joined before it is destroyed, or the process terminates, even
        // when its function has already returned.
        global.viewerThread->join();
        global.viewerThread.reset();
    }
    // A closed window's viewer object has ended its loop: a new one is made.
    const bool needNew = !global.glimpse || closed;
    if (needNew) {
        global.glimpse.reset();
        global.viewerDelegate = std::make_shared<orvane_maya::SceneDelegate>(nullptr, true);
        global.glimpse = glimpse::Glimpse::CreateGlimpse("", global.viewerDelegate, glimpse::COORDINATE_SYSTEM_Y_UP,
                                                         1.0f, integrator, backend);
    }
    // Cleared before the thread starts: clearing it afterwards could wipe out the close report of
    // a window that ended at once.
    global.windowClosed.store(false);
    global.viewerThread = std::make_unique<std::thread>(ViewerThreadMain);
    return MStatus::kSuccess;
}

MStatus LastUpdateCommand::doIt(const MArgList &) {
    // Stays 0 until interactive rendering has started once.
    setResult(static_cast<unsigned>(iprInterface.lastUpdate));
    return MStatus::kSuccess;
}
