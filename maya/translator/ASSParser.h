#pragma once
// The scene-archive (".ass") reader: the polygon meshes of the file, one
// material per shader node a mesh names (with the network behind it) and a
// dome light, in a new scene. Archive files are outside input: counts,
// indices and topology are checked before they size or index anything.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <orvane/compute/Vector.h>

namespace orvane {
class Mesh;
class Scene;
} // namespace orvane

namespace orvane::maya {

class LineReader;

class ASSParser {
public:
    // The offset is added to the translation of every mesh matrix.
    ASSParser(float x, float y, float z) : offset{x, y, z} {}
    // A new scene named `nodeName` that the caller owns; ids carry the name
    // as prefix. Null when the file cannot be opened.
    orvane::Scene *ParseScene(const std::string &filePath, const std::string &nodeName);

    // One array parameter from its (stripped) line and the lines after it;
    // false (with a warning) when its count is refused.
    static bool ReadArrayParameter(const std::string &line, LineReader &lines, std::vector<uint32_t> &target);
    static bool ReadArrayParameter(const std::string &line, LineReader &lines, std::vector<compute::float2> &target);
    static bool ReadArrayParameter(const std::string &line, LineReader &lines, std::vector<compute::float3> &target);

protected:
    // One polymesh block, after its type line through the line closing it.
    // Null when its topology does not fit its points.
    orvane::Mesh *ParseMesh(const std::string &prefix, LineReader &lines);

private:
    std::array<float, 3> offset;
};

} // namespace orvane::maya
