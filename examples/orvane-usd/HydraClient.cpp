/*
 * Drives one USD stage through a Hydra render delegate into AOV buffers. The constructor makes the
 * delegate, then the render index, then feeds the stage in by scene indices or by the legacy
 * delegate, and last inserts the client's own task. Setters mostly record state: the time waits in
 * the client until ApplyStageEdits hands it on, while camera, film size and bindings sit in the
 * task until its next Prepare. Execute and Sync both begin with ApplyStageEdits, so stage edits
 * and a new time reach Hydra before anything syncs. A render buffer's path ties together its
 * descriptor in the client's scene delegate, its Bprim in the index and its binding in the task.
 */
#include "HydraClient.h"

#include <pxr/base/gf/half.h>
#include <pxr/base/gf/rect2i.h>
#include <pxr/base/plug/registry.h>
#include <pxr/imaging/cameraUtil/framing.h>
#include <pxr/imaging/hd/camera.h>
#include <pxr/imaging/hd/changeTracker.h>
#include <pxr/imaging/hd/renderBuffer.h>
#include <pxr/imaging/hd/renderPass.h>
#include <pxr/imaging/hd/renderPassState.h>
#include <pxr/imaging/hd/rendererPluginRegistry.h>
#include <pxr/imaging/hd/rprimCollection.h>
#include <pxr/imaging/hd/sceneDelegate.h>
#include <pxr/imaging/hd/task.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usdGeom/camera.h>
#include <pxr/usdImaging/usdImaging/stageSceneIndex.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::usd {

// What a viewer's task controller describes to Hydra: the render buffers
// (their sizes and formats, read when Hydra syncs them).
class ClientSceneDelegate : public HdSceneDelegate {
public:
    ClientSceneDelegate(HdRenderIndex *index, const SdfPath &id) : HdSceneDelegate(index, id) {}

    // An id without an entry gives a default descriptor. AddAov fills the map and SetFilmSize
    // rewrites the dimensions in it, so what is returned here is the state at the time of the
    // sync.
    HdRenderBufferDescriptor GetRenderBufferDescriptor(const SdfPath &id) override {
        const auto it = buffers.find(id);
        return it == buffers.end() ? HdRenderBufferDescriptor() : it->second;
    }
    TfTokenVector GetTaskRenderTags(const SdfPath &) override { return RenderTags(); }

    // One list serves both the scene delegate and the task, so the tags Hydra gathers for the task
    // and those the pass executes with cannot differ. It is a function-local static because
    // callers are handed a reference.
    static const TfTokenVector &RenderTags() {
        static const TfTokenVector tags{HdRenderTagTokens->geometry, HdRenderTagTokens->render};
        return tags;
    }

    std::map<SdfPath, HdRenderBufferDescriptor> buffers;
};

// The one task: the delegate's render pass over every renderable prim,
// executed with the client's camera, film and AOV bindings.
class ClientRenderTask : public HdTask {
public:
    ClientRenderTask(HdSceneDelegate *, const SdfPath &id) : HdTask(id) {}

    void Sync(HdSceneDelegate *delegate, HdTaskContext *, HdDirtyBits *dirtyBits) override {
        HdRenderIndex &index = delegate->GetRenderIndex();
        // The pass and its state are made at the first sync and then reused, so the pass keeps its
        // progress from one execution to the next. Prepare and Execute use both without a check
        // and therefore rely on a Sync having come first.
        if (!pass) {
            const HdRprimCollection collection(HdTokens->geometry, HdReprSelector(HdReprTokens->smoothHull));
            pass = index.GetRenderDelegate()->CreateRenderPass(&index, collection);
            state = index.GetRenderDelegate()->CreateRenderPassState();
        }
        // The render pass asks the render index to sync its collection.
        pass->Sync();
        *dirtyBits = HdChangeTracker::Clean;
    }
    // Turns the paths the client stored into prims of the index. This happens again at each
    // execution, so no pointer to a camera or buffer is kept between executions.
    void Prepare(HdTaskContext *, HdRenderIndex *index) override {
        // Stays null when no camera is set, when the path names no camera Sprim or when the Sprim
        // is of another type; the state is then given a null camera.
        const HdCamera *camera = nullptr;
        if (!cameraId.IsEmpty())
            camera = dynamic_cast<const HdCamera *>(index->GetSprim(HdPrimTypeTokens->camera, cameraId));
        state->SetCamera(camera);
        state->SetFraming(CameraUtilFraming(GfRect2i(GfVec2i(0, 0), int(width), int(height))));
        // A copy is resolved, so the stored bindings keep only the buffer ids and never a pointer
        // from an earlier execution.
        HdRenderPassAovBindingVector resolved = bindings;
        for (HdRenderPassAovBinding &binding : resolved)
            binding.renderBuffer =
                dynamic_cast<HdRenderBuffer *>(index->GetBprim(HdPrimTypeTokens->renderBuffer, binding.renderBufferId));
        state->SetAovBindings(resolved);
        state->Prepare(index->GetResourceRegistry());
    }
    void Execute(HdTaskContext *) override { pass->Execute(state, GetRenderTags()); }
    const TfTokenVector &GetRenderTags() const override { return ClientSceneDelegate::RenderTags(); }
    // False until the first Sync has made the pass.
    bool IsConverged() const { return pass && pass->IsConverged(); }

    // HydraClient writes these three fields directly; the task reads them in its next Prepare.
    SdfPath cameraId;
    // The size used until SetFilmSize is called: a buffer added before that starts at 64 x 64 and
    // is resized with the others later.
    uint32_t width = 64, height = 64;
    HdRenderPassAovBindingVector bindings;

private:
    HdRenderPassSharedPtr pass;
    HdRenderPassStateSharedPtr state;
};

namespace {
const SdfPath clientId("/_HydraClient");
// Built from clientId, so it must stay below it: constants of one source file are initialized in
// the order they are written.
const SdfPath taskId = clientId.AppendChild(TfToken("renderTask"));
} // namespace

HydraClient::HydraClient(UsdStageRefPtr stage, const HydraClientOptions &options)
    : stage(std::move(stage)), time(options.time) {
    // Before any registry is made: USD imaging's adapters and Hydra's
    // renderer plug-ins are listed from the registration files once.
    for (const std::string &folder : options.pluginFolders)
        if (!folder.empty()) PlugRegistry::GetInstance().RegisterPlugins(folder);
    // The parameter has the same name and was moved from above, so the member must be named
    // through `this`. Each early return from here on leaves `index` null, which is what Valid()
    // tests, with the reason in `error`.
    if (!this->stage) {
        error = "no stage";
        return;
    }
    delegate = HdRendererPluginRegistry::GetInstance().CreateRenderDelegate(TfToken(options.rendererPlugin),
                                                                            options.settings);
    if (!delegate) {
        error = "Hydra has no renderer plug-in \"" + options.rendererPlugin + "\"";
        return;
    }
    // The index uses the render delegate without owning it, so `delegate` has to outlive it; the
    // destructor keeps to that order.
    index.reset(HdRenderIndex::New(delegate.Get(), {}));
    if (!index) {
        error = "Hydra could not make a render index";
        return;
    }
    if (options.population == Population::SceneIndices) {
        UsdImagingCreateSceneIndicesInfo info;
        info.stage = this->stage;
        // Right after the stage, while prims keep their stage paths: UDIM
        // patterns are anchored to their layers (UdimPathSceneIndex.h) and
        // skeletons resolved, before anything flattens transforms or
        // visibility (SkinningSceneIndex.h); then the masks of instancers
        // whose ids vary follow the time (InstanceMaskSceneIndex.h).
        info.overridesSceneIndexCallback = [this](const HdSceneIndexBaseRefPtr &input) -> HdSceneIndexBaseRefPtr {
            // Each filter takes the one before it as input: the stage's data pass through UDIM
            // paths, then skinning, then instance masks, and the rest of UsdImaging's chain reads
            // the last. The members are kept because ApplyStageEdits must reach each filter by
            // itself.
            udimPaths = UdimPathSceneIndex::New(input, this->stage, time);
            skinning = SkinningSceneIndex::New(udimPaths, this->stage, time);
            instanceMasks = InstanceMaskSceneIndex::New(skinning, this->stage, time);
            return instanceMasks;
        };
        sceneIndices = UsdImagingCreateSceneIndices(info);
        // The filters were given the time when they were made; this brings the stage scene index
        // to the same one.
        sceneIndices.stageSceneIndex->SetTime(time);
        // Collection bindings are resolved last, over UsdImaging's own
        // resolution of the direct ones (CollectionBindingSceneIndex.h).
        collectionBindings = CollectionBindingSceneIndex::New(sceneIndices.finalSceneIndex, this->stage);
        // Inserted under the absolute root, so prims keep in the index the paths they have in the
        // chain.
        index->InsertSceneIndex(collectionBindings, SdfPath::AbsoluteRootPath());
    } else {
        legacy = std::make_unique<UsdImagingDelegate>(index.get(), SdfPath::AbsoluteRootPath());
        legacy->Populate(this->stage->GetPseudoRoot());
        legacy->SetTime(time);
    }
    clientDelegate = std::make_unique<ClientSceneDelegate>(index.get(), clientId);
    index->InsertTask<ClientRenderTask>(clientDelegate.get(), taskId);
    // The index made the task; the client keeps a typed pointer to the same object so that it can
    // set the task's fields directly.
    task = std::static_pointer_cast<ClientRenderTask>(index->GetTask(taskId));
}

HydraClient::~HydraClient() {
    // As Hydra's clients do: the scene's prims and the client's, then the
    // index, then the delegate (through its plug-in).
    task.reset();
    // Without an index the constructor stopped early, and neither the population nor the client's
    // delegate was made.
    if (index) {
        if (collectionBindings) index->RemoveSceneIndex(collectionBindings);
        // The legacy delegate takes its prims out of the index as it is destroyed, so it goes
        // while the index still exists.
        legacy.reset();
        // Takes out what the client's delegate put under its own path: the task and the AOV
        // buffers.
        index->RemoveSubtree(clientId, clientDelegate.get());
    }
    index.reset();
    clientDelegate.reset();
    sceneIndices = UsdImagingSceneIndices();
    collectionBindings.Reset();
    instanceMasks.Reset();
    skinning.Reset();
    udimPaths.Reset();
    delegate = HdPluginRenderDelegateUniqueHandle();
}

// Only recorded here. ApplyStageEdits compares it with the time each path holds and passes it on.
void HydraClient::SetTime(UsdTimeCode newTime) { time = newTime; }

void HydraClient::SetCamera(const SdfPath &camera) {
    task->cameraId = camera;
    // The legacy delegate samples motion over the shutter of the camera it
    // is told of, the render delegate over the one its "renderCamera"
    // setting names.
    if (legacy) legacy->SetCameraForSampling(camera);
    // The delegate takes its shutter for the prims' motion before they sync.
    if (!camera.IsEmpty()) delegate->SetRenderSetting(TfToken("renderCamera"), VtValue(camera));
}

void HydraClient::SetFilmSize(uint32_t width, uint32_t height) {
    // An unchanged size must not dirty the buffers, since that would have them described and
    // synced again for nothing.
    if (width == task->width && height == task->height) return;
    task->width = width;
    task->height = height;
    for (auto &[id, descriptor] : clientDelegate->buffers) {
        descriptor.dimensions = GfVec3i(int(width), int(height), 1);
        // The descriptor is changed first, then marked: the next sync reads the new size back
        // through GetRenderBufferDescriptor.
        index->GetChangeTracker().MarkBprimDirty(id, HdRenderBuffer::DirtyDescription);
    }
}

HdRenderBuffer *HydraClient::AddAov(const TfToken &aov, HdFormat format) {
    // For an AOV already bound, `format` is ignored and the first format stays.
    if (HdRenderBuffer *existing = Buffer(aov)) return existing;
    // AOV names may hold characters a prim name cannot: "primvars:st" becomes "aov_primvars_st".
    // The binding keeps the real name.
    const SdfPath id = clientId.AppendChild(TfToken("aov_" + TfMakeValidIdentifier(aov.GetString())));
    HdRenderBufferDescriptor descriptor;
    descriptor.dimensions = GfVec3i(int(task->width), int(task->height), 1);
    descriptor.format = format;
    descriptor.multiSampled = false;
    // Stored before the Bprim is inserted, so the description is there whenever Hydra asks for it.
    clientDelegate->buffers[id] = descriptor;
    index->InsertBprim(HdPrimTypeTokens->renderBuffer, clientDelegate.get(), id);
    HdRenderPassAovBinding binding;
    binding.aovName = aov;
    binding.renderBufferId = id;
    binding.clearValue = delegate->GetDefaultAovDescriptor(aov).clearValue;
    task->bindings.push_back(binding);
    return Buffer(aov);
}

// Looks the AOV up in the task's bindings and then fetches the Bprim from the index; null for an
// AOV that was not added.
HdRenderBuffer *HydraClient::Buffer(const TfToken &aov) const {
    for (const HdRenderPassAovBinding &binding : task->bindings)
        if (binding.aovName == aov)
            return dynamic_cast<HdRenderBuffer *>(index->GetBprim(HdPrimTypeTokens->renderBuffer, binding.renderBufferId));
    return nullptr;
}

void HydraClient::ApplyStageEdits() {
    if (sceneIndices.stageSceneIndex) {
        // Stage edits go first and the time second. The stage scene index takes the edits before
        // the filters behind it, so that what the filters dirty is pulled again from data already
        // up to date.
        sceneIndices.stageSceneIndex->ApplyPendingUpdates();
        if (skinning) skinning->ApplyPendingUpdates();
        if (collectionBindings) collectionBindings->ApplyPendingUpdates();
        // Compared with the scene index's own time, so executing again at the same time does not
        // dirty the time-varying data and restart a render.
        if (sceneIndices.stageSceneIndex->GetTime() != time) sceneIndices.stageSceneIndex->SetTime(time);
        if (udimPaths) udimPaths->SetTime(time);
        if (skinning) skinning->SetTime(time);
        if (instanceMasks) instanceMasks->SetTime(time);
    } else if (legacy) {
        // Asked before SetTime, after which the two times would be equal.
        const bool newTime = legacy->GetTime() != time;
        // Applies pending stage edits too.
        legacy->SetTime(time);
        // The instances of instancers whose ids vary (InstanceMaskSceneIndex.h).
        if (newTime) {
            HdChangeTracker &tracker = index->GetChangeTracker();
            for (const SdfPath &path : InstancersWithVaryingIds(stage)) {
                // The legacy delegate may give prims other paths in the index than on the stage,
                // and an instancer found on the stage need not have been populated, hence the test
                // that follows.
                const SdfPath id = legacy->ConvertCachePathToIndexPath(path);
                if (index->HasInstancer(id)) tracker.MarkInstancerDirty(id, HdChangeTracker::DirtyInstanceIndex);
            }
        }
    }
}

void HydraClient::Execute() {
    ApplyStageEdits();
    HdTaskSharedPtrVector tasks{task};
    engine.Execute(index.get(), &tasks);
}

void HydraClient::Sync() {
    ApplyStageEdits();
    HdTaskSharedPtrVector tasks{task};
    // A context for this call only; the one HdEngine keeps between executions is not touched.
    HdTaskContext context;
    index->SyncAll(&tasks, &context);
}

bool HydraClient::IsConverged() const { return task->IsConverged(); }

bool HydraClient::RenderToConvergence(uint32_t maxExecutions, uint32_t pollMilliseconds,
                                      const std::function<void()> &poll) {
    // `poll` runs before the convergence test, so it also sees the last execution. With
    // `maxExecutions` 0 nothing is rendered and the result is false. The defaults allow 1000000
    // executions with 2 ms between them, at least 2000 seconds of waiting before giving up.
    for (uint32_t i = 0; i < maxExecutions; ++i) {
        Execute();
        if (poll) poll();
        if (IsConverged()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMilliseconds));
    }
    return false;
}

std::vector<GfVec4f> HydraClient::ReadPixels(HdRenderBuffer &buffer) {
    // Widened before multiplying: 65536 x 65536 pixels would wrap to 0 in 32 bits.
    const size_t count = size_t{buffer.GetWidth()} * buffer.GetHeight() * buffer.GetDepth();
    std::vector<GfVec4f> pixels;
    const HdFormat format = buffer.GetFormat();
    // Checked before mapping: the loop below reads the memory as floats, which holds only for
    // 32-bit float components.
    if (HdGetComponentFormat(format) != HdFormatFloat32) return pixels;
    const size_t components = HdGetComponentCount(format);
    const auto *data = static_cast<const float *>(buffer.Map());
    if (data) {
        // Zeros first, so components the format lacks stay 0. For a three-float format, component
        // 1 of pixel 2 is data[2 * 3 + 1], the eighth float, and pixels[2][3] remains 0. A buffer
        // that cannot be mapped gives an empty result.
        pixels.assign(count, GfVec4f(0.0f));
        for (size_t i = 0; i < count; ++i)
            for (size_t c = 0; c < components; ++c) pixels[i][c] = data[i * components + c];
    }
    buffer.Unmap();
    return pixels;
}

SdfPath HydraClient::FirstCamera(const UsdStageRefPtr &stage) {
    // Traverse uses USD's default predicate, so inactive, undefined, unloaded or abstract cameras
    // are passed over, as are those inside native instances.
    for (const UsdPrim &prim : stage->Traverse())
        if (prim.IsA<UsdGeomCamera>()) return prim.GetPath();
    return SdfPath();
}

} // namespace orvane::usd
