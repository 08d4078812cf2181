#pragma once
// The delegate's mesh: mirrors one USD mesh into one core Mesh of the
// delegate's scene (flags from the renderer's own attributes, visibility,
// transform or motion samples, instance placements, topology, subdivision,
// points, primvars, per-face materials from geometry subsets, light-link
// categories) and, optionally, an emissive geometry light made from it.
// Surfaces as the mesh schema defines them: a subdivisionScheme other than
// "none" is refined by the core with the prim's subdivision tags, to the
// delegate's "subdivisionLevel" unless the renderer's own attributes give a
// level, and its authored normals are ignored; a polygonal mesh without
// normals is shaded faceted, one normal per face. Each
// of Hydra's dirty bits re-reads its own part (DirtyPoints the points,
// DirtyNormals the normals, DirtyPrimvar every primvar, DirtyTopology the
// faces and subsets), so a deforming mesh updates without a topology change.
// Every write of the core mesh or light happens under the scene mutex, so
// the render thread never rebuilds from a half-written mesh.

#include "HdKsShutter.h"

#include <pxr/imaging/hd/mesh.h>

#include <memory>

namespace orvane {
class Light;
class Mesh;
class Scene;
} // namespace orvane

class HdKsRenderState;

class HdKsMesh : public PXR_NS::HdMesh {
public:
    HdKsMesh(orvane::Scene *scene, HdKsRenderState &state, const PXR_NS::SdfPath &id);
    ~HdKsMesh() override;

    PXR_NS::HdDirtyBits GetInitialDirtyBitsMask() const override { return 0x7FFFFF; }
    void Sync(PXR_NS::HdSceneDelegate *delegate, PXR_NS::HdRenderParam *renderParam, PXR_NS::HdDirtyBits *dirtyBits,
              const PXR_NS::TfToken &reprToken) override;
    void Finalize(PXR_NS::HdRenderParam *renderParam) override;
    const PXR_NS::TfTokenVector &GetBuiltinPrimvarNames() const override;

    const std::shared_ptr<orvane::Mesh> &CoreMesh() const { return mesh; }
    const std::shared_ptr<orvane::Light> &GeometryLight() const { return geometryLight; }

protected:
    PXR_NS::HdDirtyBits _PropagateDirtyBits(PXR_NS::HdDirtyBits bits) const override { return bits; }
    void _InitRepr(const PXR_NS::TfToken &, PXR_NS::HdDirtyBits *) override {}

private:
    // The parts of one sync; the caller holds the scene mutex.
    void SyncTopology(PXR_NS::HdSceneDelegate *delegate);
    void SyncPoints(PXR_NS::HdSceneDelegate *delegate, bool motionBlur, const HdKsShutter &shutter);
    // Every primvar, or the normals alone; then the per-face material ids of
    // the subsets.
    void SyncPrimvars(PXR_NS::HdSceneDelegate *delegate, bool normalsOnly);
    // The material names those ids index, after the mesh's own material:
    // that material first (the faces in no subset), then each subset's.
    void SyncSubsetMaterials(PXR_NS::HdSceneDelegate *delegate);
    // Drops or makes the normals the surface's kind asks for; the faceted
    // ones are remade when points or faces changed.
    void SyncNormals(bool geometryChanged);

    orvane::Scene *scene;
    HdKsRenderState &state;
    std::shared_ptr<orvane::Mesh> mesh;
    std::shared_ptr<orvane::Light> geometryLight;
    PXR_NS::HdMeshTopology topology;
    bool subdivisionSurface = false; // subdivisionScheme is not "none"
    bool facetedNormals = false;     // the "normal" primvar is the prim's own faceted one
    bool pointsMove = false;         // its points were sampled moving over the shutter
};
