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

#include <fstream>
#include <map>
#include <memory>

namespace orvane::orvane_maya {

namespace {

// One bad file never ends a translation: it is reported with its node and
// path, and the node adds nothing.
void WarnFile(const std::string &what, const std::string &node, const std::string &path, const char *reason) {
    MGlobal::displayWarning(MString(what + " '" + node + "': cannot load '" + path + "': " + reason));
}

std::shared_ptr<Scene> LoadSceneFile(const std::string &path, const std::string &node) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    if (!bytes.empty()) in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    try {
        auto stream = std::make_shared<MemoryDataStream>(bytes);
        return std::shared_ptr<Scene>(SceneDescription::DeserializeScene("", stream));
    } catch (const std::exception &e) {
        WarnFile("scene proxy", node, path, e.what());
        return nullptr;
    }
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
    std::map<std::string, std::shared_ptr<Scene>> scenes;
    std::map<std::string, std::vector<TransformMatrix>> transforms;
    for (MItDependencyNodes it(MFn::kPluginShape); !it.isDone(); it.next()) {
        MObject node = it.thisNode();
        MFnDagNode fn(node);
        if (fn.typeName() != "OrvaneSceneProxy") continue;
        MPlug file = fn.findPlug("filename", true);
        if (file.isNull()) continue;
        MDagPath path;
        fn.getPath(path);
        if (!path.isVisible()) continue;
        const std::string name = file.asString().str();
        if (!scenes.count(name)) {
            std::shared_ptr<Scene> sub = LoadSceneFile(name, fn.name().str());
            if (!sub) continue; // a later node naming the file tries again
            scenes[name] = sub;
            transforms[name];
        }
        transforms[name].push_back(GetTransform(path, true));
    }
    for (auto &[name, sub] : scenes) {
        auto &list = transforms[name];
        scene->AddSubscene(sub, list.data(), static_cast<unsigned>(list.size()));
    }
}

void SceneDelegate::ParseASSs() {
    if (!scene) return;
    orvane::maya::ASSParser parser(0.0f, 0.0f, 0.0f);
    std::map<std::string, std::shared_ptr<Scene>> scenes;
    std::map<std::string, std::vector<TransformMatrix>> transforms;
    for (MItDependencyNodes it(MFn::kPluginShape); !it.isDone(); it.next()) {
        MObject node = it.thisNode();
        MFnDagNode fn(node);
        if (fn.typeName() != "aiStandIn") continue;
        MPlug file = fn.findPlug("dso", true);
        if (file.isNull()) continue;
        MDagPath path;
        fn.getPath(path);
        if (!path.isVisible()) continue;
        const std::string name = file.asString().str();
        if (!scenes.count(name)) {
            std::shared_ptr<Scene> sub;
            try {
                sub.reset(parser.ParseScene(name, fn.name().str()));
            } catch (const std::exception &e) {
                WarnFile("ASS stand-in", fn.name().str(), name, e.what());
            }
            if (!sub) continue;
            scenes[name] = sub;
            transforms[name];
        }
        transforms[name].push_back(GetTransform(path, true));
    }
    for (auto &[name, sub] : scenes) {
        auto &list = transforms[name];
        scene->AddSubscene(sub, list.data(), static_cast<unsigned>(list.size()));
    }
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
        const std::string name = file.asString().str();
        MPlug intensity = fn.findPlug("intensity", true);
        std::shared_ptr<GaussianSplatting> splats;
        try {
            splats.reset(GaussianSplatting::Load(name));
        } catch (const std::exception &e) {
            WarnFile("Gaussian splats", fn.name().str(), name, e.what());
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
