#pragma once
// Writing a file under a temporary name beside it and moving it into place
// only when it is complete, so that a reader finds the old file or the whole
// new one, never a part. Every writer of a file the system keeps (images and
// EXR exports, texture caches, shader bytecode, saved scenes, converted
// grids) goes through here.
//
// The temporary name of a destination is always the same, hidden and with
// the destination's extension (writers choose the format by it):
// "frame.exr" is written as ".frame.partial.exr". While it writes, the
// writer holds a lock on that file; a writer killed mid-write loses its lock
// with its life, so what it left is recognised as a leftover: the next
// writer of the destination takes the file over, and RemoveLeftover (which
// the readers of caches and outputs call when they open one) deletes it. A
// second writer of the same destination that finds the name locked by a
// live writer uses a name of its own for this process instead
// (".frame.partial-<pid>-<n>.exr"), so the two never write into one file;
// such a name is not looked for again if its writer is killed (it is
// ignored, as every temporary name is by the readers).

#include "pixkit/Export.h"

#include <string>

namespace orvane::image {

class PIXKIT_API TemporaryFile {
public:
    // Creates (or takes over) the temporary file, empty; see Valid.
    explicit TemporaryFile(const std::string &destination);
    ~TemporaryFile(); // removes the temporary file unless committed
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // False when the temporary file could not be created (Error says why);
    // writing to Path() then fails as well.
    bool Valid() const { return error.empty(); }
    const std::string &Error() const { return error; }

    // The name to write to (by path: the writer opens it itself).
    const std::string &Path() const { return temporary; }

    // Moves the temporary file over the destination; false (with the reason in
    // `why`) when that fails.
    bool Commit(std::string &why);

private:
    std::string destination;
    std::string temporary;
    std::string error;
    int descriptor = -1; // holds the lock on the shared name; -1 for a name of this process's own
    bool owned = false;  // the file at Path() is ours to write and to remove
    bool committed = false;
};

// The shared temporary name of `destination`.
PIXKIT_API std::string TemporaryName(const std::string &destination);

// Deletes what a writer killed while writing `destination` left behind under
// its temporary name; nothing when there is none or a writer is at work.
PIXKIT_API void RemoveLeftover(const std::string &destination);

} // namespace orvane::image
