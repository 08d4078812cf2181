// Object sets, scene proxies, ".ass" files and Gaussian splats.

#include "translator/SceneDelegate.h"

#include "translator/ASSParser.h"
#include "utility/Utility.h"

#include "RenderCore/RenderCore.h"
#include "Scene/Files/DataStream.h"
#include "Scene/Files/SceneDescription.h"
#include "Scene/GaussianSplatting.h"

#include "maya/MFnDagNode.h"
#include "maya/MFnSet.h"
#include "maya/MGlobal.h"
#include "maya/MItDependencyNodes.h"

#include <map>
#include <memory>

namespace orvane::orvane_maya {

namespace {

// One bad file never ends a translation: it is reported with its node and
// path, and the node adds nothing.
void WarnFile(const std::string &what, const std::string &node, const std::string &path, const char *reason) {
    MGlobal::displayWarning(MString((what + " '" + node + "': cannot load '" + path + "': " + reason).c_str()));
}

std::shared_ptr<Scene> LoadSceneFile(const std::string &path, const std::string &node) {
    try {
        auto stream = std::make_shared<FileDataStream>(path, std::ios::in | std::ios::binary);
        return std::shared_ptr<Scene>(SceneDescription::DeserializeScene("", stream));
    } catch (const std::exception &e) {
        WarnFile("scene proxy", node, path, e.what());
        return nullptr;
    }
}

// The visible plug-in shapes of `type` whose `fileAttribute` names a file:
// each file is loaded once (by `load`, null when it fails: a later node
// naming the file tries again) and added as one sub-scene with the
// transforms (`place`) of every shape that shows it. Returns the sub-scenes
// added.
template <typename Load, typename Place>
std::vector<std::shared_ptr<Scene>> AddFileSubscenes(Scene &scene, const char *type, const char *fileAttribute,
                                                     Load load, Place place) {
    std::map<std::string, std::shared_ptr<Scene>> scenes;
    std::map<std::string, std::vector<TransformMatrix>> transforms;
    for (MItDependencyNodes it(MFn::kPluginShape); !it.isDone(); it.next()) {
        MObject node = it.thisNode();
        MFnDagNode fn(node);
        if (fn.typeName() != type) continue;
        MPlug file = fn.findPlug(fileAttribute, true);
        if (file.isNull()) continue;
        MDagPath path;
        fn.getPath(path);
        if (!path.isVisible()) continue;
        const std::string name = file.asString().asChar();
        if (!scenes.count(name)) {
            std::shared_ptr<Scene> sub = load(name, fn.name().asChar());
            if (!sub) continue;
            scenes[name] = sub;
        }
        transforms[name].push_back(place(path));
    }
    std::vector<std::shared_ptr<Scene>> added;
    for (auto &[name, sub] : scenes) {
        auto &list = transforms[name];
        if (scene.AddSubscene(sub, list.data(), static_cast<unsigned>(list.size()))) added.push_back(sub);
    }
    return added;
}

} // namespace

void SceneDelegate::ParseSets() {
    objectSets.clear();
    setMembers.clear();
    for (MItDependencyNodes it(MFn::kSet); !it.isDone(); it.next()) {
        MObject set = it.thisNode();
        if (set.apiType() != MFn::kSet) continue;
        objectSets.emplace_back(set);
        auto &members = setMembers[MObjectHandle(set).hashCode()];
        MSelectionList list;
        MFnSet(set).getMembers(list, false);
        for (unsigned i = 0; i < list.length(); ++i) {
            MObject member;
            if (list.getDependNode(i, member)) utility::FindAllChildMeshesRecursively(member, members);
        }
    }
}

void SceneDelegate::ParseOrvaneSceneproxy() {
    if (!scene) return;
    const auto added = AddFileSubscenes(*scene, "OrvaneSceneProxy", "filename", LoadSceneFile,
                                        [this](const MDagPath &path) { return GetTransform(path, true); });
    // The proxies' lights are the files' own: the light pass, which
    // translates Maya's lights again on every light edit, must keep them.
    proxyLights.clear();
    for (const auto &sub : added) {
        std::vector<std::shared_ptr<const Light>> lights;
        sub->GetAllLights(lights);
        proxyLights.insert(proxyLights.end(), lights.begin(), lights.end());
    }
}

void SceneDelegate::ParseASSs() {
    if (!scene) return;
    orvane::maya::ASSParser parser(0.0f, 0.0f, 0.0f);
    AddFileSubscenes(*scene, "aiStandIn", "dso", [&](const std::string &path, const std::string &node) {
        std::shared_ptr<Scene> sub;
        try {
            sub.reset(parser.ParseScene(path, node));
        } catch (const std::exception &e) {
            WarnFile("ASS stand-in", node, path, e.what());
        }
        return sub;
    }, [this](const MDagPath &path) { return GetTransform(path, true); });
}

void SceneDelegate::ParseGSs() {
    if (!scene) return;
    for (MItDependencyNodes it(MFn::kDependencyNode); !it.isDone(); it.next()) {
        MObject node = it.thisNode();
        MFnDagNode fn(node);
        if (fn.typeName() != "orvGaussianSplatting") continue;
        MDagPath path;
        fn.getPath(path);
        if (!path.isVisible()) continue;
        MPlug file = fn.findPlug("filename", true);
        if (file.isNull()) continue; // no file to load: the node adds nothing
        const std::string name = file.asString().asChar();
        MPlug intensity = fn.findPlug("intensity", true);
        std::shared_ptr<GaussianSplatting> splats;
        try {
            splats.reset(GaussianSplatting::Load(name));
        } catch (const std::exception &e) {
            WarnFile("Gaussian splats", fn.name().asChar(), name, e.what());
            continue;
        }
        if (!splats) continue;
        if (!intensity.isNull()) splats->intensity = intensity.asFloat();
        scene->AddGaussianSplatting(splats);
    }
}

void SceneDelegate::SearchAssets() {
    try {
        std::string directory, baseName;
        utility::GetFilePath(directory, baseName);
    } catch (const std::exception &) {
        // A hook that finds nothing: nothing to report.
    }
}

} // namespace orvane::orvane_maya
