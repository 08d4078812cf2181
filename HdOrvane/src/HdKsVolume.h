#pragma once
// The delegate's volume: one core VolumeBound per volume prim (placement,
// visibility, material) and one VolumeAsset per field prim, the field's
// grid as a NanoVDB buffer. A three-float vector field is no asset of the
// scene: it goes to the ray tracer as the distortion volume. With
// "orv:geometryLight" the volume also owns a volume light.

#include "hd/HdVolume.h"

#include <memory>
#include <string>

namespace orvane {
class Light;
class Scene;
class VolumeBound;
} // namespace orvane

class HdKsVolume : public HdVolume {
public:
    HdKsVolume(const SdfPath &id, orvane::Scene *scene);
    ~HdKsVolume() override;
    // Every bit but Varying.
    HdDirtyBits GetInitialDirtyBitsMask() const override { return 0xFFFFFFFDu; }
    void Sync(HdSceneDelegate *delegate, HdRenderParam *renderParam, HdDirtyBits *dirtyBits,
              const TfToken &reprToken) override;
    void Finalize(HdRenderParam *renderParam) override;

    const std::shared_ptr<orvane::VolumeBound> &CoreBound() const { return bound; }
    const std::shared_ptr<orvane::Light> &VolumeLight() const { return volumeLight; }
    static std::string LightName(const std::string &boundId) { return "volumeLight_" + boundId; }

protected:
    HdDirtyBits _PropagateDirtyBits(HdDirtyBits bits) const override { return bits; }
    void _InitRepr(const TfToken &, HdDirtyBits *) override {}

private:
    std::shared_ptr<orvane::Light> volumeLight;
    orvane::Scene *scene;
    std::shared_ptr<orvane::VolumeBound> bound;
};
