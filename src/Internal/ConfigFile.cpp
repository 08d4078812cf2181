/*
 * Loads the whole settings file into a text map on construction; lookups then search that map
 * without touching the file.
 */
#include "Internal/ConfigFile.h"

#include "Internal/SettingsFile.h"
#include "Internal/Utility/StringUtils.h"

#include <fstream>

namespace orvane {

ConfigFile::ConfigFile(const std::string &fileName) {
    std::ifstream file(SettingsFilePath(fileName));
    if (!file) return;
    for (std::string line; std::getline(file, line);) {
        // Trimming comes first, so an indented ';' still starts a comment.
        TrimWhitespace(line);
        if (line.empty() || line[0] == ';') continue;
        // Only the first '=' splits: "a = b=c" stores "b=c" under "a".
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        TrimWhitespace(key);
        TrimWhitespace(value);
        entries[key] = std::move(value);
    }
    read = true;
}

std::string ConfigFile::operator[](const std::string &key) {
    const auto it = entries.find(key);
    return it == entries.end() ? std::string{} : it->second;
}

} // namespace orvane
