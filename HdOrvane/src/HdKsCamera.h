#pragma once
// The delegate's camera: one core Camera, registered in the scene under the
// prim's path at creation and filled at every sync from Hydra's camera
// parameters and two transform samples. Any change restarts accumulation.

#include "gf/GfMatrix4d.h"
#include "hd/HdCamera.h"

#include <memory>
#include <vector>

namespace orvane {
class Camera;
class Scene;
} // namespace orvane

class HdKsCamera : public HdCamera {
public:
    HdKsCamera(const SdfPath &id, orvane::Scene *scene);
    ~HdKsCamera() override;
    void Sync(HdSceneDelegate *delegate, HdRenderParam *renderParam, HdDirtyBits *dirtyBits) override;
    HdDirtyBits GetInitialDirtyBitsMask() const override { return 0x7FFFFF; }

    const std::shared_ptr<orvane::Camera> &CoreCamera() const { return camera; }

private:
    std::shared_ptr<orvane::Camera> camera;
    std::vector<GfMatrix4d> transformSamples;
};
