#pragma once
// The plug-in's process-wide state: the render-globals node's name, the
// controller's image size and camera, the AOV buffers of the last final
// render, the render core and the viewer, and the seam through which render
// cores are made (tests give their own).

#include "RenderCore/RenderCore.h"
#include "glimpse/Glimpse.h"

#include "maya/MDagPath.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace orvane::orvane_maya {
class SceneDelegate;
}

// The render-globals node every setting is read from.
extern const char *GLOBAL_NODE;

// Controller state (written by the render command, read by the render and
// AOV commands).
extern uint32_t imageWidth;
extern uint32_t imageHeight;
extern MDagPath renderCamera;
extern bool editMode;
extern bool iprMode;
extern float progress;

// One AOV of the last final render. Each keeps the size it was rendered at,
// so the commands that read it never go by a size changed since.
struct AOV_Buffer {
    int32_t id = 0;
    std::string name;
    std::vector<float> pixels; // width x height x 4 floats, row 0 at the lower edge
    std::string cryptoName;
    std::string manifest;
    uint64_t width = 0;
    uint64_t height = 0;
};
extern std::vector<AOV_Buffer> aovs;

// Backend names by the render globals' "backendType".
extern const char *const backends[5];
// "backendType" as an index of `backends`: values outside 0 to 4 are 0,
// with a warning.
int64_t BackendIndex(int64_t backendType);

struct KestraMayaGlobal {
    std::unique_ptr<orvane::RenderCore> core;
    std::unique_ptr<orvane::glimpse::Glimpse> glimpse;
    // The viewer's delegate, shared with the viewer object, kept to end a
    // scene parse the viewer waits in when the plug-in unloads.
    std::shared_ptr<orvane::orvane_maya::SceneDelegate> viewerDelegate;
    std::atomic<bool> windowClosed{false};
    std::unique_ptr<std::thread> viewerThread;

    // Asks an open window to close, joins the viewer thread and releases the
    // viewer object on the calling (main) thread.
    void EndViewer();
    ~KestraMayaGlobal();
};
extern KestraMayaGlobal global;

struct IprInterface {
    uint32_t lastUpdate = 0;
    std::unique_ptr<orvane::orvane_maya::SceneDelegate> sceneDelegate;
    ~IprInterface();
};
extern IprInterface iprInterface;

// How the plug-in makes render cores: (integrator, remote) to a new core.
using RenderCoreFactory = std::function<std::unique_ptr<orvane::RenderCore>(orvane::INTEGRATOR_TYPE, bool remote)>;
void SetRenderCoreFactory(RenderCoreFactory factory); // empty: the real cores
std::unique_ptr<orvane::RenderCore> MakeRenderCore(orvane::INTEGRATOR_TYPE type, bool remote);

// The command port opened at load (0: none). Opened only when the
// environment variable "ORVANE_COMMAND_PORT" names a port, on the loopback
// address; closed at unload.
extern int commandPort;

// Maya's main thread (the one that loaded the plug-in).
extern std::thread::id mayaMainThread;
