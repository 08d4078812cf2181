#pragma once
// The delegate's basis curves: one core Curve (control points with half the
// widths as radii, strand counts, second-sample positions, a per-strand
// "uv", material and placement), limited to eight control points per strand,
// converted again whenever its points, widths, topology, transform,
// primvars, material or instancing change (a frame of a time-sampled curve,
// an edit); a change of visibility or categories alone leaves it.

#include <pxr/imaging/hd/basisCurves.h>

#include <memory>

namespace orvane {
class Curve;
class Scene;
} // namespace orvane

class HdKsRenderState;

class HdKsBasisCurves : public PXR_NS::HdBasisCurves {
public:
    HdKsBasisCurves(orvane::Scene *scene, HdKsRenderState &state, const PXR_NS::SdfPath &id);
    ~HdKsBasisCurves() override;
    PXR_NS::HdDirtyBits GetInitialDirtyBitsMask() const override { return 0x7FFFFF; }
    void Sync(PXR_NS::HdSceneDelegate *delegate, PXR_NS::HdRenderParam *renderParam, PXR_NS::HdDirtyBits *dirtyBits,
              const PXR_NS::TfToken &reprToken) override;
    void Finalize(PXR_NS::HdRenderParam *renderParam) override;
    const PXR_NS::TfTokenVector &GetBuiltinPrimvarNames() const override;

    const std::shared_ptr<orvane::Curve> &CoreCurve() const { return curve; }

protected:
    PXR_NS::HdDirtyBits _PropagateDirtyBits(PXR_NS::HdDirtyBits bits) const override { return bits; }
    void _InitRepr(const PXR_NS::TfToken &, PXR_NS::HdDirtyBits *) override {}

private:
    std::shared_ptr<orvane::Curve> curve;
    orvane::Scene *scene;
    HdKsRenderState &state;
};
