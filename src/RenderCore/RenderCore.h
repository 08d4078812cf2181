#pragma once
// The object through which a host renders one scene. A host starts the
// process-wide device with Initialize, creates a RenderCore for an
// integrator type, fills its scene, sets settings, AOVs and camera, builds the
// scene on the device (FullyRebuild), drives the frame loop (IsSamplingReady,
// Sample) and takes images out (DownloadPixels, DownloadCryptomattePixels,
// ExportExr). The host owns the render core and deletes it through its
// virtual destructor.
//
// A render core owns its scene, stream, integrator, camera, post-process
// stack, settings and DeviceResource. The device, the shared kernels and the
// preparation-thread slot are process-wide.

#include "Integrator/Integrator.h"
#include "Internal/AOVTables.h"
#include "Internal/TextureColorSpaces.h"
#include "RenderCore/BuildResult.h"
#include "RenderCore/ExrExport.h"
#include "Internal/RenderSettings.h"
#include "Scene/Camera.h"
#include "Scene/ShaderGraph/ShaderSettings.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace orvane::compute {
class Device;
class Stream;
} // namespace orvane::compute

namespace orvane {

class DeviceResource;
class GraphSums;
class PostProcessor;
class PostProcessStack;
class Scene;
struct AOV;

class RenderCore {
public:
    // Needs a device: RenderCore::Initialize must have run.
    explicit RenderCore(INTEGRATOR_TYPE type);
    virtual ~RenderCore();
    RenderCore(const RenderCore &) = delete;
    RenderCore &operator=(const RenderCore &) = delete;

    // The calls below that a host may get wrong (a null pointer, a name or
    // rank that is not registered, non-finite numbers, a call before the one
    // it needs) log an error and return false, changing nothing: the render
    // core stays as it was and usable.

    // Stores the resolution, rebuilds the AOV table and buffers (all
    // accumulated values are lost) and asks for a new preparation. A zero
    // width or height is refused. Throws std::invalid_argument /
    // std::out_of_range for an "@" factor that is no number; the render core
    // then keeps its previous table and resolution.
    virtual bool Resize(uint32_t width, uint32_t height);
    // Adds `count` samples to the AOV buffers when sampling is ready and
    // camera rays can see something: an instance of the device scene, or a
    // light they see (a scene of lights alone renders those lights);
    // `targetSamples` is the total the host aims at, handed to the
    // integrator. True when the samples were added (or `count` is 0 and
    // sampling is ready); false without an error while a preparation runs
    // (this call may start one) or the scene shows nothing; an error before
    // any Resize.
    virtual bool Sample(uint32_t count, uint32_t targetSamples);
    // Whether the device scene holds an instance of geometry: a mesh, curve
    // set or point set that its latest geometry build uploaded.
    bool HoldsDeviceGeometry() const;
    // Whether camera rays see a light of the device scene's light table (of
    // the latest lighting build), one that emits something: a dome unless
    // the render setting "domeLightVisible" hides it, any light whose
    // multipliers' w is above 0.
    bool CameraSeesALight() const;
    // Copies one AOV as float4 per pixel, normalized, into `destination`,
    // which must hold GetAOVResolution's width x height float4. An error for
    // a null destination or a name that is registered neither as given (cut
    // at "@") nor under its display name.
    virtual bool DownloadPixels(void *destination, const std::string &aovName);
    // DownloadPixels with the post-process stack left out whatever the
    // settings and the backend: the AOV as ExportExr writes it (normalized,
    // exposed), its own size or the render's. Errors as DownloadPixels.
    bool DownloadUnprocessedPixels(void *destination, const std::string &aovName);
    // DownloadPixels through the post-process stack whatever the backend and
    // whichever of its stages the settings switch on: the beauty or a
    // light-path AOV, exposed after the stack, into Width() x Height() float4
    // times the post-process configuration's OutputScale() in each direction.
    // An error, nothing written, for another AOV or when the stack made no
    // image; errors as DownloadPixels otherwise.
    bool DownloadPostProcessedPixels(void *destination, const std::string &aovName);
    // Builds what the scene's modification bits ask for on the device, on the
    // calling thread with the scene lock set.
    virtual BuildResult FullyRebuild();
    // True when sampling can go on now; false while a preparation runs, or
    // when this call started one (also a synchronous one).
    virtual bool IsSamplingReady(bool synchronous);

    // The names the next Resize builds the AOV table from. An empty name is
    // refused (the list is not taken); names no AOV has are left out by the
    // table, as before.
    bool SetAOVs(const std::vector<std::string> &names);
    // Copies the 208-byte CameraParameters block at `parameters`. Refused
    // (logged, and the camera stays as it was): null, and a record that
    // takes no picture (Scene/CameraFaults.h: a value that is not finite, a
    // lens, film or clipping range out of range).
    bool SetCamera(const void *parameters);
    void SetIntegrator(INTEGRATOR_TYPE type);
    // The host's graph; neither owned nor freed. The sums the previous
    // graph's result stood in for are put back first.
    void SetProgressiveProcessor(PostProcessor *processor);
    // The settings the next preparation starts from. Their keys (the
    // Configuration setters) may be changed at any time, also from another
    // thread and while a preparation runs: each preparation works on a copy
    // taken when it starts, and a change made afterwards prepares again. The
    // typed fields are plain members: set them between calls, on the thread
    // that drives the render core.
    RenderSettings &GetRenderSettingInterface() { return *settings; }
    Scene *GetScene() { return scene.get(); }
    // Replaces the scene by an empty statistics scene, which only sums up the
    // memory its additions would need.
    void StatisticsMode();

    // "beauty" first, then every other registered AOV in table order.
    void GetAOVNames(std::vector<std::string> &names) const;
    // The size that DownloadPixels writes for that AOV: its own size, the
    // render size, or the post-process stack's output size when the download
    // runs the stack. False, outputs untouched and an error logged, for an
    // unknown name.
    virtual bool GetAOVResolution(const std::string &aovName, uint32_t &width, uint32_t &height) const;
    // The factor DownloadPixels and ExportExr hand the AOVs that carry light
    // out with (the beauty, the light-path AOVs and every other AOV that is
    // no feature, custom, statistic or cryptomatte AOV), their first three
    // channels: a camera's exposure, 2^exposure, or 0 for a shutter that
    // exposes nothing. 1 unless set; the accumulated samples are not touched.
    void SetExposureScale(float scale) noexcept { exposureScale = scale; }
    float ExposureScale() const noexcept { return exposureScale; }
    // Copies cryptomatte rank layer `rank` of `type` unchanged (ids and summed
    // coverages); an error for a null destination or a layer that is not
    // registered.
    bool DownloadCryptomattePixels(void *destination, FEATURE_AOV_TYPE type, int rank);
    // Runs the post-process stack on the AOV ("beauty" for an empty name) into
    // its output image, converting to `target`. `unused` is not read.
    void PostProcessedImage(const std::string &aovName, void *unused, COLOR_SPACE target);
    // The stack's current output image (a compute::Image<float>), or null.
    void *PostProcessOutput() const;
    // Makes width x height float4 host pixels the stack's output image.
    void OverrideOutput(const void *pixels, uint32_t width, uint32_t height, COLOR_SPACE target);
    // Writes every AOV but the "_aux" companions, normalized, as one part each
    // of a multi-part EXR file; false when there is nothing to write or the
    // file could not be written.
    bool ExportExr(const std::string &path, const ExrExportConfig &config);

    // True while this render core's preparation runs.
    bool Busy() const noexcept { return busy.load(); }
    uint32_t AccumulatedSamples() const noexcept { return accumulatedSamples; }
    // What the device scene lacks because a rebuild could not upload it (the
    // memory budget refused it, its acceleration structure could not be
    // built): the meshes and curve sets the latest geometry build left out,
    // then the textures the latest texture build left out. Empty when the
    // device scene holds everything; read it between rebuilds.
    std::vector<std::string> MissingAssets() const;
    // Starts a new accumulation: the count drops to 0 and the next Sample
    // resets the integrator before it adds samples.
    void RestartAccumulation() noexcept { accumulatedSamples = 0; }
    uint32_t Width() const noexcept { return width; }
    uint32_t Height() const noexcept { return height; }
    // Everything this render core has on the device, for kernel builders.
    DeviceResource *GetDeviceResource() { return deviceResource.get(); }
    const DeviceResource *GetDeviceResource() const { return deviceResource.get(); }
    Integrator *GetIntegrator() { return integrator.get(); }

    // ---- process-wide start-up, shut-down and logging ----
    // Creates the context and shader cache once, the device and stream for
    // `backend` ("cuda", "dx", "fallback", "vk") when none exists or the name
    // changed, and rebuilds the shared kernels and resources. An empty
    // working path means the library's folder; a negative index the
    // backend's default device.
    static void Initialize(std::string workingPath, std::string backend, int deviceIndex);
    // Empties the texture cache and resets the shared kernels and resources;
    // destroys device and stream for "cuda" and "metal" (and the context for
    // "metal"), keeps them for the other backends.
    static void Uninitialize();
    // The working path of the latest Initialize.
    static const std::string &WorkingPath() { return workingPath; }
    // The backend name the shared device reports; empty without a device.
    static std::string Backend();
    // "Ver. 0.9.18; build YYYY-MM-DD HH:MM:SS" (the library's build time).
    static std::string BuildInfo();
    // The shared compute::Device, or null.
    static void *GetDevice();
    // The handle that identifies the shared device to native interop (the
    // device object itself on this platform), or null.
    static void *GetDeviceHandle();
    // The GPU index chosen by the device-lock manager; 0 when none is held.
    static int GetDeviceIdx();
    static void LogMessage(const std::string &message);
    static void LogWarning(const std::string &message);
    static void LogError(const std::string &message);
    // 0 off, 1 critical, 2 error, 3 warning, 4 info, 5 debug, 6 trace; any
    // other value info.
    static void SetLogLevel(unsigned level);

protected:
    // The working path of the latest Initialize.
    static std::string workingPath;

    // Rebuilds the AOV table and both AOV buffers for the current resolution
    // and request list, and resizes the integrator.
    void BuildAOVBuffers();
    // The preparation proper: kernel compilation, parameter upload and the
    // progressive graph's initialization, with the scene locked.
    void PrepareSampling();
    // The start of a preparation after the readiness test decided on one.
    void StartPreparation(bool synchronous);
    // Runs PrepareSampling and turns an exception into a logged error that
    // leaves the render core able to prepare again.
    void RunPreparation() noexcept;
    // The AOV that a name resolves to (cut at "@", then its display name).
    const AOV *ResolveAOV(const std::string &aovName) const;
    // Whether DownloadPixels of that AOV runs the post-process stack.
    bool DownloadRunsPostProcess(const AOV &aov) const;
    // The AOV a download names, or null with an error logged for a null
    // destination or an unknown name; `call` names the download.
    const AOV *DownloadedAOV(const void *destination, const std::string &aovName, const char *call) const;
    // Runs the post-process stack, brought in line with the current settings
    // and size, on the AOV into its output image (converted to `target`),
    // on the stream without waiting.
    void ExecutePostProcessStack(const std::string &aovName, COLOR_SPACE target);
    // Runs the stack on the AOV and copies its output, exposed, into
    // `destination`; false, nothing written, when it made no image (logged
    // under `call`).
    bool DownloadThroughStack(const AOV &aov, void *destination, const char *call);
    // Copies the AOV normalized into w x h float4 of host memory; false, with
    // an error logged, when the buffers do not hold it.
    bool CopyNormalizedAOV(const AOV &aov, void *destination);
    // Multiplies the first three channels of n downloaded float4 of the AOV
    // by the exposure scale, when it carries light.
    void ApplyExposure(const AOV &aov, void *pixels, size_t n) const;
    COLOR_SPACE SourceColorSpace() const;
    // The AOV table and buffers for a w x h render, installed only when the
    // table could be built.
    void RebuildAOVs(uint32_t w, uint32_t h);
    // What the shader nodes read of the render settings.
    static ShaderSettings ShaderSettingsOf(const RenderSettings &settings);
    KernelCamera CurrentKernelCamera() const;

    std::atomic<float> exposureScale{1.0f};
    std::atomic<bool> needsPreparation{true};
    std::atomic<bool> busy{false};
    // Set when a preparation threw; no new one starts until something changes.
    std::atomic<bool> preparationFailed{false};
    uint32_t settingsHash = 0;
    uint32_t configurationHash = 0;
    uint32_t cameraHash = 0;
    compute::Device *device = nullptr;
    std::unique_ptr<compute::Stream> stream;
    uint32_t accumulatedSamples = 0;
    std::vector<std::string> missingGeometry, missingTextures; // MissingAssets
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<DeviceResource> deviceResource;
    std::unique_ptr<Integrator> integrator;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<Camera> camera;
    PostProcessor *progressiveProcessor = nullptr;
    // The sums of the AOVs the graph rewrote in the last Sample.
    std::unique_ptr<GraphSums> graphSums;
    std::unique_ptr<PostProcessStack> postProcessStack;
    std::unordered_set<BSDF_TYPE> usedBSDFTypes;
    std::vector<std::string> requestedAOVs;
    std::unordered_map<std::string, uint32_t> resourceLOD;
    std::unique_ptr<RenderSettings> settings;
    // The settings as the running (or last) preparation started with them.
    std::unique_ptr<RenderSettings> preparedSettings;
    // What the shader nodes read while this render core's kernels are built.
    ShaderSettings shaderSettings;
};

} // namespace orvane
