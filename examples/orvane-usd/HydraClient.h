#pragma once
// A small Hydra client: a USD stage rendered by the render delegate that
// Hydra's renderer-plug-in registry makes by its plug-in name. The stage
// reaches the render index through UsdImaging, on either of its two paths:
// the scene indices (UsdImagingCreateSceneIndices, inserted into the render
// index, with UDIM patterns anchored to their layers, skeletons and
// collection material bindings resolved in the chain: UdimPathSceneIndex.h,
// SkinningSceneIndex.h, CollectionBindingSceneIndex.h, and instance masks
// kept at the time: InstanceMaskSceneIndex.h) or the
// legacy scene delegate (UsdImagingDelegate, which poses skinned prims with
// computations of its own). A scene delegate of the client's own holds what
// a viewer's task controller holds: the render buffers (Bprims it describes)
// and one task that executes the delegate's render pass with the client's
// camera, film size and AOV bindings. HdEngine runs the task as Hydra does
// (sync, prepare, execute, commit); this USD has no hdx, so the task is the
// client's.

#include "CollectionBindingSceneIndex.h"
#include "InstanceMaskSceneIndex.h"
#include "SkinningSceneIndex.h"
#include "UdimPathSceneIndex.h"

#include <pxr/imaging/hd/engine.h>
#include <pxr/imaging/hd/pluginRenderDelegateUniqueHandle.h>
#include <pxr/imaging/hd/renderDelegate.h>
#include <pxr/imaging/hd/renderIndex.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usdImaging/usdImaging/delegate.h>
#include <pxr/usdImaging/usdImaging/sceneIndices.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane::usd {

class ClientSceneDelegate;
class ClientRenderTask;

// How UsdImaging hands the stage to the render index.
enum class Population { SceneIndices, LegacyDelegate };

struct HydraClientOptions {
    // The renderer plug-in (its type name in plugInfo.json).
    std::string rendererPlugin = "HdKsCPUPlugin";
    Population population = Population::SceneIndices;
    // Handed to the delegate when it is made.
    PXR_NS::HdRenderSettingsMap settings;
    // Folders of plugInfo.json files registered first (the delegate's,
    // when USD does not find it through PXR_PLUGINPATH_NAME).
    std::vector<std::string> pluginFolders;
    // The stage time rendered.
    PXR_NS::UsdTimeCode time = PXR_NS::UsdTimeCode::EarliestTime();
};

class HydraClient {
public:
    HydraClient(PXR_NS::UsdStageRefPtr stage, const HydraClientOptions &options);
    ~HydraClient();
    HydraClient(const HydraClient &) = delete;
    HydraClient &operator=(const HydraClient &) = delete;

    // False when the registry had no such plug-in or no render index could
    // be made; nothing else may be called then.
    bool Valid() const { return index != nullptr; }
    // Why not, when not valid.
    const std::string &Error() const { return error; }

    PXR_NS::HdRenderDelegate *Delegate() const { return delegate.Get(); }
    PXR_NS::HdRenderIndex &Index() const { return *index; }
    const PXR_NS::UsdStageRefPtr &Stage() const { return stage; }

    // The stage time the next execution renders; edits of the stage made
    // since the last execution are applied by it too.
    void SetTime(PXR_NS::UsdTimeCode time);
    // The camera prim rendered through (none: the delegate's choice), whose
    // shutter the motion of the stage's prims is sampled over.
    void SetCamera(const PXR_NS::SdfPath &camera);
    // The film size, in pixels, of the render and of every buffer.
    void SetFilmSize(uint32_t width, uint32_t height);
    // A render buffer of the film size in `format`, bound to the AOV; one
    // per AOV (asking again gives the same buffer).
    PXR_NS::HdRenderBuffer *AddAov(const PXR_NS::TfToken &aov,
                                   PXR_NS::HdFormat format = PXR_NS::HdFormatFloat32Vec4);
    PXR_NS::HdRenderBuffer *Buffer(const PXR_NS::TfToken &aov) const;

    // One execution of the task through HdEngine: the stage's edits, a sync
    // of what is dirty, the render pass.
    void Execute();
    // The first half of one: the stage's edits and the sync of what is
    // dirty, without the render pass (nothing starts rendering).
    void Sync();
    // Only the stage's edits (and the time): they reach the render index's
    // change tracker as dirty bits, and nothing syncs.
    void ApplyStageEdits();
    // What the task's render pass reports.
    bool IsConverged() const;
    // Executes until the render pass converges, waiting `pollMilliseconds`
    // between executions and calling `poll` after each; false when it did
    // not after `maxExecutions` (a bound that keeps a broken render from
    // hanging, not a time limit).
    bool RenderToConvergence(uint32_t maxExecutions = 1000000, uint32_t pollMilliseconds = 2,
                             const std::function<void()> &poll = {});

    // The buffer's pixels as four floats each (three-float, two-float and
    // one-float formats padded with zeros; other formats give nothing), in
    // the buffer's order (row 0 at the film's lower edge).
    static std::vector<PXR_NS::GfVec4f> ReadPixels(PXR_NS::HdRenderBuffer &buffer);
    // The path of the stage's first camera prim in traversal order; empty
    // when it has none.
    static PXR_NS::SdfPath FirstCamera(const PXR_NS::UsdStageRefPtr &stage);

private:
    PXR_NS::UsdStageRefPtr stage;
    std::string error;
    PXR_NS::HdPluginRenderDelegateUniqueHandle delegate;
    std::unique_ptr<PXR_NS::HdRenderIndex> index;
    PXR_NS::UsdImagingSceneIndices sceneIndices;
    UdimPathSceneIndexRefPtr udimPaths;
    SkinningSceneIndexRefPtr skinning;
    InstanceMaskSceneIndexRefPtr instanceMasks;
    // After UsdImaging's last scene index; what the render index is given.
    CollectionBindingSceneIndexRefPtr collectionBindings;
    std::unique_ptr<PXR_NS::UsdImagingDelegate> legacy;
    std::unique_ptr<ClientSceneDelegate> clientDelegate;
    std::shared_ptr<ClientRenderTask> task;
    PXR_NS::HdEngine engine;
    PXR_NS::UsdTimeCode time;
};

} // namespace orvane::usd
