#pragma once
// The delegate's light: one class for every light type; the Sprim type
// chosen at creation decides the core light type, its sizes, and for domes an
// emission texture or a physical sky built in the light's graph. The light
// emits what UsdLux defines: intensity x 2^exposure is the radiance of the
// light's surface (of a distant light's disc), normalize divides the power
// by the area (the disc's solid angle), the colour temperature is UsdLux's
// blackbody; a dome's or rect light's texture (read in the colour space
// USD reads it in), the shaping cone and focus and an IES profile (its angle
// scale, and normalize dividing by its mean over the sphere) multiply the
// colour through nodes in front of the emission (HdKsLightEmission.h); the
// core's intensity is that radiance, or for a point the radiant intensity
// and for a distant light the irradiance it delivers. Domes are seen by camera rays (the core's "domeLightVisible"
// setting may hide them), the other lights are not. Sync hands the light to
// the render thread, which adds it to the scene.

#include <pxr/base/tf/token.h>
#include <pxr/imaging/hd/light.h>

#include <memory>

namespace orvane {
class Light;
class Scene;
} // namespace orvane

class HdKsRenderState;

class HdKsLight : public PXR_NS::HdLight {
public:
    HdKsLight(const PXR_NS::SdfPath &id, const PXR_NS::TfToken &sprimType, orvane::Scene *scene,
              HdKsRenderState &state);
    ~HdKsLight() override;
    void Sync(PXR_NS::HdSceneDelegate *delegate, PXR_NS::HdRenderParam *renderParam,
              PXR_NS::HdDirtyBits *dirtyBits) override;
    void Finalize(PXR_NS::HdRenderParam *renderParam) override;
    PXR_NS::HdDirtyBits GetInitialDirtyBitsMask() const override { return 15; }

    const std::shared_ptr<orvane::Light> &CoreLight() const { return light; }

private:
    // intensity x 2^exposure.
    float Intensity(PXR_NS::HdSceneDelegate *delegate) const;

    PXR_NS::TfToken sprimType;
    std::shared_ptr<orvane::Light> light;
    orvane::Scene *scene;
    HdKsRenderState &state;
};
