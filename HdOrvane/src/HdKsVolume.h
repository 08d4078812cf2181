#pragma once
// The delegate's volume: one core VolumeBound per volume prim (placement,
// visibility, material) and one VolumeAsset per field prim, the field's
// grid as a NanoVDB buffer. A three-float vector field is no asset of the
// scene: it goes to the ray tracer as the distortion volume. With
// "orv:geometryLight" the volume also owns a volume light.

#include <pxr/imaging/hd/volume.h>

#include <memory>
#include <string>
#include <vector>

namespace orvane {
class Light;
class Scene;
class VolumeBound;
} // namespace orvane

class HdKsRenderState;

class HdKsVolume : public PXR_NS::HdVolume {
public:
    HdKsVolume(const PXR_NS::SdfPath &id, orvane::Scene *scene, HdKsRenderState &state);
    ~HdKsVolume() override;
    // Every bit but Varying.
    PXR_NS::HdDirtyBits GetInitialDirtyBitsMask() const override { return 0xFFFFFFFDu; }
    void Sync(PXR_NS::HdSceneDelegate *delegate, PXR_NS::HdRenderParam *renderParam, PXR_NS::HdDirtyBits *dirtyBits,
              const PXR_NS::TfToken &reprToken) override;
    void Finalize(PXR_NS::HdRenderParam *renderParam) override;
    const PXR_NS::TfTokenVector &GetBuiltinPrimvarNames() const override;

    const std::shared_ptr<orvane::VolumeBound> &CoreBound() const { return bound; }
    const std::shared_ptr<orvane::Light> &VolumeLight() const { return volumeLight; }
    static std::string LightName(const std::string &boundId) { return "volumeLight_" + boundId; }

protected:
    PXR_NS::HdDirtyBits _PropagateDirtyBits(PXR_NS::HdDirtyBits bits) const override { return bits; }
    void _InitRepr(const PXR_NS::TfToken &, PXR_NS::HdDirtyBits *) override {}

private:
    std::shared_ptr<orvane::Light> volumeLight;
    orvane::Scene *scene;
    HdKsRenderState &state;
    std::shared_ptr<orvane::VolumeBound> bound;
    // The field prims the last sync read, for the render state's list of
    // the volumes each field feeds.
    std::vector<std::string> fieldPaths;
};
