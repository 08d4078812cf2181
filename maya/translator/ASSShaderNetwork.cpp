// Shader nodes of scene archives into core shader graphs.

#include "translator/ASSShaderNetwork.h"
#include "translator/LineReader.h"

#include "shadermapping/ShaderMapping.h"

#include "Internal/Utility/StringUtils.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/GraphNode.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace orvane::maya {

// ParseScene turns to this table only for types the mapping does not know directly, and stores the
// translated name as the node's type.
const std::unordered_map<std::string, std::string> &assTypeTranslation() {
    static const std::unordered_map<std::string, std::string> table = {
        {"standard_surface", "aiStandardSurface"}, {"image", "aiImage"},          {"normal_map", "aiNormalMap"},
        {"triplanar", "aiTriplanar"},             {"mix_shader", "aiMixShader"}, {"color_correct", "aiColorCorrect"},
    };
    return table;
}

namespace {

// Up to `wanted` decimal floats from the start of the text, separated by
// white space; how many were read.
size_t ReadFloats(const std::string &text, float *out, size_t wanted) {
    const char *p = text.data(), *end = text.data() + text.size();
    size_t n = 0;
    while (n < wanted) {
        while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (p < end && *p == '+') ++p;
        // On failure nothing is stored, so entries of out from n onwards stay unset and callers
        // must go by the count: "0.5 0.2 x" gives 2.
        const auto [next, error] = std::from_chars(p, end, out[n]);
        if (error != std::errc()) break;
        p = next;
        ++n;
    }
    return n;
}

} // namespace

// Several underscores in a row act as one, and a trailing one just disappears. A name already in
// camel case comes back unchanged, so converting twice does no harm.
std::string UnderscoreToCamelCase(const std::string &name) {
    std::string out;
    out.reserve(name.size());
    bool upper = false;
    for (char c : name) {
        if (c == '_') {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out;
}

void ParseNodeData(NodeData &node, LineReader &lines) {
    std::string line;
    std::vector<std::string> tokens;
    while (lines.Next(line)) {
        if (line.find('}') != std::string::npos) return;
        utility::StringTrim(line);
        utility::StringSplit(line, " ", tokens);
        if (tokens.size() < 2) continue;
        if (tokens[0] == "name") {
            node.name = tokens[1];
            continue;
        }
        // Keeps everything after the key and one space, so "base_color 0.8 0.2 0.1" is stored as
        // baseColor with "0.8 0.2 0.1". A repeated key keeps its last value.
        node.parameters[UnderscoreToCamelCase(tokens[0])] = line.substr(tokens[0].size() + 1);
    }
}

void FillMaterial(const NodeData &node, GraphMaterial *material, NodeTable &nodes) {
    GraphNode *root = CreateMappedNode(material, node.type, node.name);
    // For a type that gives no node the material stays without a root.
    if (!root) return;
    material->SetRoot(root->Id());
    FillNodeParameters(node, root, material, nodes);
}

void FillNodeParameters(const NodeData &node, GraphNode *graphNode, GraphMaterial *material, NodeTable &nodes) {
    std::vector<std::string> pieces;
    for (const auto &[key, value] : node.parameters) {
        const std::string attribute = UnderscoreToCamelCase(key);
        if (!HasMappedProperty(node.type, attribute)) continue;
        utility::StringSplit(value, ".", pieces);
        // "noise.r" means output r of node noise. "0.5" also splits in two, but counts as a link
        // only if a node is named "0"; "0.8 0.2 0.1" has too many pieces to be one.
        auto upstream = pieces.size() <= 2 ? nodes.find(pieces[0]) : nodes.end();
        if (upstream != nodes.end()) {
            const NodeData &source = upstream->second;
            const std::string output = pieces.size() == 2 ? pieces[1] : std::string();
            // The node is created before its own inputs are followed, so one shared by several
            // inputs is built once and a cycle of links ends here instead of recursing forever.
            if (!material->Node(source.name)) {
                GraphNode *created = CreateMappedNode(material, source.type, source.name);
                if (!created) continue;
                FillNodeParameters(source, created, material, nodes);
            }
            // Runs for nodes that existed before as well, since one node may feed several
            // attributes.
            ConnectMappedNodes(material, graphNode->Id(), node.type, attribute, source.name, source.type, output);
            continue;
        }
        float numbers[3];
        const size_t read = ReadFloats(value, numbers, 3);
        if (read == 3) {
            SetMappedValue(graphNode, node.type, attribute, compute::float3{numbers[0], numbers[1], numbers[2]});
        } else if (read >= 1) {
            SetMappedValue(graphNode, node.type, attribute, numbers[0]);
        } else {
            std::string text = value;
            // The length test keeps a lone quote from counting as both the opening and the closing
            // one.
            if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
            SetMappedValue(graphNode, node.type, attribute, text);
        }
    }
}

} // namespace orvane::maya
