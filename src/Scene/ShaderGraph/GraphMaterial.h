#pragma once
// A surface material defined by a shader graph whose root is a BSDFNode. It
// may own a second graph of custom-AOV nodes. The material name is also the
// graph name, which every node created in it receives.

#include "Scene/ShaderGraph/Material.h"
#include "Scene/ShaderGraph/ShaderGraph.h"

#include <memory>
#include <string>
#include <unordered_set>

namespace orvane {

class BSDFNode;

class GraphMaterial : public Material, public ShaderGraph {
public:
    static std::unique_ptr<GraphMaterial> Create(const std::string &name);

    // What makes the kernel-side instance of a graph material. The instances
    // belong to the material handlers, a layer above the scene, which
    // registers its maker when the library loads; the scene never includes
    // them.
    using InstanceMaker = std::unique_ptr<MaterialInstance> (*)(const DeviceResource *resource,
                                                                 std::shared_ptr<const Material> self);
    static void RegisterInstanceMaker(InstanceMaker maker) noexcept;

    // The registered maker's instance; null, with an error logged, when no
    // maker is registered.
    std::unique_ptr<MaterialInstance> CreateInstance(const DeviceResource *resource,
                                                     std::shared_ptr<const Material> self) const override;
    // The root's BSDF, BSDF_STANDARD_SURFACE without a surface root.
    BSDF_TYPE BSDFId() const override;
    ~GraphMaterial() override;
    // True when the root exists and is a BSDFNode.
    bool Valid() const override;
    // The root's host-side opacity answer; false without a surface root.
    bool OpacityShader() const override;

    // The root when it is a BSDFNode, else null.
    const BSDFNode *SurfaceRoot() const;

    // The AOV graph, created empty on the first call.
    ShaderGraph *GetAOVGraph();
    const ShaderGraph *GetAOVGraph() const { return aovGraph.get(); }

    // Adds the names of the primvars that the material graph's nodes read
    // (the AOV graph is not visited).
    void RequiredPrimvars(std::unordered_set<std::string> &names) const;

protected:
    explicit GraphMaterial(const std::string &name);

private:
    std::unique_ptr<ShaderGraph> aovGraph; // destroyed before the material graph
};

} // namespace orvane
