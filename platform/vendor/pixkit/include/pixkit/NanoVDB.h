#pragma once
// Loading NanoVDB grid files (as written by NanoVDB's tools, uncompressed, zip
// or blosc) into the byte layout that the renderer's NanoVDB reader walks.

#include "pixkit/Export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::image {

// The grid types the renderer reads, as NanoVDB codes them in `gridType`.
enum NanoVDBGridType : uint32_t { NANOVDB_GRID_FLOAT = 1, NANOVDB_GRID_VEC3F = 6 };

struct RawNanoVDBData {
    float boundsMin[3] = {0.0f, 0.0f, 0.0f}; // world-space box of the grid
    float boundsMax[3] = {0.0f, 0.0f, 0.0f};
    uint32_t gridType = 0;    // nanovdb::GridType
    uint32_t gridClass = 0;   // nanovdb::GridClass
    uint64_t voxelCount = 0;  // active voxels
    std::string gridName;
    std::vector<uint8_t> buffer; // the grid as stored, header first
};

// Loads the first grid of the file. On failure `grid` is left as it was.
PIXKIT_API bool LoadNanoVDB(const std::string &path, RawNanoVDBData &grid);

} // namespace orvane::image
