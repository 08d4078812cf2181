/*
 * Passes a change of a volume field on to the volumes recorded as reading it, by marking their
 * volume field dirty in the change tracker.
 */
#include "HdKsField.h"

#include "HdKsRenderState.h"

#include <pxr/imaging/hd/changeTracker.h>
#include <pxr/imaging/hd/renderIndex.h>
#include <pxr/imaging/hd/sceneDelegate.h>

#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

HdKsField::~HdKsField() = default;

void HdKsField::Sync(HdSceneDelegate *delegate, HdRenderParam *, HdDirtyBits *dirtyBits) {
    // The first sync comes with the volumes' own first one, which loads
    // the grid anyway.
    if (synced && (*dirtyBits & AllDirty)) {
        // The names are copied under the scene lock and the volumes marked after its release, so
        // the change tracker is never called with the lock held.
        std::vector<std::string> volumes;
        {
            HdKsSceneLock lock(state);
            const auto it = state.fieldVolumes.find(GetId().GetString());
            if (it != state.fieldVolumes.end()) volumes.assign(it->second.begin(), it->second.end());
        }
        HdChangeTracker &tracker = delegate->GetRenderIndex().GetChangeTracker();
        for (const std::string &volume : volumes) tracker.MarkRprimDirty(SdfPath(volume), HdChangeTracker::DirtyVolumeField);
    }
    synced = true;
    *dirtyBits = Clean;
}
