/*
 * Finds the concrete grid type by dynamic_cast and hands it to the matching NanoVDB conversion.
 */
#include "nanoconv/GridConversion.h"

#include <nanovdb/util/OpenToNanoVDB.h>
#include <openvdb/openvdb.h>

namespace orvane::vdb {

nanovdb::GridHandle<nanovdb::HostBuffer> ConvertToNanoVDB(const openvdb::GridBase &grid) {
    if (const auto *scalar = dynamic_cast<const openvdb::FloatGrid *>(&grid))
        return nanovdb::openToNanoVDB(*scalar, nanovdb::StatsMode::All, nanovdb::ChecksumMode::Partial, 0);
    if (const auto *vector = dynamic_cast<const openvdb::Vec3fGrid *>(&grid))
        return nanovdb::openToNanoVDB(*vector, nanovdb::StatsMode::All, nanovdb::ChecksumMode::Partial, 0);
    // Neither cast matched, as with a double grid; ConvertFile tests for this empty handle and
    // skips the grid.
    return {};
}

} // namespace orvane::vdb
