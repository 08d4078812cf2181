#pragma once
// The delegate's points: one core Points set of the prim as UsdGeomPoints
// defines it. The positions stay in the prim's space and the set is placed
// by the prim's transform (or once per instance of its instancer, the
// prim's transform applied first); each point's radius is half its width
// ("widths" of vertex or varying interpolation, one per point; a constant
// width for all; 1 when none is authored, the width UsdImaging's legacy
// delegate hands over then). Its primvars (displayColor and
// displayOpacity among them, constant or one per point) reach its material,
// the displayColor fallback material when it binds none; an invisible prim
// is placed nowhere (a visibility mask of no rays). Everything is read again
// on each sync.

#include <pxr/imaging/hd/points.h>

namespace orvane {
class Points;
class Scene;
} // namespace orvane

class HdKsRenderState;

class HdKsPoints : public PXR_NS::HdPoints {
public:
    HdKsPoints(orvane::Scene *scene, HdKsRenderState &state, const PXR_NS::SdfPath &id);
    ~HdKsPoints() override;
    PXR_NS::HdDirtyBits GetInitialDirtyBitsMask() const override { return 0x7FFFFF; }
    void Sync(PXR_NS::HdSceneDelegate *delegate, PXR_NS::HdRenderParam *renderParam, PXR_NS::HdDirtyBits *dirtyBits,
              const PXR_NS::TfToken &reprToken) override;
    void Finalize(PXR_NS::HdRenderParam *renderParam) override;
    const PXR_NS::TfTokenVector &GetBuiltinPrimvarNames() const override;

    orvane::Points *CorePoints() const { return points; }

    // The width of a point when the prim authors none.
    static constexpr float kDefaultWidth = 1.0f;

protected:
    PXR_NS::HdDirtyBits _PropagateDirtyBits(PXR_NS::HdDirtyBits bits) const override { return bits; }
    void _InitRepr(const PXR_NS::TfToken &, PXR_NS::HdDirtyBits *) override {}

private:
    orvane::Scene *scene;
    HdKsRenderState &state;
    orvane::Points *points = nullptr;
};
