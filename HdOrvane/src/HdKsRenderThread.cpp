#include "HdKsRenderThread.h"

#include "HdKsLightLinks.h"
#include "HdKsRenderBuffer.h"
#include "HdKsRenderState.h"

#include "Internal/Logger.h"
#include "RenderCore/RenderCore.h"
#include "Scene/Camera.h"
#include "Scene/Curve.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Points.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/ShaderGraph/Material.h"

#include <filesystem>
#include <map>
#include <vector>

namespace {
int64_t Now() { return HdKsRenderThread::Clock::now().time_since_epoch().count(); }

// Meshes, curves and point sets are what the device scene is built of.
bool HoldsGeometry(const orvane::Scene &scene) { return scene.HasMesh() || scene.HasCurve() || scene.HasPoints(); }

// The ids of the scene's meshes, curves and point sets, in that order.
std::vector<std::string> GeometryIds(const orvane::Scene &scene) {
    std::vector<std::string> ids;
    std::vector<const orvane::Mesh *> meshes;
    std::vector<const orvane::Curve *> curves;
    std::vector<const orvane::Points *> points;
    scene.GetAllMeshes(meshes);
    scene.GetAllCurves(curves);
    scene.GetAllPoints(points);
    for (const orvane::Mesh *m : meshes)
        if (m) ids.push_back(m->id);
    for (const orvane::Curve *c : curves)
        if (c) ids.push_back(c->id);
    for (const orvane::Points *p : points)
        if (p) ids.push_back(p->id);
    return ids;
}
} // namespace

HdKsRenderThread::HdKsRenderThread(orvane::RenderCore *core, HdKsRenderState &state) : core(core), state(state) {}

HdKsRenderThread::~HdKsRenderThread() { StopRender(); }

uint32_t HdKsRenderThread::PendingFlags() const { return state.dirtyFlags.load(); }

uint32_t HdKsRenderThread::DoneCount() const { return core ? core->AccumulatedSamples() : 0u; }

bool HdKsRenderThread::IsRunning() {
    std::lock_guard<std::mutex> lock(workerMutex);
    if (!stopRequested) return worker.joinable();
    if (worker.joinable()) worker.join();
    return false;
}

void HdKsRenderThread::StartRender() {
    if (!core) return;
    if (emptyShown && PendingFlags() == 0u && BuffersConverged()) return;
    if (IsRunning()) return;
    std::lock_guard<std::mutex> lock(workerMutex);
    stopRequested = false;
    worker = std::thread([this] { Run(); });
}

void HdKsRenderThread::StopRender() {
    std::lock_guard<std::mutex> lock(workerMutex);
    stopRequested = true;
    if (worker.joinable()) worker.join();
}

void HdKsRenderThread::Run() {
    warnedNoCamera = false;
    while (!stopRequested) {
        if (DoneCount() == 0u) {
            imageExported = false;
            runStartTicks = Now();
        }
        if (DoneCount() >= targetSampleCount && PendingFlags() == 0u) break;
        if (!RenderStep()) break;
        // While the core prepares a step only polls it; a short sleep keeps
        // the poll from spinning.
        if (waitingForCore) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    core->IsSamplingReady(true);
    // A run stopped while the core still prepares writes nothing: the export
    // must not overlap the preparation. The next run writes the image. The
    // core's image of a scene without a mesh is an earlier scene's.
    if (!imageExported && !core->Busy() && !emptyShown) {
        WriteImage();
        imageExported = true;
    }
    stopRequested = true;
}

bool HdKsRenderThread::RenderStep() {
    if (!core) return false;
    if (!state.resourcesCommitted) return true;
    if (waitingForCore) {
        if (core->IsSamplingReady(false)) waitingForCore = false;
        return true;
    }
    if (PendingFlags() != 0u) {
        EditPath();
        return true;
    }
    return SamplingPath();
}

std::string HdKsRenderThread::CameraRefusal() const {
    std::lock_guard<std::mutex> lock(refusedMutex);
    return cameraRefusal;
}

std::vector<std::string> HdKsRenderThread::RefusedGeometry() const {
    std::lock_guard<std::mutex> lock(refusedMutex);
    return refused;
}

void HdKsRenderThread::ShowEmptyScene() {
    orvane::logger::message("HdOrvane: nothing of the scene is rendered; the image is empty");
    {
        HdKsSceneLock sceneLock(state);
        std::vector<std::string> ids = GeometryIds(*core->GetScene());
        std::lock_guard<std::mutex> lock(refusedMutex);
        refused = std::move(ids);
    }
    std::lock_guard<std::mutex> lock(state.bufferMutex);
    for (const auto &[name, buffer] : state.aovBuffers) {
        if (!buffer || buffer->StoreBytes() == 0) continue;
        download.assign(size_t{buffer->GetWidth()} * buffer->GetHeight(), orvane::compute::float4{0.0f, 0.0f, 0.0f, 0.0f});
        buffer->WritePixels(download.data(), buffer->GetWidth(), buffer->GetHeight());
        buffer->SetConverged(true);
    }
    emptyShown = true;
}

bool HdKsRenderThread::BuffersConverged() {
    std::lock_guard<std::mutex> lock(state.bufferMutex);
    for (const auto &[name, buffer] : state.aovBuffers)
        if (buffer && buffer->StoreBytes() != 0 && !buffer->IsConverged()) return false;
    return true;
}

bool HdKsRenderThread::SetCoreCamera() {
    const orvane::Camera *camera = core->GetScene()->GetCamera(renderCameraName);
    if (!camera) {
        if (!warnedNoCamera) orvane::logger::warning("HdOrvane: the scene holds no camera; nothing is sampled");
        warnedNoCamera = true;
        return false;
    }
    // A camera that takes no picture is never rendered through, nor is the
    // core's last camera in its place: nothing is sampled.
    const auto refused = state.cameraRefusals.find(camera->name);
    std::string refusal = refused != state.cameraRefusals.end() ? refused->second : std::string();
    if (refusal.empty()) {
        orvane::CameraParameters parameters = *camera;
        if (renderFilmFit) parameters.cropAperture = *renderFilmFit;
        if (!core->SetCamera(&parameters))
            refusal = "the camera " + camera->name + " cannot be rendered through (see the log above)";
    }
    {
        std::lock_guard<std::mutex> lock(refusedMutex);
        cameraRefusal = refusal;
    }
    if (!refusal.empty()) return false;
    const auto scale = state.cameraPictureScales.find(renderCameraName);
    core->SetExposureScale(scale == state.cameraPictureScales.end() ? 1.0f : scale->second);
    return true;
}

void HdKsRenderThread::EditPath() {
    emptyShown = false;
    HdKsSceneLock lock(state);
    orvane::Scene &scene = *core->GetScene();
    auto guard = scene.BeginEditing();
    bool handled = false;
    const uint32_t flags = PendingFlags();
    if (flags & HdKsRenderState::DirtyMaterials) {
        for (const auto &material : state.pendingMaterials) scene.AddMaterial(material);
        for (const auto &material : state.pendingVolumeMaterials) scene.AddVolumeMaterial(material);
        state.pendingMaterials.clear();
        state.pendingVolumeMaterials.clear();
        std::vector<std::shared_ptr<const orvane::Material>> materials;
        scene.GetAllMaterials(materials);
        for (const auto &material : materials) scene.ApplyMaterialResource(material->Name());
        handled = true;
    }
    for (const auto &[id, kind] : state.pendingRemovals) {
        switch (kind) {
        case RemovalKind::Mesh: scene.RemoveMesh(id); break;
        case RemovalKind::Curve: scene.RemoveCurve(id); break;
        case RemovalKind::VolumeBound: scene.RemoveVolumeBound(id); break;
        case RemovalKind::Light: scene.RemoveLight(id); break;
        case RemovalKind::Points: scene.RemovePoints(id); break;
        }
    }
    state.pendingRemovals.clear();
    if (flags & HdKsRenderState::DirtyLights) {
        for (const auto &light : state.pendingLights) scene.AddLight(light);
        state.pendingLights.clear();
    }
    if (flags & (HdKsRenderState::DirtyLights | HdKsRenderState::DirtyLightLinks)) {
        // After the lights are in the scene, before their resources are
        // applied: the exclusion sets are part of them.
        HdKsLightLinks::Apply(scene, state.geometryCategories, state.lightLinks);
        std::vector<std::shared_ptr<const orvane::Light>> lights;
        scene.GetAllLights(lights);
        for (const auto &light : lights) scene.ApplyLightResource(light->name);
        handled = true;
    }
    const uint32_t now = PendingFlags();
    // A scene without geometry is built too: its lights are what camera
    // rays see, and the removal of its last mesh must leave the device.
    if (handled || (now & (HdKsRenderState::DirtyMeshes | HdKsRenderState::DirtyCurves |
                           HdKsRenderState::DirtyVolumes | HdKsRenderState::DirtyLightLinks))) {
        SetCoreCamera();
        core->FullyRebuild();
    }
    if (now & HdKsRenderState::DirtyViewport) {
        int32_t width = 0, height = 0;
        state.GetViewportSize(width, height);
        if (width > 0 && height > 0) {
            core->Resize(uint32_t(width), uint32_t(height));
            ++resizes;
        }
    }
    state.dirtyFlags = 0u;
    core->RestartAccumulation();
}

bool HdKsRenderThread::SamplingPath() {
    if (!core->IsSamplingReady(false)) {
        waitingForCore = true;
        return true;
    }
    bool camera = false, geometry = false;
    {
        HdKsSceneLock lock(state);
        camera = SetCoreCamera();
        geometry = HoldsGeometry(*core->GetScene());
    }
    // Nothing can be sampled without a camera, nor when the scene's
    // geometry all stayed off the device (the core refused each piece, and
    // named it: a picture of the lights alone would hide that), nor when
    // camera rays would see nothing at all: the picture is empty and
    // complete rather than a run that never converges. An edit starts the
    // next run.
    if (!camera) {
        ShowEmptyScene();
        return false;
    }
    if (geometry && !core->HoldsDeviceGeometry()) {
        orvane::logger::warning("HdOrvane: no geometry of the scene reached the device; nothing is sampled");
        ShowEmptyScene();
        return false;
    }
    const uint32_t target = targetSampleCount;
    const bool jit = core->GetRenderSettingInterface().getBool("jit", false);
    const uint32_t done = DoneCount();
    const uint32_t count = jit ? (target > done ? target - done : 0u) : 1u;
    if (!core->Sample(count, target)) {
        // Refused without an error while a preparation runs (a settings
        // change may start one here), else the device scene is empty.
        if (!core->IsSamplingReady(false)) {
            waitingForCore = true;
            return true;
        }
        // Else camera rays see nothing: no geometry, and no light they see.
        if (!warnedNothingToRender)
            orvane::logger::warning("HdOrvane: the stage holds nothing to render: no mesh, curves or points, and "
                                    "no light that camera rays see (a visible dome); the image is empty");
        warnedNothingToRender = true;
        ShowEmptyScene();
        return false;
    }
    warnedNothingToRender = false;
    lastStepTicks = Now();
    if (RefreshDue(DoneCount(), target)) {
        std::lock_guard<std::mutex> lock(state.bufferMutex);
        UpdateImage();
    }
    return true;
}

bool HdKsRenderThread::RefreshDue(uint32_t d, uint32_t target) {
    return d < 3u || d % 5u == 1u || d >= target - 3u || d % 100u == 0u;
}

void HdKsRenderThread::UpdateImage() {
    const std::map<PXR_NS::TfToken, HdKsRenderBuffer *> buffers = state.aovBuffers;
    const bool converged = DoneCount() >= targetSampleCount.load();
    if (missingAovsResizes != resizes.load()) {
        missingAovs.clear();
        missingAovsResizes = resizes.load();
    }
    for (const auto &[name, buffer] : buffers) {
        if (!buffer || buffer->StoreBytes() == 0) continue;
        std::string aov = buffer->coreAovName;
        if (name == "color" || name == "basecolor") aov = "beauty";
        else if (name == "normal") aov = "normal";
        else if (name == "depth") aov = "depth";
        // The core's size of float4 pixels, converted only into a buffer
        // of exactly that size.
        uint32_t width = 0, height = 0;
        if (missingAovs.count(aov)) continue;
        if (!core->GetAOVResolution(aov, width, height)) {
            missingAovs.insert(aov); // reported by the core
            continue;
        }
        // An upscaling denoiser doubles the post-processed beauty, which a
        // buffer of the film's size cannot hold: the buffer shows the beauty
        // without post-processing, said once. (The beauty has the film's
        // size; AOVs of a size of their own are left to the size test.)
        const uint32_t scale = core->GetRenderSettingInterface().postProcess.OutputScale();
        const bool unprocessed = aov == "beauty" && scale != 1u && width == core->Width() * scale &&
                                 height == core->Height() * scale && buffer->GetWidth() == core->Width() &&
                                 buffer->GetHeight() == core->Height();
        if (unprocessed) {
            if (!warnedUpscaledBuffer)
                orvane::logger::warning("HdOrvane: the render setting \"upscale\" doubles the denoised image, which "
                                        "the render buffer \"{}\" of the film's size cannot hold; it shows the "
                                        "image without post-processing",
                                        name.GetString());
            warnedUpscaledBuffer = true;
            width = core->Width();
            height = core->Height();
        }
        if (width != buffer->GetWidth() || height != buffer->GetHeight()) continue;
        download.resize(size_t{width} * height);
        if (!(unprocessed ? core->DownloadUnprocessedPixels(download.data(), aov)
                          : core->DownloadPixels(download.data(), aov)))
            continue;
        buffer->WritePixels(download.data(), width, height);
        buffer->SetConverged(converged);
    }
}

float HdKsRenderThread::ElapsedSeconds() const {
    const auto elapsed = Clock::duration(lastStepTicks.load() - runStartTicks.load());
    return static_cast<float>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

std::string HdKsRenderThread::ExportPath(const std::string &outputImagePath) {
    const std::filesystem::path path(outputImagePath);
    const std::string name = path.stem().string() + "_orvane" + path.extension().string();
    return (path.parent_path() / name).string();
}

void HdKsRenderThread::WriteImage() {
    // Only a batch run that named an output file writes an image.
    if (outputImagePath.empty() || !core->GetRenderSettingInterface().getBool("jit", false)) return;
    orvane::ExrExportConfig config;
    config.compression = orvane::image::EXR_COMPRESSION_RLE;
    // Hydra's buffers take the film's bottom-up rows; the file is upright.
    config.topRowFirst = true;
    core->ExportExr(ExportPath(outputImagePath), config);
}
