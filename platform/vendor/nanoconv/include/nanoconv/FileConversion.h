#pragma once
// A VDB file into NanoVDB files named "<base>.<grid>.nanovdb", one per float
// or vector grid. Each file is written under a temporary name and renamed,
// so a reader never finds half a grid.

#include <ostream>
#include <string>

namespace orvane::vdb {

// How many grids were written; problems (an unreadable file, a grid of
// another type, a name that is no plain file name, a failed write) go to
// `messages`, and a grid that fails does not stop the others.
int ConvertFile(const std::string &vdbPath, const std::string &base, std::ostream &messages);

} // namespace orvane::vdb
