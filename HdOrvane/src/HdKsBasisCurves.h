#pragma once
// The delegate's basis curves: one core Curve, converted once (control
// points with half the widths as radii, strand counts, second-sample
// positions, a per-strand "uv", material and placement) and limited to eight
// control points per strand. Later edits do not reach a converted curve:
// only deleting and re-creating the prim converts it again.

#include "hd/HdBasisCurves.h"

#include <memory>

namespace orvane {
class Curve;
class Scene;
} // namespace orvane

class HdKsBasisCurves : public HdBasisCurves {
public:
    HdKsBasisCurves(orvane::Scene *scene, const SdfPath &id);
    ~HdKsBasisCurves() override;
    HdDirtyBits GetInitialDirtyBitsMask() const override { return 0x7FFFFF; }
    void Sync(HdSceneDelegate *delegate, HdRenderParam *renderParam, HdDirtyBits *dirtyBits,
              const TfToken &reprToken) override;
    void Finalize(HdRenderParam *renderParam) override;

    const std::shared_ptr<orvane::Curve> &CoreCurve() const { return curve; }

protected:
    HdDirtyBits _PropagateDirtyBits(HdDirtyBits bits) const override { return bits; }
    void _InitRepr(const TfToken &, HdDirtyBits *) override {}

private:
    std::shared_ptr<orvane::Curve> curve;
    orvane::Scene *scene;
};
