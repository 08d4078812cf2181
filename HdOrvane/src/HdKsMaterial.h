#pragma once
// The material Sprim: translates the material prim's networks (surface, or
// "arnold:surface"; displacement; volume) into core materials named by the
// prim's path and hands them to the render state, whose render thread puts
// them into the scene before its next rebuild. A surface network that makes
// no surface gives way to the material's network of its next render context
// (HdKsMaterialContexts.h). The Sprim never adds a material to the scene
// itself; it removes its surface material when the prim goes away.

#include <pxr/imaging/hd/material.h>
#include <pxr/imaging/hd/sceneDelegate.h>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

namespace orvane {
class GraphGeometryMaterial;
class GraphMaterial;
class GraphVolumeMaterial;
class Material;
class Scene;
class ShaderGraph;
} // namespace orvane

class HdKsRenderState;

using HdKsColor = std::array<float, 3>;

class HdKsMaterial : public PXR_NS::HdMaterial {
public:
    using TerminalPaths = std::unordered_set<std::string>;

    HdKsMaterial(orvane::Scene *scene, HdKsRenderState &state, const PXR_NS::SdfPath &id)
        : HdMaterial(id), scene(scene), state(state) {}
    ~HdKsMaterial() override;
    void Sync(PXR_NS::HdSceneDelegate *delegate, PXR_NS::HdRenderParam *renderParam,
              PXR_NS::HdDirtyBits *dirtyBits) override;
    void Finalize(PXR_NS::HdRenderParam *renderParam) override;
    PXR_NS::HdDirtyBits GetInitialDirtyBitsMask() const override { return DirtyParams | DirtyResource; }

    // What the last translations made (empty until one did).
    const std::shared_ptr<orvane::Material> &SurfaceMaterial() const { return surface; }
    const std::shared_ptr<orvane::GraphVolumeMaterial> &VolumeMaterial() const { return volume; }
    const std::shared_ptr<orvane::GraphGeometryMaterial> &DisplacementMaterial() const { return displacement; }

    // A GfVec3f, or the first three components of a GfVec4f.
    static std::optional<HdKsColor> ValueToColor3(const PXR_NS::VtValue &value);
    // "tex_ptex" nodes without a texture show the material's base colour.
    static void ApplyPtexFallbackColor(orvane::ShaderGraph &graph, const HdKsColor &color);
    // A Karma pyro shader network as one "standard_volume" root named "volume".
    static void BuildPyroVolume(const PXR_NS::HdMaterialNetwork &network, orvane::ShaderGraph &graph);
    // An identifier (or sub-identifier) of an MDL OmniPBR or OmniGlass shader.
    static bool IsOmniIdentifier(const std::string &text);

private:
    // The first node of the network that is a terminal of the map, or null.
    static const PXR_NS::HdMaterialNode *TerminalNode(const PXR_NS::HdMaterialNetwork &network,
                                                      const TerminalPaths &terminals);
    std::string RelativeName(const PXR_NS::SdfPath &path) const;

    void TranslateDisplacementNetwork(const PXR_NS::HdMaterialNetwork &network, const TerminalPaths &terminals);
    // The surface material of a network (not queued).
    std::shared_ptr<orvane::GraphMaterial> TranslateSurfaceNetwork(PXR_NS::HdSceneDelegate *delegate,
                                                                   const PXR_NS::HdMaterialNetwork &network,
                                                                   const TerminalPaths &terminals);
    // For a surface network that made no surface: the first network of the
    // material's other render contexts (in the delegate's order) that does,
    // with a warning saying why the first did not and a message saying which
    // is used; `material` itself (with a warning) when none does.
    std::shared_ptr<orvane::GraphMaterial> TranslateAnotherNetwork(PXR_NS::HdSceneDelegate *delegate,
                                                                   const PXR_NS::HdMaterialNetwork &failed,
                                                                   std::shared_ptr<orvane::GraphMaterial> material);
    // Makes `material` the surface, attaches the displacement and queues it.
    void QueueSurface(std::shared_ptr<orvane::GraphMaterial> material);
    void TranslateOmniNetwork(const PXR_NS::HdMaterialNetwork &network, const TerminalPaths &terminals);
    void TranslateVolumeNetwork(const PXR_NS::HdMaterialNetwork &network, const TerminalPaths &terminals);
    // Whether a node of the network is an MDL OmniPBR or OmniGlass shader;
    // nodes without an identifier are named by the sub-identifier of their
    // source asset in the scene index.
    bool HasOmniNode(PXR_NS::HdSceneDelegate *delegate, const PXR_NS::HdMaterialNetwork &network) const;
    std::optional<HdKsColor> GetMaterialColorInput(PXR_NS::HdSceneDelegate *delegate, const PXR_NS::SdfPath &id,
                                                   const PXR_NS::TfToken &name) const;

    orvane::Scene *scene;
    HdKsRenderState &state;
    std::shared_ptr<orvane::Material> surface;
    std::shared_ptr<orvane::GraphVolumeMaterial> volume;
    std::shared_ptr<orvane::GraphGeometryMaterial> displacement;
};
