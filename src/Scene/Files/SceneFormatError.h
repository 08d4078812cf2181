#pragma once
// The error that the readers of scene files and remote-render payloads
// throw: hosts catch it to tell a malformed file from other failures.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orvane {

// A scene file or payload that does not hold what its layout says: too short,
// a count or length beyond the data, an unknown code. `what()` says what was
// wrong, in which field and at which byte offset of the data being read.
class SceneFormatError : public std::runtime_error {
public:
    SceneFormatError(const std::string &problem, std::string field, uint64_t offset);
    const std::string &field() const noexcept { return fieldName; }
    // IDataStream::kUnknownSize when the stream does not count its bytes.
    uint64_t offset() const noexcept { return byteOffset; }
    // The same error with `context` (such as "in mesh record 2 of 5")
    // appended to the message.
    SceneFormatError WithContext(const std::string &context) const;

private:
    SceneFormatError(const std::string &message, std::string field, uint64_t offset, int);
    std::string fieldName;
    uint64_t byteOffset;
};

} // namespace orvane
