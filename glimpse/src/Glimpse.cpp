// The headless viewer loop: one render core of the delegate's integrator,
// the delegate's scene translation, then one sample per step handed back to
// the delegate, until a close is requested.

#include "glimpse/Glimpse.h"

#include "Internal/RenderSettings.h"
#include "RenderCore/PostProcessor.h"
#include "RenderCore/RenderCore.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"

#include <chrono>
#include <thread>
#include <vector>

namespace orvane::glimpse {

// The first string, the coordinate system and the float are accepted but not used; the delegate,
// integrator and backend are what the object keeps.
std::unique_ptr<Glimpse> Glimpse::CreateGlimpse(const std::string &, std::shared_ptr<SceneDelegate> delegate,
                                                COORDINATE_SYSTEM, float, INTEGRATOR_TYPE integrator,
                                                const std::string &backend) {
    return std::unique_ptr<Glimpse>(new Glimpse(std::move(delegate), integrator, backend));
}

Glimpse::Glimpse(std::shared_ptr<SceneDelegate> d, INTEGRATOR_TYPE t, std::string b)
    : delegate(std::move(d)), integrator(t), backend(std::move(b)) {}

Glimpse::~Glimpse() = default;

// Blocks the calling thread until a close is requested. Without a delegate it returns before
// running is set. With a zero width or height, or a failed resize, the scene is still parsed and
// the post processor still stored, but no sample is taken.
void Glimpse::RunWindow(unsigned width, unsigned height) {
    if (!delegate) return;
    running.store(true);
    RenderCore::Initialize("", backend, -1);
    // A local copy goes to the delegate, so the member keeps the type given at creation.
    INTEGRATOR_TYPE type = integrator;
    delegate->GetDesiredIntegratorType(type);
    {
        RenderCore core(type);
        Scene *scene = core.GetScene();
        std::vector<std::string> aovs;
        delegate->ParseScene(scene, core.GetRenderSettingInterface(), width, height, aovs);
        PostProcessor processor;
        delegate->ParsePostProcessor(&processor);
        core.SetProgressiveProcessor(&processor);
        if (!aovs.empty()) core.SetAOVs(aovs);
        const bool sized = width > 0 && height > 0 && core.Resize(width, height);
        // Widening to size_t first keeps the product out of unsigned arithmetic, where it could
        // wrap. At four floats a pixel, 1920 by 1080 needs 8,294,400 floats.
        std::vector<float> pixels(sized ? size_t{width} * height * 4 : 0);
        while (sized && !closeRequested.load()) {
            if (disabled.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            bool ready = false;
            // The lock spans the camera read, the rebuild and the readiness query, so all three
            // see one state of the scene. It is released before sampling, so edits need not wait
            // for a sample.
            delegate->LockScene();
            if (const orvane::Camera *camera = scene->GetCamera(Camera()))
                core.SetCamera(static_cast<const CameraParameters *>(camera));
            if (scene->GetModifyFlag() != Scene::MODIFY_NONE) core.FullyRebuild();
            ready = core.IsSamplingReady(false);
            delegate->UnlockScene();
            if (!ready) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            // A failed sample or download hands nothing over and is not counted as a frame.
            if (core.Sample(1, 0) && core.DownloadPixels(pixels.data(), "beauty")) {
                delegate->SyncRenderingResult(pixels.data(), static_cast<int>(width), static_cast<int>(height));
                frames.fetch_add(1);
            }
        }
        delegate->StorePostProcessor(&processor);
        // The processor is declared after the core and so destroyed before it; clearing the
        // pointer keeps the core from holding a dead object.
        core.SetProgressiveProcessor(nullptr);
    }
    running.store(false);
}

} // namespace orvane::glimpse
