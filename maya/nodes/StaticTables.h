#pragma once
// The plug-in's constant tables: the AOV display names of the render
// settings, the node-type translation of the scene-archive reader and the
// Base64 alphabet of the post-process storage.

#include <map>
#include <string>
#include <unordered_map>

namespace orvane::orvane_maya {

// Display name, as the render globals' "AOVs" list may hold it, to AOV token.
extern const std::map<std::string, std::string> aovDisplayNames;
// Node-type token of an ".ass" file to the foreign shader's Maya type.
extern const std::unordered_map<std::string, std::string> assTypeTranslation;
extern const std::string base64Alphabet;

} // namespace orvane::orvane_maya
