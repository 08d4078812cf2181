#pragma once
// Loading one field of a volume prim into a core volume asset: the field
// prim names a VDB file (or a Houdini SOP volume, "op:...") and a grid
// name; the grid becomes a NanoVDB buffer in the asset, and the placement
// record takes the grid's transform and its voxel box.

#include <openvdb/Grid.h>
#include <openvdb/math/Transform.h>

#include <pxr/imaging/hd/sceneDelegate.h>

namespace orvane {
class VolumeAsset;
}

// Shared by the fields of one volume prim: the last grid loaded sets it.
struct HdKsGridPlacement {
    openvdb::CoordBBox box; // index space; empty at start
    openvdb::math::Transform::Ptr transform = openvdb::math::Transform::createLinearTransform();
};

// Fills `asset` (named by the caller) from the field's grid.
// Failures (no file path, a file that cannot be read, no grid of the name,
// a grid type other than float or three-float vector) leave the asset
// without data; file and grid failures are posted as runtime errors.
void HdKsLoadFieldGrid(PXR_NS::HdSceneDelegate *delegate, const PXR_NS::HdVolumeFieldDescriptor &field,
                       HdKsGridPlacement &placement, orvane::VolumeAsset &asset);

// The grid of one of several same-named grids that the field prim's path
// selects: N of a "/volume_N/" segment, 0 without one.
int HdKsVolumeIndexOf(const std::string &fieldPath);
