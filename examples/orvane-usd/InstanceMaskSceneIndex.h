#pragma once
// A point instancer's mask at a new time, on both of UsdImaging's paths.
// The mask (UsdGeomPointInstancer::ComputeMaskAtTime) names instances by
// their ids: invisibleIds and the inactiveIds metadata hide the instances
// whose ids they list. UsdImaging marks the mask dirty at a new time when
// invisibleIds may vary, not when only the ids do, so that an instancer
// whose ids are time-sampled keeps the instances of the first time it
// rendered. The client finds those instancers at each new time and dirties
// their masks: on the scene-index path through this filter (put after the
// stage scene index: it passes everything through and sends the dirty
// notices), on the legacy path in the render index's change tracker.
//
// Not reached: instancers inside native instances' prototypes (UsdImaging
// hands them over under other paths than the stage's).

#include "HdKsForwardingSceneIndex.h"

#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/stage.h>

namespace orvane::usd {

// The stage's point instancers whose ids may vary with time, by their
// paths on the stage.
PXR_NS::SdfPathVector InstancersWithVaryingIds(const PXR_NS::UsdStageRefPtr &stage);

class InstanceMaskSceneIndex;
using InstanceMaskSceneIndexRefPtr = PXR_NS::TfRefPtr<InstanceMaskSceneIndex>;

class InstanceMaskSceneIndex : public HdKsForwardingSceneIndex {
public:
    static InstanceMaskSceneIndexRefPtr New(const PXR_NS::HdSceneIndexBaseRefPtr &input,
                                            const PXR_NS::UsdStageRefPtr &stage, PXR_NS::UsdTimeCode time);

    // The client calls it with the stage scene index's time: at a new time
    // the masks of the instancers whose ids vary are dirtied.
    void SetTime(PXR_NS::UsdTimeCode time);

private:
    InstanceMaskSceneIndex(const PXR_NS::HdSceneIndexBaseRefPtr &input, const PXR_NS::UsdStageRefPtr &stage,
                           PXR_NS::UsdTimeCode time);

    PXR_NS::UsdStageRefPtr stage;
    PXR_NS::UsdTimeCode time;
};

} // namespace orvane::usd
