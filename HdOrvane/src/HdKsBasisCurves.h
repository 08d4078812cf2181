#pragma once
// The delegate's basis curves: one core Curve of the prim as
// UsdGeomBasisCurves defines it (HdKsCurveBases.h: linear curves as
// polylines, cubic ones of each basis and wrap as the Bezier segments of the
// same cubics, radii half the constant, uniform, vertex or varying widths, 1
// wide when none are authored), with second-sample positions, a per-strand
// "uv", its primvars (displayColor and displayOpacity constant or per curve
// reach its material, the displayColor fallback when it binds none) and its
// placement; an invisible prim is hit by no ray. Converted again whenever
// its points, widths, topology, transform, primvars, material, visibility or
// instancing change (a frame of a time-sampled curve, an edit); a change of
// categories alone leaves it.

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

    // The width of a curve when the prim authors none.
    static constexpr float kDefaultWidth = 1.0f;

protected:
    PXR_NS::HdDirtyBits _PropagateDirtyBits(PXR_NS::HdDirtyBits bits) const override { return bits; }
    void _InitRepr(const PXR_NS::TfToken &, PXR_NS::HdDirtyBits *) override {}

private:
    std::shared_ptr<orvane::Curve> curve;
    orvane::Scene *scene;
    HdKsRenderState &state;
};
