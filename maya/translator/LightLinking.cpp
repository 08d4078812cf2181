// Maya's light links as the core's exclusion sets: objects grouped by the
// exact set of lights that ignore them, each group a set name on its
// geometry and in the exclude-set names of its lights.

#include "translator/SceneDelegate.h"

#include "utility/Utility.h"

#include "Scene/Curve.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"

#include "maya/MFnDagNode.h"
#include "maya/MItDag.h"
#include "maya/MLightLinks.h"

namespace orvane::orvane_maya {

namespace {

// Turns Maya's per-light lists of ignored objects into named sets that geometry carries and lights
// exclude. The links are first inverted into the lights ignoring an object, then objects with
// equal light sets share a group, and finally the group names are written to the scene. Meshes,
// curves and lights are looked up by path id, so they have to be in the scene before this runs.
std::string IdOf(const MDagPath &path) {
    std::string id = path.fullPathName().asChar();
    utility::StringReplaceAll(id, "|", "/");
    return id;
}

} // namespace

void SceneDelegate::ParseLightLinks() {
    ignoreGroups.clear();
    MLightLinks links;
    links.parseLinks(MObject::kNullObj, false, nullptr, false, true);

    // Every light of the scene, visible, translated or not.
    std::unordered_map<std::string, std::unordered_set<std::string>> ignoredBy;
    for (MItDag it(MItDag::kDepthFirst, MFn::kInvalid); !it.isDone(); it.next()) {
        MObject node = it.currentItem();
        if (!utility::IsLight(node)) continue;
        MDagPath lightPath;
        MFnDagNode(node).getPath(lightPath);
        const std::string lightId = IdOf(lightPath);
        MSelectionList objects;
        links.getIgnoredObjects(lightPath, objects);
        for (unsigned i = 0; i < objects.length(); ++i) {
            MDagPath object;
            objects.getDagPath(i, object);
            ignoredBy[IdOf(object)].insert(lightId);
        }
    }

    for (const auto &entry : ignoredBy) {
        const auto &object = entry.first;
        const auto &lights = entry.second;
        // Groups match on the whole light set. If A and B are ignored by L1, and C by L1 and L2,
        // there are two groups: {A, B} and {C}; L1 then excludes both sets and L2 only the second.
        auto group = std::find_if(ignoreGroups.begin(), ignoreGroups.end(),
                                  [&lights](const IgnoreGroup &g) { return g.lights == lights; });
        if (group != ignoreGroups.end()) group->objects.push_back(object);
        else ignoreGroups.push_back(IgnoreGroup{{object}, lights});
    }

    std::vector<std::shared_ptr<const Light>> lights;
    scene->GetAllLights(lights);
    for (const auto &light : lights)
        if (auto editable = scene->GetLight(light->name)) editable->excludeSets.clear();

    for (size_t k = 0; k < ignoreGroups.size(); ++k) {
        // The number follows the iteration order of an unordered map, so a name has no meaning
        // beyond this pass.
        const std::string setName = "set_" + std::to_string(k);
        for (const std::string &object : ignoreGroups[k].objects) {
            if (auto mesh = scene->GetMesh(object)) mesh->auxiliaryName = setName;
            // One Maya curve object may be stored as several core curves, and all its pieces need
            // the same set name.
            if (auto pieces = curvePieces.find(object); pieces != curvePieces.end())
                for (const std::string &piece : pieces->second)
                    if (auto curve = scene->GetCurve(piece)) curve->auxiliaryName = setName;
        }
        for (const std::string &lightId : ignoreGroups[k].lights)
            if (auto light = scene->GetLight(lightId)) light->excludeSets.insert(setName);
    }
}

} // namespace orvane::orvane_maya
