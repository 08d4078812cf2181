/*
 * Owns the state the commands share and decides how render cores are made: by an installed factory
 * when there is one, otherwise directly as a local or remote core. Teardown has a fixed order: the
 * viewer thread ends first, then its objects go, then the render core, and RenderCore is
 * uninitialized last.
 */
#include "plugin/PluginState.h"

#include "translator/SceneDelegate.h"

#include "RenderCore/RenderCoreRemote.h"

#include "maya/MGlobal.h"

const char *GLOBAL_NODE = "orRenderGlobals";

uint32_t imageWidth = 640;
uint32_t imageHeight = 480;
MDagPath renderCamera;
bool editMode = false;
bool iprMode = false;
float progress = 0.0f;
int commandPort = 0;
std::thread::id mayaMainThread = std::this_thread::get_id();
std::vector<AOV_Buffer> aovs;

const char *const backends[5] = {"dx", "cuda", "fallback", "", "vk"};

int64_t BackendIndex(int64_t backendType) {
    if (backendType >= 0 && backendType <= 4) return backendType;
    MGlobal::displayWarning(MString(("backendType " + std::to_string(backendType) +
                                    " names no backend (0 to 4); rendering on " + backends[0] + ".").c_str()));
    return 0;
}

KestraMayaGlobal global;
// Defined after `global`, so at exit it is destroyed first and its scene delegate goes before the
// core it was filling.
IprInterface iprInterface;

void KestraMayaGlobal::EndViewer() {
    // Both requests come before the join, which would otherwise wait on a viewer still parsing or
    // still showing its window.
    if (viewerDelegate) viewerDelegate->Cancel();
    if (glimpse) glimpse->RequestClose();
    if (viewerThread) {
        if (viewerThread->joinable()) viewerThread->join();
        viewerThread.reset();
    }
    // Released here, on the main thread, once its window has ended.
    glimpse.reset();
    viewerDelegate.reset();
}

KestraMayaGlobal::~KestraMayaGlobal() {
    EndViewer();
    if (core) {
        core.reset();
        orvane::RenderCore::Uninitialize();
    }
}

IprInterface::~IprInterface() = default;

namespace {
RenderCoreFactory &Factory() {
    // Built at first use, so a factory can be installed during static initialization too.
    static RenderCoreFactory factory;
    return factory;
}
} // namespace

void SetRenderCoreFactory(RenderCoreFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<orvane::RenderCore> MakeRenderCore(orvane::INTEGRATOR_TYPE type, bool remote) {
    if (Factory()) return Factory()(type, remote);
    if (remote) return std::make_unique<orvane::RenderCoreRemote>(type);
    return std::make_unique<orvane::RenderCore>(type);
}
