// NanoVDB grid files (the only file that includes NanoVDB's reader). Zip and
// blosc compressed files are read too; those codecs are linked in.

#include "pixkit/NanoVDB.h"
#include "pixkit/TemporaryFile.h"

#include "Report.h"

#define NANOVDB_USE_ZIP
#define NANOVDB_USE_BLOSC
#include <nanovdb/util/IO.h>

#include <exception>
#include <filesystem>

namespace orvane::image {

// The grid type is later copied from the file as a plain number; these checks stop the build if
// the public constants and NanoVDB's own numbering ever differ.
static_assert(NANOVDB_GRID_FLOAT == static_cast<uint32_t>(nanovdb::GridType::Float));
static_assert(NANOVDB_GRID_VEC3F == static_cast<uint32_t>(nanovdb::GridType::Vec3f));

namespace {

bool ReadFirstGrid(const std::string &path, RawNanoVDBData &grid) {
    const std::string what = "cannot read NanoVDB file '" + path + "': ";
    // What a converter killed mid-write left beside the file goes first.
    RemoveLeftover(path);
    // With an error code the test does not throw; a missing path and a folder both end as "no such
    // file".
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) return detail::Fail(what + "no such file");
    nanovdb::GridHandle<nanovdb::HostBuffer> handle;
    try {
        // The first 0 is the index of the grid, the second turns off verbose output.
        handle = nanovdb::io::readGrid<nanovdb::HostBuffer>(path, 0, 0);
    } catch (const std::exception &e) {
        return detail::Fail(what + e.what());
    }
    // The size is checked first because the metadata is read from the start of this buffer.
    if (!handle || handle.size() < sizeof(nanovdb::GridData)) return detail::Fail(what + "the file holds no grid");
    const nanovdb::GridMetaData *meta = handle.gridMetaData();
    if (!meta || !meta->isValid()) return detail::Fail(what + "the grid is damaged (bad magic or version)");
    // A reader that trusts the header's size would run past a shorter buffer, so the two must
    // agree exactly.
    if (meta->gridSize() != handle.size())
        return detail::Fail(what + "the grid announces " + std::to_string(meta->gridSize()) + " bytes but " +
                            std::to_string(handle.size()) + " were read");

    // Filled separately and moved into grid last, so a failed copy leaves the caller's grid
    // unchanged.
    RawNanoVDBData loaded;
    const auto &box = meta->worldBBox();
    for (int i = 0; i < 3; ++i) {
        loaded.boundsMin[i] = static_cast<float>(box.min()[i]);
        loaded.boundsMax[i] = static_cast<float>(box.max()[i]);
    }
    loaded.gridType = static_cast<uint32_t>(meta->gridType());
    loaded.gridClass = static_cast<uint32_t>(meta->gridClass());
    loaded.voxelCount = meta->activeVoxelCount();
    loaded.gridName = meta->shortGridName();
    loaded.buffer.assign(handle.data(), handle.data() + handle.size());
    grid = std::move(loaded);
    return detail::Succeed();
}

} // namespace

// Also catches exceptions raised outside the inner try, such as a failed allocation for the buffer
// copy.
bool LoadNanoVDB(const std::string &path, RawNanoVDBData &grid) {
    try {
        return ReadFirstGrid(path, grid);
    } catch (const std::exception &e) {
        return detail::Fail("cannot read NanoVDB file '" + path + "': " + e.what());
    }
}

} // namespace orvane::image
