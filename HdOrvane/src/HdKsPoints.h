#pragma once
// The delegate's points: one core Points set of the prim's positions, one
// radius for the whole set (half the first width) and the material id.

#include "hd/HdPoints.h"

namespace orvane {
class Points;
class Scene;
} // namespace orvane

class HdKsPoints : public HdPoints {
public:
    HdKsPoints(orvane::Scene *scene, const SdfPath &id);
    ~HdKsPoints() override;
    HdDirtyBits GetInitialDirtyBitsMask() const override { return 0x96E0; }
    void Sync(HdSceneDelegate *delegate, HdRenderParam *renderParam, HdDirtyBits *dirtyBits,
              const TfToken &reprToken) override;
    void Finalize(HdRenderParam *renderParam) override;

    orvane::Points *CorePoints() const { return points; }

protected:
    HdDirtyBits _PropagateDirtyBits(HdDirtyBits bits) const override { return bits; }
    void _InitRepr(const TfToken &, HdDirtyBits *) override {}

private:
    orvane::Scene *scene;
    orvane::Points *points = nullptr;
};
