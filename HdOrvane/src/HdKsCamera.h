#pragma once
// The delegate's camera: one core Camera, registered in the scene under the
// prim's path at creation and filled at every sync from Hydra's camera
// (HdCamera's parameters, in scene units) and two transform samples. Any
// change restarts accumulation.

#include <pxr/base/gf/matrix4d.h>
#include <pxr/imaging/hd/camera.h>

#include <memory>
#include <vector>

namespace orvane {
class Camera;
class Scene;
} // namespace orvane

class HdKsRenderState;

class HdKsCamera : public PXR_NS::HdCamera {
public:
    HdKsCamera(const PXR_NS::SdfPath &id, orvane::Scene *scene, HdKsRenderState &state);
    ~HdKsCamera() override;
    void Sync(PXR_NS::HdSceneDelegate *delegate, PXR_NS::HdRenderParam *renderParam,
              PXR_NS::HdDirtyBits *dirtyBits) override;
    PXR_NS::HdDirtyBits GetInitialDirtyBitsMask() const override { return AllDirty; }

    const std::shared_ptr<orvane::Camera> &CoreCamera() const { return camera; }

private:
    HdKsRenderState &state;
    std::shared_ptr<orvane::Camera> camera;
    std::vector<PXR_NS::GfMatrix4d> transformSamples;
};
