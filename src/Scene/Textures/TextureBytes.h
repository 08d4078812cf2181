#pragma once
// The contents of a texture source that no file holds (a member of a
// package, read by the host), which the scene's loaders decode as they
// would the file (Scene::AddTextureContents).

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

struct TextureBytes {
    // The member's file name: its extension names the format as a file's
    // extension does.
    std::string fileName;
    std::vector<uint8_t> bytes;
};

} // namespace orvane
