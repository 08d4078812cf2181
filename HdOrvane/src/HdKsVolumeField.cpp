/*
 * Fills a caller's asset with one field's grid as a NanoVDB buffer. HdKsLoadFieldGrid reads path
 * and grid name from the field prim, then gets the grid from a Houdini volume or, through
 * LoadFromFile, from a VDB file. Both routes end in Take, which overwrites the shared placement
 * before it converts. Errors thrown while reading or converting are posted here and do not reach
 * the caller.
 */
#include "HdKsVolumeField.h"

#include "HdKsOpenvdbHelper.h"


#include "Scene/VolumeAsset.h"

#include "nanoconv/GridConversion.h"

#include <openvdb/openvdb.h>

#include <cstring>
#include "Internal/Logger.h"
#include <regex>

#include <pxr/base/tf/diagnostic.h>
#include <pxr/imaging/hd/sceneDelegate.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/usdVol/tokens.h>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Places the record and converts the grid; other grid types leave the asset
// without data.
void Take(const openvdb::GridBase &grid, HdKsGridPlacement &placement, orvane::VolumeAsset &asset) {
    // The placement is set before the conversion, so a grid that cannot be converted still
    // determines the extent.
    placement.transform = grid.transform().copy();
    openvdb::CoordBBox box = grid.evalActiveVoxelBoundingBox();
    // One voxel is added on each side: active voxels 0 to 9 give a box from -1 to 10.
    box.expand(1);
    placement.box = box;

    const nanovdb::GridHandle<nanovdb::HostBuffer> handle = orvane::vdb::ConvertToNanoVDB(grid);
    if (!handle) return;
    const nanovdb::GridMetaData *meta = handle.gridMetaData();
    if (!meta) return;
    const int32_t kind = meta->gridType() == nanovdb::GridType::Vec3f ? orvane::VolumeAsset::NANOVDB_VEC3F
                                                                      : orvane::VolumeAsset::NANOVDB_FLOAT;
    // These bounds come from the converted grid itself and do not include the margin added above.
    const nanovdb::BBox<nanovdb::Vec3R> &world = meta->worldBBox();
    asset.boundsMax = {float(world.max()[0]), float(world.max()[1]), float(world.max()[2]), 0.0f};
    asset.boundsMin = {float(world.min()[0]), float(world.min()[1]), float(world.min()[2]), 0.0f};
    asset.data.resize(handle.size());
    // The handle frees its buffer on return, so the asset needs its own copy.
    std::memcpy(asset.data.data(), handle.data(), handle.size());
    // Set last, so each early return leaves the caller's kind in place.
    asset.kind = kind;
}

void LoadFromFile(const std::string &path, const std::string &fieldName, const std::string &fieldPath,
                  HdKsGridPlacement &placement, orvane::VolumeAsset &asset) {
    orvane::logger::debug("HdOrvane: loading the grid \"{}\" from {}", fieldName, path);
    try {
        openvdb::initialize();
        openvdb::io::File file(path);
        // Opened with delayed loading: voxel data may be read only when Take touches it, so Take
        // stays inside this try block.
        file.open(true);
        int matches = 0;
        // OpenVDB lists two grids called "density" as "density[0]" and "density[1]", hence the
        // search for a part of the name. Both match, and a field at "/vol/volume_1/density" then
        // asks for "density[1]".
        for (auto name = file.beginName(); name != file.endName(); ++name)
            if (name.gridName().find(fieldName) != std::string::npos) ++matches;
        // Several grids of one name are told apart by OpenVDB's "name[N]";
        // the field prim's path says which one it means.
        const std::string gridName =
            matches > 1 ? fieldName + "[" + std::to_string(HdKsVolumeIndexOf(fieldPath)) + "]" : fieldName;
        // An unknown name makes readGrid throw instead of returning null, so the catch below
        // reports it.
        const openvdb::GridBase::Ptr grid = file.readGrid(gridName);
        Take(*grid, placement, asset);
        file.close();
    } catch (const std::exception &e) {
        TF_RUNTIME_ERROR("Failed to load the grid \"%s\" of %s from %s: %s", fieldName.c_str(), asset.name.c_str(),
                         path.c_str(), e.what());
    }
}

} // namespace

int HdKsVolumeIndexOf(const std::string &fieldPath) {
    // The closing slash is required: "/vol/volume_3/density" gives 3, but a path ending in
    // "/volume_3" gives 0.
    static const std::regex segment("/volume_(\\d+)/");
    std::smatch match;
    if (!std::regex_search(fieldPath, match, segment)) return 0;
    try {
        return std::stoi(match[1].str());
    } catch (const std::out_of_range &) {
        // Only digits reach stoi, so a number too large for an int is the one failure to handle.
        return 0;
    }
}

void HdKsLoadFieldGrid(HdSceneDelegate *delegate, const HdVolumeFieldDescriptor &field, HdKsGridPlacement &placement,
                       orvane::VolumeAsset &asset) {
    const VtValue file = delegate->Get(field.fieldId, UsdVolTokens->filePath);
    if (!file.IsHolding<SdfAssetPath>()) return;
    const SdfAssetPath &assetPath = file.UncheckedGet<SdfAssetPath>();
    // The authored path stands in when the asset resolver gave no resolved one.
    const std::string path = assetPath.GetResolvedPath().empty() ? assetPath.GetAssetPath() : assetPath.GetResolvedPath();
    const VtValue name = delegate->Get(field.fieldId, UsdVolTokens->fieldName);
    const std::string fieldName = name.IsHolding<TfToken>() ? name.UncheckedGet<TfToken>().GetString() : std::string();

    if (path.compare(0, 3, "op:") == 0) {
        // The grid is borrowed from the helper and not freed here; a missing one ends the load
        // without an error message.
        const openvdb::GridBase *grid = HdKsOpenvdbHelper::Get().GetGrid(path, fieldName);
        if (!grid) return;
        try {
            Take(*grid, placement, asset);
        } catch (const std::exception &e) {
            TF_RUNTIME_ERROR("Failed to convert the grid \"%s\" of %s from %s: %s", fieldName.c_str(),
                             asset.name.c_str(), path.c_str(), e.what());
        }
        return;
    }
    LoadFromFile(path, fieldName, field.fieldId.GetString(), placement, asset);
}
