#pragma once
// Writing a file under a temporary name beside its destination and moving it
// into place only when it is complete.

#include <string>

namespace orvane::image::detail {

class TemporaryFile {
public:
    explicit TemporaryFile(const std::string &destination);
    ~TemporaryFile(); // removes the temporary file unless committed

    // The name to write to; it keeps the destination's extension, because
    // writers choose the format by it.
    const std::string &Path() const { return temporary; }

    // Moves the temporary file over the destination; false (with the reason in
    // `error`) when that fails.
    bool Commit(std::string &error);

private:
    std::string destination;
    std::string temporary;
    bool committed = false;
};

} // namespace orvane::image::detail
