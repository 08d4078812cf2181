#pragma once
// The material Sprim. For now it makes no core material: the geometry prims
// store the material prim's path as their material id, and the scene's
// default material renders them until the material translation builds the
// material of that name.

#include "hd/HdMaterial.h"

#include <memory>

namespace orvane {
class Material;
class Scene;
} // namespace orvane

class HdKsMaterial : public HdMaterial {
public:
    HdKsMaterial(orvane::Scene *scene, const SdfPath &id) : HdMaterial(id), scene(scene) {}
    ~HdKsMaterial() override;
    void Sync(HdSceneDelegate *delegate, HdRenderParam *renderParam, HdDirtyBits *dirtyBits) override;
    void Finalize(HdRenderParam *renderParam) override;
    HdDirtyBits GetInitialDirtyBitsMask() const override { return DirtyParams | DirtyResource; }

private:
    orvane::Scene *scene;
    std::shared_ptr<orvane::Material> material;
};
