/*
 * Connects a surface shader graph to the material interface. The BSDF, validity and opacity
 * answers come from the graph's root, looked up at each call, while kernel-side instances come
 * from a maker function held in one process-wide atomic pointer. A maker must be registered before
 * CreateInstance can succeed.
 */
#include "Scene/ShaderGraph/GraphMaterial.h"

#include "Internal/Logger.h"
#include "Scene/ShaderGraph/BSDFNode.h"
#include "Scene/ShaderGraph/MaterialInstance.h"
#include "Scene/ShaderGraph/PrimvarAccessNode.h"

#include <atomic>

namespace orvane {

namespace {

// Constant-initialised, so a maker registered by another library file's
// static initialiser is never overwritten by this one's.
std::atomic<GraphMaterial::InstanceMaker> instanceMaker{nullptr};

} // namespace

// A later registration replaces the earlier one.
void GraphMaterial::RegisterInstanceMaker(InstanceMaker maker) noexcept { instanceMaker.store(maker); }

std::unique_ptr<GraphMaterial> GraphMaterial::Create(const std::string &name) {
    return std::unique_ptr<GraphMaterial>{new GraphMaterial{name}};
}

// Nodes receive the graph name when they are created, so it is set here, before one can be added.
GraphMaterial::GraphMaterial(const std::string &name) : Material{name} { graphName = name; }

GraphMaterial::~GraphMaterial() = default;

const BSDFNode *GraphMaterial::SurfaceRoot() const { return dynamic_cast<const BSDFNode *>(RootNode().get()); }

std::unique_ptr<MaterialInstance> GraphMaterial::CreateInstance(const DeviceResource *resource,
                                                                std::shared_ptr<const Material> self) const {
    // Loaded once, so the null test and the call below use the same pointer even if another thread
    // registers a maker in between.
    const InstanceMaker maker = instanceMaker.load();
    if (maker == nullptr) {
        logger::error("material '{}': no material instance can be made (no material handler is registered)", Name());
        return nullptr;
    }
    return maker(resource, std::move(self));
}

BSDF_TYPE GraphMaterial::BSDFId() const {
    const BSDFNode *root = SurfaceRoot();
    return root ? root->BSDFId() : BSDF_STANDARD_SURFACE;
}

bool GraphMaterial::Valid() const { return SurfaceRoot() != nullptr; }

bool GraphMaterial::OpacityShader() const {
    const BSDFNode *root = SurfaceRoot();
    return root && root->EvaluateOpacity(Nodes());
}

ShaderGraph *GraphMaterial::GetAOVGraph() {
    // Until this has run once, the const overload returns null.
    if (!aovGraph) aovGraph = std::make_unique<ShaderGraph>();
    return aovGraph.get();
}

void GraphMaterial::RequiredPrimvars(std::unordered_set<std::string> &names) const {
    // Visits the whole node map, so a reader that is not linked to the root counts too.
    for (const auto &[name, node] : Nodes())
        if (const auto *reader = dynamic_cast<const PrimvarAccessNode *>(node.get())) reader->GetPrimvarNames(names);
}

} // namespace orvane
