/*
 * Reads all grids of a VDB file, converts each to NanoVDB in memory and writes it to its own file
 * through a temporary one. ConvertFile drives the loop, and WriteGrid reports whether one file was
 * completed. A file that cannot be read ends the run with 0, while a problem with one grid is
 * reported and the loop goes on.
 */
#include "nanoconv/FileConversion.h"

#include "nanoconv/GridConversion.h"

#include <nanovdb/util/IO.h>
#include <openvdb/openvdb.h>
#include <pixkit/TemporaryFile.h>

#include <exception>

namespace orvane::vdb {

namespace {

// The grid's name becomes part of a path: it must not reach another folder.
bool PlainName(const std::string &name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool WriteGrid(const nanovdb::GridHandle<nanovdb::HostBuffer> &handle, const std::string &target,
               std::ostream &messages) {
    // The error text decides the outcome: it starts as the temporary file's own error, and Commit
    // or a caught exception can fill it. Only an empty text counts as written.
    image::TemporaryFile temporary(target);
    std::string error = temporary.Error();
    if (temporary.Valid()) {
        try {
            nanovdb::io::writeGrid(temporary.Path(), handle);
            temporary.Commit(error);
        } catch (const std::exception &e) {
            error = e.what();
        }
    }
    if (error.empty()) return true;
    messages << "nanoconv: cannot write '" << target << "': " << error << "\n";
    return false;
}

} // namespace

int ConvertFile(const std::string &vdbPath, const std::string &base, std::ostream &messages) {
    openvdb::initialize();
    openvdb::GridPtrVecPtr grids;
    try {
        openvdb::io::File file(vdbPath);
        // False turns off delayed loading, so voxel data is read in full here and the grids do not
        // depend on the file after it is closed.
        file.open(false);
        grids = file.getGrids();
        file.close();
    } catch (const std::exception &e) {
        messages << "nanoconv: cannot read '" << vdbPath << "': " << e.what() << "\n";
        return 0;
    }
    int written = 0;
    for (const openvdb::GridBase::Ptr &grid : *grids) {
        const std::string name = grid->getName();
        if (!PlainName(name)) {
            messages << "nanoconv: skipped a grid of '" << vdbPath << "' whose name '" << name
                     << "' is no plain file name\n";
            continue;
        }
        nanovdb::GridHandle<nanovdb::HostBuffer> handle;
        try {
            handle = ConvertToNanoVDB(*grid);
        } catch (const std::exception &e) {
            messages << "nanoconv: cannot convert the grid '" << name << "' of '" << vdbPath << "': " << e.what()
                     << "\n";
            continue;
        }
        // An empty handle means an unsupported grid type, not a failed conversion; failures arrive
        // as exceptions above.
        if (!handle) {
            messages << "nanoconv: skipped the grid '" << name << "' of '" << vdbPath << "' (type "
                     << grid->valueType() << "; only float and vector grids are converted)\n";
            continue;
        }
        // With base "out/smoke" and grid "density" the target is "out/smoke.density.nanovdb". The
        // base may hold folders; only the grid name is checked.
        if (WriteGrid(handle, base + "." + name + ".nanovdb", messages)) ++written;
    }
    return written;
}

} // namespace orvane::vdb
