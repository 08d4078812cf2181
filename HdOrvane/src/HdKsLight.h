#pragma once
// The delegate's light: one class for every light type; the Sprim type
// chosen at creation decides the core light type, its sizes, and for domes an
// emission texture or a physical sky built in the light's graph. Sync hands
// the light to the render thread, which adds it to the scene.

#include "hd/HdLight.h"
#include "tf/TfToken.h"

#include <memory>

namespace orvane {
class Light;
class Scene;
} // namespace orvane

class HdKsLight : public HdLight {
public:
    HdKsLight(const SdfPath &id, const TfToken &sprimType, orvane::Scene *scene);
    ~HdKsLight() override;
    void Sync(HdSceneDelegate *delegate, HdRenderParam *renderParam, HdDirtyBits *dirtyBits) override;
    void Finalize(HdRenderParam *renderParam) override;
    HdDirtyBits GetInitialDirtyBitsMask() const override { return 15; }

    const std::shared_ptr<orvane::Light> &CoreLight() const { return light; }

private:
    float Intensity(HdSceneDelegate *delegate) const;

    TfToken sprimType;
    std::shared_ptr<orvane::Light> light;
    orvane::Scene *scene;
};
