// The scene-archive reader: polymesh blocks and shader nodes of the subset
// the plug-in understands; everything else is passed over line by line.

#include "translator/ASSParser.h"
#include "translator/ASSShaderNetwork.h"
#include "translator/B85.h"
#include "translator/LineReader.h"

#include "utility/PatternMatcher.h"

#include "shadermapping/ShaderMapping.h"

#include "Internal/Logger.h"
#include "Internal/Utility/StringUtils.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/GraphMaterial.h"

#include <charconv>
#include <fstream>
#include <memory>
#include <sstream>
#include <unordered_set>

namespace orvane::maya {
namespace {

// Text values: unsigned integers, or groups of two or three floats, from the
// line's start for as long as they read; an incomplete group is dropped.
const char *SkipSpace(const char *p, const char *end) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    return p;
}
// from_chars skips no white space, hence the call before it. A minus sign or a number too large
// for 32 bits counts as a failed read and so ends the list.
bool ReadValue(const char *&p, const char *end, uint32_t &v) {
    p = SkipSpace(p, end);
    const auto [next, error] = std::from_chars(p, end, v);
    if (error != std::errc()) return false;
    p = next;
    return true;
}
bool ReadValue(const char *&p, const char *end, float &v) {
    p = SkipSpace(p, end);
    // from_chars does not accept a leading plus, so "+1.5" is read from the "1".
    if (p < end && *p == '+') ++p;
    const auto [next, error] = std::from_chars(p, end, v);
    if (error != std::errc()) return false;
    p = next;
    return true;
}
void ReadValues(const char *p, const char *end, std::vector<uint32_t> &out) {
    uint32_t v;
    while (ReadValue(p, end, v)) out.push_back(v);
}
// Nothing is appended until all N floats have been read: five numbers read as float2 give two
// elements, and the fifth is dropped.
template <typename Vector, int N>
void ReadGroups(const char *p, const char *end, std::vector<Vector> &out) {
    for (;;) {
        float v[N];
        for (int i = 0; i < N; ++i)
            if (!ReadValue(p, end, v[i])) return;
        Vector e{};
        e.x = v[0];
        e.y = v[1];
        if constexpr (N == 3) e.z = v[2];
        out.push_back(e);
    }
}
void ReadValues(const char *p, const char *end, std::vector<compute::float2> &out) {
    ReadGroups<compute::float2, 2>(p, end, out);
}
void ReadValues(const char *p, const char *end, std::vector<compute::float3> &out) {
    ReadGroups<compute::float3, 3>(p, end, out);
}
// Reads the tail of a line from an offset. An offset equal to the length is valid and gives no
// values.
void ReadValues(const std::string &text, size_t from, auto &out) {
    if (from <= text.size()) ReadValues(text.data() + from, text.data() + text.size(), out);
}

template <typename T>
constexpr int ComponentsOf() {
    if constexpr (std::is_same_v<T, uint32_t>) return 1;
    else if constexpr (std::is_same_v<T, compute::float2>) return 2;
    else return 3;
}

// The first character names the packing, so decoding starts at position 1. The target must already
// have its final size, since its elements are what gets filled.
void DecodeBase85(const std::string &data, std::vector<uint32_t> &target) {
    unsigned position = 1;
    switch (data.empty() ? '\0' : data[0]) {
    case 'B': b85::parse_b85_as_bytes(data, target, position); break;
    case 'C': b85::parse_b85_as_b16(data, target, position); break;
    case 'F': b85::parse_b85_as_b10(data, target, position); break;
    case 'G': b85::parse_b85_as_b21(data, target, position); break;
    default: break; // an unknown packing leaves the zeros
    }
}
// Float data has no packing letter. It is decoded into a flat buffer and then regrouped, so the
// result does not depend on how the vector type is laid out in memory: for float2, element 3 comes
// from floats 6 and 7.
template <typename Vector>
void DecodeBase85(const std::string &data, std::vector<Vector> &target) {
    constexpr int n = ComponentsOf<Vector>();
    std::vector<float> floats(target.size() * n);
    b85::parse_b85_as_floats(data, floats);
    for (size_t i = 0; i < target.size(); ++i) {
        target[i] = Vector{};
        target[i].x = floats[i * n];
        target[i].y = floats[i * n + 1];
        if constexpr (n == 3) target[i].z = floats[i * n + 2];
    }
}

// How many elements the data line can give at most.
template <typename T>
uint64_t Capacity(const std::string &data) {
    constexpr int n = ComponentsOf<T>();
    if constexpr (n == 1) {
        if (data.empty()) return 0;
        const char packing = data[0];
        // An unknown packing leaves zeros; its count is held to what the
        // line could give in the densest packing.
        const bool known = packing == 'B' || packing == 'C' || packing == 'F' || packing == 'G';
        return b85::decoded_count(data, 1, known ? packing : 'B');
    } else {
        // Integer division counts whole elements only: 7 floats hold 2 float3 values.
        return b85::decoded_count(data, 0, '\0') / n;
    }
}

// Handles three forms: values on the parameter's own line, values on the text lines after a
// header, and one base85 line after a header. A header has four tokens with a capital letter in
// the last, so "vidxs 0 1 2", also four tokens, still reads as inline values.
template <typename T>
bool ReadArray(const std::string &line, LineReader &lines, std::vector<T> &target) {
    std::vector<std::string> tokens;
    utility::StringSplit(line, " ", tokens);
    int length = 0;
    const bool header = tokens.size() == 4 && utility::PatternMatch("[A-Z]", tokens[3].c_str(), &length) >= 0;
    if (!header) {
        // Starts after the key and one space; the minimum covers a line that holds nothing but the
        // key.
        ReadValues(line, std::min(line.size(), tokens[0].size() + 1), target);
        return true;
    }
    // The count is outside input: it must not size anything the data cannot fill.
    uint64_t count = 0;
    const std::string &countText = tokens[1];
    // The digit loop would stop at a minus sign and take "-1" for 0, so a negative count is
    // refused here.
    bool refused = countText.find('-') != std::string::npos;
    for (size_t i = 0; i < countText.size() && countText[i] >= '0' && countText[i] <= '9'; ++i) {
        count = count * 10 + static_cast<uint64_t>(countText[i] - '0');
        // The flag is never cleared again, so a run of digits long enough to wrap the 64-bit count
        // is still refused.
        if (count > UINT32_MAX) refused = true;
    }
    if (tokens[3].find("b85") != std::string::npos) {
        std::string data;
        // The data line is consumed even when the count is refused, so that the caller goes on
        // with the next parameter.
        lines.Next(data);
        if (!refused && count > Capacity<T>(data)) refused = true;
        if (refused) {
            logger::warning("scene archive: array \"{}\" declares {} values its data cannot hold; it is left out",
                            tokens[0], countText);
            return false;
        }
        target.resize(static_cast<size_t>(count));
        DecodeBase85(data, target);
        return true;
    }
    // Each text value takes at least one character and a separator.
    if (!refused && count > lines.Remaining()) refused = true;
    if (refused) {
        logger::warning("scene archive: array \"{}\" declares {} values, more than the rest of the file holds; it is "
                        "left out",
                        tokens[0], countText);
    } else {
        // For text values the count only reserves memory; the number of elements is what the lines
        // really give.
        target.reserve(target.size() + static_cast<size_t>(count));
    }
    // Values of a refused array are still read, into this throwaway list, so that their lines are
    // not taken for parameters.
    std::vector<T> ignored;
    std::string values;
    while (lines.Next(values)) {
        // The next parameter ends the values, and so does the block's
        // closing brace: read as values, it would let the array run on into
        // the next node and that node's lines into this block.
        const size_t first = values.find_first_not_of(" \t");
        const bool closes = first != std::string::npos && values[first] == '}';
        // A parameter line starts with exactly one space: " vlist 8 1 VECTOR" ends the values,
        // while "  0 1 2" or "0 1 2" continues them.
        if (closes || (values.size() >= 2 && values[0] == ' ' && values[1] != ' ')) {
            // The caller must see this line itself, either as its next parameter or as the end of
            // its block.
            lines.GiveBack();
            break;
        }
        // Each line is read on its own, so a group cannot span two lines: four numbers on a float3
        // line give one element.
        ReadValues(values, 0, refused ? ignored : target);
        ignored.clear();
    }
    return !refused;
}

// The element of a face-varying primvar for each index; an index past the
// list gives the zero element, with one warning for the mesh.
template <typename T, typename Element>
void AddExpanded(Mesh &mesh, const char *name, PrimvarDataType type, const std::vector<uint32_t> &indices,
                 const std::vector<T> &list) {
    // The primvar gets one element per index, that is, one per face corner, with the list's values
    // copied out.
    Primvar p(PrimvarVaryingType::FaceVarying, type, static_cast<uint32_t>(indices.size()));
    Element *out = p.Elements<Element>();
    size_t outside = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < list.size()) {
            out[i] = Element{};
            out[i].x = list[indices[i]].x;
            out[i].y = list[indices[i]].y;
            // More than 8 bytes means more than two floats; a two-float element has no z to write.
            if constexpr (sizeof(Element) > 8) out[i].z = list[indices[i]].z;
        } else {
            out[i] = Element{};
            ++outside;
        }
    }
    if (outside > 0)
        logger::warning("scene archive: mesh {}: {} \"{}\" indices past their list of {} take the default", mesh.id,
                        outside, name, list.size());
    mesh.primvars[name] = std::move(p);
}

} // namespace

bool ASSParser::ReadArrayParameter(const std::string &line, LineReader &lines, std::vector<uint32_t> &target) {
    return ReadArray(line, lines, target);
}
bool ASSParser::ReadArrayParameter(const std::string &line, LineReader &lines, std::vector<compute::float2> &target) {
    return ReadArray(line, lines, target);
}
bool ASSParser::ReadArrayParameter(const std::string &line, LineReader &lines, std::vector<compute::float3> &target) {
    return ReadArray(line, lines, target);
}

// Reads the whole file in one pass and builds the materials afterwards. Meshes with a broken
// topology are left out, but the scene is still returned.
orvane::Scene *ASSParser::ParseScene(const std::string &filePath, const std::string &nodeName) {
    std::ifstream file(filePath, std::ios::binary);
    if (!file) return nullptr;
    // The text is held in memory as a whole; ReadArray compares counts with what remains of it and
    // gives lines back.
    std::ostringstream bytes;
    bytes << file.rdbuf();
    LineReader lines(std::move(bytes).str());

    auto *scene = new Scene(nodeName, true);
    auto dome = Light::CreateLight("test_id");
    dome->type = Light::DOME;
    scene->AddLight(dome);

    // Nodes are only recorded during the pass, because a mesh may name a shader, and a shader its
    // input, that comes later in the file.
    NodeTable nodes;
    std::unordered_set<std::string> usedMaterials;
    std::string line;
    while (lines.Next(line)) {
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
        // A block is recognised only by a type name alone on its line, so a line that also holds
        // the opening brace is passed over.
        if (line[0] == '#' || line.find('{') != std::string::npos) continue;
        if (line == "polymesh") {
            std::unique_ptr<Mesh> mesh(ParseMesh(nodeName, lines));
            if (mesh) {
                // Must come before the move below, which empties the pointer.
                usedMaterials.insert(mesh->materialId);
                scene->AddMesh(std::shared_ptr<Mesh>(std::move(mesh)));
            }
            continue;
        }
        const bool mapped = IsMappedNodeType(line);
        const auto &translation = assTypeTranslation();
        auto translated = translation.find(line);
        // The body of an unknown node is not skipped as a block; its lines go through this loop
        // one by one and match nothing unless one equals a type name.
        if (!mapped && translated == translation.end()) continue;
        NodeData node;
        node.type = mapped ? line : translated->second;
        ParseNodeData(node, lines);
        // A later node of the same name replaces the earlier one.
        nodes[node.name] = std::move(node);
    }
    for (auto &[name, node] : nodes) {
        // Must be built like materialId in ParseMesh, prefix, slash and name: "s" and "red" give
        // "s/red" in both places.
        const std::string id = nodeName + "/" + name;
        // Only shaders that a mesh names become materials. The others appear as nodes inside those
        // graphs when a link leads to them.
        if (!usedMaterials.count(id)) continue;
        std::shared_ptr<GraphMaterial> material = GraphMaterial::Create(id);
        scene->AddMaterial(material);
        FillMaterial(node, material.get(), nodes);
    }
    return scene;
}

// Collects the block's arrays in whatever order they come and checks them against each other only
// after its end, as indices may precede the points they refer to.
orvane::Mesh *ASSParser::ParseMesh(const std::string &prefix, LineReader &lines) {
    auto mesh = std::make_unique<Mesh>("");
    std::vector<uint32_t> normalIndices, uvIndices;
    std::vector<compute::float3> normals;
    std::vector<compute::float2> uvs;
    bool hasMatrix = false;
    std::string line;
    std::vector<std::string> tokens;
    // Finds the word anywhere in the current line, which it sees by reference. The name key is
    // tested before it, so a mesh whose name contains "matrix" is not read as a transform.
    auto has = [&](const char *word) { return line.size() > 5 && line.find(word) != std::string::npos; };
    while (lines.Next(line)) {
        if (line.find('}') != std::string::npos) break;
        utility::StringTrim(line);
        utility::StringSplit(line, " ", tokens);
        const std::string &key = tokens[0];
        if (key == "name") {
            // The name is joined to the prefix without a separator, unlike the material id below.
            mesh->id = tokens.size() > 1 ? prefix + tokens[1] : std::string();
        } else if (has("matrix")) {
            // The next four lines hold one row each and are consumed here. Where a line or number
            // is missing, the entry keeps its value from the new TransformMatrix.
            TransformMatrix t;
            float *m = &t.matrix[0][0];
            for (int row = 0; row < 4; ++row) {
                std::string values;
                if (!lines.Next(values)) break;
                utility::StringTrim(values);
                const char *p = values.data(), *end = values.data() + values.size();
                for (int c = 0; c < 4; ++c) {
                    float v = row == c ? 1.0f : 0.0f;
                    if (!ReadValue(p, end, v)) break;
                    m[row * 4 + c] = v;
                }
            }
            // Elements 12 to 14 are the fourth row, the translation: a row "2 0 0 1" with an x
            // offset of 10 ends up at 12.
            for (int i = 0; i < 3; ++i) m[12 + i] += offset[i];
            mesh->motionTransforms[0.0f] = t;
            hasMatrix = true;
        } else if (key == "shader") {
            std::string value = tokens.size() > 1 ? utility::Replace(tokens[1], "\"", "") : std::string();
            mesh->materialId = tokens.size() > 1 ? prefix + "/" + value : std::string();
        } else if (has("nsides")) {
            // The results of these calls can be ignored: a refused array adds nothing, so the
            // checks after the loop drop the mesh, or just its normals or uvs.
            ReadArrayParameter(line, lines, mesh->faceVertexCounts);
        } else if (key == "vidxs") {
            ReadArrayParameter(line, lines, mesh->faceVertexIndices);
        } else if (key == "vlist") {
            ReadArrayParameter(line, lines, mesh->vertices);
        } else if (key == "nidxs") {
            ReadArrayParameter(line, lines, normalIndices);
        } else if (key == "nlist") {
            ReadArrayParameter(line, lines, normals);
        } else if (key == "uvidxs") {
            ReadArrayParameter(line, lines, uvIndices);
        } else if (key == "uvlist") {
            ReadArrayParameter(line, lines, uvs);
        }
    }
    // Several instances of a sub-scene read each mesh's placement at time 0.
    if (!hasMatrix) {
        TransformMatrix t;
        for (int i = 0; i < 3; ++i) t.matrix[3][i] += offset[i];
        mesh->motionTransforms[0.0f] = t;
    }
    // The core indexes points by these without checking them again.
    uint64_t corners = 0;
    // Summed in 64 bits, so that large 32-bit counts cannot wrap round to a total that happens to
    // match.
    for (uint32_t n : mesh->faceVertexCounts) corners += n;
    // Two quads, for example, need exactly 8 corner indices, each below the number of points. A
    // block without any arrays passes, with 0 equal to 0.
    bool fits = corners == mesh->faceVertexIndices.size();
    for (uint32_t i : mesh->faceVertexIndices) fits = fits && i < mesh->vertices.size();
    if (!fits) {
        logger::warning("scene archive: mesh {}: its faces do not fit its {} points and {} corner indices; it is left "
                        "out",
                        mesh->id, mesh->vertices.size(), mesh->faceVertexIndices.size());
        return nullptr;
    }
    const size_t n = mesh->faceVertexIndices.size();
    // Normals and uvs are taken only with one index per face corner; otherwise the mesh goes
    // without them.
    if (normalIndices.size() == n)
        AddExpanded<compute::float3, compute::float3>(*mesh, "normal", PrimvarDataType::Float3, normalIndices, normals);
    if (uvIndices.size() == n)
        AddExpanded<compute::float2, compute::float2>(*mesh, "uv", PrimvarDataType::Float2, uvIndices, uvs);
    // Ownership passes to ParseScene, which puts the pointer straight into a unique_ptr.
    return mesh.release();
}

} // namespace orvane::maya
