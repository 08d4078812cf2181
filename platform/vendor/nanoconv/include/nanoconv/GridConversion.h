#pragma once
// One OpenVDB grid as a NanoVDB grid buffer, the layout the renderer's
// NanoVDB reader walks. Only float and three-float vector grids convert;
// these are the two kinds the renderer reads.

#include <nanovdb/util/GridHandle.h>
#include <openvdb/Grid.h>

namespace orvane::vdb {

// The NanoVDB form of a float or Vec3f grid (with its statistics and a
// partial checksum); an empty handle for any other grid type.
nanovdb::GridHandle<nanovdb::HostBuffer> ConvertToNanoVDB(const openvdb::GridBase &grid);

} // namespace orvane::vdb
