// The volume passes: every visible "aiVolume" shape becomes a placed volume
// bound; the NanoVDB grids beside its VDB file (converted first when there
// are none) become the scene's volume assets; all bounds share one volume
// material.

#include "translator/NanoVDBFiles.h"
#include "translator/SceneDelegate.h"

#include "utility/Utility.h"

#include "RenderCore/RenderCore.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"

#include "pixkit/Error.h"
#include "pixkit/NanoVDB.h"

#include "maya/MFnDependencyNode.h"
#include "maya/MGlobal.h"
#include "maya/MItDag.h"
#include "maya/MItSelectionList.h"

#include <stdexcept>

namespace orvane::orvane_maya {

namespace {

constexpr const char *VOLUME_MATERIAL = "generalVolMat";

void Warn(const std::string &text) { MGlobal::displayWarning(MString(text.c_str())); }

// A path qualifies when its parent or an ancestor above is selected; the
// shape node itself does not count.
bool UnderSelection(const MDagPath &path, const std::vector<MObject> &selected) {
    MDagPath up = path;
    up.pop(1);
    while (up.length() != 0) {
        const MObject node = up.node();
        for (const MObject &s : selected)
            if (s == node) return true;
        up.pop(1);
    }
    return false;
}

// One grid file as an asset of the kind its grid type says; a file that
// cannot be read, or holds a grid the renderer does not read, adds nothing.
void AddGridAsset(Scene &scene, const std::string &nanoVDBPath, const std::string &name) {
    image::RawNanoVDBData record;
    if (!image::LoadNanoVDB(nanoVDBPath, record)) {
        Warn("Volume grid not loaded: " + image::LastError());
        return;
    }
    int32_t kind;
    if (record.gridType == image::NANOVDB_GRID_FLOAT)
        kind = VolumeAsset::NANOVDB_FLOAT;
    else if (record.gridType == image::NANOVDB_GRID_VEC3F)
        kind = VolumeAsset::NANOVDB_VEC3F;
    else {
        Warn("Volume grid not loaded: '" + nanoVDBPath + "' holds a grid of type " + std::to_string(record.gridType) +
             "; only float and vector grids are read");
        return;
    }
    auto asset = std::make_shared<VolumeAsset>(name);
    asset->data = std::move(record.buffer);
    asset->kind = kind;
    asset->boundsMin = compute::float4{record.boundsMin[0], record.boundsMin[1], record.boundsMin[2], 0.0f};
    asset->boundsMax = compute::float4{record.boundsMax[0], record.boundsMax[1], record.boundsMax[2], 0.0f};
    scene.AddVolumeAsset(asset);
    RenderCore::LogMessage("add vdb:" + name);
}

// The grids of one VDB file, converted first when none lie beside it.
void AddGridsOf(Scene &scene, const std::string &vdbPath) {
    std::vector<std::string> grids;
    findMatchingNanoVDBs(vdbPath, grids);
    if (grids.empty()) {
        const int code = executeNanoConv(vdbPath);
        if (code != 0)
            Warn("The VDB converter " + std::string(code < 0 ? "did not run" : "failed (exit code " +
                                                                                   std::to_string(code) + ")") +
                 " for '" + vdbPath + "'");
        findMatchingNanoVDBs(vdbPath, grids);
    }
    for (const std::string &grid : grids) {
        std::string name;
        try {
            name = transformNanoVDBName(grid, vdbPath);
        } catch (const std::invalid_argument &e) {
            Warn("Volume grid '" + grid + "' skipped: " + e.what());
            continue;
        }
        utility::StringReplaceAll(name, "\\", "/");
        if (scene.GetVolumeAsset(name)) continue;
        AddGridAsset(scene, grid, name);
    }
}

void AddVolumeMaterial(Scene &scene) {
    std::shared_ptr<GraphVolumeMaterial> material = GraphVolumeMaterial::Create(VOLUME_MATERIAL);
    const std::unique_ptr<GraphNode> &root = material->CreateNode("standard_volume", "r");
    if (root) {
        root->SetValue("density_scale", 1.0f, false);
        root->SetValue("temprature_scale", 1.0f, false);
    }
    material->SetRoot("r");
    scene.AddVolumeMaterial(material);
}

void TranslateVolumes(SceneDelegate &delegate, const std::vector<MObject> *selected) {
    std::unordered_set<std::string> processed;
    bool seen = false;
    for (MItDag it(MItDag::kDepthFirst, MFn::kInvalid); !it.isDone(); it.next()) {
        MDagPath path;
        if (!it.getPath(path)) continue;
        if (selected && !UnderSelection(path, *selected)) continue;
        MFnDependencyNode node(path.node());
        if (node.typeName() != "aiVolume") continue;
        if (!path.isVisible()) continue;
        std::string id = path.fullPathName().asChar();
        utility::StringReplaceAll(id, "|", "/");
        seen = true;

        // The file's case is kept: Linux file systems tell "Smoke.vdb" from
        // "smoke.vdb".
        std::string file;
        const MPlug filename = node.findPlug("filename", true);
        if (!filename.isNull()) {
            file = filename.asString().asChar();
            utility::StringReplaceAll(file, "\\", "/");
        }
        const MPlug frame = node.findPlug("frame", true);
        if (!frame.isNull()) file = replaceFrameNumber(file, frame.asInt());
        file = Scene::ResolveAssetPath(file);

        auto bound = std::make_shared<VolumeBound>(id);
        bound->motionTransforms[0.0f] = delegate.GetTransform(path, true);
        bound->materialId = VOLUME_MATERIAL;
        delegate.scene->AddVolumeBound(bound);
        const size_t extension = findVdbExtension(file);
        if (extension == std::string::npos) continue;
        bound->asset = file.substr(0, extension);
        if (!processed.insert(file).second) continue;
        AddGridsOf(*delegate.scene, file);
    }
    if (seen) AddVolumeMaterial(*delegate.scene);
}

} // namespace

void SceneDelegate::ParseVolumes() { TranslateVolumes(*this, nullptr); }

void SceneDelegate::ParseVolumesForSelected() {
    MSelectionList list;
    MGlobal::getActiveSelectionList(list, false);
    std::vector<MObject> selected;
    for (MItSelectionList it(list, MFn::kDagNode); !it.isDone(); it.next()) {
        MDagPath path;
        if (it.getDagPath(path)) selected.push_back(path.node());
    }
    TranslateVolumes(*this, &selected);
}

} // namespace orvane::orvane_maya
