#pragma once
// The delegate's points: one core Points set of the prim's positions, one
// radius for the whole set (half the first width) and the material id.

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
    PXR_NS::HdDirtyBits GetInitialDirtyBitsMask() const override { return 0x96E0; }
    void Sync(PXR_NS::HdSceneDelegate *delegate, PXR_NS::HdRenderParam *renderParam, PXR_NS::HdDirtyBits *dirtyBits,
              const PXR_NS::TfToken &reprToken) override;
    void Finalize(PXR_NS::HdRenderParam *renderParam) override;
    const PXR_NS::TfTokenVector &GetBuiltinPrimvarNames() const override;

    orvane::Points *CorePoints() const { return points; }

protected:
    PXR_NS::HdDirtyBits _PropagateDirtyBits(PXR_NS::HdDirtyBits bits) const override { return bits; }
    void _InitRepr(const PXR_NS::TfToken &, PXR_NS::HdDirtyBits *) override {}

private:
    orvane::Scene *scene;
    HdKsRenderState &state;
    orvane::Points *points = nullptr;
};
