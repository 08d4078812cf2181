#pragma once
// The ".ass" scene reader of the geometry translation. Until that reader is
// built it yields an empty scene for every file.

#include <array>
#include <string>

namespace orvane {
class Scene;
}

namespace orvane::maya {

class ASSParser {
public:
    ASSParser(float x, float y, float z) : offset{x, y, z} {}
    // A new scene the caller owns.
    orvane::Scene *ParseScene(const std::string &filePath, const std::string &nodeName);

private:
    std::array<float, 3> offset;
};

} // namespace orvane::maya
