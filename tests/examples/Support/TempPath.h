#pragma once
// A path in a folder of the test program's own, made on first use and
// removed when the program ends: where a test writes the stages and images
// it renders.

#include "Internal/Support/TempFolder.h"

#include <string>

namespace orvane::examples {

inline std::string TempPath(const std::string &name) {
    static const test::TempFolder folder;
    return folder.Path(name);
}

} // namespace orvane::examples
