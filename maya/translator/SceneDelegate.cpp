// The delegate's life, the whole-scene fill and the viewer's scene parse.

#include "translator/SceneDelegate.h"

#include "plugin/PluginState.h"
#include "shading/PostProcessStorage.h"
#include "utility/Utility.h"

#include "RenderCore/RenderCore.h"
#include "Scene/Light.h"

#include "maya/M3dView.h"
#include "maya/MAnimControl.h"
#include "maya/MDGMessage.h"
#include "maya/MFnCamera.h"
#include "maya/MGlobal.h"
#include "maya/MMessage.h"
#include "maya/MNodeMessage.h"
#include "maya/MTransformationMatrix.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace orvane::orvane_maya {

namespace {

// The registry outlives every delegate (also those the plug-in's
// process-wide objects destroy at exit), so it is never destroyed.
std::mutex &LiveMutex() {
    // A local static is built once, at the first call, even when several threads arrive together.
    static std::mutex *mutex = new std::mutex;
    return *mutex;
}
// Addresses of the delegates now alive. Read or change the set only with LiveMutex held.
std::unordered_set<const void *> &Live() {
    static auto *live = new std::unordered_set<const void *>;
    return *live;
}

// "Totally took <s> seconds to <what>." at information level.
class PassTimer {
public:
    // Measures its own scope: the clock starts here and the message is written by the destructor.
    // That is why each timed pass in FillEmptyScene stands in its own braces. `what` is kept as a
    // bare pointer, so the text must outlive the timer; string literals do.
    explicit PassTimer(const char *what) : what(what), start(std::chrono::steady_clock::now()) {}
    ~PassTimer() {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
        char seconds[32];
        // The integer division drops what is below a microsecond before the change to seconds:
        // 1500000000 ns becomes 1500000 and prints as "1.500000".
        std::snprintf(seconds, sizeof seconds, "%f", static_cast<float>(ns.count() / 1000) / 1000000.0f);
        RenderCore::LogMessage(std::string("Totally took ") + seconds + " seconds to " + what + ".");
    }

private:
    const char *what;
    std::chrono::steady_clock::time_point start;
};

// A missing attribute counts as 0, so without the shutter attributes the shutter opens and closes
// on the current frame.
float GlobalFloat(const char *attribute) {
    MPlug plug = utility::getAttribute(GLOBAL_NODE, attribute);
    return plug.isNull() ? 0.0f : plug.asFloat();
}

// What ParseScene hands its idle task: the viewer thread waits meanwhile, so
// the task may write through these.
struct ParseRequest {
    RenderSettings *settings = nullptr;
    unsigned *width = nullptr;
    unsigned *height = nullptr;
    std::vector<std::string> *aovNames = nullptr;
};
// One waiting request per delegate, keyed by its address and guarded by LiveMutex like the live
// set.
std::unordered_map<const void *, ParseRequest> &Requests() {
    static auto *requests = new std::unordered_map<const void *, ParseRequest>;
    return *requests;
}

} // namespace

// Compares the address and never follows it, so an idle task may ask about a delegate that has
// already been destroyed.
bool IsLiveDelegate(const void *delegate) {
    std::lock_guard lock{LiveMutex()};
    return Live().count(delegate) != 0;
}

SceneDelegate::SceneDelegate(Scene *scene_, bool ipr) : scene(scene_), interactive(ipr) {
    std::lock_guard lock{LiveMutex()};
    Live().insert(this);
}

// Leaves the registry before anything else, so that an idle task still in the queue finds no live
// delegate and returns. The request goes under the same lock because it points at variables of
// ParseScene's caller.
SceneDelegate::~SceneDelegate() {
    {
        std::lock_guard lock{LiveMutex()};
        Live().erase(this);
        Requests().erase(this);
    }
    // The callbacks carry this object as their client data, so they must be gone before its memory
    // is.
    MMessage::removeCallbacks(cameraCallbacks);
    MMessage::removeCallbacks(lightCallbacks);
    MMessage::removeCallbacks(materialCallbacks);
    cameraCallbacks.clear();
    lightCallbacks.clear();
    materialCallbacks.clear();
    MMessage::removeCallbacks(sceneCallbacks);
    sceneCallbacks.clear();
    // The ids are kept in plain vectors per mesh, not in an MCallbackIdArray, hence the removal
    // one at a time.
    for (auto &[id, ids] : meshCallbacks)
        for (MCallbackId c : ids) MMessage::removeCallback(c);
    meshCallbacks.clear();
}

// `type` keeps the caller's value when the attribute is missing or the wait is cancelled.
void SceneDelegate::GetDesiredIntegratorType(INTEGRATOR_TYPE &type) {
    // Asked on the viewer's thread: the read runs on Maya's main thread, as
    // the parse does, and this thread waits for it.
    integratorRead.store(false);
    MGlobal::executeTaskOnIdle(
        [](void *data) {
            if (!IsLiveDelegate(data)) return;
            auto *d = static_cast<SceneDelegate *>(data);
            MPlug plug = utility::getAttribute(GLOBAL_NODE, "integratorType");
            d->integratorFound = !plug.isNull();
            if (!plug.isNull()) d->integratorValue = static_cast<int32_t>(plug.asInt64());
            // The release store comes last and pairs with the acquire load in the wait loop. It
            // makes the plain fields integratorFound and integratorValue visible to the waiting
            // thread.
            d->integratorRead.store(true, std::memory_order_release);
        },
        this, kIdleTaskPriority);
    while (!integratorRead.load(std::memory_order_acquire)) {
        // Without this exit a closing viewer could wait for an idle task that Maya no longer gets
        // to run.
        if (cancelled.load()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (integratorFound) type = static_cast<INTEGRATOR_TYPE>(integratorValue);
}

void SceneDelegate::OnMainThread(void (*work)(SceneDelegate &, PostProcessor *), PostProcessor *processor) {
    // Called on the main thread, queuing and waiting would hang: the idle task needs the very
    // thread that would be sleeping here.
    if (std::this_thread::get_id() == mayaMainThread) {
        work(*this, processor);
        return;
    }
    // The job must be complete in the fields, and the done flag down, before the task is queued,
    // since the task may run at once. There is a single set of fields, so only one job can be in
    // flight per delegate.
    mainThreadWork = work;
    mainThreadProcessor = processor;
    mainThreadDone.store(false);
    MGlobal::executeTaskOnIdle(
        [](void *data) {
            if (!IsLiveDelegate(data)) return;
            auto *d = static_cast<SceneDelegate *>(data);
            // Given up by a closing viewer: its processor may be gone.
            if (!d->Cancelled()) d->mainThreadWork(*d, d->mainThreadProcessor);
            // Set even when the work was skipped, so that the flag always means the task has
            // finished with the fields.
            d->mainThreadDone.store(true, std::memory_order_release);
        },
        this, kIdleTaskPriority);
    while (!mainThreadDone.load(std::memory_order_acquire) && !cancelled.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SceneDelegate::ParsePostProcessor(PostProcessor *processor) {
    if (!processor) return;
    // The lambda captures nothing, which lets it convert to the plain function pointer
    // OnMainThread takes; the processor travels as an argument.
    OnMainThread([](SceneDelegate &, PostProcessor *p) { ParsePostProcessorFromScene(p); }, processor);
}

void SceneDelegate::StorePostProcessor(PostProcessor *processor) {
    if (!processor) return;
    OnMainThread([](SceneDelegate &, PostProcessor *p) { StorePostProcessorInScene(p); }, processor);
}

// Watches the transform and the shape separately, because moving a camera dirties the first and
// editing its lens the second. It also stores the path, from which ParseOnMayaIdle later fills the
// camera.
void SceneDelegate::RegisterRenderCameraCallbacks(const MDagPath &path) {
    cameraPath = path;
    MObject node = path.node();
    cameraCallbacks.append(MNodeMessage::addNodeDirtyCallback(node, CameraChangedCallback, this));
    // extendToShape changes the path it is called on, so it works on a copy.
    MDagPath shape = path;
    shape.extendToShape();
    MObject shapeNode = shape.node();
    cameraCallbacks.append(MNodeMessage::addNodeDirtyCallback(shapeNode, CameraChangedCallback, this));
}

// Fills index 1 of the camera samples, the shutter-close one; index 0 holds the open one. Call it
// with Maya's time at shutter end and after originOffset is settled, because the position is
// scaled and shifted by it. With scale 1, a camera that moves from x = 100 to 103 and an offset of
// -100 gets a close position of x = 3. An orthographic camera or a path without one leaves the
// sample alone.
void SceneDelegate::CameraCloseSample(const MDagPath &path) {
    MDagPath shape = path;
    shape.extendToShape();
    MStatus status;
    MFnCamera fn(shape, &status);
    if (!status || fn.isOrtho()) return;
    const MMatrix m = path.inclusiveMatrix();
    const MVector t = MTransformationMatrix(m).getTranslation(MSpace::kWorld);
    camera.position[1] = compute::float3{static_cast<float>(t.x) * sceneScale + originOffset[0],
                                         static_cast<float>(t.y) * sceneScale + originOffset[1],
                                         static_cast<float>(t.z) * sceneScale + originOffset[2]};
    // Maya multiplies row vectors from the left, so the transpose is needed to put the matrix in
    // front of the vector. MVector ignores translation, so the directions need neither scale nor
    // offset.
    const MMatrix mt = m.transpose();
    const auto direction = [&](double x, double y, double z) {
        const MVector v = mt * MVector(x, y, z);
        return compute::float3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
    };
    // A Maya camera looks down its local -Z axis, with +X to the right and +Y up.
    camera.forward[1] = direction(0, 0, -1);
    camera.right[1] = direction(1, 0, 0);
    camera.up[1] = direction(0, 1, 0);
}

void SceneDelegate::AddDefaultSky() {
    // A scene without any light would render black: it gets one light
    // straight down.
    if (!scene || scene->HasLight()) return;
    std::shared_ptr<Light> sky = Light::CreateLight("sky");
    sky->type = Light::DIRECTIONAL;
    sky->intensity = 5.0f;
    sky->dir = compute::float3{0.0f, -1.0f, 0.0f};
    scene->AddLight(sky);
}

// Call it after the open sample is filled with a zero offset. A camera at (10, 2, -5) gives
// originOffset (-10, -2, 5) and itself moves to the origin. The other branch resets the offset, so
// that an earlier fill's shift does not linger.
void SceneDelegate::OriginateRenderCamera() {
    if (originateCamera) {
        const compute::float3 p = camera.position[0];
        originOffset = {-p.x, -p.y, -p.z};
        camera.position[0] = compute::float3{0.0f, 0.0f, 0.0f};
    } else {
        originOffset = {0.0f, 0.0f, 0.0f};
    }
}

// Time and order matter here: the camera settles originOffset before the passes that place
// geometry, everything up to the volumes is read at shutter open, and only then does time move to
// shutter close for the second samples.
void SceneDelegate::FillEmptyScene(const MDagPath &cameraArg, bool motion, bool originate) {
    MGlobal::viewFrame(MAnimControl::currentTime());
    MGlobal::executeCommand("XgPreRendering;", false, false);
    acescgSpace = isAcescgRenderingSpace();
    geometryPaths.clear();
    originateCamera = originate;
    // The shutter values are offsets from this time in its own unit. At frame 10 with s = -0.25
    // and e = 0.25, the scene is read at 9.75 and the second samples at 10.25. The time is saved
    // before the first move so that it can be restored.
    const MTime start = MAnimControl::currentTime();
    const float s = GlobalFloat("shutterStart");
    const float e = GlobalFloat("shutterEnd");
    if (motion && s != 0.0f) MAnimControl::setCurrentTime(MTime(start.value() + s, start.unit()));

    // Zero offsets, because the true position is what OriginateRenderCamera derives the shift
    // from.
    FillCameraParameters(camera, cameraArg, sceneScale, 0.0f, 0.0f, 0.0f);
    OriginateRenderCamera();

    {
        PassTimer t("ParseCamera");
        ParseCamera(sceneScale);
    }
    {
        PassTimer t("SearchAssets");
        SearchAssets();
    }
    {
        PassTimer t("ParseSets");
        ParseSets();
    }
    {
        PassTimer t("ParseMeshes");
        ParseMeshes();
        ParseGSs();
    }
    {
        PassTimer t("ParseASSs");
        ParseASSs();
    }
    {
        PassTimer t("ParseCurve");
        // The curve pass gets the shutter's length, not its ends: 0.25 - (-0.25) = 0.5.
        ParseCurve(motion, e - s);
    }
    {
        PassTimer t("ParseLights");
        ParseLights();
    }
    {
        PassTimer t("ParseMaterials");
        ParseMaterials();
    }
    {
        PassTimer t("ParseVolumes");
        ParseVolumes();
    }

    // The second samples go to objects the passes above recorded, so this block has to follow
    // them. It ends by putting the user's time back; without motion the time was never moved.
    if (motion) {
        MAnimControl::setCurrentTime(MTime(start.value() + e, start.unit()));
        ParseMeshMotion();
        ParseCurveMotion();
        CameraCloseSample(cameraArg);
        MAnimControl::setCurrentTime(start);
    }
    // Must come after ParseCurveMotion, which needs the curve records this call drops.
    ParseCurvePostprocess();

    // Runs after all the passes, so that HasLight() sees every light they added.
    AddDefaultSky();

    if (interactive && cameraArg.isValid()) RegisterRenderCameraCallbacks(cameraArg);
}

// Follows the same sequence and shutter handling as FillEmptyScene, with the selection-only
// variants of the passes. A change to the order of steps in one usually belongs in the other too.
void SceneDelegate::FillSceneWithSelected(const MDagPath &cameraArg, bool motionBlur, bool originate) {
    acescgSpace = isAcescgRenderingSpace();
    geometryPaths.clear();
    originateCamera = originate;
    const MTime start = MAnimControl::currentTime();
    const float s = GlobalFloat("shutterStart");
    if (motionBlur && s != 0.0f) MAnimControl::setCurrentTime(MTime(start.value() + s, start.unit()));
    FillCameraParameters(camera, cameraArg, sceneScale, 0.0f, 0.0f, 0.0f);
    OriginateRenderCamera();
    const float e = GlobalFloat("shutterEnd");
    // Comes after OriginateRenderCamera so that originOffset is already set when the passes start.
    ParseCameraForSelected(sceneScale);
    SearchAssets();
    ParseSets();
    ParseMeshesForSelected();
    ParseGSs();
    ParseASSs();
    ParseCurveForSelected(motionBlur, e - s);
    ParseLightsForSelected();
    ParseMaterials();
    ParseVolumesForSelected();
    if (motionBlur) {
        // Both shutter offsets count from the saved start, not from the already shifted current
        // time.
        MAnimControl::setCurrentTime(MTime(start.value() + e, start.unit()));
        ParseMeshMotion();
        ParseCurveMotion();
        CameraCloseSample(cameraArg);
        MAnimControl::setCurrentTime(start);
    }
    ParseCurvePostprocess();
    AddDefaultSky();
    if (interactive && cameraArg.isValid()) RegisterRenderCameraCallbacks(cameraArg);
}

void SceneDelegate::ParseScene(Scene *sceneArg, RenderSettings &settings, unsigned &width, unsigned &height,
                               std::vector<std::string> &aovNames) {
    // Maya's API belongs to its main thread: everything below that reads
    // Maya runs in one idle task, which this (viewer) thread waits for.
    scene = sceneArg;
    {
        // The request holds pointers to the caller's own variables, which stay valid only while
        // this function waits. They are stored under the lock because the main thread takes them
        // out.
        std::lock_guard lock{LiveMutex()};
        Requests()[this] = ParseRequest{&settings, &width, &height, &aovNames};
    }
    // Raised before the task is queued. The other way round, a fast task could clear the flag
    // first and this line would raise it again, leaving the loop below waiting with no task to end
    // it.
    parsePending.store(true, std::memory_order_release);
    MGlobal::executeTaskOnIdle(ParseOnMayaIdle, this, kIdleTaskPriority);
    // The acquire load pairs with the release store at the end of ParseSceneImpl, so the settings,
    // size and AOV names are complete when the loop ends that way.
    while (parsePending.load(std::memory_order_acquire) && !cancelled.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ParseOnMayaIdle(void *data) {
    if (!IsLiveDelegate(data)) return;
    auto *delegate = static_cast<SceneDelegate *>(data);
    ParseRequest request;
    {
        // The request is copied out and erased in this short scope so that the lock is free during
        // the long parse. LiveMutex is not recursive: a call to IsLiveDelegate with it still held
        // would lock up this thread.
        std::lock_guard lock{LiveMutex()};
        auto it = Requests().find(data);
        if (it == Requests().end()) return;
        request = it->second;
        Requests().erase(it);
    }
    // A parse the viewer gave up on (its window is closing): its scene and
    // outputs may be gone.
    if (delegate->Cancelled() || !delegate->parsePending.load(std::memory_order_acquire)) return;
    RenderSettings &settings = *request.settings;
    bool textureCompression = false;
    // Comes first because the steps below take the camera shift, colour space and motion blur from
    // its results.
    SceneDelegate::ReadRenderSettings(false, settings, textureCompression, *request.aovNames);
    delegate->originateCamera = settings.getBool("originateCamera", false);
    delegate->scene->SetTextureCompression(textureCompression);
    delegate->acescgSpace = settings.useACEScg;
    // Each side falls back on its own, to 1280 for the width and 720 for the height.
    MPlug w = utility::getAttribute("defaultResolution", "width");
    MPlug h = utility::getAttribute("defaultResolution", "height");
    *request.width = w.isNull() ? 1280u : static_cast<unsigned>(w.asInt());
    *request.height = h.isNull() ? 720u : static_cast<unsigned>(h.asInt());

    // This camera stays in use when no scene camera below carries the active view's name.
    FillCameraParameters(delegate->camera, delegate->cameraPath, delegate->sceneScale, 0.0f, 0.0f, 0.0f);
    // Cleared before the camera pass, so that a shift from an earlier parse does not move the
    // cameras; the new shift is only known once the active one is found.
    delegate->originOffset = {0.0f, 0.0f, 0.0f};
    delegate->ParseCamera(delegate->sceneScale);
    const std::string active = getCurrentCamera().asChar();
    std::vector<const Camera *> cameras;
    delegate->scene->GetAllCameras(cameras);
    for (const Camera *c : cameras)
        if (c->name == active) {
            delegate->camera = *c;
            if (global.glimpse) global.glimpse->SetCamera(c->name);
        }
    if (delegate->originateCamera && !cameras.empty()) {
        // Taken by value because the position is zeroed two lines on, while the loop still needs
        // it. With the active camera at (10, 2, -5), another at (12, 2, -5) ends up at (2, 0, 0).
        const compute::float3 p = delegate->camera.position[0];
        delegate->originOffset = {-p.x, -p.y, -p.z};
        delegate->camera.position[0] = compute::float3{0.0f, 0.0f, 0.0f};
        for (const Camera *c : cameras) {
            // GetAllCameras hands out pointers to const, but the scene's cameras have to move
            // along with the geometry.
            auto *editable = const_cast<Camera *>(c);
            editable->position[0] = editable->position[0] + compute::float3{-p.x, -p.y, -p.z};
        }
    }
    // The motion vector output needs a shutter-close sample as much as motion blur does, so either
    // one turns the second samples on.
    delegate->motionSamples = settings.getBool("motionBlur", false);
    for (const std::string &name : *request.aovNames)
        if (name == "motion_vector") delegate->motionSamples = true;

    // Drops the callbacks of an earlier parse, so that parsing again does not register them twice
    // and report each node change twice.
    MMessage::removeCallbacks(delegate->sceneCallbacks);
    delegate->sceneCallbacks.clear();
    if (delegate->interactive) {
        delegate->sceneCallbacks.append(MDGMessage::addNodeAddedCallback(NodeChangedCallback, "dependNode", data));
        delegate->sceneCallbacks.append(MDGMessage::addNodeRemovedCallback(NodeChangedCallback, "dependNode", data));
    }
    delegate->ParseSceneImpl();
}

// Runs on Maya's main thread as the last step of ParseOnMayaIdle, which must already have set the
// scene, originOffset and motionSamples.
void SceneDelegate::ParseSceneImpl() {
    geometryPaths.clear();
    SearchAssets();
    ParseSets();
    ParseMeshes();
    ParseGSs();
    ParseASSs();
    const float s = GlobalFloat("shutterStart");
    const float e = GlobalFloat("shutterEnd");
    ParseCurve(motionSamples, e - s);
    if (motionSamples) {
        // Time moves only for the second samples. At frame 10 with e = 0.25 they are read at
        // 10.25, and the time is back at 10 before materials, lights and volumes are read.
        const MTime t = MAnimControl::currentTime();
        MAnimControl::setCurrentTime(MTime(t.value() + e, t.unit()));
        ParseMeshMotion();
        ParseCurveMotion();
        MAnimControl::setCurrentTime(t);
    }
    ParseCurvePostprocess();
    ParseMaterials();
    ParseLights();
    ParseVolumes();
    ParseOrvaneSceneproxy();
    // Has to stay the last statement: it lets the viewer thread go on, and that thread then uses
    // the scene and outputs. Work added below would run at the same time as the viewer.
    parsePending.store(false, std::memory_order_release);
}

} // namespace orvane::orvane_maya
