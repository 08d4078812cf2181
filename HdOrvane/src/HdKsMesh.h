#pragma once
// The delegate's mesh: mirrors one USD mesh into one core Mesh of the
// delegate's scene (flags from the renderer's own attributes, visibility,
// transform or motion samples, instance placements, topology, subdivision,
// points, primvars, per-face materials from geometry subsets) and,
// optionally, an emissive geometry light made from it. Every write of the
// core mesh or light happens under the scene mutex, so the render thread
// never rebuilds from a half-written mesh.

#include "hd/HdMesh.h"

#include <memory>

namespace orvane {
class Light;
class Mesh;
class Scene;
} // namespace orvane

class HdKsMesh : public HdMesh {
public:
    HdKsMesh(orvane::Scene *scene, const SdfPath &id);
    ~HdKsMesh() override;

    HdDirtyBits GetInitialDirtyBitsMask() const override { return 0x7FFFFF; }
    void Sync(HdSceneDelegate *delegate, HdRenderParam *renderParam, HdDirtyBits *dirtyBits,
              const TfToken &reprToken) override;
    void Finalize(HdRenderParam *renderParam) override;
    void UpdateRenderTag(HdSceneDelegate *delegate, HdRenderParam *renderParam) override {
        HdRprim::UpdateRenderTag(delegate, renderParam);
    }
    HdMeshTopologySharedPtr GetTopology() const override { return {}; }

    const std::shared_ptr<orvane::Mesh> &CoreMesh() const { return mesh; }
    const std::shared_ptr<orvane::Light> &GeometryLight() const { return geometryLight; }

protected:
    HdDirtyBits _PropagateDirtyBits(HdDirtyBits bits) const override { return bits; }
    void _InitRepr(const TfToken &, HdDirtyBits *) override {}

private:
    // The topology and primvar step; the caller holds the scene mutex.
    void SyncTopologyAndPrimvars(HdSceneDelegate *delegate, bool motionBlur);

    orvane::Scene *scene;
    std::shared_ptr<orvane::Mesh> mesh;
    std::shared_ptr<orvane::Light> geometryLight;
};
