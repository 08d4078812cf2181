#pragma once
// The flat reader of the settings file: every value kept as text. Component
// set-up code reads text choices and paths from "renderer.ini" with it.
//
// Compared with Configuration::parse it applies fewer rules: only lines starting
// with ';' are comments ('#' has no meaning), there are no end-of-line comments,
// values are never typed, and a line with an empty key is stored under "".

#include <string>
#include <unordered_map>

namespace orvane {

class ConfigFile {
public:
    // Reads the library folder's `fileName`; a missing file gives an empty,
    // invalid ConfigFile. Never throws for a missing file.
    explicit ConfigFile(const std::string &fileName);

    // True when the file was read and at least one entry was stored.
    bool Valid() { return read && !entries.empty(); }

    // A copy of the value stored under the key, or "" when absent; never inserts.
    std::string operator[](const std::string &key);

    std::unordered_map<std::string, std::string> entries;

private:
    bool read = false;
};

} // namespace orvane
