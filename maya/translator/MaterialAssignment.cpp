// The shading groups of the translated shapes into core materials: the
// surface network (named by its shader) with its displacement attached, and
// the bookkeeping that lets an edit inside a network re-translate it.

#include "translator/SceneDelegate.h"

#include "shading/NodeParser.h"

#include "Scene/ShaderGraph/GraphGeometryMaterial.h"
#include "Scene/ShaderGraph/GraphMaterial.h"

#include "maya/MFnDagNode.h"
#include "maya/MGlobal.h"
#include "maya/MItDependencyGraph.h"
#include "maya/MObjectArray.h"

namespace orvane::orvane_maya {

namespace {

// The plugs feeding the group's slot.
MPlugArray SourcesOf(const MFnDependencyNode &group, const char *slot) {
    MPlugArray sources;
    const MPlug plug = group.findPlug(slot, false);
    // A group without this slot yields an empty array, which callers treat like a slot that
    // nothing feeds.
    if (!plug.isNull()) plug.connectedTo(sources, true, false);
    return sources;
}

// "aiSurfaceShader" when anything feeds it, else "surfaceShader".
MPlugArray SurfaceSourcesOf(const MFnDependencyNode &group) {
    MPlugArray sources = SourcesOf(group, "aiSurfaceShader");
    return sources.length() > 0 ? sources : SourcesOf(group, "surfaceShader");
}

// Name of the first shader in the first set of the node's instance 0. An empty string means that
// there is no set or that nothing feeds the slot.
std::string FirstSetSource(const MFnDagNode &node, bool surface) {
    MObjectArray sets, components;
    node.getConnectedSetsAndMembers(0, sets, components, false);
    if (sets.length() == 0) return {};
    const MFnDependencyNode group(sets[0]);
    const MPlugArray sources = surface ? SurfaceSourcesOf(group) : SourcesOf(group, "displacementShader");
    return sources.length() == 0 ? std::string() : MFnDependencyNode(sources[0].node()).name().asChar();
}

} // namespace

std::vector<MObject> findShadingEngine(const MObject &shape) {
    std::vector<MObject> engines;
    MObject root = shape;
    // Shading groups are reached from the shape's outgoing connections, hence the downstream walk.
    // A shape with several material assignments can yield several groups.
    for (MItDependencyGraph it(root, MFn::kShadingEngine, MItDependencyGraph::kDownstream,
                               MItDependencyGraph::kDepthFirst, MItDependencyGraph::kNodeLevel);
         !it.isDone(); it.next())
        engines.push_back(it.currentItem());
    return engines;
}

std::string SceneDelegate::GetDisplacementMaterialID(const MFnDagNode &node) const {
    return FirstSetSource(node, false);
}

void SceneDelegate::ParseMaterials() {
    // The callbacks are registered again during the translation below; keeping the old ones would
    // report one edit several times.
    MMessage::removeCallbacks(materialCallbacks);
    materialCallbacks.clear();
    // Shared by all the paths of this pass, so a shader used by a hundred meshes is translated
    // once.
    std::unordered_set<std::string> translated;
    for (const MDagPath &path : geometryPaths) {
        const MObject shape = MFnDagNode(path).object();
        for (const MObject &group : findShadingEngine(shape))
            ParseMaterialFromShadingEngine(group, interactive, translated, true);
    }
    // The list is used up here; another call translates nothing until a geometry pass fills it
    // again.
    geometryPaths.clear();
}

// Translates the group's surface shader with its displacement and adds the result to the scene.
// The full pass sets watch from interactive and loads textures. The idle update passes false for
// both, since the callbacks of the full pass are still in place.
void SceneDelegate::ParseMaterialFromShadingEngine(const MObject &shadingGroup, bool watch,
                                                   std::unordered_set<std::string> &translated, bool loadTextures) {
    const MFnDependencyNode group(shadingGroup);
    std::shared_ptr<GraphMaterial> material;
    std::string switchNode;
    const MPlugArray surfaces = SurfaceSourcesOf(group);
    for (unsigned i = 0; i < surfaces.length(); ++i) {
        MObject shaderNode = surfaces[i].node();
        const MFnDependencyNode shader(shaderNode);
        const std::string name = shader.name().asChar();
        // A shader already in the set creates no material. When that holds for the group's only
        // shader, the method ends at the null check below without touching the scene.
        if (!translated.insert(name).second) continue;
        material = GraphMaterial::Create(name);
        const std::vector<MObjectHandle> visited = NodeParser::ParseNodeForGraph(material.get(), shader, acescgSpace);
        if (shader.typeName() == "yzoSwitchShader") switchNode = name;
        material->SetRoot(name);
        if (!watch) continue;
        for (const MObjectHandle &handle : visited) {
            // A node may belong to several networks, hence a list. If a file node feeds shaders A
            // and B, an edit of it marks both for translation.
            materialUsers[handle.hashCode()].push_back(MObjectHandle(shaderNode));
            // Maya's registration takes a non-const reference, so the handle's object needs a
            // named local.
            MObject watched = handle.object();
            materialCallbacks.append(MNodeMessage::addAttributeChangedCallback(watched, MaterialChangedCallback, this));
        }
    }

    const MPlugArray displacements = SourcesOf(group, "displacementShader");
    for (unsigned i = 0; i < displacements.length(); ++i) {
        MObject displacementNode = displacements[i].node();
        const MFnDependencyNode displacement(displacementNode);
        std::unordered_set<std::string> parameters;
        NodeParser::RecordNodeParameters(displacement, parameters);
        const std::string name = displacement.name().asChar();
        std::shared_ptr<GraphGeometryMaterial> graph = GraphGeometryMaterial::Create(name);
        NodeParser::ParseNodeForGraph(graph.get(), displacement, acescgSpace);
        graph->SetRoot(name);
        // Displacement heights are in Maya units and have to follow the scale applied to the
        // scene; with sceneScale 0.1 a height of 5 acts as 0.5.
        if (const auto &node = graph->Node(name)) node->SetValue("global_scale", sceneScale, false);
        if (watch)
            materialCallbacks.append(
                MNodeMessage::addAttributeChangedCallback(displacementNode, MaterialChangedCallback, this));
        // Attached before the material goes to the scene, and only to one created in this call.
        if (material) material->AttachGeometryMaterial(graph);
    }

    if (!material) return;
    if (!switchNode.empty()) {
        // The switch selects the network of one layer; the mapping tables
        // always make its node, and without one the root stays the switch.
        if (const auto &node = material->Node(switchNode)) {
            const auto input = node->Inputs().find("input");
            // A switch without an "input" value selects layer 0. With input 2 the root becomes the
            // node linked to "layer_2"; if that layer has no link, the root name is set empty.
            const int layer = input == node->Inputs().end() ? 0 : input->second.intValue;
            const auto link = node->InputLinks().find("layer_" + std::to_string(layer));
            material->SetRoot(link == node->InputLinks().end() ? std::string() : link->second.otherNode);
        }
    }
    const std::string id = material->Material::Name();
    scene->AddMaterial(material);
    // Skipped by the idle update, which replaces the material without asking for its resources
    // again.
    if (loadTextures) scene->ApplyMaterialResource(id);
}

void SceneDelegate::MaterialModified(unsigned int hash) {
    // A node that no translated network holds is ignored, and no idle task is queued for it.
    const auto users = materialUsers.find(hash);
    if (users == materialUsers.end()) return;
    MarkDirty(Scene::MODIFY_MATERIAL);
    // Keyed by the shader's hash, so repeated edits before the next idle moment leave one entry
    // per shader.
    for (const MObjectHandle &user : users->second) materialDirtyObjects[user.hashCode()] = user;
}

} // namespace orvane::orvane_maya
