#pragma once
// The progressive rendering of one delegate, on a worker thread: between
// sampling steps it applies what the prims left in the render state (adds,
// removals, device rebuild, film resize), samples (one sample per step
// interactively, all remaining ones when the core setting "jit" is on, as
// in batch renders), refreshes the bound render buffers on a schedule of
// sample counts, and at the end of a batch run writes the image next to the
// output file named on the command line. A scene without geometry (meshes,
// curves, point sets) is sampled as any other when camera rays see a light
// of it (a visible dome fills the picture). One in which they see nothing
// at all has nothing to sample: once its edits are applied the buffers are
// cleared and count as complete, so that no earlier picture stays on show
// as the current one, and the thread warns once that it holds nothing to
// render. So has a scene without a camera, one whose camera takes no
// picture (its prim or the core refuses its values; never rendered through
// another camera instead), and one whose geometry the core refused every
// piece of: the same empty, complete picture, not a run that never ends.

#include <orvane/compute/Vector.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace orvane {
class RenderCore;
}

class HdKsRenderState;

class HdKsRenderThread {
public:
    using Clock = std::chrono::steady_clock;

    // `state`: the render state of the delegate that owns the thread and `core`.
    HdKsRenderThread(orvane::RenderCore *core, HdKsRenderState &state);
    ~HdKsRenderThread();
    HdKsRenderThread(const HdKsRenderThread &) = delete;
    HdKsRenderThread &operator=(const HdKsRenderThread &) = delete;

    // Starts the worker unless one runs, or the buffers already show the
    // empty picture of a scene with nothing to render and nothing changed
    // since.
    void StartRender();
    // Asks the worker to stop and waits until it has ended (final readiness
    // call and export included).
    void StopRender();
    // Whether a worker runs; joins one that ended by itself.
    bool IsRunning();

    // One step of the worker; false when the worker is done: without a
    // core, or once the buffers show the empty picture.
    bool RenderStep();
    // Whether the bound buffers show the empty picture of a scene in which
    // camera rays see nothing (no geometry and no light they see), without a
    // camera or with a refused one, or whose geometry the core refused every
    // piece of (the render is then complete although nothing was sampled).
    bool ShowsEmptyScene() const { return emptyShown.load(); }
    // The ids of the meshes, curves and point sets the scene held when the
    // empty picture was last shown: none reached the picture, so the core
    // refused each (and said why); empty for a scene without geometry.
    std::vector<std::string> RefusedGeometry() const;
    // Why the render camera took no picture at the last attempt to sample
    // (the buffers then show the empty picture): the camera prim's refusal
    // of its values, naming the prim and the attribute, or the core's;
    // empty when it was used.
    std::string CameraRefusal() const;
    // Copies the bound AOVs into their render buffers, each converted to its
    // buffer's format; the caller holds the render state's bufferMutex.
    void UpdateImage();
    // Whole seconds from the start of the accumulation to the last step.
    float ElapsedSeconds() const;
    // Whether a refresh follows a step that left the done count at `done`.
    static bool RefreshDue(uint32_t done, uint32_t target);
    // The image a batch run writes for the command line's output path:
    // "_orvane" before the extension, in the same folder.
    static std::string ExportPath(const std::string &outputImagePath);

    orvane::RenderCore *Core() const { return core; }
    uint32_t DoneCount() const;
    // The dirty bits this thread has still to consume.
    uint32_t PendingFlags() const;

    // Set by the render settings.
    std::string renderCameraName;
    // The render pass's film fit (FILM_FIT) where it overrides the camera's.
    std::optional<uint32_t> renderFilmFit;
    std::string outputImagePath;
    std::atomic<uint32_t> targetSampleCount{128};

private:
    void Run();
    void EditPath();
    // False when nothing can be sampled (no camera, no geometry reached the
    // device, or camera rays see nothing): the buffers then show the empty
    // picture and the worker ends.
    bool SamplingPath();
    // Sets the core camera from the scene, and the core's exposure scale
    // from the camera's; false (one warning per worker) when the scene holds no
    // camera, and false when the camera is refused (CameraRefusal). The
    // caller holds the scene mutex.
    bool SetCoreCamera();
    void WriteImage();
    // Clears every bound buffer and marks it converged; the caller holds no
    // lock of the render state.
    void ShowEmptyScene();
    // Whether every bound buffer is marked converged.
    bool BuffersConverged();

    orvane::RenderCore *core;
    HdKsRenderState &state;
    std::atomic<bool> stopRequested{false};
    bool imageExported = false;
    std::atomic<int64_t> runStartTicks{0};
    std::atomic<int64_t> lastStepTicks{0};
    bool waitingForCore = false;
    bool warnedNoCamera = false;
    // Whether the scene's having nothing to render was said since the last
    // sample taken: once, however many runs show it.
    bool warnedNothingToRender = false;
    std::atomic<bool> emptyShown{false};
    mutable std::mutex refusedMutex;
    std::vector<std::string> refused; // under refusedMutex
    std::string cameraRefusal;        // under refusedMutex
    // Core AOV names the core lacked at a refresh since its last Resize
    // (which alone builds its AOVs): asked for once and then skipped, so a
    // missing AOV is reported once rather than at every refresh. Used under
    // bufferMutex; emptied when resizes differs from the count it was filled at.
    std::set<std::string> missingAovs;
    uint32_t missingAovsResizes = 0;
    // Whether a buffer's showing an AOV without the post-processing that
    // "upscale" doubles was said; once a render thread. Used under bufferMutex.
    bool warnedUpscaledBuffer = false;
    std::atomic<uint32_t> resizes{0};
    // The core's pixels of one AOV before they are converted into a buffer;
    // used under bufferMutex.
    std::vector<orvane::compute::float4> download;
    std::mutex workerMutex;
    std::thread worker;
};
