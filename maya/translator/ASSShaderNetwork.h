#pragma once
// The shader half of the scene-archive reader: shader-node blocks recorded
// as texts, and the materials built from them through the foreign-shader
// mapping tables (an archive node counts as the Maya node type the tables
// know, its parameters as that type's attributes, in camel case).

#include <string>
#include <unordered_map>

namespace orvane {
class GraphMaterial;
class GraphNode;
} // namespace orvane

namespace orvane::maya {

class LineReader;

struct NodeData {
    std::string type; // the foreign node type of the mapping tables
    std::string name;
    std::unordered_map<std::string, std::string> parameters; // camel-case key to value text
};

using NodeTable = std::unordered_map<std::string, NodeData>;

// Archive node types the mapping tables know under Arnold's Maya names,
// built on first use.
const std::unordered_map<std::string, std::string> &assTypeTranslation();

// The lines of one node block after its type line, through the line that
// closes it (the first holding "}").
void ParseNodeData(NodeData &node, LineReader &lines);
// The node as the root of the material's graph, and what it links to.
void FillMaterial(const NodeData &node, GraphMaterial *material, NodeTable &nodes);
void FillNodeParameters(const NodeData &node, GraphNode *graphNode, GraphMaterial *material, NodeTable &nodes);
// "base_color" -> "baseColor": underscores dropped, the next letter upper-cased.
std::string UnderscoreToCamelCase(const std::string &name);

} // namespace orvane::maya
