#pragma once
// UDIM texture paths of materials on UsdImaging's scene-index path. USD's
// asset resolver cannot resolve a path with a "<UDIM>" token (no file has
// that name), so a relative one ("./tex/tile.<UDIM>.png") reaches the
// delegate as authored and is looked up from the working folder. UsdImaging
// anchors it on its legacy path, through UsdShadeUdimUtils::ResolveUdimPath
// against the layer of the value's strongest opinion, but not on this one.
// This filter, put right after the stage scene index, does the same for
// every asset-valued parameter of a material's nodes whose authored path
// is a UDIM pattern: the value's attribute is the one that produces it (the
// shader's input, or the material's interface input it is connected to),
// its layer the first of its property stack at the client's time that holds
// a value, so that a pattern authored in a referenced or sublayered file is
// anchored to that file's folder. The parameter gets the resolved pattern
// ("<UDIM>" put back where the first tile found has its number); when no
// tile resolves, the pattern anchored to the layer, so that the delegate
// looks (and says it finds nothing) where the stage means. Every other
// prim, parameter and notice passes through as it comes; the values are
// read afresh whenever a prim is asked for, so an edit of the stage needs
// nothing more than the stage scene index's own notices.
//
// A host that builds its own scene indices hands the delegate what they
// hold: without an anchoring of its own, a relative UDIM pattern is looked
// up from the working folder (and warned of when no tile is there).

#include "HdKsForwardingSceneIndex.h"

#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usd/timeCode.h>

namespace orvane::usd {

class UdimPathSceneIndex;
using UdimPathSceneIndexRefPtr = PXR_NS::TfRefPtr<UdimPathSceneIndex>;

class UdimPathSceneIndex : public HdKsForwardingSceneIndex {
public:
    static UdimPathSceneIndexRefPtr New(const PXR_NS::HdSceneIndexBaseRefPtr &input,
                                        const PXR_NS::UsdStageRefPtr &stage, PXR_NS::UsdTimeCode time);

    PXR_NS::HdSceneIndexPrim GetPrim(const PXR_NS::SdfPath &path) const override;

    // The client calls it with the stage scene index's time (the layers of
    // value clips differ by time).
    void SetTime(PXR_NS::UsdTimeCode time) { this->time = time; }

private:
    UdimPathSceneIndex(const PXR_NS::HdSceneIndexBaseRefPtr &input, const PXR_NS::UsdStageRefPtr &stage,
                       PXR_NS::UsdTimeCode time);

    PXR_NS::UsdStageRefPtr stage;
    PXR_NS::UsdTimeCode time;
};

} // namespace orvane::usd
